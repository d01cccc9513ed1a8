// The admin console's own routes: the re-authentication check, the alerts feed and the
// administrator's alert kinds, each refused (403 "VELK-FORBIDDEN") to a user whose grants do not
// allow it, exactly as the client's tab gate decides.
//
//   GET /api/v1/me/admin-app      {"reauth_required": state "admin.reauth_required" (false)}
//   GET /api/v1/app-alerts        {"items": state "admin.app_alerts" or the defaults, "last_24h":
//                                 state "admin.app_alerts_last_24h" or the number of items}
//                                 needs "trunks:read" or "queues:read" (the supervisor's alerts read
//                                 it too) or system "system.settings:read"
//   GET /api/v1/system/alerts     ?state=firing&limit=1..200&locale= -> {"firing", "items",
//                                 "next_cursor"}; needs system "system.settings:read"; items are
//                                 state "admin.system_alerts" (or the defaults), filtered by state,
//                                 at most `limit`
//   GET /api/v1/me/admin-alerts   {"kinds": [{"enabled","kind"}], "mail": []} of the user
//   PUT /api/v1/me/admin-alerts   {"kinds": [{"enabled": bool, "kind": string}], "mail": list|null}
//                                 -> the whole subscription; 400 for another shape, 422
//                                 "VELK-INVALID-ARGUMENT" for a kind the user does not have
//   (the last two need the alerts tab: "trunks:read" company-wide or system "system.settings:read")
//
// A user's grants are the account's "permissions", replaced by state "me.profile.<id>"'s
// "permissions" when set (what GET /api/v1/me answers).
//
// Control:
//   POST /_control/admin/grants {user, permissions}: replaces the user's grants and sends the
//        event "config.changed" {"entity": "user_permissions"} to that user
// State:
//   "admin.reauth_required", "admin.app_alerts", "admin.system_alerts",
//   "admin.alert_kinds_refused": kinds whose PUT answers 500 (a server failure)
//   "admin.admin_app_count", "admin.app_alerts_count", "admin.system_alerts_count",
//   "admin.alert_kinds_put_count": counters
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUrlQuery>

namespace tarn::devserver {
namespace {

// Registers the routes in one block and answers them from the server's shared state map, which is
// read anew on each request, so a changed state entry shows in the next reply. Signed-in routes
// settle 401 first and then 403, and only after that look at parameters or a body. The PUT of
// alert kinds stores a list per user that kindsOf reads back for the GET. The control route stores
// grants in the profile entry that adminGrantsOf reads, so a new set of grants decides the very
// next request.
void bump(DevServer& s, const char* counter) {
  QVariantMap& st = s.state();
  st.insert(QLatin1String(counter), st.value(QLatin1String(counter)).toInt() + 1);
}

Reply unauthorized() {
  return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Unauthorized"));
}
Reply forbidden() { return adminForbidden(); }

// Only the reach "system" counts: a grant of the same key with the reach "company" does not pass.
bool systemSettings(DevServer& s, const QString& u) {
  return adminHolds(s, u, QStringLiteral("system.settings:read"), {"system"});
}
// A "trunks:read" grant that reaches only departments is not enough here, while appAlertsAllowed
// accepts it.
bool alertsAllowed(DevServer& s, const QString& u) {
  return systemSettings(s, u) || adminHolds(s, u, QStringLiteral("trunks:read"), {"company"});
}
bool appAlertsAllowed(DevServer& s, const QString& u) {
  return systemSettings(s, u) || adminHolds(s, u, QStringLiteral("trunks:read"), {"company", "departments"}) ||
         adminHolds(s, u, QStringLiteral("queues:read"), {"company", "departments"});
}

QJsonArray stateList(DevServer& s, const char* key, const QJsonArray& fallback) {
  // A missing key gives an invalid QVariant and so the fallback. A stored empty list is valid and
  // gives an empty feed, not the defaults.
  const QVariant v = s.state().value(QLatin1String(key));
  return v.isValid() ? QJsonArray::fromVariantList(v.toList()) : fallback;
}

QJsonArray defaultAppAlerts() {
  return {QJsonObject{{"id", "aa-1"},
                      {"kind", "trunk_down"},
                      {"created_at", "2026-12-28T08:15:00Z"},
                      {"subject_id", "t-1"},
                      {"subject_name", "Main trunk"}},
          QJsonObject{{"id", "aa-2"},
                      {"kind", "campaign_finished"},
                      {"created_at", "2026-12-27T17:40:00Z"},
                      {"subject_id", "c-9"},
                      {"subject_name", "Winter renewals"}}};
}

QJsonObject systemAlert(const char* id, const char* rule, const char* severity, const char* state, const char* at,
                        const char* summary) {
  // Both times come from `at`, and message_key is built from the rule: "disk_low" gives
  // "alert.disk_low".
  return {{"id", id},
          {"rule", rule},
          {"severity", severity},
          {"state", state},
          {"first_fired_at", at},
          {"last_seen_at", at},
          {"subject", "pbx-1"},
          {"summary", summary},
          {"detail", ""},
          {"message_key", QStringLiteral("alert.") + QLatin1String(rule)},
          {"message_args", QJsonObject()}};
}

QJsonArray defaultSystemAlerts() {
  // One firing alert for each severity and one resolved: the firing counts are 1, 1 and 1, while
  // an unfiltered request lists four items.
  return {systemAlert("sa-1", "disk_low", "warning", "firing", "2026-12-28T09:00:00Z", "Disk 91% full"),
          systemAlert("sa-2", "backup_failed", "critical", "firing", "2026-12-28T03:00:00Z", "Nightly backup failed"),
          systemAlert("sa-3", "cert_expiring", "info", "firing", "2026-12-26T12:00:00Z", "Certificate ends in 20 days"),
          systemAlert("sa-4", "sign_in_burst", "warning", "resolved", "2026-12-25T12:00:00Z", "Many sign-ins")};
}

// While a user has no stored list, these are also the kinds a PUT accepts; any other kind is
// answered 422.
const char* const kDefaultKinds[] = {"trunk_down",    "backup_failed",    "disk_low",
                                     "sign_in_burst", "mail_relay_limit", "queue_overflow"};

QJsonArray kindsOf(DevServer& s, const QString& userId) {
  const QVariant v = s.state().value(QStringLiteral("admin.alert_kinds.") + userId);
  // A stored list replaces the defaults as a whole, so a kind added to kDefaultKinds does not
  // appear for a user whose list is already stored.
  if (v.isValid()) return QJsonArray::fromVariantList(v.toList());
  QJsonArray out;
  for (const char* k : kDefaultKinds) out.append(QJsonObject{{"enabled", true}, {"kind", QLatin1String(k)}});
  return out;
}

const ModuleRegistry::Add kAdminConsole([](DevServer& server) {
  // The handlers capture this pointer by value, so the server must outlive them.
  DevServer* s = &server;

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/admin-app"), [s](const Request& r) {
    // Counted before the sign-in check, so a request answered 401 raises the counter too.
    bump(*s, "admin.admin_app_count");
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    return Reply::json(
        QJsonObject{{"reauth_required", s->state().value(QStringLiteral("admin.reauth_required")).toBool()}});
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/app-alerts"), [s](const Request& r) {
    bump(*s, "admin.app_alerts_count");
    const QString u = s->bearerUser(r);
    if (u.isEmpty()) return unauthorized();
    if (!appAlertsAllowed(*s, u)) return forbidden();
    const QJsonArray items = stateList(*s, "admin.app_alerts", defaultAppAlerts());
    // A stored 0 is valid and is sent as 0. Without the key the number follows the items, 2 for
    // the default alerts.
    const QVariant last = s->state().value(QStringLiteral("admin.app_alerts_last_24h"));
    return Reply::json(QJsonObject{{"items", items}, {"last_24h", last.isValid() ? last.toInt() : int(items.size())}});
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/system/alerts"), [s](const Request& r) {
    bump(*s, "admin.system_alerts_count");
    const QString u = s->bearerUser(r);
    if (u.isEmpty()) return unauthorized();
    if (!systemSettings(*s, u)) return forbidden();
    const QString state = r.queryValue(QStringLiteral("state"));
    bool limitOk = true;
    const QString limitText = r.queryValue(QStringLiteral("limit"));
    // An absent limit means 50. Text that is not a number makes toInt clear limitOk, which tells
    // it apart from a real number; 1 and 200 pass, 0 and 201 do not.
    const int limit = limitText.isEmpty() ? 50 : limitText.toInt(&limitOk);
    if (!limitOk || limit < 1 || limit > 200)
      return Reply::fieldProblem(400, QStringLiteral("VELK-INVALID-ARGUMENT"), QStringLiteral("limit"),
                                 QStringLiteral("limit must be 1 to 200"));
    QJsonArray items;
    // The three keys are set beforehand for two reasons: a severity with no alerts is still sent
    // as 0, and the contains check below ignores a severity outside these three.
    QJsonObject firing{{"critical", 0}, {"info", 0}, {"warning", 0}};
    bool more = false;
    for (const QJsonValue& v : stateList(*s, "admin.system_alerts", defaultSystemAlerts())) {
      const QJsonObject a = v.toObject();
      const QString st = a.value(QStringLiteral("state")).toString();
      // Counting comes before the state filter and the limit, so the totals describe the whole
      // list. With state=resolved the defaults give the one item sa-4 and still count 1 for each
      // severity.
      if (st == u"firing") {
        const QString sev = a.value(QStringLiteral("severity")).toString();
        if (firing.contains(sev)) firing.insert(sev, firing.value(sev).toInt() + 1);
      }
      if (!state.isEmpty() && st != state) continue;
      // A full page does not end the loop, because later alerts must still be counted. With
      // state=firing&limit=1 the page holds sa-1, while sa-2 and sa-3 set `more` and still raise
      // their counts.
      if (items.size() >= limit) {
        more = true;
        continue;
      }
      items.append(a);
    }
    QJsonObject reply{{"firing", firing}, {"items", items}};
    // The key is left out, not sent as null, when the page holds every match.
    if (more) reply.insert(QStringLiteral("next_cursor"), QStringLiteral("page-2"));
    return Reply::json(reply);
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/admin-alerts"), [s](const Request& r) {
    const QString u = s->bearerUser(r);
    if (u.isEmpty()) return unauthorized();
    if (!alertsAllowed(*s, u)) return forbidden();
    return Reply::json(QJsonObject{{"kinds", kindsOf(*s, u)}, {"mail", QJsonArray()}});
  });

  server.addHandler(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/admin-alerts"), [s](const Request& r) {
    bump(*s, "admin.alert_kinds_put_count");
    const QString u = s->bearerUser(r);
    if (u.isEmpty()) return unauthorized();
    if (!alertsAllowed(*s, u)) return forbidden();
    const QJsonObject body = r.json();
    const QJsonValue kinds = body.value(QStringLiteral("kinds"));
    const QJsonValue mail = body.value(QStringLiteral("mail"));
    // The mail key must be present even when its value is null: {"kinds": []} gets 400, while
    // {"kinds": [], "mail": null} passes and leaves the kinds as they were.
    if (!kinds.isArray() || !(mail.isArray() || mail.isNull()) || !body.contains(QStringLiteral("mail")))
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("kinds"),
                                 QStringLiteral("kinds must be a list and mail a list or null"));
    // The request is merged into a copy of the user's list, so kinds it does not name keep their
    // setting and the order stays the same.
    QJsonArray current = kindsOf(*s, u);
    const QStringList refused = s->state().value(QStringLiteral("admin.alert_kinds_refused")).toStringList();
    for (const QJsonValue& v : kinds.toArray()) {
      const QJsonObject e = v.toObject();
      if (!v.isObject() || !e.value(QStringLiteral("enabled")).isBool() || !e.value(QStringLiteral("kind")).isString())
        return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("kinds"),
                                   QStringLiteral("each entry is {enabled, kind}"));
      const QString kind = e.value(QStringLiteral("kind")).toString();
      // Returning from inside the loop drops `current`, so entries already merged are not stored.
      // This test comes before the lookup, so a refused kind answers 500 even when the user does
      // not have it.
      if (refused.contains(kind)) return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Failed"));
      bool found = false;
      for (qsizetype i = 0; i < current.size(); ++i) {
        // The array hands out a copy of the object, so the changed one has to be put back with
        // replace.
        QJsonObject c = current.at(i).toObject();
        if (c.value(QStringLiteral("kind")).toString() != kind) continue;
        // Only `enabled` is overwritten; other keys of a stored entry survive. When a request
        // names a kind twice, the later entry wins.
        c.insert(QStringLiteral("enabled"), e.value(QStringLiteral("enabled")));
        current.replace(i, c);
        found = true;
      }
      if (!found)
        return Reply::fieldProblem(422, QStringLiteral("VELK-INVALID-ARGUMENT"), QStringLiteral("kinds"),
                                   QStringLiteral("unknown alert kind"));
    }
    // Reached only when every entry was accepted, so a PUT is stored whole or not at all.
    s->state().insert(QStringLiteral("admin.alert_kinds.") + u, current.toVariantList());
    return Reply::json(QJsonObject{{"kinds", current}, {"mail", QJsonArray()}});
  });

  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/admin/grants"), [s](const Request& r) {
    const QJsonObject body = r.json();
    const QString user = body.value(QStringLiteral("user")).toString();
    // An empty permissions list is accepted. It takes all grants away, because adminGrantsOf falls
    // back to the fixture account only when the profile has no list.
    if (user.isEmpty() || !body.value(QStringLiteral("permissions")).isArray())
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("user and permissions"));
    const QString key = QStringLiteral("me.profile.") + user;
    // The profile is read, changed and written back so that its other keys are kept.
    QVariantMap profile = s->state().value(key).toMap();
    profile.insert(QStringLiteral("permissions"), body.value(QStringLiteral("permissions")).toArray().toVariantList());
    s->state().insert(key, profile);
    // Published after the state is written, so a client that reads its profile again on this event
    // gets the new grants.
    s->publishEvent(QStringLiteral("config.changed"), QJsonObject{{"entity", "user_permissions"}, {"id", user}},
                    {user});
    return Reply::json(QJsonObject{{"ok", true}});
  });
});

}  // namespace
}  // namespace tarn::devserver
