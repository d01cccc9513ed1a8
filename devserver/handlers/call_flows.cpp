// The user's call flows on the stand-in server:
//   GET  /api/v1/call-flows             {items: [CallFlow]}
//   POST /api/v1/call-flows/:id/run     {inputs: object or null} (the key required) ->
//        {duplicate, run_id}; a repeated Idempotency-Key answers the first run's id with
//        duplicate true. 404 for an unknown flow, 409 VELK-FLOW-NOT-MANUAL for a flow not started
//        by hand or not published, 429 VELK-FLOW-QUOTA once the quota of runs is spent
//   POST /_control/call-flows {flows?: [CallFlow], quota?: n, forbidden?: bool}: the flows of
//        every user, the runs allowed (default unbounded), and 403 on both routes
//   GET  /_control/call-flows            {runs: [{flow, key, inputs}]} in the order run
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>

#include <memory>

namespace tarn::devserver {
namespace {

struct Flows {
  QJsonArray flows;
  QJsonArray runs;
  QHash<QString, QString> byKey;  // idempotency key -> run id
  int quota = -1;
  bool forbidden = false;
};

const ModuleRegistry::Add kCallFlows([](DevServer& server) {
  auto s = std::make_shared<Flows>();
  server.addResetHook([s] { *s = Flows(); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/call-flows"), [s](const Request&) {
    if (s->forbidden) return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
    return Reply::json(QJsonObject{{QStringLiteral("items"), s->flows}});
  });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/call-flows/:id/run"), [s](const Request& r) {
    if (s->forbidden) return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
    const QJsonObject body = r.json();
    if (!body.contains(QStringLiteral("inputs")))
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("missing inputs"));
    if (auto bad = wrongFields(body, {{"inputs", QJsonValue::Object}})) return *bad;
    const QString id = r.params.value(QStringLiteral("id"));
    QJsonObject flow;
    for (const QJsonValue& f : s->flows)
      if (f.toObject().value(QStringLiteral("id")).toString() == id) flow = f.toObject();
    if (flow.isEmpty()) return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such flow"));
    if (flow.value(QStringLiteral("trigger")).toString() != u"manual" ||
        flow.value(QStringLiteral("published_version_no")).isNull() ||
        flow.value(QStringLiteral("published_version_no")).isUndefined())
      return Reply::problem(409, QStringLiteral("VELK-FLOW-NOT-MANUAL"), QStringLiteral("Not started by hand"));
    const QString key = QString::fromUtf8(r.header("Idempotency-Key"));
    if (!key.isEmpty() && s->byKey.contains(key))
      return Reply::json(QJsonObject{{QStringLiteral("duplicate"), true}, {QStringLiteral("run_id"), s->byKey[key]}});
    if (s->quota >= 0 && s->runs.size() >= s->quota)
      return Reply::problem(429, QStringLiteral("VELK-FLOW-QUOTA"), QStringLiteral("Run quota reached"));
    const QString runId = QStringLiteral("run-%1").arg(s->runs.size() + 1);
    if (!key.isEmpty()) s->byKey.insert(key, runId);
    s->runs.append(QJsonObject{{QStringLiteral("flow"), id},
                               {QStringLiteral("key"), key},
                               {QStringLiteral("inputs"), body.value(QStringLiteral("inputs"))}});
    return Reply::json(QJsonObject{{QStringLiteral("duplicate"), false}, {QStringLiteral("run_id"), runId}});
  });
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/call-flows"), [s](const Request& r) {
    const QJsonObject body = r.json();
    if (body.contains(QStringLiteral("flows"))) s->flows = body.value(QStringLiteral("flows")).toArray();
    if (body.contains(QStringLiteral("quota"))) s->quota = body.value(QStringLiteral("quota")).toInt(-1);
    if (body.contains(QStringLiteral("forbidden"))) s->forbidden = body.value(QStringLiteral("forbidden")).toBool();
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  });
  server.addControlHandler(QStringLiteral("GET"), QStringLiteral("/_control/call-flows"), [s](const Request&) {
    return Reply::json(QJsonObject{{QStringLiteral("runs"), s->runs}});
  });
});

}  // namespace
}  // namespace tarn::devserver
