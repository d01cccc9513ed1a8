#pragma once
// The SIP provisioning as the server hands it out.
//
// - SipProfile (GET /api/v1/me/sip-profile) with SipServerInfo, ProvisionedIceServer and
//   SipProfileDevice.
// - DeviceProvisioning, the `settings` of a device reply, and DeviceCredentials, the reply of
//   the device registration and of the credentials renewal.
// - NewDeviceRequest, the body of the device registration.
// fromJson throws core::DecodeError on a missing required key or a value of another type;
// optional values may be absent or null. toJson writes every key (absent values as null; QJsonObject
// keeps them in alphabetical order). Passwords and TURN credentials are SecretText, and the text
// forms of the records that hold them print only "<redacted>" in their place.

#include "app/call/media/media_session.h"
#include "app/core/http/cursor_page.h"
#include "app/types/enums/text_form.h"
#include "app/types/enums/value_record.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <tuple>

namespace tarn::call {

using types::SecretText;

struct SipServerInfo {
  QString host;
  std::optional<int> tcpPort;
  std::optional<int> tlsPort;
  std::optional<int> udpPort;
  std::optional<QString> wssUrl;  // the only transport this client uses

  static SipServerInfo fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  auto fields() const { return std::tie(host, tcpPort, tlsPort, udpPort, wssUrl); }
  TARN_VALUE_RECORD(SipServerInfo)
};

struct ProvisionedIceServer {
  QStringList urls;
  std::optional<QString> username;  // time-limited TURN names begin with the expiry and ":"
  std::optional<SecretText> credential;

  static ProvisionedIceServer fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  // The engine's form: the three values copied.
  IceServerConfig toIceServerConfig() const;
  QString toString() const;  // "ProvisionedIceServer(<urls>)": no user name, no credential
  auto fields() const { return std::tie(urls, username, credential); }
  TARN_VALUE_RECORD(ProvisionedIceServer)
};

QList<IceServerConfig> toIceServerConfigs(const QList<ProvisionedIceServer>& servers);

struct SipProfileDevice {
  QDateTime createdAt;
  bool hasCredentials = false;
  QString id;
  std::optional<QDateTime> lastSeenAt;
  QString name;
  std::optional<QDateTime> onboardedAt;
  std::optional<bool> remoteControl;
  std::optional<QDateTime> revokedAt;
  QString sipUsername;
  QString transportPolicy;

  static SipProfileDevice fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  auto fields() const {
    return std::tie(createdAt, hasCredentials, id, lastSeenAt, name, onboardedAt, remoteControl, revokedAt, sipUsername,
                    transportPolicy);
  }
  TARN_VALUE_RECORD(SipProfileDevice)
};

struct SipProfile {
  QString aor;
  QList<SipProfileDevice> devices;
  QString domain;
  QString extensionId;
  QString extensionNumber;
  QList<ProvisionedIceServer> iceServers;
  QString realm;
  SipServerInfo server;

  static SipProfile fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  auto fields() const { return std::tie(aor, devices, domain, extensionId, extensionNumber, iceServers, realm, server); }
  TARN_VALUE_RECORD(SipProfile)
};

struct DeviceProvisioning {
  QString aor;
  QString deviceId;
  QString domain;
  QString extensionNumber;
  bool hasCredentials = false;
  QList<ProvisionedIceServer> iceServers;
  QString realm;
  bool revoked = false;
  SipServerInfo server;
  QString sipUsername;
  QString transportPolicy;

  static DeviceProvisioning fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  auto fields() const {
    return std::tie(aor, deviceId, domain, extensionNumber, hasCredentials, iceServers, realm, revoked, server,
                    sipUsername, transportPolicy);
  }
  TARN_VALUE_RECORD(DeviceProvisioning)
};

struct DeviceCredentials {
  QDateTime issuedAt;
  SecretText password;
  DeviceProvisioning settings;

  static DeviceCredentials fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  QString toString() const;  // "DeviceCredentials(<device id>, <redacted>)"
  auto fields() const { return std::tie(issuedAt, password, settings); }
  TARN_VALUE_RECORD(DeviceCredentials)
};

// The device registration's body: this client's string and always "wss".
struct NewDeviceRequest {
  QString name;
  QString transportPolicy = QStringLiteral("wss");

  QJsonObject toJson() const;
  auto fields() const { return std::tie(name, transportPolicy); }
  TARN_VALUE_RECORD(NewDeviceRequest)
};

}  // namespace tarn::call
