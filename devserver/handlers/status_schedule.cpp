// The link of an office-hours schedule to the user's statuses.
//
//   GET /api/v1/me/status/schedule   {"available_schedules": [{id, name, scope}], "office": {...},
//                                     "schedule": {enabled, version, schedule_id, open_status_id,
//                                     closed_status_id, break_status_id, holiday_status_id} | null}
//   PUT /api/v1/me/status/schedule   the link's keys; If-Match "\"v<n>\"" names the version it
//                                     replaces (else 412; without If-Match, a "version" key, else
//                                     409); the stored link is replaced, its version bumped;
//                                     answers as GET
//   DELETE /api/v1/me/status/schedule  If-Match as for PUT (else 412); no link afterwards; 204
// 401 without a valid bearer token.
//
// State (/_control/state):
//   "schedule.link":  an object in place of the stored link (null: no link)
//   "schedule.fail":  true: 500 for both
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

struct ScheduleStore {
  QJsonValue link = QJsonValue::Null;
};

QJsonObject replyOf(const QJsonValue& link) {
  return QJsonObject{{"available_schedules",
                      QJsonArray{QJsonObject{{"id", "sch-main"}, {"name", "Head office"}, {"scope", "company"}},
                                 QJsonObject{{"id", "sch-support"}, {"name", "Support desk"}, {"scope", "team"}}}},
                     {"office", QJsonObject{{"state", "open"}}},
                     {"schedule", link}};
}

QByteArray tagOf(int version) { return "\"v" + QByteArray::number(version) + '"'; }

const ModuleRegistry::Add kStatusSchedule([](DevServer& server) {
  auto store = std::make_shared<ScheduleStore>();
  server.addResetHook([store] { *store = ScheduleStore(); });
  DevServer* s = &server;
  const auto current = [s, store] {
    const QVariantMap& st = s->state();
    if (st.contains(QStringLiteral("schedule.link"))) {
      store->link = QJsonValue::fromVariant(st.value(QStringLiteral("schedule.link")));
      s->state().remove(QStringLiteral("schedule.link"));
    }
    return store->link;
  };
  server.addHandler("GET", "/api/v1/me/status/schedule", [s, current](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return Reply::problem(401, "VELK-UNAUTHORIZED", "Sign in");
    if (s->state().value(QStringLiteral("schedule.fail")).toBool())
      return Reply::problem(500, "VELK-INTERNAL", "Schedules unavailable");
    return Reply::json(replyOf(current()));
  });
  server.addHandler("PUT", "/api/v1/me/status/schedule", [s, store, current](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return Reply::problem(401, "VELK-UNAUTHORIZED", "Sign in");
    if (s->state().value(QStringLiteral("schedule.fail")).toBool())
      return Reply::problem(500, "VELK-INTERNAL", "Schedules unavailable");
    const QJsonValue link = current();
    const int version = link.isObject() ? link.toObject().value("version").toInt() : 0;
    const QJsonObject b = r.json();
    if (!r.header("If-Match").isEmpty()) {
      if (r.header("If-Match") != tagOf(version)) return Reply::problem(412, "VELK-VERSION-MISMATCH", "Changed");
    } else if (b.value("version").toInt(-1) != version) {
      return Reply::problem(409, "VELK-VERSION-MISMATCH", "Changed");
    }
    if (!b.value("enabled").isBool()) return Reply::problem(422, "VELK-INVALID", "enabled is required");
    QJsonObject next{{"enabled", b.value("enabled")}, {"version", version + 1}};
    for (const char* key :
         {"schedule_id", "open_status_id", "closed_status_id", "break_status_id", "holiday_status_id"})
      next.insert(key, b.value(key).isString() ? b.value(key) : QJsonValue(QJsonValue::Null));
    store->link = next;
    return Reply::json(replyOf(next));
  });
  server.addHandler("DELETE", "/api/v1/me/status/schedule", [s, store, current](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return Reply::problem(401, "VELK-UNAUTHORIZED", "Sign in");
    if (s->state().value(QStringLiteral("schedule.fail")).toBool())
      return Reply::problem(500, "VELK-INTERNAL", "Schedules unavailable");
    const QJsonValue link = current();
    const int version = link.isObject() ? link.toObject().value("version").toInt() : 0;
    if (r.header("If-Match") != tagOf(version)) return Reply::problem(412, "VELK-VERSION-MISMATCH", "Changed");
    store->link = QJsonValue::Null;
    Reply reply;
    reply.status = 204;
    return reply;
  });
});

}  // namespace
}  // namespace tarn::devserver
