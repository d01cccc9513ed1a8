/*
 * Gives an account's line configuration a text form and a hash, and works out from TURN user names
 * when the credentials need renewal. earliestTurnExpiry() finds the soonest expiry in a server
 * list; turnExpiringSoon() and credentialRefreshDelay() build on it, one telling whether to renew
 * now, the other how long to wait.
 */
#include "app/call/engine/sip_account_config.h"

#include "app/types/enums/value_record.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarn::call {

QString SipAccountConfig::toString() const {
  return types::TextForm(u"SipAccountConfig")
      .add(user + u'@' + domain + QStringLiteral(" via ") + wsUri.toString())
      .redacted()
      .str();
}

// Covers every member that the defaulted operator== compares. The servers are folded in one after
// another, so their order counts here as it does in the comparison.
size_t qHash(const SipAccountConfig& c, size_t seed) {
  size_t h = types::hashFields(seed, c.wsUri, c.domain, c.user, c.authUser, c.password, c.instanceId, c.expires,
                               c.userAgentText, c.trustedCertificate);
  for (const IceServerConfig& s : c.iceServers) h = types::hashFields(h, s.urls, s.username, s.credential);
  return h;
}

QString sipUserAgentText(const QString& appVersion) {
  return QStringLiteral("RadaRor velk-desktop/") + (appVersion.isEmpty() ? QStringLiteral("0.0.0") : appVersion);
}

std::optional<QDateTime> earliestTurnExpiry(const QList<IceServerConfig>& servers) {
  static const QRegularExpression pattern(QStringLiteral("^(\\d{9,12}):"));
  std::optional<QDateTime> earliest;
  for (const IceServerConfig& s : servers) {
    const QRegularExpressionMatch m = pattern.match(s.username.value_or(QString()));
    if (!m.hasMatch()) continue;
    bool ok = false;
    const qint64 seconds = m.captured(1).toLongLong(&ok);
    if (!ok) continue;
    // Twelve digits times 1000 stay below 10^15, well inside qint64.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::UTC);
    if (!earliest || at < *earliest) earliest = at;
  }
  return earliest;
}

bool turnExpiringSoon(const QList<IceServerConfig>& servers, const QDateTime& now) {
  const std::optional<QDateTime> expiry = earliestTurnExpiry(servers);
  return expiry && now.msecsTo(*expiry) < 30000;
}

std::optional<std::chrono::milliseconds> credentialRefreshDelay(const QList<IceServerConfig>& servers,
                                                                const QDateTime& now) {
  const std::optional<QDateTime> expiry = earliestTurnExpiry(servers);
  if (!expiry) return std::nullopt;
  constexpr qint64 kLongest = 7LL * 24 * 3600 * 1000;
  const qint64 remaining = now.msecsTo(*expiry);
  // With 10 min left this is min(480 s, 540 s), so 8 min. Under 5 min the minute decides: 100 s
  // left gives min(80 s, 40 s), so 40 s. An expired name gives a negative value, which the clamp
  // raises to 30 s.
  const qint64 d = std::min(remaining * 4 / 5, remaining - 60000);
  return std::chrono::milliseconds(std::clamp<qint64>(d, 30000, kLongest));
}

}  // namespace tarn::call
