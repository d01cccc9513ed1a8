#include "app/chat/message/markdown.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace tarn::chat {

namespace {

// One code unit; a surrogate half is neither a letter nor a digit.
bool letterOrDigit(QChar c) { return c.isLetterOrNumber(); }

const QRegularExpression& fencePattern() {
  static const QRegularExpression re(QStringLiteral("^\\s{0,3}```"), QRegularExpression::UseUnicodePropertiesOption);
  return re;
}
const QRegularExpression& quotePattern() {
  static const QRegularExpression re(QStringLiteral("^\\s{0,3}>\\s?(.*)$"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}
const QRegularExpression& bulletPattern() {
  static const QRegularExpression re(QStringLiteral("^\\s{0,3}[-*+]\\s+(.*)$"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}
// \d of the pattern is an ASCII digit, hence [0-9] under Unicode properties.
const QRegularExpression& numberPattern() {
  static const QRegularExpression re(QStringLiteral("^\\s{0,3}([0-9]{1,9})[.)]\\s+(.*)$"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

QString escaped(const QString& text) {
  QString out = text.toHtmlEscaped();
  out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  return out;
}

QString spanRichText(const MdSpan& s) {
  QString out = escaped(s.text);
  if (s.code) out = QStringLiteral("<code>") + out + QStringLiteral("</code>");
  if (s.italic) out = QStringLiteral("<i>") + out + QStringLiteral("</i>");
  if (s.bold) out = QStringLiteral("<b>") + out + QStringLiteral("</b>");
  return out;
}

}  // namespace

std::optional<QString> safeLinkUrl(const std::optional<QString>& url) {
  const QString text = url.value_or(QString()).trimmed();
  if (text.isEmpty() || text.size() > 2048) return std::nullopt;
  const QUrl parsed(text, QUrl::StrictMode);
  if (!parsed.isValid()) return std::nullopt;
  const QString scheme = parsed.scheme().toLower();
  if ((scheme == u"https" || scheme == u"http") && !parsed.host().isEmpty()) return text;
  if (scheme == u"mailto" && !parsed.path().isEmpty()) return text;
  return std::nullopt;
}

int matchingParen(const QString& text, int start) {
  int depth = 0;
  for (int k = std::max(0, start); k < text.size(); ++k) {
    const QChar c = text.at(k);
    if (c == u'\n') return -1;
    if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      if (depth == 0) return k;
      --depth;
    }
  }
  return -1;
}

int findMarkCloser(const QString& text, const QString& marker, int start) {
  const int n = int(text.size());
  const int m = int(marker.size());
  const QChar mc = marker.at(0);
  const bool underscore = mc == u'_';
  for (int j = int(text.indexOf(marker, start)); j >= 0; j = int(text.indexOf(marker, j + 1))) {
    if (j <= start) continue;
    const QChar before = text.at(j - 1);
    if (before == u' ' || before == u'\n') continue;
    if (underscore && j + m < n && letterOrDigit(text.at(j + m))) continue;
    if (m == 1) {
      if (j + 1 < n && text.at(j + 1) == mc) continue;
      if (text.at(j - 1) == mc) continue;
      return j;
    }
    int k = j;
    while (k + 2 < n && text.at(k + 2) == mc) ++k;
    return k;
  }
  return -1;
}

void parseInlineMarks(const QString& text, bool bold, bool italic, QList<MdSpan>& out) {
  QString buffer;
  const auto flush = [&] {
    if (buffer.isEmpty()) return;
    out.append(MdSpan{buffer, bold, italic, false});
    buffer.clear();
  };
  const int n = int(text.size());
  int i = 0;
  while (i < n) {
    const QChar c = text.at(i);
    if (c == u'`') {
      const int k = int(text.indexOf(QLatin1Char('`'), i + 1));
      if (k > i + 1) {
        flush();
        out.append(MdSpan{text.mid(i + 1, k - i - 1), bold, italic, true});
        i = k + 1;
        continue;
      }
    } else if (c == u'*' || c == u'_') {
      const bool openerBefore = c != u'_' || i == 0 || !letterOrDigit(text.at(i - 1));
      if (openerBefore && i + 1 < n && text.at(i + 1) == c && i + 2 < n && text.at(i + 2) != u' ' &&
          text.at(i + 2) != u'\n') {
        const int k = findMarkCloser(text, QString(2, c), i + 2);
        if (k >= 0) {
          flush();
          parseInlineMarks(text.mid(i + 2, k - i - 2), true, italic, out);
          i = k + 2;
          continue;
        }
      }
      if (openerBefore && i + 1 < n && text.at(i + 1) != u' ' && text.at(i + 1) != u'\n' && text.at(i + 1) != c) {
        const int k = findMarkCloser(text, QString(c), i + 1);
        if (k >= 0) {
          flush();
          parseInlineMarks(text.mid(i + 1, k - i - 1), bold, true, out);
          i = k + 1;
          continue;
        }
      }
    }
    buffer.append(c);
    ++i;
  }
  flush();
}

QList<MdRun> parseInlineLinks(const QString& text) {
  QList<MdRun> runs;
  QString buffer;
  const auto flush = [&] {
    if (buffer.isEmpty()) return;
    QList<MdSpan> spans;
    parseInlineMarks(buffer, false, false, spans);
    for (MdSpan& s : spans) runs.append(MdRun{std::move(s), std::nullopt, {}});
    buffer.clear();
  };
  const int n = int(text.size());
  int i = 0;
  while (i < n) {
    if (text.at(i) == u'[') {
      const int close = int(text.indexOf(QStringLiteral("]("), i + 1));
      if (close >= 0) {
        const QString label = text.mid(i + 1, close - i - 1);
        const int end = label.contains(u'\n') || label.contains(u'[') ? -1 : matchingParen(text, close + 2);
        if (end >= 0) {
          flush();
          if (const std::optional<QString> url = safeLinkUrl(text.mid(close + 2, end - close - 2))) {
            MdRun link{std::nullopt, *url, {}};
            parseInlineMarks(label.isEmpty() ? *url : label, false, false, link.children);
            runs.append(std::move(link));
          } else {
            buffer = label;
            flush();
          }
          i = end + 1;
          continue;
        }
      }
    }
    buffer.append(text.at(i));
    ++i;
  }
  flush();
  return runs;
}

QList<MdBlock> parseMarkdown(const std::optional<QString>& text) {
  QString source = text.value_or(QString());
  source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  source.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = source.split(QLatin1Char('\n'));
  QList<MdBlock> blocks;
  QStringList paragraph;
  const auto flush = [&] {
    if (paragraph.isEmpty()) return;
    MdBlock b;
    b.kind = MdKind::p;
    b.runs = parseInlineLinks(paragraph.join(QLatin1Char('\n')));
    blocks.append(std::move(b));
    paragraph.clear();
  };
  const auto n = lines.size();
  qsizetype i = 0;
  while (i < n) {
    const QString& line = lines.at(i);
    if (fencePattern().match(line).hasMatch()) {
      flush();
      QStringList code;
      ++i;
      while (i < n && !fencePattern().match(lines.at(i)).hasMatch()) code.append(lines.at(i++));
      if (i < n) ++i;  // the closing fence
      MdBlock b;
      b.kind = MdKind::code;
      b.code = code.join(QLatin1Char('\n'));
      blocks.append(std::move(b));
      continue;
    }
    if (QRegularExpressionMatch q = quotePattern().match(line); q.hasMatch()) {
      flush();
      QStringList content;
      while (i < n) {
        q = quotePattern().match(lines.at(i));
        if (!q.hasMatch()) break;
        content.append(q.captured(1));
        ++i;
      }
      MdBlock b;
      b.kind = MdKind::quote;
      b.runs = parseInlineLinks(content.join(QLatin1Char('\n')));
      blocks.append(std::move(b));
      continue;
    }
    if (bulletPattern().match(line).hasMatch()) {
      flush();
      MdBlock b;
      b.kind = MdKind::ul;
      while (i < n) {
        const QRegularExpressionMatch item = bulletPattern().match(lines.at(i));
        if (!item.hasMatch()) break;
        b.items.append(parseInlineLinks(item.captured(1)));
        ++i;
      }
      blocks.append(std::move(b));
      continue;
    }
    if (const QRegularExpressionMatch first = numberPattern().match(line); first.hasMatch()) {
      flush();
      MdBlock b;
      b.kind = MdKind::ol;
      b.start = first.captured(1).toInt();
      while (i < n) {
        const QRegularExpressionMatch item = numberPattern().match(lines.at(i));
        if (!item.hasMatch()) break;
        b.items.append(parseInlineLinks(item.captured(2)));
        ++i;
      }
      blocks.append(std::move(b));
      continue;
    }
    if (line.trimmed().isEmpty())
      flush();
    else
      paragraph.append(line);
    ++i;
  }
  flush();
  return blocks;
}

QString runsRichText(const QList<MdRun>& runs) {
  QString out;
  for (const MdRun& r : runs) {
    if (r.isLink()) {
      QString inner;
      for (const MdSpan& s : r.children) inner += spanRichText(s);
      out += QStringLiteral("<a href=\"") + r.url->toHtmlEscaped() + QStringLiteral("\">") + inner +
             QStringLiteral("</a>");
    } else if (r.span) {
      out += spanRichText(*r.span);
    }
  }
  return out;
}

QString markdownRichText(const QList<MdBlock>& blocks) {
  QString out;
  for (const MdBlock& b : blocks) {
    switch (b.kind) {
      case MdKind::p:
        out += QStringLiteral("<p>") + runsRichText(b.runs) + QStringLiteral("</p>");
        break;
      case MdKind::quote:
        out += QStringLiteral("<blockquote>") + runsRichText(b.runs) + QStringLiteral("</blockquote>");
        break;
      case MdKind::code:
        out += QStringLiteral("<pre>") + b.code.toHtmlEscaped() + QStringLiteral("</pre>");
        break;
      case MdKind::ul:
      case MdKind::ol: {
        const bool ordered = b.kind == MdKind::ol;
        out += ordered ? QStringLiteral("<ol start=\"%1\">").arg(b.start) : QStringLiteral("<ul>");
        for (const QList<MdRun>& item : b.items)
          out += QStringLiteral("<li>") + runsRichText(item) + QStringLiteral("</li>");
        out += ordered ? QStringLiteral("</ol>") : QStringLiteral("</ul>");
        break;
      }
    }
  }
  return out;
}

}  // namespace tarn::chat
