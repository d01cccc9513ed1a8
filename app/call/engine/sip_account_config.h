#pragma once
// SipAccountConfig: what the call engine starts one account's line with. Immutable; shared
// read-only by the engine and the phone. The text form names the address and the URI only:
// "SipAccountConfig(201@pbx.example via wss://pbx.example/ws, <redacted>)".

#include "app/call/media/media_session.h"
#include "app/types/enums/text_form.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <optional>

namespace tarn::call {

struct SipAccountConfig {
  QUrl wsUri;
  QString domain;
  QString user;      // the extension number
  QString authUser;  // the device's digest user name
  types::SecretText password;
  QString instanceId;
  QList<IceServerConfig> iceServers;
  int expires = 600;
  QString userAgentText;
  std::optional<QByteArray> trustedCertificate;  // from the developer overrides only

  QString toString() const;
  friend bool operator==(const SipAccountConfig&, const SipAccountConfig&) = default;
};

size_t qHash(const SipAccountConfig& c, size_t seed = 0);

// "RadaRor velk-desktop/" + the app version ("0.0.0" while it is empty).
QString sipUserAgentText(const QString& appVersion);

// The earliest expiry among TURN user names "<9 to 12 digits>:..." (Unix seconds, UTC); servers
// without such a name carry none; none when no server does.
std::optional<QDateTime> earliestTurnExpiry(const QList<IceServerConfig>& servers);
// True when the earliest TURN expiry lies less than 30 s after `now` (or before it); false
// without one. The one rule for "refresh the credentials before the next use".
bool turnExpiringSoon(const QList<IceServerConfig>& servers, const QDateTime& now);
// When to refresh TURN credentials: 80 % of the remaining time or a minute before expiry,
// whichever is sooner, never under 30 s and never over 7 days (the name comes from the server);
// none without a credential that carries an expiry.
std::optional<std::chrono::milliseconds> credentialRefreshDelay(const QList<IceServerConfig>& servers,
                                                                const QDateTime& now);

}  // namespace tarn::call
