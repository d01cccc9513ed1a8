// Another user's status on the stand-in server, for the console's forwarding tab:
//
//   GET   /api/v1/users/:id/status   the user's status state (as GET /me/status answers it)
//   PATCH /api/v1/users/:id/status   {kind, status_id, temporary} all three present (400 else);
//         status_id: the chosen status; temporary {duration_secs > 0, status_id, until: null} a
//         status for a while; all null: ends a temporary status -> the new state
// Both need "users:write" or "team:status"; a user the directory lacks answers 404.
// Every user starts with the same four statuses, chosen "available", no temporary status;
// Anna's "Away" forwards on no answer to 201 for external callers.
//
// State, read at each reset: "user_status.<user id>": {current, temporary} in place of the start.
// Control: GET /_control/user-status/:id -> the stored state.
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <memory>

namespace tarn::devserver {
namespace {

QJsonObject rule(const char* when, const char* kind, const QJsonValue& number, const char* caller) {
  return {{"when", when}, {"caller", caller}, {"target", QJsonObject{{"kind", kind}, {"number", number}}}};
}

QJsonObject definition(const char* id, const char* kind, const char* name, QJsonArray rules, bool mobile = false) {
  return {{"accept_multiple_calls", true},
          {"also_ring_mobile", mobile},
          {"current", false},
          {"effective_presence", "available"},
          {"effective_voicemail_greeting", "unavailable"},
          {"id", id},
          {"kind", kind},
          {"mobile_confirm", false},
          {"mobile_ring_delay_secs", 0},
          {"name", name},
          {"rules", rules},
          {"version", 1}};
}

QJsonArray statusesOf() {
  return {
      definition("available", "available", "Available",
                 {rule("busy", "voicemail", QJsonValue(), "any"), rule("no_answer", "mobile", QJsonValue(), "any")}),
      definition(
          "away", "away", "Away",
          {rule("no_answer", "extension", "201", "external"), rule("always", "voicemail", QJsonValue(), "internal")}),
      definition("dnd", "dnd", "Do not disturb", {}), definition("trip", "business_trip", "Business trip", {}, true)};
}

bool knownUser(DevServer& s, const QString& id) {
  for (const QJsonValue& p :
       s.fixtureData().value(QStringLiteral("directory")).toObject().value(QStringLiteral("people")).toArray())
    if (p.toObject().value(QStringLiteral("user_id")).toString() == id) return true;
  return false;
}

struct UserStatus {
  QString current = QStringLiteral("available");
  QJsonObject temporary;  // empty: none
};

class UserStatusModule {
 public:
  explicit UserStatusModule(DevServer& server) : s_(&server) {}
  void reset() { users_.clear(); }
  UserStatus& of(const QString& id) {
    if (!users_.contains(id)) {
      UserStatus u;
      const QJsonObject seed =
          QJsonObject::fromVariantMap(s_->state().value(QStringLiteral("user_status.") + id).toMap());
      if (seed.value(QStringLiteral("current")).isString())
        u.current = seed.value(QStringLiteral("current")).toString();
      if (seed.value(QStringLiteral("temporary")).isObject())
        u.temporary = seed.value(QStringLiteral("temporary")).toObject();
      users_.insert(id, u);
    }
    return users_[id];
  }
  QJsonObject state(const QString& id) {
    const UserStatus& u = of(id);
    QJsonArray list;
    for (const QJsonValue& v : statusesOf()) {
      QJsonObject d = v.toObject();
      d.insert(QStringLiteral("current"), d.value(QStringLiteral("id")).toString() == u.current);
      list.append(d);
    }
    const bool temp = !u.temporary.isEmpty();
    QJsonObject out{
        {"current_status_id", u.current},
        {"in_force",
         QJsonObject{{"source", temp ? "temporary" : "chosen"},
                     {"status_id", temp ? u.temporary.value(QStringLiteral("status_id")) : QJsonValue(u.current)},
                     {"until", temp ? u.temporary.value(QStringLiteral("until")) : QJsonValue()}}},
        {"limits", QJsonObject{{"default_ring_timeout_secs", 25},
                               {"max_name_chars", 60},
                               {"max_ring_timeout_secs", 120},
                               {"max_statuses", 20},
                               {"min_ring_timeout_secs", 5},
                               {"targets", QJsonArray{"voicemail", "extension", "external", "mobile"}}}},
        {"statuses", list}};
    if (temp) out.insert(QStringLiteral("temporary"), u.temporary);
    return out;
  }
  bool hasStatus(const QString& id) const {
    for (const QJsonValue& v : statusesOf())
      if (v.toObject().value(QStringLiteral("id")).toString() == id) return true;
    return false;
  }

  DevServer* s_;
  QHash<QString, UserStatus> users_;
};

Reply bad(const QString& field, const QString& message) {
  return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), field, message);
}

const ModuleRegistry::Add kRoutingUserStatus([](DevServer& server) {
  auto m = std::make_shared<UserStatusModule>(server);
  DevServer* s = &server;
  server.addResetHook([m] { m->reset(); });
  const QString path = QStringLiteral("/api/v1/users/:id/status");
  auto refused = [s](const Request& r) -> std::optional<Reply> {
    if (!adminHoldsAny(*s, r.user, {"users:write", "team:status"}))
      return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
    if (!knownUser(*s, r.params.value(QStringLiteral("id"))))
      return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such user"));
    return std::nullopt;
  };
  server.addHandler(QStringLiteral("GET"), path, [m, refused](const Request& r) {
    if (auto no = refused(r)) return *no;
    return Reply::json(m->state(r.params.value(QStringLiteral("id"))));
  });
  server.addHandler(QStringLiteral("PATCH"), path, [m, refused](const Request& r) {
    if (auto no = refused(r)) return *no;
    const QJsonObject b = r.json();
    if (auto wrong = wrongFields(
            b, {{"kind", QJsonValue::String}, {"status_id", QJsonValue::String}, {"temporary", QJsonValue::Object}}))
      return *wrong;
    for (const char* key : {"kind", "status_id", "temporary"})
      if (!b.contains(QLatin1String(key))) return bad(QLatin1String(key), QStringLiteral("missing"));
    UserStatus& u = m->of(r.params.value(QStringLiteral("id")));
    const QJsonValue chosen = b.value(QStringLiteral("status_id"));
    const QJsonObject temp = b.value(QStringLiteral("temporary")).toObject();
    if (chosen.isString()) {
      if (!m->hasStatus(chosen.toString())) return bad(QStringLiteral("status_id"), QStringLiteral("unknown"));
      u.current = chosen.toString();
    } else if (!temp.isEmpty()) {
      if (auto wrong = wrongFields(temp, {{"duration_secs", QJsonValue::Double, true},
                                          {"status_id", QJsonValue::String, true},
                                          {"until", QJsonValue::String}}))
        return *wrong;
      const qint64 secs = temp.value(QStringLiteral("duration_secs")).toInteger();
      const QString id = temp.value(QStringLiteral("status_id")).toString();
      if (secs <= 0 || !temp.contains(QStringLiteral("until")) || !m->hasStatus(id))
        return bad(QStringLiteral("temporary"), QStringLiteral("bad temporary status"));
      u.temporary = QJsonObject{{"status_id", id},
                                {"until", QDateTime::currentDateTimeUtc().addSecs(secs).toString(Qt::ISODate)}};
    } else {
      u.temporary = {};
    }
    return Reply::json(m->state(r.params.value(QStringLiteral("id"))));
  });
  server.addControlHandler(QStringLiteral("GET"), QStringLiteral("/_control/user-status/:id"), [m](const Request& r) {
    return Reply::json(m->state(r.params.value(QStringLiteral("id"))));
  });
});

}  // namespace
}  // namespace tarn::devserver
