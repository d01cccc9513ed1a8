#pragma once
// The SIP provisioning as the server hands it out.
//
// - SipProfile (GET /api/v1/me/sip-profile) with SipServerInfo, ProvisionedIceServer and
//   SipProfileDevice.
// - DeviceProvisioning, the `settings` of a device reply, and DeviceCredentials, the reply of
//   the device registration and of the credentials renewal.
// - NewDeviceRequest, the body of the device registration.
// Declared records (app/core/records/record.h): fromJson throws core::DecodeError on a missing
// required key or a value of another type; optional values may be absent or null. toJson writes
// the keys in alphabetical order and leaves out optional values that are none. Passwords and TURN
// credentials are SecretText, and the text forms print only "<redacted>" in their place.

#include "app/call/media/media_session.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"
#include "app/types/enums/text_form.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::call {

using types::SecretText;

#define TARN_SIP_SERVER_INFO(F)              \
  F(QString, host, "host")                   \
  F(std::optional<int>, tcpPort, "tcp_port") \
  F(std::optional<int>, tlsPort, "tls_port") \
  F(std::optional<int>, udpPort, "udp_port") \
  F(std::optional<QString>, wssUrl, "wss_url") /* the only transport this client uses */

struct SipServerInfo {
  TARN_RECORD(SipServerInfo, TARN_SIP_SERVER_INFO)
  TARN_RECORD_JSON(SipServerInfo)
};

// Time-limited TURN names begin with the expiry and ":".
#define TARN_PROVISIONED_ICE_SERVER(F)            \
  F(QStringList, urls, "urls")                    \
  F(std::optional<QString>, username, "username") \
  F(std::optional<SecretText>, credential, "credential")

// Text form "ProvisionedIceServer(<urls>)": no user name, no credential.
struct ProvisionedIceServer {
  TARN_RECORD(ProvisionedIceServer, TARN_PROVISIONED_ICE_SERVER)
  TARN_RECORD_JSON(ProvisionedIceServer)
  // The engine's form: the three values copied.
  IceServerConfig toIceServerConfig() const;
};

QList<IceServerConfig> toIceServerConfigs(const QList<ProvisionedIceServer>& servers);

#define TARN_SIP_PROFILE_DEVICE(F)                         \
  F(QDateTime, createdAt, "created_at")                    \
  F(bool, hasCredentials, "has_credentials")               \
  F(QString, id, "id")                                     \
  F(std::optional<QDateTime>, lastSeenAt, "last_seen_at")  \
  F(QString, name, "name")                                 \
  F(std::optional<QDateTime>, onboardedAt, "onboarded_at") \
  F(std::optional<bool>, remoteControl, "remote_control")  \
  F(std::optional<QDateTime>, revokedAt, "revoked_at")     \
  F(QString, sipUsername, "sip_username")                  \
  F(QString, transportPolicy, "transport_policy")

struct SipProfileDevice {
  TARN_RECORD(SipProfileDevice, TARN_SIP_PROFILE_DEVICE)
  TARN_RECORD_JSON(SipProfileDevice)
};

#define TARN_SIP_PROFILE(F)                                 \
  F(QString, aor, "aor")                                    \
  F(QList<SipProfileDevice>, devices, "devices")            \
  F(QString, domain, "domain")                              \
  F(QString, extensionId, "extension_id")                   \
  F(QString, extensionNumber, "extension_number")           \
  F(QList<ProvisionedIceServer>, iceServers, "ice_servers") \
  F(QString, realm, "realm")                                \
  F(SipServerInfo, server, "server")

struct SipProfile {
  TARN_RECORD(SipProfile, TARN_SIP_PROFILE)
  TARN_RECORD_JSON(SipProfile)
};

#define TARN_DEVICE_PROVISIONING(F)                         \
  F(QString, aor, "aor")                                    \
  F(QString, deviceId, "device_id")                         \
  F(QString, domain, "domain")                              \
  F(QString, extensionNumber, "extension_number")           \
  F(bool, hasCredentials, "has_credentials")                \
  F(QList<ProvisionedIceServer>, iceServers, "ice_servers") \
  F(QString, realm, "realm")                                \
  F(bool, revoked, "revoked")                               \
  F(SipServerInfo, server, "server")                        \
  F(QString, sipUsername, "sip_username")                   \
  F(QString, transportPolicy, "transport_policy")

struct DeviceProvisioning {
  TARN_RECORD(DeviceProvisioning, TARN_DEVICE_PROVISIONING)
  TARN_RECORD_JSON(DeviceProvisioning)
};

#define TARN_DEVICE_CREDENTIALS(F)    \
  F(QDateTime, issuedAt, "issued_at") \
  F(SecretText, password, "password") \
  F(DeviceProvisioning, settings, "settings")

// Text form "DeviceCredentials(<device id>, <redacted>)".
struct DeviceCredentials {
  TARN_RECORD(DeviceCredentials, TARN_DEVICE_CREDENTIALS)
  TARN_RECORD_JSON(DeviceCredentials)
};

// The device registration's body: this client's string and always "wss".
#define TARN_NEW_DEVICE_REQUEST(F) \
  F(QString, name, "name")         \
  F(QString, transportPolicy, "transport_policy", QStringLiteral("wss"))

struct NewDeviceRequest {
  TARN_RECORD(NewDeviceRequest, TARN_NEW_DEVICE_REQUEST)
  TARN_RECORD_JSON(NewDeviceRequest)
};

}  // namespace tarn::call
