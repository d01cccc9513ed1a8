/*
 * Splits a message body into plain, mention and link spans, renders spans as rich text, and checks
 * mail links before they are opened. messageBodySpans looks for mentions first and gives the
 * stretches between them to appendLinks, so a link never reaches across a mention. The span texts
 * joined in order give the body back unchanged; only a link's target differs from what is shown.
 * mailLinkTarget stands apart and accepts or refuses a link as a whole.
 */
#include "app/chat/message/body_text.h"

#include "app/platform/text/shown_text.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrlQuery>

#include <algorithm>

namespace tarn::chat {

namespace {

// Longer addresses stay plain text; no link the app opens is longer.
constexpr qsizetype kMaxLinkLength = 2048;

// The capture groups tell the kinds apart in appendLinks: 1 is a web address, 2 an e-mail address
// and 3 a phone number. Changing their order or adding a group means changing the tests there.
const QRegularExpression& linkPattern() {
  // Web address, e-mail address, "+" phone number (digits with spaces, dashes, dots, brackets).
  static const QRegularExpression re(
      QStringLiteral("((?:https?://|www\\.)[^\\s<>\"]+)"
                     "|([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,})"
                     "|(\\+[0-9][0-9 ().-]{5,20}[0-9])"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

// The same address form as group 2 of linkPattern, but anchored, so the whole text has to be one
// address.
const QRegularExpression& addressPattern() {
  static const QRegularExpression re(
      QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,}$"));
  return re;
}

// A web address ends before closing punctuation, and before a ")" it did not open. The
// brackets are counted once and the counts follow the end as it moves back.
qsizetype webEnd(const QString& text) {
  // For "a_(b))." the counts start at 1 opened and 2 closed. The dot goes, then the last bracket
  // goes because 1 < 2, and the next one stays because the counts are now equal, leaving "a_(b)".
  qsizetype opened = text.count(u'(');
  qsizetype closed = text.count(u')');
  qsizetype end = text.size();
  while (end > 0) {
    const QChar c = text.at(end - 1);
    if (QStringLiteral(".,;:!?'").contains(c)) {
      --end;
    } else if (c == u')' && opened < closed) {
      --closed;
      --end;
    } else {
      break;
    }
  }
  return end;
}

// Drops empty pieces and joins text to a plain span before it, so two plain spans never stand side
// by side.
void appendPlain(QList<BodySpan>& out, const QString& text) {
  if (text.isEmpty()) return;
  if (!out.isEmpty() && out.last().kind == BodySpan::Kind::plain) {
    out.last().text += text;
    return;
  }
  out.append(BodySpan{BodySpan::Kind::plain, text, {}});
}

void appendLinks(QList<BodySpan>& out, const QString& text) {
  qsizetype at = 0;
  QRegularExpressionMatchIterator it = linkPattern().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedStart() < at) continue;
    QString shown = m.captured(0);
    QString target;
    if (m.capturedLength(1) > 0) {
      shown.truncate(webEnd(shown));
      if (shown.size() <= 4 || shown.size() > kMaxLinkLength) continue;
      target = shown.startsWith(u"www.", Qt::CaseInsensitive) ? QStringLiteral("https://") + shown : shown;
    } else if (m.capturedLength(2) > 0) {
      target = QStringLiteral("mailto:") + shown;
    } else {
      QString digits;
      for (const QChar c : shown)
        if (c.isDigit()) digits += c;
      // The pattern counts characters, this counts digits: "+1 2 3 4 5" matches the pattern but
      // has only 5 digits and stays plain.
      if (digits.size() < 7 || digits.size() > 15) continue;
      target = QStringLiteral("tel:+") + digits;
    }
    appendPlain(out, text.mid(at, m.capturedStart() - at));
    out.append(BodySpan{BodySpan::Kind::link, shown, target});
    // Advances by the shortened text, so punctuation cut off by webEnd becomes the start of the
    // next plain piece.
    at = m.capturedStart() + shown.size();
  }
  appendPlain(out, text.mid(at));
}

}  // namespace

QList<BodySpan> messageBodySpans(const QString& body, const QList<QString>& mentionNames) {
  QList<QString> names;
  for (const QString& n : mentionNames)
    if (!n.trimmed().isEmpty() && !names.contains(n.trimmed())) names.append(n.trimmed());
  // With "Ann" and "Ann Lee" both present, "@Ann Lee" has to meet the longer name first, or the
  // mention would stop after "Ann".
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });

  QList<BodySpan> out;
  qsizetype plainFrom = 0;
  qsizetype i = 0;
  while (i < body.size()) {
    if (body.at(i) != u'@') {
      ++i;
      continue;
    }
    qsizetype matched = 0;
    for (const QString& name : names) {
      const qsizetype end = i + 1 + name.size();
      if (end > body.size() || QStringView(body).mid(i + 1, name.size()).compare(name, Qt::CaseInsensitive) != 0)
        continue;
      // Keeps "@Annabel" from being read as a mention of "Ann".
      if (end < body.size() && body.at(end).isLetterOrNumber()) continue;
      matched = 1 + name.size();
      break;
    }
    if (matched == 0) {
      ++i;
      continue;
    }
    appendLinks(out, body.mid(plainFrom, i - plainFrom));
    out.append(BodySpan{BodySpan::Kind::mention, body.mid(i, matched), {}});
    i += matched;
    plainFrom = i;
  }
  appendLinks(out, body.mid(plainFrom));
  return out;
}

QString bodyRichText(const QList<BodySpan>& spans) {
  const bool any =
      std::any_of(spans.begin(), spans.end(), [](const BodySpan& s) { return s.kind != BodySpan::Kind::plain; });
  if (!any) return QString();
  QString html;
  for (const BodySpan& s : spans) {
    // Long runs are broken before escaping, since a break put in afterwards could split an entity.
    // The link target below skips this step and stays exact.
    const QString text = platform::text::breakLongRuns(s.text).toHtmlEscaped();
    switch (s.kind) {
      case BodySpan::Kind::plain:
        html += text;
        break;
      case BodySpan::Kind::mention:
        html += QStringLiteral("<span class=\"mention\">") + text + QStringLiteral("</span>");
        break;
      case BodySpan::Kind::link:
        html += QStringLiteral("<a href=\"") + s.target.toHtmlEscaped() + QStringLiteral("\">") + text +
                QStringLiteral("</a>");
        break;
    }
  }
  // Targets from messageBodySpans hold no newline, as the link patterns do not let one in, so this
  // changes shown text only.
  html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  return QStringLiteral("<span style=\"white-space: pre-wrap\">") + html + QStringLiteral("</span>");
}

std::optional<QUrl> mailLinkTarget(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.size() > kMaxLinkLength || !trimmed.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
    return std::nullopt;
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().toLower() != u"mailto" || !url.host().isEmpty()) return std::nullopt;
  // Decoded before the split, so an encoded comma separates addresses too. An empty part, as after
  // a trailing comma or with no address at all, fails the pattern and refuses the link.
  const QStringList addresses = url.path(QUrl::FullyDecoded).split(u',');
  for (const QString& a : addresses)
    if (!addressPattern().match(a.trimmed()).hasMatch()) return std::nullopt;
  static const QStringList allowed = {QStringLiteral("subject"), QStringLiteral("body"), QStringLiteral("cc"),
                                      QStringLiteral("bcc")};
  const QUrlQuery query(url);
  for (const auto& item : query.queryItems()) {
    if (!allowed.contains(item.first.toLower())) return std::nullopt;
    if (item.first.toLower() == u"cc" || item.first.toLower() == u"bcc") {
      // Copy recipients pass the same address check as the main ones, after percent-decoding; an
      // empty cc or bcc refuses the link.
      for (const QString& a : QUrl::fromPercentEncoding(item.second.toUtf8()).split(u','))
        if (!addressPattern().match(a.trimmed()).hasMatch()) return std::nullopt;
    }
  }
  return url;
}

}  // namespace tarn::chat
