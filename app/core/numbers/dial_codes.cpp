/*
 * Holds the feature codes as a plain value with its JSON form, and makes from them the strings
 * that are dialled. Empty codes are allowed in DialCodes itself; the defaults come in only when
 * parkCodesOf or one of the functions built on joinedCode is asked, so toJson still writes the
 * codes as they were held.
 */
#include "app/core/numbers/dial_codes.h"

#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonValue>

#include <cmath>

namespace tarn::recents {

namespace {
const QJsonValue& need(const QJsonValue& v, const char* key) {
  if (v.isUndefined() || v.isNull()) throw core::DecodeError(std::string("DialCodes: \"") + key + "\" is missing");
  return v;
}
QString code(const QJsonObject& o, const char* key) {
  const QJsonValue& v = need(o.value(QLatin1String(key)), key);
  if (!v.isString()) throw core::DecodeError(std::string("DialCodes: \"") + key + "\" is not text");
  return v.toString();
}
}  // namespace

DialCodes DialCodes::fromJson(const QJsonObject& o) {
  const QJsonValue& orbits = need(o.value(QStringLiteral("orbits")), "orbits");
  if (!orbits.isDouble() || !std::isfinite(orbits.toDouble()) || std::abs(orbits.toDouble()) > 1e9)
    throw core::DecodeError("DialCodes: \"orbits\" is not a number");
  DialCodes c;
  c.orbits = static_cast<int>(std::trunc(orbits.toDouble()));
  c.park = code(o, "park");
  c.pickup = code(o, "pickup");
  c.prefix = code(o, "prefix");
  c.pull = code(o, "pull");
  c.testCall = code(o, "test_call");
  c.unpark = code(o, "unpark");
  c.voicemailLeave = code(o, "voicemail_leave");
  return c;
}

// Empty codes are written as empty text, not left out, because fromJson requires every key.
QJsonObject DialCodes::toJson() const {
  return QJsonObject{{QStringLiteral("orbits"), orbits}, {QStringLiteral("park"), park},
                     {QStringLiteral("pickup"), pickup}, {QStringLiteral("prefix"), prefix},
                     {QStringLiteral("pull"), pull},     {QStringLiteral("test_call"), testCall},
                     {QStringLiteral("unpark"), unpark}, {QStringLiteral("voicemail_leave"), voicemailLeave}};
}

// Each field falls back on its own, so a prefix of "#" with an empty park code gives "#" and "0".
// The texts are not trimmed here, so a blank one counts as set. Zero or negative orbits become 10.
ParkCodes parkCodesOf(const DialCodes& c) {
  return ParkCodes{c.prefix.isEmpty() ? QStringLiteral("*") : c.prefix, c.park.isEmpty() ? QStringLiteral("0") : c.park,
                   c.unpark.isEmpty() ? QStringLiteral("1") : c.unpark, c.orbits > 0 ? c.orbits : 10};
}

// The fallback is a whole dial string with its own prefix and replaces both parts: prefix "#" with
// an empty pull code gives "*85", not "#85".
QString joinedCode(const QString& prefix, const QString& code, const char* fallback) {
  const QString p = prefix.trimmed();
  const QString c = code.trimmed();
  return !p.isEmpty() && !c.isEmpty() ? p + c : QString::fromLatin1(fallback);
}

QString pullCode(const DialCodes& c) { return joinedCode(c.prefix, c.pull, kDefaultPullCode); }
QString voicemailLeaveCode(const DialCodes& c) {
  return joinedCode(c.prefix, c.voicemailLeave, kDefaultVoicemailLeaveCode);
}
QString testCallCode(const DialCodes& c) { return joinedCode(c.prefix, c.testCall, kDefaultTestCallCode); }

}  // namespace tarn::recents
