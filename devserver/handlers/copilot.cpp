// The copilot on the stand-in server.
//
//   GET  /api/v1/me/copilot                      {"available", "scope": "system"}
//   POST /api/v1/copilot/ask                     {history: [{role: admin|copilot, text}] (at most 12),
//                                                 language: string|null, message: 1..4000 chars}
//        -> {ai_generated, answer, change_set?, lookups, model}; a message that asks to add or
//        change something proposes a change set of two steps ("proposed").
//   POST /api/v1/copilot/change-sets/:id/apply    proposed -> applied (409 otherwise)
//   POST /api/v1/copilot/change-sets/:id/discard  proposed -> discarded (409 otherwise)
//   POST /api/v1/copilot/change-sets/:id/undo     applied and undoable -> undone (409 otherwise);
//                                                 "undoable" holds only while the set is applied
// Every route answers 401 without a token; ask 403 while the copilot is unavailable and 503
// "VELK-COPILOT-AI-OFF" while its AI is off; the change-set actions need the grant
// "system.settings:write" at reach "system" (403), and answer 404 for an unknown id.
//
// State (GET/POST /_control/state):
//   "copilot.available":  false -> the copilot is not offered (default true)
//   "copilot.absent":     true -> GET /api/v1/me/copilot answers 404 (an older server)
//   "copilot.ai_off":     true -> every ask answers 503 "VELK-COPILOT-AI-OFF"
//   "copilot.hold_ms":    the ask's answer comes this much later
//   "copilot.asks":       the ask bodies received, oldest first (read-only)
//   "copilot.change_sets": the change sets by id (read-only)
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

Reply unauthorized() { return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in")); }
Reply forbidden() { return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed")); }
Reply badRequest(const QString& field, const QString& message) {
  return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), field, message);
}

bool available(DevServer& s) { return s.state().value(QStringLiteral("copilot.available"), true).toBool(); }

// Whether the user may change the system's configuration (grants as the admin console reads them).
bool mayChange(DevServer& s, const QString& user) { return adminHolds(s, user, u"system.settings:write", {"system"}); }

QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

QJsonObject step(int index, const QString& summary, const QString& method, const QString& path,
                 const QString& permission, const QJsonArray& changes) {
  return QJsonObject{{"changes", changes}, {"index", index},           {"method", method},
                     {"path", path},       {"permission", permission}, {"result", QJsonValue()},
                     {"summary", summary}, {"tool", "config.write"},   {"undo", "restore"}};
}

QJsonObject proposal(const QString& id, const QString& request, const QString& user) {
  const QJsonArray steps{
      step(0, QStringLiteral("Add the queue \"Support\" with extension 610"), QStringLiteral("POST"),
           QStringLiteral("/api/v1/queues"), QStringLiteral("queues:write"),
           QJsonArray{QJsonObject{{"after", "Support"}, {"before", QJsonValue()}, {"field", "name"}},
                      QJsonObject{{"after", 610}, {"before", QJsonValue()}, {"field", "extension"}}}),
      step(1, QStringLiteral("Ring the queue after hours"), QStringLiteral("PATCH"),
           QStringLiteral("/api/v1/routing/after-hours"), QStringLiteral("routing:write"),
           QJsonArray{QJsonObject{{"after", true}, {"before", false}, {"field", "ring_queue"}}}),
  };
  return QJsonObject{{"answer", QStringLiteral("Here is what I would change.")},
                     {"applied_at", QJsonValue()},
                     {"applied_by", QJsonValue()},
                     {"created_at", now()},
                     {"created_by", user},
                     {"id", id},
                     {"model", "stand-in"},
                     {"request", request},
                     {"status", "proposed"},
                     {"steps", steps},
                     {"undoable", false},
                     {"undone_at", QJsonValue()},
                     {"undone_by", QJsonValue()}};
}

std::optional<Reply> wrongAsk(const QJsonObject& body) {
  if (auto wrong = wrongFields(body, {{"history", QJsonValue::Array, true},
                                      {"language", QJsonValue::String},
                                      {"message", QJsonValue::String, true}}))
    return wrong;
  if (!body.contains(QStringLiteral("language"))) return badRequest("language", "required, null for automatic");
  const QJsonArray history = body.value(QStringLiteral("history")).toArray();
  if (history.size() > 12) return badRequest("history", "at most 12 turns");
  for (const QJsonValue& v : history) {
    const QJsonObject t = v.toObject();
    const QString role = t.value(QStringLiteral("role")).toString();
    if (!v.isObject() || (role != "admin" && role != "copilot") || !t.value(QStringLiteral("text")).isString())
      return badRequest("history", "each turn is {role: admin|copilot, text}");
  }
  const QString message = body.value(QStringLiteral("message")).toString();
  if (message.trimmed().isEmpty() || message.size() > 4000) return badRequest("message", "1 to 4000 characters");
  return std::nullopt;
}

const ModuleRegistry::Add kCopilot([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/copilot"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    if (s->state().value(QStringLiteral("copilot.absent")).toBool())
      return Reply::problem(404, QStringLiteral("VELK-ROUTE-NOT-FOUND"), QStringLiteral("No copilot"));
    return Reply::json(QJsonObject{{"available", available(*s)}, {"scope", "system"}});
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/copilot/ask"), [s](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    if (!available(*s)) return forbidden();
    const QJsonObject body = r.json();
    if (auto wrong = wrongAsk(body)) return *wrong;
    QVariantMap& st = s->state();
    QVariantList asks = st.value(QStringLiteral("copilot.asks")).toList();
    asks.append(body.toVariantMap());
    st.insert(QStringLiteral("copilot.asks"), asks);
    if (st.value(QStringLiteral("copilot.ai_off")).toBool())
      return Reply::problem(503, QStringLiteral("VELK-COPILOT-AI-OFF"), QStringLiteral("The copilot's AI is off"));
    const QString message = body.value(QStringLiteral("message")).toString();
    const int turns = int(body.value(QStringLiteral("history")).toArray().size());
    QJsonObject reply{{"ai_generated", true},
                      {"answer", QStringLiteral("You asked: %1 (%2 earlier turns)").arg(message).arg(turns)},
                      {"lookups", QJsonArray{QJsonObject{{"status", 200}, {"tool", "config.read"}}}},
                      {"model", "stand-in"}};
    const QString lower = message.toLower();
    if (lower.contains(QStringLiteral("add")) || lower.contains(QStringLiteral("change"))) {
      QVariantMap sets = st.value(QStringLiteral("copilot.change_sets")).toMap();
      const QString id = QStringLiteral("cs-%1").arg(sets.size() + 1);
      const QJsonObject cs = proposal(id, message, user);
      sets.insert(id, cs.toVariantMap());
      st.insert(QStringLiteral("copilot.change_sets"), sets);
      reply.insert(QStringLiteral("change_set"), cs);
    }
    Reply out = Reply::json(reply);
    out.delayMs = st.value(QStringLiteral("copilot.hold_ms")).toInt();
    return out;
  });

  // from: the statuses the action starts from; to: where it leaves the change set.
  auto action = [s](const QString& name, QStringList from, QString to) {
    s->addHandler(
        QStringLiteral("POST"), QStringLiteral("/api/v1/copilot/change-sets/:id/") + name,
        [s, from, to](const Request& r) {
          const QString user = s->bearerUser(r);
          if (user.isEmpty()) return unauthorized();
          if (!mayChange(*s, user)) return forbidden();
          QVariantMap& st = s->state();
          QVariantMap sets = st.value(QStringLiteral("copilot.change_sets")).toMap();
          const QString id = r.params.value(QStringLiteral("id"));
          if (!sets.contains(id))
            return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such change set"));
          QJsonObject cs = QJsonObject::fromVariantMap(sets.value(id).toMap());
          const QString status = cs.value(QStringLiteral("status")).toString();
          if (!from.contains(status) || (to == "undone" && !cs.value(QStringLiteral("undoable")).toBool()))
            return Reply::problem(409, QStringLiteral("VELK-COPILOT-STATE"), QStringLiteral("Not now"));
          cs.insert(QStringLiteral("status"), to);
          // Only an applied set can be undone.
          cs.insert(QStringLiteral("undoable"), to == "applied");
          QJsonArray steps = cs.value(QStringLiteral("steps")).toArray();
          for (qsizetype i = 0; i < steps.size(); ++i) {
            QJsonObject st0 = steps[i].toObject();
            if (to == "applied")
              st0.insert(QStringLiteral("result"), QJsonObject{{"ok", true}, {"status", 200}, {"undo", "restore"}});
            if (to == "undone") {
              QJsonObject res = st0.value(QStringLiteral("result")).toObject();
              res.insert(QStringLiteral("undone"), true);
              st0.insert(QStringLiteral("result"), res);
            }
            steps[i] = st0;
          }
          cs.insert(QStringLiteral("steps"), steps);
          if (to == "applied") {
            cs.insert(QStringLiteral("applied_at"), now());
            cs.insert(QStringLiteral("applied_by"), user);
          }
          if (to == "undone") {
            cs.insert(QStringLiteral("undone_at"), now());
            cs.insert(QStringLiteral("undone_by"), user);
          }
          sets.insert(id, cs.toVariantMap());
          st.insert(QStringLiteral("copilot.change_sets"), sets);
          return Reply::json(cs);
        });
  };
  action(QStringLiteral("apply"), {QStringLiteral("proposed")}, QStringLiteral("applied"));
  action(QStringLiteral("discard"), {QStringLiteral("proposed")}, QStringLiteral("discarded"));
  action(QStringLiteral("undo"), {QStringLiteral("applied")}, QStringLiteral("undone"));
});

}  // namespace
}  // namespace tarn::devserver
