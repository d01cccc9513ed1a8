/*
 * Turns message text into blocks, runs and spans, then turns those into rich text. parseMarkdown
 * sorts lines into blocks and hands their text to parseInlineLinks, which cuts out the links and
 * passes labels and the text between links on to parseInlineMarks; fenced code skips both inline
 * steps. The way out mirrors this: markdownRichText wraps blocks, runsRichText links and
 * spanRichText styles. A bracket or marker without a partner stays as ordinary characters, so
 * parsing has no failure result.
 */
#include "app/chat/message/markdown.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace tarn::chat {

namespace {

// One code unit; a surrogate half is neither a letter nor a digit.
bool letterOrDigit(QChar c) { return c.isLetterOrNumber(); }

// The same pattern opens and closes a block. Whatever follows the three backticks on that line,
// such as a language name, is not kept.
const QRegularExpression& fencePattern() {
  static const QRegularExpression re(QStringLiteral("^\\s{0,3}```"), QRegularExpression::UseUnicodePropertiesOption);
  return re;
}
const QRegularExpression& quotePattern() {
  static const QRegularExpression re(QStringLiteral("^\\s{0,3}>\\s?(.*)$"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}
// The whitespace after the marker is required, so a line starting with "**bold**" or "-5" stays a
// paragraph.
const QRegularExpression& bulletPattern() {
  static const QRegularExpression re(QStringLiteral("^\\s{0,3}[-*+]\\s+(.*)$"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}
// \d of the pattern is an ASCII digit, hence [0-9] under Unicode properties.
const QRegularExpression& numberPattern() {
  // At most nine digits, so the largest number, 999999999, still fits the int that parseMarkdown
  // converts it to.
  static const QRegularExpression re(QStringLiteral("^\\s{0,3}([0-9]{1,9})[.)]\\s+(.*)$"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

// Escaping comes first: done after the replacement it would turn the inserted <br> into visible
// text.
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
  // StrictMode rejects a malformed address instead of repairing it, so the text returned below is
  // the text that was checked.
  const QUrl parsed(text, QUrl::StrictMode);
  if (!parsed.isValid()) return std::nullopt;
  const QString scheme = parsed.scheme().toLower();
  if ((scheme == u"https" || scheme == u"http") && !parsed.host().isEmpty()) return text;
  if (scheme == u"mailto" && !parsed.path().isEmpty()) return text;
  return std::nullopt;
}

namespace {

// For every "(" the index of the ")" that closes it on the same line (-1 for none and for
// every other character), in one pass.
QList<int> parenMatches(const QString& text) {
  // The open list is a stack of unclosed "(" positions. In "a(b(c)d)" the ")" at 5 closes the "("
  // at 3 and the one at 7 closes the "(" at 1.
  QList<int> match(text.size(), -1);
  QList<int> open;
  for (int k = 0; k < int(text.size()); ++k) {
    const QChar c = text.at(k);
    if (c == u'\n') {
      open.clear();
    } else if (c == u'(') {
      open.append(k);
    } else if (c == u')' && !open.isEmpty()) {
      match[open.takeLast()] = k;
    }
  }
  return match;
}

}  // namespace

// Depth starts at 0 because the opener lies before `start`. For "x(y)z)" from 0, the ")" at 3 only
// brings the depth back to 0 and the one at 5 is returned. A line break ends the search.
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

namespace {

// Whether the marker found at `j` (past the opener at `start`) closes it.
bool acceptsCloser(const QString& text, int m, QChar mc, int j) {
  // Needs j >= 1, which callers ensure by accepting only j > start. The answer does not depend on
  // the opener, and CloserScan relies on that.
  const int n = int(text.size());
  const QChar before = text.at(j - 1);
  if (before == u' ' || before == u'\n') return false;
  // An underscore followed by a letter or digit is part of a word, as in "snake_case", and closes
  // nothing.
  if (mc == u'_' && j + m < n && letterOrDigit(text.at(j + m))) return false;
  // A single marker must not touch another of its kind. In "*a**b*" the pair in the middle is
  // passed over and the last "*" closes, leaving "a**b" as the content.
  if (m == 1) return !(j + 1 < n && text.at(j + 1) == mc) && text.at(j - 1) != mc;
  return true;
}

// In a run of three or more, a double marker closes with the last two. For "***a***" the closer
// found at 4 moves to 5, so the content from 2 is "*a*" and the inner parse makes it italic within
// the bold.
int closerEnd(const QString& text, int m, QChar mc, int j) {
  if (m == 1) return j;
  int k = j;
  while (k + 2 < int(text.size()) && text.at(k + 2) == mc) ++k;
  return k;
}

// findMarkCloser for the openers of one text, left to right: a marker with no closer after
// some point has none after any later point, so each stretch of the text is scanned once.
class CloserScan {
 public:
  // Keeps a reference to the text, which must outlive the scan. One scan serves one marker of one
  // length.
  CloserScan(const QString& text, QChar mc, int m) : text_(text), marker_(m, mc), mc_(mc), m_(m) {}
  int find(int start) {
    if (noneFrom_ >= 0 && start >= noneFrom_) return -1;
    // The test j > start refuses empty content between opener and closer.
    for (int j = int(text_.indexOf(marker_, start)); j >= 0; j = int(text_.indexOf(marker_, j + 1)))
      if (j > start && acceptsCloser(text_, m_, mc_, j)) return closerEnd(text_, m_, mc_, j);
    noneFrom_ = start;
    return -1;
  }

 private:
  const QString& text_;
  const QString marker_;
  const QChar mc_;
  const int m_;
  // The start of the first search that found nothing; -1 until then. Searches from there onwards
  // return at once.
  int noneFrom_ = -1;
};

}  // namespace

// The marker must not be empty, as its first character is read. This applies the same rules as
// CloserScan but remembers nothing between calls.
int findMarkCloser(const QString& text, const QString& marker, int start) {
  const int m = int(marker.size());
  const QChar mc = marker.at(0);
  for (int j = int(text.indexOf(marker, start)); j >= 0; j = int(text.indexOf(marker, j + 1)))
    if (j > start && acceptsCloser(text, m, mc, j)) return closerEnd(text, m, mc, j);
  return -1;
}

// Appends to `out` and recurses for marked content, passing the styles down. "**a _b_**" gives "a
// " in bold and "b" in bold italic. Each recursion works on a substring and so builds its own
// scans, whose indexes fit that substring.
void parseInlineMarks(const QString& text, bool bold, bool italic, QList<MdSpan>& out) {
  QString buffer;
  // Must run before a styled span is added, so that the plain text collected so far keeps its
  // place in front of it.
  const auto flush = [&] {
    if (buffer.isEmpty()) return;
    out.append(MdSpan{buffer, bold, italic, false});
    buffer.clear();
  };
  const int n = int(text.size());
  // First index: 0 for "*", 1 for "_". Second index: 0 for the single marker, 1 for the double.
  CloserScan closers[2][2] = {{{text, u'*', 1}, {text, u'*', 2}}, {{text, u'_', 1}, {text, u'_', 2}}};
  int i = 0;
  while (i < n) {
    const QChar c = text.at(i);
    if (c == u'`') {
      const int k = int(text.indexOf(QLatin1Char('`'), i + 1));
      // Content between backticks is taken literally, without looking for marks. An empty pair is
      // no code span; its backticks stay as text.
      if (k > i + 1) {
        flush();
        out.append(MdSpan{text.mid(i + 1, k - i - 1), bold, italic, true});
        i = k + 1;
        continue;
      }
    } else if (c == u'*' || c == u'_') {
      // An underscore after a letter or digit does not open, so names such as "file_name_old" keep
      // theirs. An asterisk may open inside a word.
      const bool openerBefore = c != u'_' || i == 0 || !letterOrDigit(text.at(i - 1));
      // The double marker is tried before the single one. When it has no closer its first
      // character becomes text and the next is tried alone: "**a*" gives a plain "*" and an italic
      // "a".
      if (openerBefore && i + 1 < n && text.at(i + 1) == c && i + 2 < n && text.at(i + 2) != u' ' &&
          text.at(i + 2) != u'\n') {
        const int k = closers[c == u'_'][1].find(i + 2);
        if (k >= 0) {
          flush();
          parseInlineMarks(text.mid(i + 2, k - i - 2), true, italic, out);
          i = k + 2;
          continue;
        }
      }
      if (openerBefore && i + 1 < n && text.at(i + 1) != u' ' && text.at(i + 1) != u'\n' && text.at(i + 1) != c) {
        const int k = closers[c == u'_'][0].find(i + 1);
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

// Links are cut out before marks are parsed, so a pair of markers cannot reach across a link.
// Marks inside a label do work.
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
  // Each "[" looks for the next "](" and the ")" matching its "(". Both are found once per
  // text, not once per "[", so a run of brackets costs its length.
  int close = -2;      // the next "](" at or after the current "[", -1 when there is none
  int labelFrom = -1;  // a label that starts before this holds a "[" or a line break
  QList<int> parenMatch;
  int i = 0;
  while (i < n) {
    if (text.at(i) == u'[' && close != -1) {
      // The -2 makes the first "[" search; later ones search again only when the known "](" lies
      // behind them. A -1 stops all further searching.
      if (close < i + 1) {
        close = int(text.indexOf(QStringLiteral("]("), i + 1));
        labelFrom = close;
        while (labelFrom > i + 1 && text.at(labelFrom - 1) != u'[' && text.at(labelFrom - 1) != u'\n') --labelFrom;
      }
      if (close >= 0) {
        // In "[a [b](u)" the "](" is at 5 and labelFrom is 4. The "[" at 0 is too early and stays
        // text, while the one at 3 makes the link with label "b". The parenthesis table is built
        // only once a label qualifies.
        if (parenMatch.isEmpty() && i + 1 >= labelFrom) parenMatch = parenMatches(text);
        const int end = i + 1 < labelFrom ? -1 : parenMatch.at(close + 1);
        if (end >= 0) {
          const QString label = text.mid(i + 1, close - i - 1);
          flush();
          if (const std::optional<QString> url = safeLinkUrl(text.mid(close + 2, end - close - 2))) {
            MdRun link{std::nullopt, *url, {}};
            // A link with an empty label shows its address.
            parseInlineMarks(label.isEmpty() ? *url : label, false, false, link.children);
            runs.append(std::move(link));
          } else {
            // A refused target is dropped together with its brackets, and the label stays as
            // ordinary text with its marks.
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
  // The pair goes first: replacing lone returns before it would make two line breaks of one and so
  // split paragraphs.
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
  // Fence, quote, bullet and number are tried in this order before a line counts as paragraph
  // text. Each of these branches flushes the pending paragraph first, to keep the source order,
  // and consumes at least its first line, so the loop always advances.
  while (i < n) {
    const QString& line = lines.at(i);
    if (fencePattern().match(line).hasMatch()) {
      flush();
      QStringList code;
      ++i;
      while (i < n && !fencePattern().match(lines.at(i)).hasMatch()) code.append(lines.at(i++));
      // A fence that is never closed runs to the end of the text, hence the bound check.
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
      // Quoted lines are joined before inline parsing, so marks may span them; paragraphs work the
      // same way.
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
      // Only the first number is kept. "3. a" followed by "7. b" becomes a list that starts at 3
      // with two items.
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
        // Line breaks stay as they are here, since <pre> keeps them; spans need <br> instead.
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
