#include "app/call/setup/sip_profile.h"

#include "app/core/http/json_fields.h"

namespace tarn::call {

namespace json = core::json;
using json::orNull;

namespace {

QList<ProvisionedIceServer> iceServersOf(const json::Fields& f) {
  QList<ProvisionedIceServer> out;
  for (const QJsonObject& o : f.objects("ice_servers")) out.append(ProvisionedIceServer::fromJson(o));
  return out;
}

QJsonArray iceServersJson(const QList<ProvisionedIceServer>& servers) {
  QJsonArray out;
  for (const ProvisionedIceServer& s : servers) out.append(s.toJson());
  return out;
}

}  // namespace

SipServerInfo SipServerInfo::fromJson(const QJsonObject& o) {
  const json::Fields f(o, "SipServerInfo");
  return SipServerInfo{f.text("host"), f.optionalInteger("tcp_port"), f.optionalInteger("tls_port"),
                       f.optionalInteger("udp_port"), f.optionalText("wss_url")};
}

QJsonObject SipServerInfo::toJson() const {
  return QJsonObject{{QStringLiteral("host"), host},
                     {QStringLiteral("tcp_port"), orNull(tcpPort)},
                     {QStringLiteral("tls_port"), orNull(tlsPort)},
                     {QStringLiteral("udp_port"), orNull(udpPort)},
                     {QStringLiteral("wss_url"), orNull(wssUrl)}};
}

ProvisionedIceServer ProvisionedIceServer::fromJson(const QJsonObject& o) {
  const json::Fields f(o, "ProvisionedIceServer");
  ProvisionedIceServer s;
  s.urls = f.texts("urls");
  s.username = f.optionalText("username");
  if (const auto credential = f.optionalText("credential")) s.credential = SecretText(*credential);
  return s;
}

QJsonObject ProvisionedIceServer::toJson() const {
  return QJsonObject{{QStringLiteral("credential"), credential ? QJsonValue(credential->reveal()) : QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("urls"), QJsonArray::fromStringList(urls)},
                     {QStringLiteral("username"), orNull(username)}};
}

IceServerConfig ProvisionedIceServer::toIceServerConfig() const {
  IceServerConfig c;
  c.urls = urls;
  c.username = username;
  if (credential) c.credential = credential->reveal();
  return c;
}

QString ProvisionedIceServer::toString() const {
  return types::TextForm(u"ProvisionedIceServer").add(urls.join(u' ')).str();
}

QList<IceServerConfig> toIceServerConfigs(const QList<ProvisionedIceServer>& servers) {
  QList<IceServerConfig> out;
  for (const ProvisionedIceServer& s : servers) out.append(s.toIceServerConfig());
  return out;
}

SipProfileDevice SipProfileDevice::fromJson(const QJsonObject& o) {
  const json::Fields f(o, "SipProfileDevice");
  SipProfileDevice d;
  d.createdAt = f.dateTime("created_at");
  d.hasCredentials = f.boolean("has_credentials");
  d.id = f.text("id");
  d.lastSeenAt = f.optionalDateTime("last_seen_at");
  d.name = f.text("name");
  d.onboardedAt = f.optionalDateTime("onboarded_at");
  d.remoteControl = f.optionalBoolean("remote_control");
  d.revokedAt = f.optionalDateTime("revoked_at");
  d.sipUsername = f.text("sip_username");
  d.transportPolicy = f.text("transport_policy");
  return d;
}

QJsonObject SipProfileDevice::toJson() const {
  return QJsonObject{{QStringLiteral("created_at"), json::isoText(createdAt)},
                     {QStringLiteral("has_credentials"), hasCredentials},
                     {QStringLiteral("id"), id},
                     {QStringLiteral("last_seen_at"), orNull(lastSeenAt)},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("onboarded_at"), orNull(onboardedAt)},
                     {QStringLiteral("remote_control"), orNull(remoteControl)},
                     {QStringLiteral("revoked_at"), orNull(revokedAt)},
                     {QStringLiteral("sip_username"), sipUsername},
                     {QStringLiteral("transport_policy"), transportPolicy}};
}

SipProfile SipProfile::fromJson(const QJsonObject& o) {
  const json::Fields f(o, "SipProfile");
  SipProfile p;
  p.aor = f.text("aor");
  for (const QJsonObject& d : f.objects("devices")) p.devices.append(SipProfileDevice::fromJson(d));
  p.domain = f.text("domain");
  p.extensionId = f.text("extension_id");
  p.extensionNumber = f.text("extension_number");
  p.iceServers = iceServersOf(f);
  p.realm = f.text("realm");
  p.server = SipServerInfo::fromJson(f.object("server"));
  return p;
}

QJsonObject SipProfile::toJson() const {
  QJsonArray deviceList;
  for (const SipProfileDevice& d : devices) deviceList.append(d.toJson());
  return QJsonObject{{QStringLiteral("aor"), aor},
                     {QStringLiteral("devices"), deviceList},
                     {QStringLiteral("domain"), domain},
                     {QStringLiteral("extension_id"), extensionId},
                     {QStringLiteral("extension_number"), extensionNumber},
                     {QStringLiteral("ice_servers"), iceServersJson(iceServers)},
                     {QStringLiteral("realm"), realm},
                     {QStringLiteral("server"), server.toJson()}};
}

DeviceProvisioning DeviceProvisioning::fromJson(const QJsonObject& o) {
  const json::Fields f(o, "DeviceProvisioning");
  DeviceProvisioning p;
  p.aor = f.text("aor");
  p.deviceId = f.text("device_id");
  p.domain = f.text("domain");
  p.extensionNumber = f.text("extension_number");
  p.hasCredentials = f.boolean("has_credentials");
  p.iceServers = iceServersOf(f);
  p.realm = f.text("realm");
  p.revoked = f.boolean("revoked");
  p.server = SipServerInfo::fromJson(f.object("server"));
  p.sipUsername = f.text("sip_username");
  p.transportPolicy = f.text("transport_policy");
  return p;
}

QJsonObject DeviceProvisioning::toJson() const {
  return QJsonObject{{QStringLiteral("aor"), aor},
                     {QStringLiteral("device_id"), deviceId},
                     {QStringLiteral("domain"), domain},
                     {QStringLiteral("extension_number"), extensionNumber},
                     {QStringLiteral("has_credentials"), hasCredentials},
                     {QStringLiteral("ice_servers"), iceServersJson(iceServers)},
                     {QStringLiteral("realm"), realm},
                     {QStringLiteral("revoked"), revoked},
                     {QStringLiteral("server"), server.toJson()},
                     {QStringLiteral("sip_username"), sipUsername},
                     {QStringLiteral("transport_policy"), transportPolicy}};
}

DeviceCredentials DeviceCredentials::fromJson(const QJsonObject& o) {
  const json::Fields f(o, "DeviceCredentials");
  DeviceCredentials c;
  c.issuedAt = f.dateTime("issued_at");
  c.password = SecretText(f.text("password"));
  c.settings = DeviceProvisioning::fromJson(f.object("settings"));
  return c;
}

QJsonObject DeviceCredentials::toJson() const {
  return QJsonObject{{QStringLiteral("issued_at"), json::isoText(issuedAt)},
                     {QStringLiteral("password"), password.reveal()},
                     {QStringLiteral("settings"), settings.toJson()}};
}

QString DeviceCredentials::toString() const {
  return types::TextForm(u"DeviceCredentials").add(settings.deviceId).redacted().str();
}

QJsonObject NewDeviceRequest::toJson() const {
  return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("transport_policy"), transportPolicy}};
}

}  // namespace tarn::call
