// Desk phones found on the LAN and their provisioning, on the stand-in server.
//
//   POST /api/v1/devices/discovered         any signed-in user; the nine report keys, each present
//        (null allowed); "source" one of the server's sources (400 otherwise); a MAC whose record
//        is claimed answers 409 "VELK-DISCOVERY-CLAIMED"; a known MAC is seen again (seen_count,
//        version move); -> the record
//   GET  /api/v1/devices/discovered         devices:write -> {items, suggested_number}
//   POST /api/v1/devices/discovered/:id/provision   devices:write (and extensions:write for a new
//        extension); If-Match "v<version>" (428 / 412); the eight ProvisionRequest keys; 422
//        "VELK-DISCOVERY-VENDOR-REQUIRED", "VELK-DISCOVERY-MAC-REQUIRED"; 409 "VELK-DISCOVERY-CLAIMED"
//        -> ProvisionResult (pnp when sip_subscribe was given)
//   POST /api/v1/devices/discovered/:id/assign      devices:write; {extension_id, name}; a record
//        assigned before answers its device again -> {device_id, mac}
//   GET  /api/v1/devices/:id/provisioning           devices:read -> ProvisioningState
//   POST /api/v1/devices/:id/provisioning           devices:write; the six update keys -> ProvisioningLink
//   DELETE /api/v1/extensions/:id                   extensions:write -> 204
//   GET  /prov/:token                               the phone's fetch (no bearer: the token is the
//        secret); counts the fetch and answers a small configuration with the phone's SIP login
//
// State: "deskphones.discovered" (records), "deskphones.provisioning" (device id -> state),
//   "deskphones.old_server": true: the discovered provision route answers 405
//   "VELK-METHOD-NOT-ALLOWED"; "deskphones.old_sources": true: sources other than "agent",
//   "manual", "arp", "mdns" answer 400.
// Control: POST /_control/deskphones/fetch {device_id, at}: a fetch at that time;
//          POST /_control/deskphones/registered {device_id}: the device has a live registration
//          (with "people.registrar" set, GET /devices reads the registrar's contacts instead).
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>

namespace tarn::devserver {

// The people lists are read and written whole. A read returns its own QJsonArray, so an edit
// counts only once the matching store function has been given the array back.
QJsonArray peopleExtensions(DevServer& s);
void storePeopleExtensions(DevServer& s, const QJsonArray& all);
QJsonArray peopleDevices(DevServer& s);
void storePeopleDevices(DevServer& s, const QJsonArray& all);

namespace {

// UTC text with milliseconds, in one fixed format, so that times from this helper also sort in
// time order when compared as text.
QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

bool holds(DevServer& s, const QString& user, const char* key) { return adminHoldsAny(s, user, {key}); }

Reply forbidden() { return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Forbidden")); }
Reply notFound() { return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("Not found")); }
Reply badRequest(const char* why) {
  return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QLatin1String(why));
}

// Tests presence, not value: a key sent as null passes here and is left to wrongFields. The keys
// are tried in the order given and the first absent one ends the search, so a body lacking both
// "mac" and "vendor" is answered with "mac" alone.
std::optional<Reply> missing(const QJsonObject& b, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (!b.contains(QLatin1String(k)))
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QLatin1String(k), QStringLiteral("required"));
  return std::nullopt;
}

// One Store is shared by the handlers below. Its two hashes must stay in step: a token leads to a
// device id, and that id must have a state in provisioning. provisioningFor is the one place that
// adds to either under a new key.
struct Store {
  QJsonArray records;
  QHash<QString, QJsonObject> provisioning;  // device id -> state
  QHash<QString, QString> tokens;            // token -> device id
  // Number for the next record id. It lives in the store, so a reset starts again at dp-1 together
  // with the empty record list.
  int next = 1;
};

// Vendors are matched exactly, in lower case: "yealink" is accepted and "Yealink" is refused.
const QStringList kVendors{"yealink", "fanvil",    "snom",  "grandstream", "cisco",  "htek",
                           "poly",    "panasonic", "mitel", "ale",         "akuvox", "avaya"};

// Gives 24 characters drawn from 26 letters and 10 digits. The bound of 36 yields indexes 0 to 35,
// which keeps the literal's closing null character out of the result; a change to the alphabet
// must change the bound too.
QString token() {
  QString t;
  for (int i = 0; i < 24; ++i)
    t += QLatin1Char("abcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::global()->bounded(36)]);
  return t;
}

// Linear search for the first object whose text under key equals value, or -1. A null, absent or
// non-text member reads as an empty string, so searching for an empty value would match such
// entries; callers whose value may be empty have to think of that.
qsizetype indexOf(const QJsonArray& list, const QString& key, const QString& value) {
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].toObject().value(key).toString() == value) return i;
  return -1;
}

// Reduces a MAC to bare lower-case hex, so "00:15:65:AB:CD:EF" and "00-15-65-ab-cd-ef" both become
// "001565abcdef" and compare equal. Lowering comes first because the pattern would otherwise strip
// A to F. Null gives an empty string, and the length is not checked here: callers that need a full
// MAC test for 12 digits.
QString macOf(const QJsonValue& v) {
  return v.toString().toLower().remove(QRegularExpression(QStringLiteral("[^0-9a-f]")));
}

// Appends a device to the people list and returns it, so the caller can take its id. Callers check
// that the extension exists beforehand; nothing is verified here. The MAC and model are passed as
// JSON values so that an unknown one stays null.
QJsonObject newDevice(DevServer& s, const QString& extensionId, const QJsonValue& mac, const QJsonValue& model,
                      const QString& name) {
  QJsonArray all = peopleDevices(s);
  const QJsonObject d{{"created_at", now()},
                      {"extension_id", extensionId},
                      {"has_credentials", true},
                      {"id", QStringLiteral("dv-lan-%1").arg(all.size() + 1)},
                      {"mac", mac},
                      {"model", model},
                      {"name", name},
                      {"revoked_at", QJsonValue()}};
  all.append(d);
  storePeopleDevices(s, all);
  return d;
}

// Creates or renews the provisioning state of a device and hands back the full state, token
// included. The provision route and the provisioning POST both come through here, so versions and
// tokens follow one rule. Anything sent to a client from it must pass through shown first.
QJsonObject provisioningFor(Store& st, const QString& deviceId, const QString& vendor, const QJsonValue& mac,
                            int enrolMinutes) {
  QJsonObject p = st.provisioning.value(deviceId);
  const bool fresh = p.isEmpty();
  // The token is made only for a new state. A renewal keeps it, so a URL already entered in a
  // phone goes on working. The version starts at 0 because the common path below adds one: the
  // first call yields 1, the second 2.
  if (fresh)
    p = QJsonObject{{"created_at", now()},      {"device_id", deviceId}, {"fetch_count", 0}, {"http_auth", true},
                    {"layout", QJsonArray()},   {"rotated_at", now()},   {"scheme", "http"}, {"version", 0},
                    {"warnings", QJsonArray()}, {"token", token()}};
  p["vendor"] = vendor;
  p["mac"] = mac;
  p["updated_at"] = now();
  p["version"] = p.value("version").toInt() + 1;
  p["enrolment_open"] = enrolMinutes > 0;
  // With 30 minutes the window ends 1800 seconds from now. With 0 the window is marked closed and
  // any earlier enrol_until is left as it was; a new state then has no such key at all, and
  // answers that copy it leave their field out, since QJsonObject drops undefined values.
  if (enrolMinutes > 0)
    p["enrol_until"] = QDateTime::currentDateTimeUtc().addSecs(60 * enrolMinutes).toString(Qt::ISODate);
  st.provisioning.insert(deviceId, p);
  // On a renewal this writes the same pair again, which changes nothing; on a new state it is what
  // makes the phone's URL resolve.
  st.tokens.insert(p.value("token").toString(), deviceId);
  return p;
}

// What the client sees of the state: never the fetch token.
QJsonObject shown(QJsonObject p) {
  // p is a copy, so the stored state keeps its token, which the phone's fetch and later renewals
  // depend on.
  p.remove(QStringLiteral("token"));
  return p;
}

// Needs the full state. Given the result of shown, it would build a URL that ends at "/prov/" with
// no token.
QString provisioningUrl(DevServer& s, const QJsonObject& p) {
  return s.baseUrl() + QStringLiteral("/prov/") + p.value("token").toString();
}

// The function given here only registers handlers; they run later, once it has returned. For that
// reason they capture the store and the server pointer by value, and a reference to one of its
// locals would dangle.
const ModuleRegistry::Add kDeskPhones([](DevServer& server) {
  // Shared ownership keeps the store alive for as long as a handler or the reset hook holds it.
  auto st = std::make_shared<Store>();
  // The reset assigns a new value into the same object instead of replacing the pointer, so the
  // handlers, which hold copies of that pointer, see the emptied store as well.
  server.addResetHook([st] { *st = Store{}; });
  DevServer* s = &server;

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/devices/discovered"), [s, st](const Request& r) {
    const QJsonObject b = r.json();
    if (auto bad = missing(b, {"addr", "firmware", "mac", "model", "reported_by_device_id", "sip_message", "source",
                               "user_agent", "vendor"}))
      return *bad;
    if (auto bad = wrongFields(b, {{"addr", QJsonValue::String},
                                   {"firmware", QJsonValue::String},
                                   {"mac", QJsonValue::String},
                                   {"model", QJsonValue::String},
                                   {"reported_by_device_id", QJsonValue::String},
                                   {"sip_message", QJsonValue::String},
                                   {"source", QJsonValue::String, true},
                                   {"user_agent", QJsonValue::String},
                                   {"vendor", QJsonValue::String}}))
      return *bad;
    const QString source = b.value("source").toString();
    static const QStringList kSources{"pnp_multicast", "barcode", "mdns", "arp", "http_probe", "agent", "manual"};
    static const QStringList kOldSources{"agent", "manual", "arp", "mdns"};
    // The old_sources switch narrows the accepted list further. With it on, "barcode" is refused
    // although it is in kSources, while "arp" still passes.
    if (!kSources.contains(source) ||
        (s->state().value(QStringLiteral("deskphones.old_sources")).toBool() && !kOldSources.contains(source)))
      return Reply::fieldProblem(400, QStringLiteral("VELK-INVALID-ARGUMENT"), QStringLiteral("source"),
                                 QStringLiteral("unknown source"));
    QString mac = macOf(b.value("mac"));
    QString vendor = b.value("vendor").toString();
    QJsonValue model = b.value("model");
    const QString sip = b.value("sip_message").toString();
    if (!sip.isEmpty()) {  // the server reads the phone from its SUBSCRIBE
      // The last 12 hex digits of the UUID are taken as the MAC. In
      // urn:uuid:00000000-0000-1000-8000-001565abcdef the first 24 characters, hyphens included,
      // are skipped and 001565abcdef is captured. It replaces the MAC from the body. The search
      // covers the first 8192 characters at most, which bounds the work on a long message.
      const QRegularExpressionMatch m =
          QRegularExpression(QStringLiteral("urn:uuid:[0-9a-fA-F-]{24}([0-9a-fA-F]{12})")).match(sip.left(8192));
      if (m.hasMatch()) mac = m.captured(1).toLower();
      if (sip.contains(QLatin1String("Yealink"), Qt::CaseInsensitive)) vendor = QStringLiteral("yealink");
    }
    // A phone seen only by its address is accepted too, but a report with neither a 12-digit MAC
    // nor an address has nothing to tell the phone by.
    if (mac.size() != 12 && b.value("addr").toString().isEmpty()) return badRequest("a MAC or an address is needed");
    // The search is skipped for an empty MAC, because records without one store null, which
    // indexOf reads as empty: unrelated phones would be merged into the first such record. Reports
    // without a MAC therefore add a new record each time.
    const qsizetype at = mac.isEmpty() ? -1 : indexOf(st->records, QStringLiteral("mac"), mac);
    if (at >= 0) {
      QJsonObject rec = st->records[at].toObject();
      // isNull is false for an absent key as well, so the contains test keeps a record without
      // "claimed_at" from counting as claimed.
      if (!rec.value("claimed_at").isNull() && rec.contains("claimed_at"))
        return Reply::problem(409, QStringLiteral("VELK-DISCOVERY-CLAIMED"), QStringLiteral("Claimed"));
      rec["seen_count"] = rec.value("seen_count").toInt() + 1;
      rec["last_seen_at"] = now();
      // A repeated sighting also moves the version, so a client that listed the record at version
      // 1 holds a stale version after the next report and has to read it again before
      // provisioning.
      rec["version"] = rec.value("version").toInt() + 1;
      // A null address in the report leaves the last known one in place.
      if (!b.value("addr").isNull()) rec["addr"] = b.value("addr");
      // rec is a copy taken out of the array, so the changes are lost unless it is put back.
      st->records[at] = rec;
      return Reply::json(rec);
    }
    // A new record starts unclaimed at version 1. "claimed_at" and "device_id" are stored as
    // explicit nulls because the provision and assign routes read them to tell whether the phone
    // is taken. An empty MAC or vendor becomes null instead of an empty string.
    const QJsonObject rec{{"addr", b.value("addr")},
                          {"claimed_at", QJsonValue()},
                          {"device_id", QJsonValue()},
                          {"firmware", b.value("firmware")},
                          {"first_seen_at", now()},
                          {"id", QStringLiteral("dp-%1").arg(st->next++)},
                          {"last_seen_at", now()},
                          {"mac", mac.isEmpty() ? QJsonValue() : QJsonValue(mac)},
                          {"model", model},
                          {"reported_by_user_id", r.user},
                          {"seen_count", 1},
                          {"sip_message", b.value("sip_message")},
                          {"source", source},
                          {"state", "new"},
                          {"vendor", vendor.isEmpty() ? QJsonValue() : QJsonValue(vendor)},
                          {"version", 1}};
    st->records.append(rec);
    return Reply::json(rec, 201);
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/devices/discovered"), [s, st](const Request& r) {
    if (!holds(*s, r.user, "devices:write")) return forbidden();
    const QString state = r.queryValue(QStringLiteral("state"));
    QJsonArray items;
    // Without a state parameter the whole list is returned, in order of first report; "new" or
    // "claimed" narrows it to records in that state.
    for (const QJsonValue& v : st->records)
      if (state.isEmpty() || v.toObject().value("state").toString() == state) items.append(v);
    return Reply::json(QJsonObject{{"items", items}, {"suggested_number", "210"}});
  });

  // Turns a discovered phone into a device with a login and a provisioning URL. The refusals all
  // come before the first write, so a refused request leaves the extensions, the devices and the
  // record as they were. Keep new checks above that point.
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/devices/discovered/:id/provision"), [s, st](const Request& r) {
        if (!holds(*s, r.user, "devices:write")) return forbidden();
        // Tested before the record is looked up, so an old server gives 405 even for an unknown
        // id, as a server without the route would.
        if (s->state().value(QStringLiteral("deskphones.old_server")).toBool())
          return Reply::problem(405, QStringLiteral("VELK-METHOD-NOT-ALLOWED"), QStringLiteral("Method not allowed"));
        const qsizetype at = indexOf(st->records, QStringLiteral("id"), r.params.value("id"));
        if (at < 0) return notFound();
        QJsonObject rec = st->records[at].toObject();
        // The version is compared before the claim is tested. Claiming moves the version, so
        // repeating a successful request with its old version fails here, and the claimed answer
        // below is reached only with the current one.
        if (auto stale = staleWrite(r, rec.value("version").toInt())) return *stale;
        const QJsonObject b = r.json();
        if (auto bad = missing(b, {"extension_id", "link_minutes", "mac", "name", "new_extension", "sip_subscribe",
                                   "vendor", "window_minutes"}))
          return *bad;
        if (auto bad = wrongFields(b, {{"extension_id", QJsonValue::String},
                                       {"mac", QJsonValue::String},
                                       {"name", QJsonValue::String, true},
                                       {"new_extension", QJsonValue::Object},
                                       {"sip_subscribe", QJsonValue::String},
                                       {"vendor", QJsonValue::String},
                                       {"window_minutes", QJsonValue::Double, true}}))
          return *bad;
        if (!rec.value("claimed_at").isNull())
          return Reply::problem(409, QStringLiteral("VELK-DISCOVERY-CLAIMED"), QStringLiteral("Claimed"));
        const QString vendor = b.value("vendor").toString();
        // The vendor must come from the request; the one in the record is not used as a fallback.
        // Null reads as an empty string and is refused here.
        if (!kVendors.contains(vendor))
          return Reply::problem(422, QStringLiteral("VELK-DISCOVERY-VENDOR-REQUIRED"),
                                QStringLiteral("Vendor required"));
        // A text in the request overrides the discovered MAC and null falls back to it. The
        // override is final: a text with fewer than 12 hex digits is refused even when the record
        // holds a full MAC.
        const QString mac = b.value("mac").isString() ? macOf(b.value("mac")) : rec.value("mac").toString();
        if (mac.size() != 12)
          return Reply::problem(422, QStringLiteral("VELK-DISCOVERY-MAC-REQUIRED"), QStringLiteral("MAC required"));
        QString extensionId = b.value("extension_id").toString();
        QString number;
        bool created = false;
        // An object here wins over "extension_id", whose value is then overwritten. The second
        // permission is asked for only on this branch, so a user with devices:write alone can
        // still attach phones to existing extensions.
        if (b.value("new_extension").isObject()) {
          if (!holds(*s, r.user, "extensions:write")) return forbidden();
          const QJsonObject ne = b.value("new_extension").toObject();
          number = ne.value("number").toString();
          // Between 2 and 8 digits: "210" passes and becomes the id "e-210", while "7" and "21a"
          // are refused.
          if (!QRegularExpression(QStringLiteral("^[0-9]{2,8}$")).match(number).hasMatch()) return badRequest("number");
          QJsonArray all = peopleExtensions(*s);
          if (indexOf(all, QStringLiteral("number"), number) >= 0)
            return Reply::problem(409, QStringLiteral("VELK-EXTENSION-NUMBER-TAKEN"), QStringLiteral("Number in use"));
          extensionId = QStringLiteral("e-") + number;
          all.append(QJsonObject{{"display_name", ne.value("display_name")},
                                 {"enabled", true},
                                 {"id", extensionId},
                                 {"kind", "user"},
                                 {"number", number},
                                 {"user_id", ne.value("user_id")},
                                 {"version", 1}});
          // First write of the request. The steps after it have no refusal, so the new extension
          // cannot be left behind without its phone.
          storePeopleExtensions(*s, all);
          created = true;
        } else {
          const QJsonArray all = peopleExtensions(*s);
          // A null "extension_id" is searched for as an empty string, so sending null for both
          // choices normally ends in the 422 below.
          const qsizetype e = indexOf(all, QStringLiteral("id"), extensionId);
          if (e < 0)
            return Reply::fieldProblem(422, QStringLiteral("VELK-INVALID-ARGUMENT"), QStringLiteral("extension_id"),
                                       QStringLiteral("no such extension"));
          number = all[e].toObject().value("number").toString();
        }
        // The device has to exist first, because its id is the key under which the provisioning
        // state and the token are filed.
        const QJsonObject device = newDevice(*s, extensionId, mac, rec.value("model"), b.value("name").toString());
        const QJsonObject p =
            provisioningFor(*st, device.value("id").toString(), vendor, mac, b.value("window_minutes").toInt());
        // These fields take the phone out of circulation together: "claimed_at" makes further
        // reports and provisioning answer 409, "device_id" makes assign return this device, and
        // "state" moves the record in the filtered list.
        rec["claimed_at"] = now();
        rec["device_id"] = device.value("id");
        rec["state"] = "claimed";
        rec["version"] = rec.value("version").toInt() + 1;
        st->records[at] = rec;
        const QString url = provisioningUrl(*s, p);
        // The version given back is the one after the claim, so a record provisioned at version 1
        // answers 2. The signed link and "provisioning_url" carry the same URL, and
        // "option_66_url" is the shared prefix without a token.
        QJsonObject result{{"device_id", device.value("id")},
                           {"discovery_id", rec.value("id")},
                           {"extension_created", created},
                           {"extension_id", extensionId},
                           {"extension_number", number},
                           {"mac", mac},
                           {"option_66_url", s->baseUrl() + QStringLiteral("/prov/")},
                           {"provisioning_url", url},
                           {"replayed", false},
                           {"signed_link", QJsonObject{{"expires_at", p.value("enrol_until")},
                                                       {"findings", QJsonArray()},
                                                       {"id", QStringLiteral("sl-") + rec.value("id").toString()},
                                                       {"url", url}}},
                           {"vendor", vendor},
                           {"version", rec.value("version")},
                           {"web_ui_password", token()},
                           {"web_ui_user", "admin"},
                           {"window_until", p.value("enrol_until")}};
        // Only a caller that passed on a SUBSCRIBE gets the ready-made NOTIFY to send back to the
        // phone; the content of that SUBSCRIBE is not read here.
        if (b.value("sip_subscribe").isString())
          result["pnp"] =
              QJsonObject{{"body", url},
                          {"content_type", "application/url"},
                          {"event", "ua-profile"},
                          {"message", QStringLiteral("NOTIFY sip:%1 SIP/2.0\r\nEvent: ua-profile\r\n"
                                                     "Subscription-State: terminated;reason=timeout\r\n"
                                                     "Content-Type: application/url\r\nContent-Length: %2\r\n\r\n%3")
                                          .arg(rec.value("addr").toString())
                                          .arg(url.toUtf8().size())
                                          .arg(url)},
                          {"subscription_state", "terminated;reason=timeout"},
                          {"vendor", vendor}};
        return Reply::json(result);
      });

  // The lighter way to claim a phone: it makes a device but no provisioning state, so reading the
  // provisioning of that device answers 404 until a POST creates one. No version is asked for,
  // because a repeat is answered from the record.
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/devices/discovered/:id/assign"), [s, st](const Request& r) {
        if (!holds(*s, r.user, "devices:write")) return forbidden();
        const qsizetype at = indexOf(st->records, QStringLiteral("id"), r.params.value("id"));
        if (at < 0) return notFound();
        const QJsonObject b = r.json();
        if (auto bad = wrongFields(b, {{"extension_id", QJsonValue::String, true}, {"name", QJsonValue::String, true}}))
          return *bad;
        QJsonObject rec = st->records[at].toObject();
        // Comes before the extension lookup, so a repeat succeeds without a second device, even if
        // the extension has since been deleted. The extension and name in the repeat are ignored.
        // Records claimed through provision are answered the same way.
        if (rec.value("device_id").isString())  // assigned before: the same device again
          return Reply::json(QJsonObject{{"device_id", rec.value("device_id")}, {"mac", rec.value("mac").toString()}});
        if (indexOf(peopleExtensions(*s), QStringLiteral("id"), b.value("extension_id").toString()) < 0)
          return Reply::fieldProblem(422, QStringLiteral("VELK-INVALID-ARGUMENT"), QStringLiteral("extension_id"),
                                     QStringLiteral("no such extension"));
        const QJsonObject device = newDevice(*s, b.value("extension_id").toString(), rec.value("mac"),
                                             rec.value("model"), b.value("name").toString());
        rec["device_id"] = device.value("id");
        rec["claimed_at"] = now();
        rec["state"] = "claimed";
        rec["version"] = rec.value("version").toInt() + 1;
        st->records[at] = rec;
        return Reply::json(QJsonObject{{"device_id", device.value("id")}, {"mac", rec.value("mac").toString()}});
      });

  // Tells two cases apart: nullopt means there is no such device, while a null JSON value means
  // the device exists without a MAC. Callers test the optional only, so a device without a MAC is
  // still found.
  auto deviceMac = [s](const QString& id) -> std::optional<QJsonValue> {
    for (const QJsonValue& v : peopleDevices(*s))
      if (v.toObject().value("id").toString() == id) return v.toObject().value("mac");
    return std::nullopt;
  };

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/devices/:id/provisioning"),
                    [s, st, deviceMac](const Request& r) {
                      // Write permission is enough to read, so a user who may change provisioning
                      // need not hold devices:read too.
                      if (!holds(*s, r.user, "devices:read") && !holds(*s, r.user, "devices:write")) return forbidden();
                      const QString id = r.params.value("id");
                      // The device is looked up as well as the state, so a state whose device has
                      // left the people list is not shown.
                      if (!deviceMac(id)) return notFound();
                      if (!st->provisioning.contains(id)) return notFound();
                      return Reply::json(shown(st->provisioning.value(id)));
                    });

  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/devices/:id/provisioning"), [s, st, deviceMac](const Request& r) {
        if (!holds(*s, r.user, "devices:write")) return forbidden();
        const QString id = r.params.value("id");
        const std::optional<QJsonValue> mac = deviceMac(id);
        if (!mac) return notFound();
        const QJsonObject b = r.json();
        if (auto bad = missing(b, {"enrol_minutes", "http_auth", "layout", "scheme", "vendor", "voicemail_number"}))
          return *bad;
        if (auto bad = wrongFields(b, {{"enrol_minutes", QJsonValue::Double, true},
                                       {"http_auth", QJsonValue::Bool},
                                       {"layout", QJsonValue::Array},
                                       {"scheme", QJsonValue::String},
                                       {"vendor", QJsonValue::String, true},
                                       {"voicemail_number", QJsonValue::String}}))
          return *bad;
        if (!kVendors.contains(b.value("vendor").toString()))
          return Reply::fieldProblem(400, QStringLiteral("VELK-INVALID-ARGUMENT"), QStringLiteral("vendor"),
                                     QStringLiteral("unknown vendor"));
        // The MAC comes from the device, not from the request. For a device that was provisioned
        // before, this renews the state: the URL stays the same, the version goes up by one, and 0
        // minutes closes the enrolment window.
        const QJsonObject p =
            provisioningFor(*st, id, b.value("vendor").toString(), *mac, b.value("enrol_minutes").toInt());
        return Reply::json(QJsonObject{{"http_password", token()},
                                       {"http_user", QStringLiteral("prov-") + id},
                                       {"option_66_url", s->baseUrl() + QStringLiteral("/prov/")},
                                       {"provisioning", shown(p)},
                                       {"url", provisioningUrl(*s, p)},
                                       {"web_ui_password", token()},
                                       {"web_ui_user", "admin"}});
      });

  server.addHandler(QStringLiteral("DELETE"), QStringLiteral("/api/v1/extensions/:id"), [s](const Request& r) {
    if (!holds(*s, r.user, "extensions:write")) return forbidden();
    QJsonArray all = peopleExtensions(*s);
    const qsizetype at = indexOf(all, QStringLiteral("id"), r.params.value("id"));
    if (at < 0) return notFound();
    // Only the extension goes; devices that point at it stay in their own list.
    all.removeAt(at);
    storePeopleExtensions(*s, all);
    return Reply{204, {}, {}};
  });

  // The phone's own fetch: public, the token in the path is the credential.
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/prov/:token"), [s, st](const Request& r) {
    // An unknown token yields an empty device id. A reset clears the tokens, so URLs handed out
    // before it answer 404 as well.
    const QString deviceId = st->tokens.value(r.params.value("token"));
    if (deviceId.isEmpty()) return notFound();
    QJsonObject p = st->provisioning.value(deviceId);
    // The count and time are saved in the stored state, where the provisioning GET shows them. The
    // version is left alone, since a fetch is not a change of settings.
    p["fetch_count"] = p.value("fetch_count").toInt() + 1;
    p["last_fetch_at"] = now();
    p["last_fetch_addr"] = "127.0.0.1";
    st->provisioning.insert(deviceId, p);
    QString number;
    // Follows the token's device to its extension and takes the number from there at fetch time,
    // so the phone gets the current number. It stays empty when no extension matches.
    for (const QJsonValue& d : peopleDevices(*s))
      if (d.toObject().value("id").toString() == deviceId)
        for (const QJsonValue& e : peopleExtensions(*s))
          if (e.toObject().value("id") == d.toObject().value("extension_id"))
            number = e.toObject().value("number").toString();
    // The state key lets a test choose the password; the fixed text applies when the key is not
    // set.
    const QString secret =
        s->state().value(QStringLiteral("deskphones.sip_password"), QStringLiteral("phone-secret")).toString();
    Reply reply;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    // Both values go in through a single arg call, which replaces the markers in one pass. With
    // two chained calls, a "%2" inside the first value would be taken for a marker. Extension 210
    // gives "account.1.user_name = 210".
    reply.body = QStringLiteral("account.1.user_name = %1\naccount.1.password = %2\n").arg(number, secret).toUtf8();
    return reply;
  });

  // Stands for a phone's fetch without needing its token. The time is stored just as the caller
  // gave it, so a test can place the fetch in the past; the count goes up as in a real fetch, but
  // the address is not touched.
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/deskphones/fetch"),
                           [st](const Request& r) {
                             const QJsonObject b = r.json();
                             const QString id = b.value("device_id").toString();
                             if (!st->provisioning.contains(id)) return notFound();
                             QJsonObject p = st->provisioning.value(id);
                             p["fetch_count"] = p.value("fetch_count").toInt() + 1;
                             p["last_fetch_at"] = b.value("at");
                             st->provisioning.insert(id, p);
                             return Reply::json(QJsonObject{{"ok", true}});
                           });

  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/deskphones/registered"),
                           [s](const Request& r) {
                             const QString id = r.json().value("device_id").toString();
                             QJsonArray all = peopleDevices(*s);
                             const qsizetype at = indexOf(all, QStringLiteral("id"), id);
                             if (at < 0) return notFound();
                             QJsonObject d = all[at].toObject();
                             // Written onto the device in the people list, not into the store
                             // here, so it shows wherever that list is read. A second call
                             // replaces the registration and its start time.
                             d["registration"] = QJsonObject{{"contact", "sip:phone@127.0.0.1"}, {"since", now()}};
                             all[at] = d;
                             storePeopleDevices(*s, all);
                             return Reply::json(QJsonObject{{"ok", true}});
                           });
});

}  // namespace
}  // namespace tarn::devserver
