// SIP provisioning of the stand-in server: the user's SIP profile and their devices.
//
//   GET  /api/v1/me/sip-profile                 the profile of the bearer's user
//   POST /api/v1/me/devices                     {"name","transport_policy"} -> device credentials
//   POST /api/v1/me/devices/:id/credentials     new password for the device -> device credentials
//   POST /api/v1/me/devices/:id/revoke          the device, revoked
// Without a valid bearer token: 401. A user without a profile in the fixture: 404
// "VELK-SIP-NO-EXTENSION". More devices than "device_limit" that are not revoked: 409
// "VELK-DEVICE-LIMIT". A device id the user does not have: 404 "VELK-NOT-FOUND"; credentials for
// a revoked device: 410 "VELK-DEVICE-REVOKED".
//
// Fixture "sip_setup": {"device_limit", "turn_ttl_secs", "users": {<user id>: {"aor", "domain",
// "realm", "extension_id", "extension_number", "server": {...}, "stun_urls": [...],
// "turn_urls": [...]}}}. TURN servers get a user name "<expiry secs>:<user id>" and a fresh
// credential on every reply.
//
// State (GET/POST /_control/state): counters "sip_setup.profile_count", "sip_setup.register_count",
// "sip_setup.renew_count", "sip_setup.revoke_count"; "sip_setup.devices" (read only) lists every
// user's devices; commands applied at the next request and then cleared:
//   "sip_setup.revoke_device": id        the server revokes that device itself
//   "sip_setup.drop_credentials": id     the device loses its credentials (has_credentials false)
//   "sip_setup.forget_device": id        the device disappears from the server
//   "sip_setup.add_devices": [{"user_id", "name", "created_at"}]  devices registered elsewhere
// and kept: "sip_setup.device_limit" (a number) replaces the fixture's limit; "sip_setup.wss_url"
// (a text) replaces every profile's server "wss_url";
// "sip_setup.device_password" (a text) is the password every device is issued from then on (a
// test's SIP proxy knows it), else each gets a fresh one.
#include "devserver/dev_server.h"
#include "devserver/kept_json.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QRandomGenerator>

#include <memory>

namespace tarn::devserver {
namespace {

struct Device {
  QString id;
  QString userId;
  QString name;
  QString sipUsername;
  QString password;
  QString transportPolicy;
  QString createdAt;
  QString revokedAt;  // empty while not revoked
  bool hasCredentials = true;
};

struct SipData {
  QList<Device> devices;
  quint64 serial = 0;
};

// Kept in the state file, so that a device a user registered is theirs next time too.
template <class F>
void keptFields(Device& d, F f) {
  f("id", d.id);
  f("user_id", d.userId);
  f("name", d.name);
  f("sip_username", d.sipUsername);
  f("password", d.password);
  f("transport_policy", d.transportPolicy);
  f("created_at", d.createdAt);
  f("revoked_at", d.revokedAt);
  f("has_credentials", d.hasCredentials);
}
template <class F>
void keptFields(SipData& d, F f) {
  f("devices", d.devices);
  f("serial", d.serial);
}

QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

QString secret() {
  return QString::number(QRandomGenerator::system()->generate64(), 16) +
         QString::number(QRandomGenerator::system()->generate64(), 16);
}

QString devicePassword(DevServer& s) {
  const QString fixed = s.state().value(QStringLiteral("sip_setup.device_password")).toString();
  return fixed.isEmpty() ? secret() : fixed;
}

void bump(DevServer& s, const char* counter) {
  QVariantMap& st = s.state();
  st.insert(QLatin1String(counter), st.value(QLatin1String(counter)).toInt() + 1);
}

QJsonObject fixture(const DevServer& s) { return s.fixtureData().value(QStringLiteral("sip_setup")).toObject(); }

// The fixture's profile; "sip_setup.wss_url" in the state names the SIP WebSocket of every
// profile instead (scripts/run points it at the Kamailio it started).
QJsonObject profileFixture(DevServer& s, const QString& userId) {
  QJsonObject user = fixture(s).value(QStringLiteral("users")).toObject().value(userId).toObject();
  const QString wss = s.state().value(QStringLiteral("sip_setup.wss_url")).toString();
  if (!user.isEmpty() && !wss.isEmpty()) {
    QJsonObject server = user.value(QStringLiteral("server")).toObject();
    server.insert(QStringLiteral("wss_url"), wss);
    user.insert(QStringLiteral("server"), server);
  }
  return user;
}

QJsonArray iceServers(DevServer& s, const QString& userId, const QJsonObject& user) {
  QJsonArray out;
  const QJsonArray stun = user.value(QStringLiteral("stun_urls")).toArray();
  if (!stun.isEmpty()) out.append(QJsonObject{{QStringLiteral("urls"), stun}});
  const QJsonArray turn = user.value(QStringLiteral("turn_urls")).toArray();
  if (!turn.isEmpty()) {
    const QVariant ttlState = s.state().value(QStringLiteral("sip_setup.turn_ttl_secs"));
    const int ttl =
        ttlState.isValid() ? ttlState.toInt() : fixture(s).value(QStringLiteral("turn_ttl_secs")).toInt(86400);
    const qint64 expiry = QDateTime::currentSecsSinceEpoch() + ttl;
    out.append(QJsonObject{{QStringLiteral("urls"), turn},
                           {QStringLiteral("username"), QStringLiteral("%1:%2").arg(expiry).arg(userId)},
                           {QStringLiteral("credential"), secret()}});
  }
  return out;
}

QJsonValue orNull(const QString& s) { return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s); }

QJsonObject deviceJson(const Device& d) {
  return QJsonObject{{QStringLiteral("created_at"), d.createdAt},
                     {QStringLiteral("has_credentials"), d.hasCredentials},
                     {QStringLiteral("id"), d.id},
                     {QStringLiteral("last_seen_at"), QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("name"), d.name},
                     {QStringLiteral("onboarded_at"), QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("remote_control"), false},
                     {QStringLiteral("revoked_at"), orNull(d.revokedAt)},
                     {QStringLiteral("sip_username"), d.sipUsername},
                     {QStringLiteral("transport_policy"), d.transportPolicy}};
}

QJsonObject credentialsJson(DevServer& s, const Device& d, const QJsonObject& user) {
  const QJsonObject settings{{QStringLiteral("aor"), user.value(QStringLiteral("aor"))},
                             {QStringLiteral("device_id"), d.id},
                             {QStringLiteral("domain"), user.value(QStringLiteral("domain"))},
                             {QStringLiteral("extension_number"), user.value(QStringLiteral("extension_number"))},
                             {QStringLiteral("has_credentials"), d.hasCredentials},
                             {QStringLiteral("ice_servers"), iceServers(s, d.userId, user)},
                             {QStringLiteral("realm"), user.value(QStringLiteral("realm"))},
                             {QStringLiteral("revoked"), !d.revokedAt.isEmpty()},
                             {QStringLiteral("server"), user.value(QStringLiteral("server"))},
                             {QStringLiteral("sip_username"), d.sipUsername},
                             {QStringLiteral("transport_policy"), d.transportPolicy}};
  return QJsonObject{{QStringLiteral("issued_at"), now()},
                     {QStringLiteral("password"), d.password},
                     {QStringLiteral("settings"), settings}};
}

// The commands of the control API, applied once.
void applyCommands(DevServer& s, SipData& data) {
  QVariantMap& st = s.state();
  const auto take = [&st](const char* key) {
    const QString id = st.value(QLatin1String(key)).toString();
    st.remove(QLatin1String(key));
    return id;
  };
  const QString revoke = take("sip_setup.revoke_device");
  const QString drop = take("sip_setup.drop_credentials");
  const QString forget = take("sip_setup.forget_device");
  const QVariantList added = st.value(QStringLiteral("sip_setup.add_devices")).toList();
  st.remove(QStringLiteral("sip_setup.add_devices"));
  for (const QVariant& entry : added) {
    const QVariantMap e = entry.toMap();
    Device d;
    d.id = QStringLiteral("dev-%1").arg(++data.serial);
    d.userId = e.value(QStringLiteral("user_id")).toString();
    d.name = e.value(QStringLiteral("name")).toString();
    d.sipUsername = QStringLiteral("other-%1").arg(data.serial);
    d.password = secret();
    d.transportPolicy = QStringLiteral("wss_only");
    d.createdAt = e.value(QStringLiteral("created_at"), now()).toString();
    data.devices.append(d);
  }
  for (Device& d : data.devices) {
    if (d.id == revoke && d.revokedAt.isEmpty()) {
      d.revokedAt = now();
      d.hasCredentials = false;
    }
    if (d.id == drop) d.hasCredentials = false;
  }
  data.devices.erase(
      std::remove_if(data.devices.begin(), data.devices.end(), [&](const Device& d) { return d.id == forget; }),
      data.devices.end());
  QVariantList listed;
  for (const Device& d : data.devices) {
    QVariantMap entry = deviceJson(d).toVariantMap();
    entry.insert(QStringLiteral("user_id"), d.userId);
    listed.append(entry);
  }
  st.insert(QStringLiteral("sip_setup.devices"), listed);
}

Device* findDevice(SipData& data, const QString& userId, const QString& id) {
  for (Device& d : data.devices)
    if (d.userId == userId && d.id == id) return &d;
  return nullptr;
}

// Counts the call, applies pending commands and answers the bearer's user id ("" without one).
QString callerOf(DevServer& s, SipData& data, const Request& r, const char* counter) {
  bump(s, counter);
  applyCommands(s, data);
  return s.bearerUser(r);
}

Reply unauthorized() {
  return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Unauthorized"));
}
Reply noExtension() {
  return Reply::problem(404, QStringLiteral("VELK-SIP-NO-EXTENSION"), QStringLiteral("The user has no extension"));
}
Reply notFound() { return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such device")); }

const ModuleRegistry::Add kSipSetup([](DevServer& server) {
  auto data = std::make_shared<SipData>();
  DevServer* s = &server;
  server.addResetHook([data] { *data = SipData{}; });
  kept::keepWhole<SipData>(server, QStringLiteral("sip_setup"), [data]() -> SipData& { return *data; });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/sip-profile"), [s, data](const Request& r) {
    const QString userId = callerOf(*s, *data, r, "sip_setup.profile_count");
    if (userId.isEmpty()) return unauthorized();
    const QJsonObject user = profileFixture(*s, userId);
    if (user.isEmpty()) return noExtension();
    QJsonArray devices;
    for (const Device& d : data->devices)
      if (d.userId == userId) devices.append(deviceJson(d));
    return Reply::json(QJsonObject{{QStringLiteral("aor"), user.value(QStringLiteral("aor"))},
                                   {QStringLiteral("devices"), devices},
                                   {QStringLiteral("domain"), user.value(QStringLiteral("domain"))},
                                   {QStringLiteral("extension_id"), user.value(QStringLiteral("extension_id"))},
                                   {QStringLiteral("extension_number"), user.value(QStringLiteral("extension_number"))},
                                   {QStringLiteral("ice_servers"), iceServers(*s, userId, user)},
                                   {QStringLiteral("realm"), user.value(QStringLiteral("realm"))},
                                   {QStringLiteral("server"), user.value(QStringLiteral("server"))}});
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/me/devices"), [s, data](const Request& r) {
    const QString userId = callerOf(*s, *data, r, "sip_setup.register_count");
    if (userId.isEmpty()) return unauthorized();
    const QJsonObject user = profileFixture(*s, userId);
    if (user.isEmpty()) return noExtension();
    const QJsonObject body = r.json();
    const QJsonValue name = body.value(QStringLiteral("name"));
    const QJsonValue policy = body.value(QStringLiteral("transport_policy"));
    if (!name.isString() || name.toString().trimmed().isEmpty() || !policy.isString())
      return Reply::problem(422, QStringLiteral("VELK-VALIDATION"),
                            QStringLiteral("name and transport_policy are required"));
    const QVariant limitState = s->state().value(QStringLiteral("sip_setup.device_limit"));
    const int limit =
        limitState.isValid() ? limitState.toInt() : fixture(*s).value(QStringLiteral("device_limit")).toInt(5);
    const auto active = std::count_if(data->devices.cbegin(), data->devices.cend(),
                                      [&](const Device& d) { return d.userId == userId && d.revokedAt.isEmpty(); });
    if (active >= limit)
      return Reply::problem(409, QStringLiteral("VELK-DEVICE-LIMIT"), QStringLiteral("Too many devices"));
    Device d;
    d.id = QStringLiteral("dev-%1").arg(++data->serial);
    d.userId = userId;
    d.name = name.toString();
    d.sipUsername =
        QStringLiteral("%1-%2").arg(user.value(QStringLiteral("extension_number")).toString()).arg(data->serial);
    d.password = devicePassword(*s);
    d.transportPolicy = policy.toString();
    d.createdAt = now();
    data->devices.append(d);
    applyCommands(*s, *data);
    return Reply::json(credentialsJson(*s, d, user), 201);
  });

  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/me/devices/:id/credentials"), [s, data](const Request& r) {
        const QString userId = callerOf(*s, *data, r, "sip_setup.renew_count");
        if (userId.isEmpty()) return unauthorized();
        Device* d = findDevice(*data, userId, r.params.value(QStringLiteral("id")));
        if (!d) return notFound();
        if (!d->revokedAt.isEmpty())
          return Reply::problem(410, QStringLiteral("VELK-DEVICE-REVOKED"), QStringLiteral("The device was revoked"));
        d->password = devicePassword(*s);
        d->hasCredentials = true;
        const Device renewed = *d;
        applyCommands(*s, *data);
        return Reply::json(credentialsJson(*s, renewed, profileFixture(*s, userId)));
      });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/me/devices/:id/revoke"),
                    [s, data](const Request& r) {
                      const QString userId = callerOf(*s, *data, r, "sip_setup.revoke_count");
                      if (userId.isEmpty()) return unauthorized();
                      Device* d = findDevice(*data, userId, r.params.value(QStringLiteral("id")));
                      if (!d) return notFound();
                      if (d->revokedAt.isEmpty()) d->revokedAt = now();
                      d->hasCredentials = false;
                      const QJsonObject revoked = deviceJson(*d);
                      applyCommands(*s, *data);
                      return Reply::json(revoked);
                    });
});

}  // namespace
}  // namespace tarn::devserver
