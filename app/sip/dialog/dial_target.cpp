/*
 * Checks text from outside against fixed patterns: a dial target becomes a SIP URI or an
 * exception, a note becomes readable text or nothing. The two public functions share no state and
 * do not call each other.
 */
#include "app/sip/dialog/dial_target.h"

#include "app/sip/message/sip_message.h"

#include <QtCore/QRegularExpression>

namespace tarn::sip {

namespace {
const QRegularExpression& sipUriPattern() {
  static const QRegularExpression re(QStringLiteral(R"(^sips?:[A-Za-z0-9*#+._~%-]{1,64}@[A-Za-z0-9.:\[\]-]{1,255}$)"));
  return re;
}
const QRegularExpression& dialablePattern() {
  static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z0-9*#+._~-]{1,64}$)"));
  return re;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

QString normalizeTarget(const QString& text, const QString& domain) {
  const QString t = text.trimmed();
  if (sipUriPattern().match(t).hasMatch()) return t;
  if (t.contains(u'@') && sipUriPattern().match(QStringLiteral("sip:") + t).hasMatch())
    return QStringLiteral("sip:") + t;
  if (dialablePattern().match(t).hasMatch()) return QStringLiteral("sip:") + t + u'@' + domain;
  throw SipFormatError("not a dialable target");
}

std::optional<QString> decodeCallNote(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const QByteArray raw = value->trimmed().toUtf8();
  if (raw.isEmpty()) return std::nullopt;
  QByteArray bytes;
  bytes.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      bytes.append(raw[i]);
      continue;
    }
    // Two digits must follow the percent sign: for "%4" at i = 0, i + 2 equals the size 2, so the
    // whole note is refused.
    if (i + 2 >= raw.size()) return std::nullopt;
    const int hi = hexValue(raw[i + 1]);
    const int lo = hexValue(raw[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%C3" gives 12 * 16 + 3 = 195, which may be only part of a character; text is therefore
    // decoded after the loop.
    bytes.append(char(hi * 16 + lo));
    i += 2;
  }
  // A URI-component decoder refuses bytes that are not UTF-8.
  QString text = QString::fromUtf8(bytes);
  // fromUtf8() puts U+FFFD in place of invalid bytes, so finding it means a malformed note unless
  // the sender encoded that very character.
  if (text.contains(QChar::ReplacementCharacter) && !bytes.contains("\xEF\xBF\xBD")) return std::nullopt;
  static const QRegularExpression controls(QStringLiteral("[\\x{0000}-\\x{001F}\\x{007F}-\\x{009F}]+"));
  text = text.replace(controls, QStringLiteral(" ")).trimmed();
  if (text.isEmpty()) return std::nullopt;
  const auto points = text.toUcs4();
  // Cutting by code points instead of UTF-16 units keeps surrogate pairs whole.
  if (points.size() > 300) text = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 300);
  return text;
}

}  // namespace tarn::sip
