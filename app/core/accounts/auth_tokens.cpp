#include "app/core/http/auth_tokens.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tarn::auth {

namespace {

// Far enough out to mean "does not expire", near enough that every sum with it stays in range.
constexpr double kLongestLifetimeSeconds = 10.0 * 366 * 24 * 3600;
// 9999-12-31T23:59:59.999Z, the last instant a stored expiry may name.
constexpr double kLastInstantMs = 253402300799999.0;

std::optional<QDateTime> instantOf(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double ms = v.toDouble();
  if (!std::isfinite(ms)) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(std::llround(std::clamp(ms, -kLastInstantMs, kLastInstantMs)), Qt::UTC);
}

QJsonValue msOf(const std::optional<QDateTime>& t) {
  return t ? QJsonValue(double(t->toMSecsSinceEpoch())) : QJsonValue(QJsonValue::Null);
}

// A lifetime in seconds from the server: none unless a positive finite number; fractions are
// kept to the millisecond; longer than ten years counts as ten years.
std::optional<QDateTime> after(const QDateTime& now, const QJsonValue& seconds) {
  if (!seconds.isDouble()) return std::nullopt;
  const double s = seconds.toDouble();
  if (!std::isfinite(s) || s <= 0) return std::nullopt;
  return now.toUTC().addMSecs(std::llround(std::min(s, kLongestLifetimeSeconds) * 1000.0));
}

}  // namespace

std::optional<AuthTokens> AuthTokens::fromSessionText(const QString& text) {
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  if (!o.value(QStringLiteral("a")).isString() || !o.value(QStringLiteral("r")).isString()) return std::nullopt;
  return AuthTokens{types::SecretText(o.value(QStringLiteral("a")).toString()),
                    types::SecretText(o.value(QStringLiteral("r")).toString()),
                    instantOf(o.value(QStringLiteral("ae"))), instantOf(o.value(QStringLiteral("re")))};
}

QString AuthTokens::toSessionText() const {
  const QJsonObject o{{QStringLiteral("a"), accessToken.reveal()},
                      {QStringLiteral("r"), refreshToken.reveal()},
                      {QStringLiteral("ae"), msOf(accessExpiresAt)},
                      {QStringLiteral("re"), msOf(refreshExpiresAt)}};
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString AuthTokens::toString() const {
  // Neither token nor their expiries: the record prints as the session it stands for.
  return types::TextForm(u"SessionTokens").redacted().str();
}

TokenReply TokenReply::fromJson(const QJsonObject& o, const QDateTime& now) {
  const QJsonValue a = o.value(QStringLiteral("access_token"));
  const QJsonValue r = o.value(QStringLiteral("refresh_token"));
  if (!a.isString() || a.toString().isEmpty() || !r.isString() || r.toString().isEmpty())
    throw std::runtime_error("token reply without access_token or refresh_token");
  TokenReply reply;
  reply.tokens = AuthTokens{types::SecretText(a.toString()), types::SecretText(r.toString()),
                            after(now, o.value(QStringLiteral("expires_in"))),
                            after(now, o.value(QStringLiteral("refresh_expires_in")))};
  for (const QJsonValue& c : o.value(QStringLiteral("recovery_codes")).toArray())
    if (c.isString()) reply.recoveryCodes.append(c.toString());
  return reply;
}

}  // namespace tarn::auth
