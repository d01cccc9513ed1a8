// The console's system status reads on the stand-in, each behind its scope:
//   GET /api/v1/dashboard/trunks              trunks:read (company)   -> TrunkReport
//   GET /api/v1/certificates ?cursor &limit   settings:read           -> {items, next_cursor}
//   GET /api/v1/system/certificates ?cursor &limit  system.settings:read (reach "system")
//   GET /api/v1/system/disk-space             system.settings:read    -> {items: volumes}
//   GET /api/v1/system/backups/runs ?limit    system.settings:read    -> {items, next_cursor}
//   GET /api/v1/system/storage/status         system.settings:read    -> StorageStatus
// A bad limit or cursor: 400. The certificate cursor is "o<offset>".
// State: "system.trunks", "system.disk", "system.backups", "system.storage" replace a reply
//   (an object, sent as it is: a reply missing a key is made this way); "system.company_certs",
//   "system.system_certs" replace a certificate list; "system.endless_certs": every certificate
//   page has a next cursor.
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"
#include "devserver/handlers/offset_paging.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

// Answers each status read with a canned reply that the server's state can replace. A request
// first has its user's grants checked by key and reach, and a miss ends it with 403. The handler
// then builds a default reply or list, lets a value under its own state key take its place, and
// sends the result as JSON. Certificate lists pass through shared offset paging, while backup runs
// check and cut their own list. Nothing here writes to the state, so a replacement stays in force
// until something else changes it.
bool holds(DevServer& s, const QString& user, const char* key, bool systemReach) {
  for (const QJsonValue& v : adminGrantsOf(s, user)) {
    const QJsonObject g = v.toObject();
    // A user may have several grants with the same key, so a key match with the wrong reach
    // doesn't end the search; the loop goes on to the next grant.
    if (g.value(QStringLiteral("key")).toString() != QLatin1String(key)) continue;
    const bool system = g.value(QStringLiteral("reach")).toString() == u"system";
    // The reach has to match in both directions: a system grant doesn't open a company read, and a
    // grant with another reach or none doesn't open a system read.
    if (system == systemReach) return true;
  }
  return false;
}

Reply forbidden() { return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed")); }
Reply badPaging() {
  return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad limit or cursor"));
}

// The stored value is sent whole and is never merged with the fallback, so one that has only
// "items" goes out with only "items". A stored value that isn't a map becomes an empty object.
QJsonObject replyOr(DevServer& s, const char* key, const QJsonObject& fallback) {
  const QVariant v = s.state().value(QLatin1String(key));
  return v.isValid() ? QJsonObject::fromVariantMap(v.toMap()) : fallback;
}

QJsonObject trunk(const char* id, const char* name, const char* state) {
  return {{"enabled", true},
          {"failures", 0},
          {"health_checked", true},
          {"host", "sip.carrier.example"},
          {"id", id},
          {"kind", "register"},
          {"last_checked_at", "2026-12-20T09:59:00Z"},
          {"last_rtt_ms", 23},
          {"max_channels", 30},
          {"name", name},
          {"options_interval_secs", 30},
          {"state", state},
          {"transport", "tls"}};
}

// The summary is written by hand and has to agree with the items: t-1 is the one "up", t-2 with
// "registration_failed" is the one "problem", and 1 + 1 + 0 + 0 gives the total of 2. Change it
// together with the list.
QJsonObject defaultTrunks() {
  return {
      {"generated_at", "2026-12-20T10:00:00Z"},
      {"items", QJsonArray{trunk("t-1", "Main carrier", "up"), trunk("t-2", "Backup carrier", "registration_failed")}},
      {"summary", QJsonObject{{"disabled", 0}, {"problem", 1}, {"total", 2}, {"unknown", 0}, {"up", 1}}},
      {"truncated", false}};
}

// The name also makes the only domain: "pbx" gives "pbx.example.com".
QJsonObject certificate(const QString& id, const QString& name, const QString& notAfter, const char* status) {
  return {{"domains", QJsonArray{name + QStringLiteral(".example.com")}},
          {"id", id},
          {"is_default", false},
          {"name", name},
          {"not_after", notAfter},
          {"renewal_failures", 0},
          {"source", "acme"},
          {"status", status},
          {"version", 1}};
}

// The expiry is counted from the current time at each request, so the certificate always has about
// 20 days left and never runs out as the calendar moves on.
QJsonArray defaultCompanyCerts() {
  return {certificate("c-1", "pbx", QDateTime::currentDateTimeUtc().addDays(20).toString(Qt::ISODate), "active")};
}
QJsonArray defaultSystemCerts() {
  return {certificate("s-1", "admin", QDateTime::currentDateTimeUtc().addDays(80).toString(Qt::ISODate), "active")};
}

// The percentages are literals that must fit the byte counts: 53687091200 of 107374182400 is 50,
// and 1073741824 of 21474836480 is 5. The LL suffix gives QJsonValue exactly a qint64; a plain
// literal of this size can be a long, for which the constructor choice is ambiguous.
QJsonObject defaultDisk() {
  return {{"items", QJsonArray{QJsonObject{{"free_bytes", 53687091200LL},
                                           {"free_percent", 50},
                                           {"path", "/var/lib/velk"},
                                           {"total_bytes", 107374182400LL}},
                               QJsonObject{{"free_bytes", 1073741824LL},
                                           {"free_percent", 5},
                                           {"path", "/var/log"},
                                           {"total_bytes", 21474836480LL}}}}};
}

// The two runs differ in their keys: the failed one has an "error_code" but no "bytes" or
// "finished_at", so a client meets both shapes in one reply.
QJsonObject defaultBackups() {
  return {{"items", QJsonArray{QJsonObject{{"bytes", 1048576},
                                           {"finished_at", "2026-12-20T03:10:00Z"},
                                           {"id", "b-2"},
                                           {"kind", "backup"},
                                           {"started_at", "2026-12-20T03:00:00Z"},
                                           {"status", "succeeded"},
                                           {"trigger", "schedule"}},
                               QJsonObject{{"error_code", "VERIFY-HASH"},
                                           {"id", "b-1"},
                                           {"kind", "verify"},
                                           {"started_at", "2026-12-19T04:00:00Z"},
                                           {"status", "failed"},
                                           {"trigger", "schedule"}}}},
          {"next_cursor", "o2"}};
}

// The three copies cover each value of "last_ok": true, false and null. The second also has a null
// destination name.
QJsonObject defaultStorage() {
  const QJsonObject retention{{"keep_daily", 7}, {"keep_last", 3}, {"keep_monthly", 6}, {"keep_weekly", 4}};
  // Captures by reference, which holds because the lambda is used only inside this function, while
  // retention is still alive.
  auto copy = [&](const char* id, const char* dest, const QJsonValue& name, const QJsonValue& ok) {
    return QJsonObject{
        {"destination_id", dest}, {"destination_name", name}, {"enabled", true}, {"every_hours", 24}, {"id", id},
        {"last_ok", ok},          {"retention", retention},   {"version", 1}};
  };
  return {
      {"backups",
       QJsonObject{
           {"enabled", true}, {"failures_24h", 0}, {"late", false}, {"schedule", "0 3 * * *"}, {"target", "local"}}},
      {"copies", QJsonArray{copy("cp-1", "d-s3", "Offsite S3", true), copy("cp-2", "d-nas", QJsonValue(), false),
                            copy("cp-3", "d-new", "New", QJsonValue())}},
      {"destinations", QJsonArray()},
      {"health", "warning"}};
}

// One page of a certificate list (a limit is needed); with "system.endless_certs" every page
// says there is more.
Reply certificatePage(DevServer& s, const Request& r, const QJsonArray& all) {
  // Both are filled by offsetPaging; when it returns a reply, that refusal is sent and the list
  // isn't paged.
  int offset = 0, limit = 0;
  if (auto bad = offsetPaging(r, offset, limit, {.defaultLimit = 0})) return *bad;
  return offsetPage(all, offset, limit, s.state().value(QStringLiteral("system.endless_certs")).toBool());
}

// An empty stored list still counts as set, so it gives an empty list and not the fallback.
QJsonArray listOr(DevServer& s, const char* key, const QJsonArray& fallback) {
  const QVariant v = s.state().value(QLatin1String(key));
  return v.isValid() ? QJsonArray::fromVariantList(v.toList()) : fallback;
}

const ModuleRegistry::Add kAdminSystem([](DevServer& server) {
  // The handlers copy this pointer, not a reference to the local, so they stay usable after the
  // lambda returns, for as long as the server lives.
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/dashboard/trunks"), [s](const Request& r) {
    if (!holds(*s, r.user, "trunks:read", false)) return forbidden();
    return Reply::json(replyOr(*s, "system.trunks", defaultTrunks()));
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/certificates"), [s](const Request& r) {
    // The grant is checked before the paging, so a user without it gets 403 even when the limit is
    // bad too.
    if (!holds(*s, r.user, "settings:read", false)) return forbidden();
    return certificatePage(*s, r, listOr(*s, "system.company_certs", defaultCompanyCerts()));
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/system/certificates"), [s](const Request& r) {
    if (!holds(*s, r.user, "system.settings:read", true)) return forbidden();
    return certificatePage(*s, r, listOr(*s, "system.system_certs", defaultSystemCerts()));
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/system/disk-space"), [s](const Request& r) {
    if (!holds(*s, r.user, "system.settings:read", true)) return forbidden();
    return Reply::json(replyOr(*s, "system.disk", defaultDisk()));
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/system/backups/runs"), [s](const Request& r) {
    if (!holds(*s, r.user, "system.settings:read", true)) return forbidden();
    bool ok = true;
    const int limit = r.queryValue(QStringLiteral("limit")).toInt(&ok);
    // A missing limit fails too, as toInt clears ok for an empty text. Limits 1 to 200 pass, 0 and
    // 201 don't, and a cursor with any text is refused.
    if (!ok || limit < 1 || limit > 200 || !r.queryValue(QStringLiteral("cursor")).isEmpty()) return badPaging();
    QJsonObject reply = replyOr(*s, "system.backups", defaultBackups());
    QJsonArray items = reply.value(QStringLiteral("items")).toArray();
    while (items.size() > limit) items.removeLast();
    // Reading a missing "items" gives an empty array, and inserting that would add the key. The
    // check keeps a scripted reply without "items" as it was set.
    if (reply.contains(QStringLiteral("items"))) reply.insert(QStringLiteral("items"), items);
    return Reply::json(reply);
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/system/storage/status"), [s](const Request& r) {
    if (!holds(*s, r.user, "system.settings:read", true)) return forbidden();
    return Reply::json(replyOr(*s, "system.storage", defaultStorage()));
  });
});

}  // namespace
}  // namespace tarn::devserver
