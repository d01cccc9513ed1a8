// The console's people routes on the stand-in: users, roles, departments and the extensions'
// store, each behind its scope. A grant limited to departments ("reach": "departments") sees and
// changes only users of those departments; the others answer 404 (read) or 403 (write).
//
//   GET   /api/v1/users ?cursor (o<offset>) &limit (1..200) &sort ("email")   users:read, users:write or
//         team:status -> {items, next_cursor}
//   POST  /api/v1/users          users:write; every NewUserBody key present (null allowed); 409
//                                "VELK-USER-EMAIL-TAKEN"; 422 "VELK-INVALID-ARGUMENT" for a bad address
//   PATCH /api/v1/users/:id      users:write; If-Match "v<version>" (428 without, 412
//                                "VELK-PRECONDITION-FAILED" for another); every UserPatch key
//                                present; null means unchanged; "status" only "active" | "disabled"
//   POST  /api/v1/users/:id/unlock | /password-reset-email | /invitation | /roles   users:write
//         (/roles also needs "roles:assign"; body {department_id, role_id})
//   GET   /api/v1/roles ?limit   roles:read
//   GET   /api/v1/departments ?limit   users:read or extensions:read
//   POST  /api/v1/extensions    extensions:write; every key present; 409 "VELK-EXTENSION-NUMBER-TAKEN"
//   (GET /api/v1/extensions is routing_lists.cpp's, over peopleExtensions)
//   GET   /api/v1/devices ?filter=extension_id:eq:<id> (repeatable) &limit   devices:read
//   POST  /api/v1/devices       devices:write; all seven NewDeviceRequest keys; extension must exist
//   POST  /api/v1/devices/:id/onboarding-token | /onboarding-mail   devices:write -> the code or
//         the receipt (state "people.onboarding_plain": the code reply has no enrolment code)
//   POST  /api/v1/devices/:id/revoke    devices:write; no body -> the device, revoked_at set
//   GET   /api/v1/devices/push-health ?filter=extension_id:eq:<id> &limit   devices:read
//         -> {items: [{id, last_woken_at, last_receipt_at, push_registered_at}], next_cursor, relay}
//   GET   /api/v1/dashboard/extensions/:id/registrations ?limit   devices:read; 404 for an
//         unknown extension -> {extension_id, items: registrations, next_cursor, number}
//
// State: "people.users" (the users), "people.extensions" (the extensions), "people.fail":
//   steps ("role", "extension", "mail", "reset") that answer with a failure;
//   "people.broken_users": list items lack "email" (a reply missing a required key).
//   "people.devices": the devices; "people.registrations": {extension id: [registrations]};
//   "people.push": [push-health items]; "people.fail" also takes "registrations", "push", "revoke";
//   "people.registrar": {url, lines: {SIP user: device id}}: the registrations are the registrar's
//   own (Kamailio's JSON-RPC "ul.dump" at url): each contact of a line is a registration of the
//   line's device, when that device is the extension's; GET /devices then gives each device
//   with a contact there its "registration" {since, transport, user_agent}, the others null
// Control: POST /_control/people/company {users: n}: n users u-0000.. with one extension each.
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"
#include "devserver/handlers/offset_paging.h"

#include <algorithm>

#include <QtCore/QDateTime>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

namespace tarn::devserver {

// Declared ahead because the handlers below call it, while its definition needs listOf and
// defaultExtensions and so stands at the end. It is outside the unnamed namespace, which gives it
// external linkage: code in other files can link to it.
QJsonArray peopleExtensions(DevServer& s);

namespace {

// One fixed time for the records built here, so the default data reads the same on each run.
// Changes made by a request are stamped with nowText() instead.
const char* const kNow = "2026-12-20T10:00:00Z";

// Builds a full user record with every key present, which the PATCH merge and the list replies
// build on. A null department pointer becomes JSON null, not an empty string, and Reach::covers
// treats null as "in no department". Version starts at 1, so the first PATCH has to send the tag
// of version 1. The texts are copied into the JSON, so the pointers need to live only for the
// call.
QJsonObject user(const char* id, const char* first, const char* last, const char* email, const char* status,
                 bool password, const char* department) {
  return {{"created_at", kNow},
          {"department_id", department ? QJsonValue(QLatin1String(department)) : QJsonValue()},
          {"email", email},
          {"first_name", first},
          {"has_avatar", false},
          {"has_password", password},
          {"hide_from_directory", false},
          {"id", id},
          {"ivr_search_name", ""},
          {"job_title", ""},
          {"last_name", last},
          {"locale", QJsonValue()},
          {"mobile", ""},
          {"mobile_visibility", QJsonValue()},
          {"status", status},
          {"totp_enabled", false},
          {"updated_at", kNow},
          {"version", 1}};
}

// Four users chosen to differ: u-demo has no department, so only a company-wide grant covers it;
// u-anna alone has no password, so she is the one an invitation succeeds for; u-ben is disabled;
// u-cara has empty names. u-demo must stay first, because the company control route takes it with
// at(0).
QJsonArray defaultUsers() {
  return {user("u-demo", "Demo", "User", "demo@example.com", "active", true, nullptr),
          user("u-anna", "Anna", "Berg", "anna@example.com", "active", false, "d-sales"),
          user("u-ben", "Ben", "Cole", "ben@example.com", "disabled", true, "d-support"),
          user("u-cara", "", "", "cara@example.com", "active", true, "d-sales")};
}

// Takes name and userId as JSON values so that a caller can pass null for "none". An empty name
// and a null name stay different in the reply.
QJsonObject extension(const QString& id, const QString& number, const QJsonValue& name, bool enabled,
                      const QJsonValue& userId) {
  return {{"call_waiting", true},
          {"class_of_service", QJsonValue()},
          {"created_at", kNow},
          {"department_id", QJsonValue()},
          {"display_name", name},
          {"enabled", enabled},
          {"id", id},
          {"kind", "user"},
          {"may_watch", false},
          {"number", number},
          {"one_way_check", false},
          {"target_flow_id", QJsonValue()},
          {"updated_at", kNow},
          {"user_id", userId},
          {"version", 1}};
}

// Ids and numbers are separate: e-202 carries number 230, so neither can be worked out from the
// other. e-204 belongs to nobody and has an empty name, e-299 is disabled. The user ids here must
// match those in defaultUsers, since the onboarding mail finds its address through them.
QJsonArray defaultExtensions() {
  return {extension("e-201", "201", "Demo User", true, "u-demo"),
          extension("e-202", "230", "Anna Berg", true, "u-anna"), extension("e-204", "204", "", true, QJsonValue()),
          extension("e-299", "299", "Unused", false, QJsonValue())};
}

// The mac pointer decides what kind of device this is: with one, the record gets a model and the
// name "Desk phone"; with a null pointer, mac and model are JSON null and the name is "Phone app".
// A null revoked pointer means the device is still in use.
QJsonObject device(const char* id, const char* extension, bool credentials, const char* mac, const char* revoked) {
  return {{"created_at", kNow},
          {"extension_id", extension},
          {"has_credentials", credentials},
          {"id", id},
          {"mac", mac ? QJsonValue(QLatin1String(mac)) : QJsonValue()},
          {"model", mac ? QJsonValue(QStringLiteral("T54W")) : QJsonValue()},
          {"name", mac ? "Desk phone" : "Phone app"},
          {"revoked_at", revoked ? QJsonValue(QLatin1String(revoked)) : QJsonValue()}};
}

// One device for each case: dv-desk has credentials and a mac, dv-old is already revoked, and
// dv-fresh has neither credentials nor a revocation. The first sits on e-202, the other two on
// e-201.
QJsonArray defaultDevices() {
  return {device("dv-desk", "e-202", true, "00:15:65:aa:bb:cc", nullptr),
          device("dv-old", "e-201", false, nullptr, "2026-12-01T10:00:00Z"),
          device("dv-fresh", "e-201", false, nullptr, nullptr)};
}

// Null pointers for kind, transport and agent become JSON null. The keys are the same as those
// registrarContacts writes, so a client gets one shape from either source; a key added here has to
// be added there too.
QJsonObject registration(const char* device, const char* kind, const char* transport, const char* agent) {
  return {{"client_kind", kind ? QJsonValue(QLatin1String(kind)) : QJsonValue()},
          {"device_id", device},
          {"expires_at", "2026-12-20T11:00:00Z"},
          {"registered_at", "2026-12-20T10:00:00Z"},
          {"stealth", false},
          {"transport", transport ? QJsonValue(QLatin1String(transport)) : QJsonValue()},
          {"user_agent", agent ? QJsonValue(QLatin1String(agent)) : QJsonValue()}};
}

// Keyed by extension id, not by number: the entry is found under e-202, although that extension's
// number is 230.
QJsonObject defaultRegistrations() {
  return {{"e-202", QJsonArray{registration("dv-desk", "desk", "tls", "Yealink SIP-T54W")}}};
}

// The registrar's contacts of the lines, as registrations of their devices; none when it does not
// answer within 3 s.
QJsonArray registrarContacts(const QVariantMap& registrar) {
  // The network call is made synchronous with a local event loop, since a handler has to return
  // its reply directly. While the loop runs, other events of this thread are handled too, possibly
  // further requests, so state may differ afterwards. Both callers pass a copy of the registrar
  // map, not a reference into the state.
  QNetworkAccessManager net;
  QNetworkRequest request(QUrl(registrar.value(QStringLiteral("url")).toString()));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply =
      net.post(request, QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"method", "ul.dump"}, {"id", 1}}).toJson());
  QEventLoop wait;
  // The loop is the timer's context object, so a timer that is still pending when the function
  // returns is dropped with it and cannot reach a destroyed loop.
  QTimer::singleShot(3000, &wait, &QEventLoop::quit);
  QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
  wait.exec();
  // Empty when the 3 s ran out first. A body that is empty or not JSON parses to an empty object,
  // so the loops below find no domains and the result is an empty list, not an error.
  const QByteArray body = reply->isFinished() ? reply->readAll() : QByteArray();
  // Stops a request that is still under way after the timeout; on a finished reply it has nothing
  // left to stop.
  reply->abort();
  reply->deleteLater();
  const QVariantMap lines = registrar.value(QStringLiteral("lines")).toMap();
  QJsonArray out;
  // Each lookup on a missing or wrongly typed key gives an undefined value or an empty array, so
  // an unexpected reply shape yields fewer registrations and needs no checks of its own.
  const QJsonObject result = QJsonDocument::fromJson(body).object().value(QStringLiteral("result")).toObject();
  for (const QJsonValue& d : result.value(QStringLiteral("Domains")).toArray())
    for (const QJsonValue& a : d[QStringLiteral("Domain")][QStringLiteral("AoRs")].toArray()) {
      const QJsonObject info = a[QStringLiteral("Info")].toObject();
      const QString user = info.value(QStringLiteral("AoR")).toString().section(u'@', 0, 0);
      // Contacts of lines that are not in the map have no device to be shown under and are left
      // out.
      if (!lines.contains(user)) continue;
      for (const QJsonValue& c : info.value(QStringLiteral("Contacts")).toArray()) {
        const QJsonObject contact = c[QStringLiteral("Contact")].toObject();
        const QString address = contact.value(QStringLiteral("Address")).toString();
        const QString transport = address.contains(u";transport=ws", Qt::CaseInsensitive) ? QStringLiteral("ws")
                                  : address.contains(u";transport=wss", Qt::CaseInsensitive)
                                      ? QStringLiteral("wss")
                                      : contact.value(QStringLiteral("Socket")).toString().section(u':', 0, 0);
        // The two times come in different forms: Last-Modified is read as seconds since 1970,
        // while Expires is the number of seconds left and is added to the present time. With
        // Expires 600 at 10:00:00Z, expires_at becomes 10:10:00Z. A value that is not a number
        // counts as 0.
        const QDateTime modified =
            QDateTime::fromSecsSinceEpoch(qint64(contact.value(QStringLiteral("Last-Modified")).toDouble()), Qt::UTC);
        const qint64 expires = qint64(contact.value(QStringLiteral("Expires")).toDouble());
        // One entry per contact, so a line registered from two places gives two entries with the
        // same device_id. client_kind is null because it is not derived from the contact.
        out.append(QJsonObject{{"client_kind", QJsonValue()},
                               {"device_id", lines.value(user).toString()},
                               {"expires_at", QDateTime::currentDateTimeUtc().addSecs(expires).toString(Qt::ISODate)},
                               {"registered_at", modified.toString(Qt::ISODate)},
                               {"stealth", false},
                               {"transport", transport},
                               {"user_agent", contact.value(QStringLiteral("User-Agent"))}});
      }
    }
  return out;
}

// Only dv-fresh has push data. It was woken but never sent a receipt, hence the null.
QJsonArray defaultPush() {
  return {QJsonObject{{"id", "dv-fresh"},
                      {"last_receipt_at", QJsonValue()},
                      {"last_woken_at", "2026-12-19T08:30:00Z"},
                      {"push_registered_at", "2026-12-18T08:00:00Z"}}};
}

// The fallback applies only while the key is absent; a stored empty list stays empty, so a test
// can ask for "no users". The defaults are not written back by a read. The result is a copy: a
// change to it counts only once it is passed to store().
QJsonArray listOf(DevServer& s, const char* key, QJsonArray (*fallback)()) {
  const QVariant v = s.state().value(QLatin1String(key));
  return v.isValid() ? QJsonArray::fromVariantList(v.toList()) : fallback();
}
// Replaces the whole list. Callers read with listOf, change the copy and store it back, so the
// first change to a default list also saves the untouched default records. Nothing may run between
// the read and the store that changes the same list, or that change is lost.
void store(DevServer& s, const char* key, const QJsonArray& list) {
  s.state().insert(QLatin1String(key), list.toVariantList());
}

// What a user's grants give for one key: not held, company-wide, or some departments.
struct Reach {
  // Held with neither company nor departments is possible; such a grant passes a plain .held test
  // but covers no user.
  bool held = false;
  bool company = false;
  QStringList departments;
  // A user whose department is null is covered only by a company-wide grant. With departments
  // {d-sales}, u-anna is covered, while u-ben (d-support) and u-demo (null) are not.
  bool covers(const QJsonValue& department) const {
    return held && (company || (department.isString() && departments.contains(department.toString())));
  }
};

// Joins all grants of the same key: one for d-sales and one for d-support cover both, and a single
// "company" grant widens the whole result. A user without such a grant gets the default Reach,
// which covers nothing.
Reach reachOf(DevServer& s, const QString& userId, const QString& key) {
  Reach r;
  for (const QJsonValue& v : adminGrantsOf(s, userId)) {
    const QJsonObject g = v.toObject();
    if (g.value(QStringLiteral("key")).toString() != key) continue;
    r.held = true;
    if (g.value(QStringLiteral("reach")).toString() == u"company") r.company = true;
    for (const QJsonValue& d : g.value(QStringLiteral("department_ids")).toArray()) r.departments.append(d.toString());
  }
  return r;
}

Reply forbidden() { return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed")); }
// The text speaks of a user, so the device and extension routes build their own 404 with the same
// code.
Reply notFound() { return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such user")); }
// For bad input that can be tied to one field or parameter. The address check in POST users uses
// the same code but answers 422, so it does not go through here.
Reply invalid(const char* field, const char* message) {
  return Reply::fieldProblem(400, QStringLiteral("VELK-INVALID-ARGUMENT"), QLatin1String(field),
                             QLatin1String(message));
}

// Steps are matched by exact name. With "people.fail" absent the list is empty and nothing fails.
// Where a handler asks this matters: checks placed before it still win over the forced failure.
bool failing(DevServer& s, const char* step) {
  return s.state().value(QStringLiteral("people.fail")).toStringList().contains(QLatin1String(step));
}

// Every key present, each a string (or null, or the given kind).
std::optional<Reply> missingKeys(const QJsonObject& body, std::initializer_list<const char*> keys) {
  // Tests presence only, so a null value passes. The first absent key in the order given is the
  // one reported.
  for (const char* k : keys)
    if (!body.contains(QLatin1String(k))) return invalid(k, "missing");
  return std::nullopt;
}
// Checks the type only of the keys it is given, so callers leave out booleans and arrays. An
// absent key is neither null nor text and would be reported as the wrong type; callers therefore
// run missingKeys first, which gives the clearer "missing".
std::optional<Reply> notText(const QJsonObject& body, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    const QJsonValue v = body.value(QLatin1String(k));
    if (!v.isNull() && !v.isString()) return invalid(k, "must be text or null");
  }
  return std::nullopt;
}

// The position is valid only for the array that was passed in. PATCH uses it to replace the record
// in that same copy before storing it.
qsizetype indexOfUser(const QJsonArray& users, const QString& id) {
  for (qsizetype i = 0; i < users.size(); ++i)
    if (users.at(i).toObject().value(QStringLiteral("id")).toString() == id) return i;
  return -1;
}

QString nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

// The routes are set up by this lambda, handed to an object at namespace scope. Each /api/v1
// handler checks the caller's grant before it looks at ids, parameters or body, so without the
// grant the answer is 403 whatever else is wrong with the request.
const ModuleRegistry::Add kAdminPeople([](DevServer& server) {
  // The handlers capture this pointer by value and run long after the lambda has returned. They
  // read the state afresh on each request, so a test can change it between two calls.
  DevServer* s = &server;

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/users"), [s](const Request& r) {
    // Those who switch colleagues' statuses or write users read the list in their reach too.
    Reach read = reachOf(*s, r.user, QStringLiteral("users:read"));
    // The other keys are asked only while nothing is held, and the first one held decides alone;
    // reaches are not added up. A caller with users:read for d-sales and users:write for the
    // company lists d-sales only.
    for (const char* also : {"users:write", "team:status"})
      if (!read.held) read = reachOf(*s, r.user, QLatin1String(also));
    if (!read.held) return forbidden();
    int offset = 0, limit = 0;
    // Fills offset and limit, or returns the error reply to send. The other lists use it in the
    // same way.
    if (auto bad = offsetPaging(r, offset, limit)) return *bad;
    const QString sort = r.queryValue(QStringLiteral("sort"));
    if (!sort.isEmpty() && sort != u"email")
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("unknown sort"));
    const bool broken = s->state().value(QStringLiteral("people.broken_users")).toBool();
    QList<QJsonObject> shown;
    // Filters by reach before paging, so offsets count only users the caller may see, and no page
    // comes out short because of hidden ones.
    for (const QJsonValue& v : listOf(*s, "people.users", defaultUsers)) {
      QJsonObject u = v.toObject();
      if (!read.covers(u.value(QStringLiteral("department_id")))) continue;
      shown.append(u);
    }
    if (sort == u"email")
      std::stable_sort(shown.begin(), shown.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QStringLiteral("email")).toString() < b.value(QStringLiteral("email")).toString();
      });
    QJsonArray visible;
    // The address is removed only now because the sort above reads it. The stored users are
    // untouched, as these are copies.
    for (QJsonObject& u : shown) {
      if (broken) u.remove(QStringLiteral("email"));
      visible.append(u);
    }
    return offsetPage(visible, offset, limit);
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/users"), [s](const Request& r) {
    const Reach write = reachOf(*s, r.user, QStringLiteral("users:write"));
    if (!write.held) return forbidden();
    const QJsonObject b = r.json();
    // department_ids and hide_from_directory are checked for presence only; they are not text and
    // so are missing from the notText list below.
    if (auto bad =
            missingKeys(b, {"department_id", "department_ids", "email", "first_name", "hide_from_directory",
                            "ivr_search_name", "job_title", "last_name", "locale", "mobile", "password", "status"}))
      return *bad;
    if (auto bad = notText(b, {"department_id", "email", "first_name", "ivr_search_name", "job_title", "last_name",
                               "locale", "mobile", "password", "status"}))
      return *bad;
    // Asks about the department named in the request. A caller limited to d-sales can create users
    // there, but gets 403 for d-support and also for null, which needs a company-wide grant.
    if (!write.covers(b.value(QStringLiteral("department_id")))) return forbidden();
    // Trimmed before the pattern and the duplicate check, so both see the text that is stored. A
    // null address becomes empty and fails the pattern.
    const QString email = b.value(QStringLiteral("email")).toString().trimmed();
    static const QRegularExpression mail(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!mail.match(email).hasMatch())
      return Reply::fieldProblem(422, QStringLiteral("VELK-INVALID-ARGUMENT"), QStringLiteral("email"),
                                 QStringLiteral("not an e-mail address"));
    QJsonArray users = listOf(*s, "people.users", defaultUsers);
    for (const QJsonValue& v : users)
      if (v.toObject().value(QStringLiteral("email")).toString().compare(email, Qt::CaseInsensitive) == 0)
        return Reply::problem(409, QStringLiteral("VELK-USER-EMAIL-TAKEN"), QStringLiteral("E-mail in use"));
    // A counter of its own, starting at 1, gives u-new-1, u-new-2 and so on. It is not tied to the
    // list's length, so ids do not repeat when the user list is replaced. It moves on only after
    // all checks have passed, so a refused request uses up no number.
    const int n = s->state().value(QStringLiteral("people.next_id"), 1).toInt();
    s->state().insert(QStringLiteral("people.next_id"), n + 1);
    // Starts from an empty record so that every key exists, then overwrites what comes from the
    // body. user() takes plain C strings, which is why the QString values are inserted afterwards.
    QJsonObject u = user("", "", "", "", "active", false, nullptr);
    u.insert(QStringLiteral("id"), QStringLiteral("u-new-%1").arg(n));
    u.insert(QStringLiteral("email"), email);
    u.insert(QStringLiteral("first_name"), b.value(QStringLiteral("first_name")).toString());
    u.insert(QStringLiteral("last_name"), b.value(QStringLiteral("last_name")).toString());
    u.insert(QStringLiteral("department_id"), b.value(QStringLiteral("department_id")));
    users.append(u);
    store(*s, "people.users", users);
    return Reply::json(u, 201);
  });

  server.addHandler(QStringLiteral("PATCH"), QStringLiteral("/api/v1/users/:id"), [s](const Request& r) {
    const Reach write = reachOf(*s, r.user, QStringLiteral("users:write"));
    if (!write.held) return forbidden();
    QJsonArray users = listOf(*s, "people.users", defaultUsers);
    // An unknown id gives 404 and a known user outside the reach gives 403, so the lookup has to
    // come before the reach check.
    const qsizetype at = indexOfUser(users, r.params.value(QStringLiteral("id")));
    if (at < 0) return notFound();
    QJsonObject u = users.at(at).toObject();
    // Judged by the department the stored user is in now, before the body is read.
    if (!write.covers(u.value(QStringLiteral("department_id")))) return forbidden();
    const QJsonObject b = r.json();
    if (auto bad = missingKeys(b, {"department_id", "email", "first_name", "hide_from_directory", "ivr_search_name",
                                   "job_title", "last_name", "locale", "mobile", "mobile_visibility", "status"}))
      return *bad;
    if (auto bad = notText(b, {"department_id", "email", "first_name", "ivr_search_name", "job_title", "last_name",
                               "locale", "mobile", "mobile_visibility", "status"}))
      return *bad;
    // Null means "leave the status" and passes. Its text is empty, which is why the null test is
    // needed: an empty string that was really sent is refused.
    const QJsonValue status = b.value(QStringLiteral("status"));
    const QString statusText = status.toString();
    if (!status.isNull() && statusText != u"active" && statusText != u"disabled")
      return invalid("status", "must be active or disabled");
    // The body is checked before the tag, so a malformed request gets 400 even when If-Match is
    // missing or stale.
    const QByteArray ifMatch = r.header("If-Match");
    if (ifMatch.isEmpty())
      return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match missing"));
    const qint64 version = u.value(QStringLiteral("version")).toInteger();
    // Guards against overwriting someone else's change: two callers both read version 1, the first
    // PATCH makes it 2, and the second, still sending the tag of version 1, gets 412 and has to
    // read again.
    if (ifMatch != versionTag(version))
      return Reply::problem(412, QStringLiteral("VELK-PRECONDITION-FAILED"), QStringLiteral("Changed meanwhile"));
    // Callers cannot lock themselves out. Only disabling is refused; other changes to one's own
    // record go through.
    if (u.value(QStringLiteral("id")).toString() == r.user && statusText == u"disabled")
      return Reply::problem(409, QStringLiteral("VELK-USER-SELF"), QStringLiteral("Not on yourself"));
    // Merges into the stored record, so keys the body does not name keep their values. An empty
    // string is not null and does clear a text.
    for (auto it = b.begin(); it != b.end(); ++it)
      if (!it.value().isNull()) u.insert(it.key(), it.value());  // null: unchanged
    // Set after the merge, so a "version" or "updated_at" in the body cannot override them.
    u.insert(QStringLiteral("version"), version + 1);
    u.insert(QStringLiteral("updated_at"), nowText());
    // Replaces the record in place, which keeps the user's position in an unsorted list.
    users.replace(at, u);
    store(*s, "people.users", users);
    return Reply::json(u);
  });

  // The actions on one user.
  for (const char* action : {"unlock", "password-reset-email", "invitation", "roles"}) {
    // Copied into a QString that each handler captures by value. The four handlers share one body
    // and tell the actions apart by this name, so the grant, lookup and reach checks are the same
    // for all of them.
    const QString name = QLatin1String(action);
    server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/users/:id/") + name, [s, name](const Request& r) {
      const Reach write = reachOf(*s, r.user, QStringLiteral("users:write"));
      if (!write.held) return forbidden();
      // The roles action needs this second key on top of users:write; the others do not.
      if (name == u"roles" && !reachOf(*s, r.user, QStringLiteral("roles:assign")).held) return forbidden();
      const QJsonArray users = listOf(*s, "people.users", defaultUsers);
      const qsizetype at = indexOfUser(users, r.params.value(QStringLiteral("id")));
      if (at < 0) return notFound();
      const QJsonObject u = users.at(at).toObject();
      if (!write.covers(u.value(QStringLiteral("department_id")))) return forbidden();
      const QString id = u.value(QStringLiteral("id")).toString();
      // Built before the branches because the reset mail and the invitation answer with the same
      // receipt. For u-anna the invitation_id is "inv-u-anna". None of the four actions changes
      // the stored user.
      const QJsonObject invitation{
          {"expires_at", "2027-01-05T10:00:00Z"}, {"invitation_id", "inv-" + id}, {"sent_via", "email"}};
      if (name == u"unlock") return Reply::json(QJsonObject{{"unlocked", true}});
      if (name == u"password-reset-email") {
        if (failing(*s, "reset"))
          return Reply::problem(503, QStringLiteral("VELK-EMAIL-UNAVAILABLE"), QStringLiteral("Mail down"));
        return Reply::json(invitation);
      }
      if (name == u"invitation") {
        // The mail failure is asked before the password check, so while "mail" is failing even a
        // user who has a password gets 503 and not 409.
        if (failing(*s, "mail"))
          return Reply::problem(503, QStringLiteral("VELK-EMAIL-NOT-CONFIGURED"), QStringLiteral("No mail"));
        // A user with a password is already set up and cannot be invited again. Of the default
        // users only u-anna passes.
        if (u.value(QStringLiteral("has_password")).toBool())
          return Reply::problem(409, QStringLiteral("VELK-AUTH-INVITE-ONBOARDED"), QStringLiteral("Onboarded"));
        return Reply::json(invitation);
      }
      const QJsonObject b = r.json();
      if (auto bad = missingKeys(b, {"department_id", "role_id"})) return *bad;
      if (auto bad = notText(b, {"department_id", "role_id"})) return *bad;
      // notText lets null through, which is right for department_id but not for role_id, so the
      // role is checked once more here.
      if (!b.value(QStringLiteral("role_id")).isString()) return invalid("role_id", "required");
      if (failing(*s, "role"))
        return Reply::problem(403, QStringLiteral("VELK-RBAC-ESCALATION"), QStringLiteral("Not allowed"));
      // Echoes the ids sent, while key and name are constant. The assignment's id is derived from
      // the user, for example "ra-u-anna", and is the same for a repeated call.
      return Reply::json(QJsonObject{{"department_id", b.value(QStringLiteral("department_id"))},
                                     {"id", "ra-" + id},
                                     {"role_builtin", true},
                                     {"role_id", b.value(QStringLiteral("role_id"))},
                                     {"role_key", "manager"},
                                     {"role_name", "Manager"},
                                     {"user_id", id}});
    });
  }

  // The roles are constants, rebuilt on each request and not kept in the state.
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/roles"), [s](const Request& r) {
    if (!reachOf(*s, r.user, QStringLiteral("roles:read")).held) return forbidden();
    int offset = 0, limit = 0;
    if (auto bad = offsetPaging(r, offset, limit)) return *bad;
    auto role = [](const char* id, const char* key, const char* name, QJsonArray permissions) {
      return QJsonObject{{"created_at", kNow},         {"description", ""},  {"id", id},
                         {"is_builtin", true},         {"key", key},         {"name", name},
                         {"permissions", permissions}, {"updated_at", kNow}, {"version", 1}};
    };
    return offsetPage(QJsonArray{role("r-user", "user", "User", {}),
                                 role("r-manager", "manager", "Manager", {"users:read", "team:status"}),
                                 role("r-admin", "admin", "Administrator", {"users:write", "users:read"})},
                      offset, limit);
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/departments"), [s](const Request& r) {
    // Either key is enough, and only whether it is held counts: a grant limited to some
    // departments still lists all three.
    if (!reachOf(*s, r.user, QStringLiteral("users:read")).held &&
        !reachOf(*s, r.user, QStringLiteral("extensions:read")).held)
      return forbidden();
    int offset = 0, limit = 0;
    if (auto bad = offsetPaging(r, offset, limit)) return *bad;
    auto dept = [](const char* id, const char* name, bool isDefault, int count) {
      return QJsonObject{{"created_at", kNow},
                         {"id", id},
                         {"is_default", isDefault},
                         {"moh_playlist_id", QJsonValue()},
                         {"moh_prompt_id", QJsonValue()},
                         {"name", name},
                         {"parent_id", QJsonValue()},
                         {"updated_at", kNow},
                         {"user_count", count},
                         {"version", 1}};
    };
    // The user counts are constants; creating or moving users does not change them. The ids are
    // the ones defaultUsers refers to.
    return offsetPage(QJsonArray{dept("d-main", "Head office", true, 1), dept("d-sales", "Sales", false, 2),
                                 dept("d-support", "Support", false, 1)},
                      offset, limit);
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/extensions"), [s](const Request& r) {
    if (!reachOf(*s, r.user, QStringLiteral("extensions:write")).held) return forbidden();
    const QJsonObject b = r.json();
    if (auto bad = missingKeys(b, {"call_waiting", "class_of_service", "display_name", "enabled", "kind", "may_watch",
                                   "number", "one_way_check", "target_flow_id", "user_id"}))
      return *bad;
    if (auto bad = notText(b, {"class_of_service", "display_name", "kind", "number", "target_flow_id", "user_id"}))
      return *bad;
    // The number stays text, so leading zeros are kept: "0201" and "201" are two different
    // numbers. Null becomes an empty text, which the pattern refuses.
    const QString number = b.value(QStringLiteral("number")).toString();
    if (!QRegularExpression(QStringLiteral("^[0-9]{1,16}$")).match(number).hasMatch())
      return invalid("number", "digits only");
    // Comes before the duplicate check, so 112 and 911 are refused as emergency numbers whether or
    // not they are taken. The "extension" step gives the same answer for any well-formed number.
    if (failing(*s, "extension") || number == u"112" || number == u"911")
      return Reply::problem(422, QStringLiteral("VELK-EXTENSION-EMERGENCY-NUMBER"), QStringLiteral("Emergency"));
    // Goes through the shared list, so numbers stored through storePeopleExtensions count as taken
    // too.
    QJsonArray all = peopleExtensions(*s);
    for (const QJsonValue& v : all)
      if (v.toObject().value(QStringLiteral("number")).toString() == number)
        return Reply::problem(409, QStringLiteral("VELK-EXTENSION-NUMBER-TAKEN"), QStringLiteral("Number in use"));
    const QJsonObject e =
        extension(QStringLiteral("e-") + number, number, b.value(QStringLiteral("display_name")).toString(), true,
                  b.value(QStringLiteral("user_id")));
    all.append(e);
    store(*s, "people.extensions", all);
    return Reply::json(e, 201);
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/devices"), [s](const Request& r) {
    if (!reachOf(*s, r.user, QStringLiteral("devices:read")).held) return forbidden();
    int offset = 0, limit = 0;
    if (auto bad = offsetPaging(r, offset, limit)) return *bad;
    // Left empty, this means "no filter", and all devices are listed.
    QStringList extensions;
    // Repeated filters add up: a device passes when its extension is any of those named. The
    // values are fully decoded first, so a colon sent as %3A splits as well.
    for (const auto& item : QUrlQuery(r.query).allQueryItemValues(QStringLiteral("filter"), QUrl::FullyDecoded)) {
      // "extension_id:eq:e-201" splits into three parts. An id that holds colons is put back
      // together from the third part on, so "extension_id:eq:a:b" filters for "a:b".
      const QStringList parts = item.split(u':');
      if (parts.size() < 3 || parts.at(1) != u"eq" || parts.at(0) != u"extension_id")
        return invalid("filter", "only extension_id:eq:<id>");
      extensions.append(parts.mid(2).join(u':'));
    }
    // With a registrar, a device is registered while one of its lines has a contact there.
    QHash<QString, QJsonObject> live;
    const QVariantMap registrar = s->state().value(QStringLiteral("people.registrar")).toMap();
    // The registrar is asked once for the whole list, not once per device, as each call can block
    // for up to 3 s.
    if (!registrar.isEmpty())
      for (const QJsonValue& c : registrarContacts(registrar)) {
        const QJsonObject contact = c.toObject();
        live.insert(contact.value(QStringLiteral("device_id")).toString(),
                    QJsonObject{{"since", contact.value(QStringLiteral("registered_at"))},
                                {"transport", contact.value(QStringLiteral("transport"))},
                                {"user_agent", contact.value(QStringLiteral("user_agent"))}});
      }
    QJsonArray out;
    // The device list is read after the registrar call, so a change made while that call was
    // waiting is already in it.
    for (const QJsonValue& v : listOf(*s, "people.devices", defaultDevices))
      if (extensions.isEmpty() || extensions.contains(v.toObject().value(QStringLiteral("extension_id")).toString())) {
        QJsonObject d = v.toObject();
        const QString id = d.value(QStringLiteral("id")).toString();
        // The "registration" key appears only when a registrar is set: an object for a device with
        // a contact, null for one without. Otherwise the stored device goes out as it is.
        if (!registrar.isEmpty())
          d.insert(QStringLiteral("registration"), live.contains(id) ? QJsonValue(live.value(id)) : QJsonValue());
        out.append(d);
      }
    return offsetPage(out, offset, limit);
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/devices"), [s](const Request& r) {
    if (!reachOf(*s, r.user, QStringLiteral("devices:write")).held) return forbidden();
    const QJsonObject b = r.json();
    if (auto bad = missingKeys(
            b, {"extension_id", "mac", "model", "name", "provisioning_template", "sip_domain", "transport_policy"}))
      return *bad;
    if (auto bad = notText(
            b, {"extension_id", "mac", "model", "name", "provisioning_template", "sip_domain", "transport_policy"}))
      return *bad;
    // A null extension_id becomes an empty text, matches no extension and is answered with the 400
    // below.
    const QString extensionId = b.value(QStringLiteral("extension_id")).toString();
    bool known = false;
    for (const QJsonValue& v : peopleExtensions(*s))
      known = known || v.toObject().value(QStringLiteral("id")) == extensionId;
    if (!known) return invalid("extension_id", "no such extension");
    QJsonArray all = listOf(*s, "people.devices", defaultDevices);
    // Numbered by the list's length: with the three default devices the first new one is dv-new-3.
    // This relies on the list not getting shorter, which holds for the routes here because
    // revoking marks a device and does not remove it.
    const QByteArray id = QStringLiteral("dv-new-%1").arg(all.size()).toLatin1();
    // The id is kept in a named byte array because device() takes a pointer into it. The extension
    // and the name are QStrings and are set afterwards; the null mac would otherwise leave the
    // name "Phone app".
    QJsonObject d = device(id.constData(), "", false, nullptr, nullptr);
    d.insert(QStringLiteral("extension_id"), extensionId);
    d.insert(QStringLiteral("name"), b.value(QStringLiteral("name")).toString());
    all.append(d);
    store(*s, "people.devices", all);
    return Reply::json(d, 201);
  });

  for (const char* action : {"onboarding-token", "onboarding-mail"}) {
    const QString name = QLatin1String(action);
    server.addHandler(
        QStringLiteral("POST"), QStringLiteral("/api/v1/devices/:id/") + name, [s, name](const Request& r) {
          if (!reachOf(*s, r.user, QStringLiteral("devices:write")).held) return forbidden();
          const QString id = r.params.value(QStringLiteral("id"));
          // Doubles as the "found" mark: it stays empty when no device has the id, and that gives
          // the 404.
          QString extensionId;
          for (const QJsonValue& v : listOf(*s, "people.devices", defaultDevices))
            if (v.toObject().value(QStringLiteral("id")).toString() == id)
              extensionId = v.toObject().value(QStringLiteral("extension_id")).toString();
          if (extensionId.isEmpty())
            return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such device"));
          // Counts codes and mails together, starting at 1. As it goes into the token, two
          // requests for the same device give different tokens: first "tok-dv-fresh-1", then
          // "tok-dv-fresh-2".
          const int n = s->state().value(QStringLiteral("people.codes_issued")).toInt() + 1;
          s->state().insert(QStringLiteral("people.codes_issued"), n);
          if (name == u"onboarding-mail") {
            QString to;
            for (const QJsonValue& e : peopleExtensions(*s))
              if (e.toObject().value(QStringLiteral("id")).toString() == extensionId)
                for (const QJsonValue& u : listOf(*s, "people.users", defaultUsers))
                  if (u.toObject().value(QStringLiteral("id")) == e.toObject().value(QStringLiteral("user_id")))
                    to = u.toObject().value(QStringLiteral("email")).toString();
            return Reply::json(QJsonObject{{"expires_at", "2027-01-05T10:00:00Z"},
                                           {"sent_at", "2026-12-28T10:00:00Z"},
                                           {"sent_to", to},
                                           {"sent_via", "email"}});
          }
          const QString token = QStringLiteral("tok-%1-%2").arg(id).arg(n);
          QJsonObject code{{"device_id", id},
                           {"expires_at", "2026-12-30T10:00:00Z"},
                           {"onboarding_uri", QStringLiteral("velk://onboard?token=") + token},
                           {"token", token}};
          // The enrolment code is built from the running count and the length of the device id:
          // the first code for dv-fresh, with its 8 characters, is "ENR-1-8". In the plain form
          // both keys are absent, not null.
          if (!s->state().value(QStringLiteral("people.onboarding_plain")).toBool()) {
            code.insert(QStringLiteral("enrolment_code"), QStringLiteral("ENR-%1-%2").arg(n).arg(id.size()));
            code.insert(QStringLiteral("uses_left"), 3);
          }
          return Reply::json(code);
        });
  }

  // The extension filter of the device reads: only "extension_id:eq:<id>" (the id kept whole).
  auto extensionFilter = [](const Request& r, QStringList& extensions) -> std::optional<Reply> {
    for (const auto& item : QUrlQuery(r.query).allQueryItemValues(QStringLiteral("filter"), QUrl::FullyDecoded)) {
      const QStringList parts = item.split(u':');
      if (parts.size() < 3 || parts.at(1) != u"eq" || parts.at(0) != u"extension_id")
        return invalid("filter", "only extension_id:eq:<id>");
      extensions.append(parts.mid(2).join(u':'));
    }
    return std::nullopt;
  };

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/devices/:id/revoke"), [s](const Request& r) {
    if (!reachOf(*s, r.user, QStringLiteral("devices:write")).held) return forbidden();
    if (!r.body.isEmpty()) return invalid("body", "no body expected");
    // Asked before anything is changed, so after a forced failure the device is still not revoked
    // and the call can be repeated.
    if (failing(*s, "revoke"))
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Revoke failed"));
    QJsonArray all = listOf(*s, "people.devices", defaultDevices);
    for (qsizetype i = 0; i < all.size(); ++i) {
      QJsonObject d = all.at(i).toObject();
      if (d.value(QStringLiteral("id")).toString() != r.params.value(QStringLiteral("id"))) continue;
      // Revoking twice is allowed and keeps the first time: dv-old still answers with
      // 2026-12-01T10:00:00Z.
      if (d.value(QStringLiteral("revoked_at")).isNull()) d.insert(QStringLiteral("revoked_at"), nowText());
      // Changes the local copy, and store() then saves it. The device stays in the list, so later
      // reads still show it with its revocation time.
      all.replace(i, d);
      store(*s, "people.devices", all);
      return Reply::json(d);
    }
    return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such device"));
  });

  server.addHandler(
      QStringLiteral("GET"), QStringLiteral("/api/v1/devices/push-health"), [s, extensionFilter](const Request& r) {
        if (!reachOf(*s, r.user, QStringLiteral("devices:read")).held) return forbidden();
        int offset = 0, limit = 0;
        if (auto bad = offsetPaging(r, offset, limit)) return *bad;
        QStringList extensions;
        if (auto bad = extensionFilter(r, extensions)) return *bad;
        if (failing(*s, "push"))
          return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Push relay"));
        // Push items carry no extension, so the filter is resolved through the devices first: for
        // e-201 the ids are dv-old and dv-fresh. An item whose device is not in the list is
        // dropped even without a filter.
        QSet<QString> ids;
        for (const QJsonValue& v : listOf(*s, "people.devices", defaultDevices))
          if (extensions.isEmpty() ||
              extensions.contains(v.toObject().value(QStringLiteral("extension_id")).toString()))
            ids.insert(v.toObject().value(QStringLiteral("id")).toString());
        QJsonArray items;
        for (const QJsonValue& v : listOf(*s, "people.push", defaultPush))
          if (ids.contains(v.toObject().value(QStringLiteral("id")).toString())) items.append(v);
        // All matching items go out in one reply, so there is no next cursor.
        return Reply::json(
            QJsonObject{{"items", items},
                        {"next_cursor", QJsonValue()},
                        {"relay", QJsonObject{{"incidents", QJsonArray()}, {"stale", false}, {"state", "ok"}}}});
      });

  server.addHandler(
      QStringLiteral("GET"), QStringLiteral("/api/v1/dashboard/extensions/:id/registrations"), [s](const Request& r) {
        if (!reachOf(*s, r.user, QStringLiteral("devices:read")).held) return forbidden();
        int offset = 0, limit = 0;
        if (auto bad = offsetPaging(r, offset, limit)) return *bad;
        // Uses the code of an unknown route, not that of an unknown extension, so a client can
        // tell the two 404s apart. It comes before the lookup and therefore applies to every id.
        if (failing(*s, "registrations"))
          return Reply::problem(404, QStringLiteral("VELK-ROUTE-NOT-FOUND"), QStringLiteral("No registrations"));
        const QString id = r.params.value(QStringLiteral("id"));
        // Needed in the reply and also the "found" mark: an extension has a number, so an empty
        // text means the id is unknown.
        QString number;
        for (const QJsonValue& e : peopleExtensions(*s))
          if (e.toObject().value(QStringLiteral("id")).toString() == id)
            number = e.toObject().value(QStringLiteral("number")).toString();
        if (number.isEmpty())
          return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such extension"));
        // A configured registrar takes precedence, and "people.registrations" is then not read at
        // all, even if the registrar does not answer and the list stays empty.
        const QVariantMap registrar = s->state().value(QStringLiteral("people.registrar")).toMap();
        if (!registrar.isEmpty()) {
          // The registrar reports contacts for all mapped lines. Only those whose device sits on
          // this extension are kept, so the "lines" map and the stored devices have to agree on
          // the device ids.
          QSet<QString> mine;
          for (const QJsonValue& v : listOf(*s, "people.devices", defaultDevices))
            if (v.toObject().value(QStringLiteral("extension_id")).toString() == id)
              mine.insert(v.toObject().value(QStringLiteral("id")).toString());
          QJsonArray items;
          for (const QJsonValue& c : registrarContacts(registrar))
            if (mine.contains(c.toObject().value(QStringLiteral("device_id")).toString())) items.append(c);
          return Reply::json(
              QJsonObject{{"extension_id", id}, {"items", items}, {"next_cursor", QJsonValue()}, {"number", number}});
        }
        // As with listOf, the default applies only while the key is absent; a stored empty map
        // means nothing is registered anywhere.
        const QVariant stored = s->state().value(QStringLiteral("people.registrations"));
        const QJsonObject byExtension =
            stored.isValid() ? QJsonObject::fromVariantMap(stored.toMap()) : defaultRegistrations();
        // An extension without an entry gives an empty list, not an error. For e-202 the default
        // answer holds dv-desk, with number 230.
        return Reply::json(QJsonObject{{"extension_id", id},
                                       {"items", byExtension.value(id).toArray()},
                                       {"next_cursor", QJsonValue()},
                                       {"number", number}});
      });

  // Control route for tests: it asks for no grant and replaces both lists, dropping users and
  // extensions created before. Devices are left alone, so the default ones then point to
  // extensions that no longer exist, and the registrations route answers 404 for e-202.
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/people/company"), [s](const Request& r) {
    // A missing or non-numeric value counts as 0, which leaves just u-demo and no extensions.
    const int n = r.json().value(QStringLiteral("users")).toInt();
    QJsonArray users, extensions;
    for (int i = 0; i < n; ++i) {
      // Padded to five digits, so text order matches creation order: 7 gives "u-00007". The byte
      // arrays are named so that the pointers passed to user() stay valid during the call.
      const QByteArray id = QStringLiteral("u-%1").arg(i, 5, 10, QLatin1Char('0')).toLatin1();
      const QByteArray first = QStringLiteral("Person%1").arg(i, 5, 10, QLatin1Char('0')).toLatin1();
      const QByteArray mail = QStringLiteral("p%1@example.com").arg(i).toLatin1();
      // Every seventh user, starting with the first, is disabled: of 10 users these are numbers 0
      // and 7. None has a department, so a grant limited to departments sees none of them.
      users.append(user(id.constData(), first.constData(), "Staff", mail.constData(), i % 7 ? "active" : "disabled",
                        true, nullptr));
      // Counting from 10000 gives numbers of five digits for up to 90000 users. User 3, u-00003,
      // gets extension e-10003 with number 10003 and a null display name.
      extensions.append(extension(QStringLiteral("e-%1").arg(10000 + i), QString::number(10000 + i), QJsonValue(), true,
                                  QString::fromLatin1(id)));
    }
    // Keeps u-demo in the company, at the end of the list and without an extension. The count in
    // the reply includes it: asking for 3 users answers 4.
    users.append(defaultUsers().at(0));
    store(*s, "people.users", users);
    store(*s, "people.extensions", extensions);
    return Reply::json(QJsonObject{{"users", users.size()}});
  });
});

}  // namespace

// These four are the way for other files to read and replace the extensions and devices, with the
// same defaults as the routes above. The read functions return copies, so a change has to be
// handed to the matching store function, which replaces the whole list.
QJsonArray peopleExtensions(DevServer& s) { return listOf(s, "people.extensions", defaultExtensions); }
void storePeopleExtensions(DevServer& s, const QJsonArray& all) { store(s, "people.extensions", all); }
QJsonArray peopleDevices(DevServer& s) { return listOf(s, "people.devices", defaultDevices); }
void storePeopleDevices(DevServer& s, const QJsonArray& all) { store(s, "people.devices", all); }

}  // namespace tarn::devserver
