// The integrations' lookups of a caller on the stand-in server.
//
//   POST /api/v1/integrations/crm/screen-pop/resolve  {call_id, direction, name, number}
//        -> the reply stored for the number, else {"open_on": "manual"} (nobody matched)
//   POST /api/v1/integrations/jira/lookup              {email, phone}
//        -> the replies stored for the number, one per request (the last one repeats), else
//           {"state": "ready", "issues": [], "organizations": []}
//   GET  /api/v1/customers/timeline?number=            -> the timeline stored for the number,
//        else an empty one
//
// State (GET/POST /_control/state):
//   "context.crm":       {number: reply}
//   "context.jira":      {number: [reply, …]}
//   "context.customer":  {number: timeline}
//   "context.crm.requests", "context.jira.requests", "context.customer.requests": counters
// Faults (time-outs, failures) come through /_control/faults.
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

int bump(QVariantMap& st, const QString& key) {
  const int n = st.value(key).toInt() + 1;
  st.insert(key, n);
  return n;
}

// A demo caller for scripts/run.
const QString kDemoNumber = QStringLiteral("5550123");

QJsonObject demoCrm() {
  return QJsonObject{{QStringLiteral("contact"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Dana Whitfield")},
                                                             {QStringLiteral("company"), QStringLiteral("Northwind")},
                                                             {QStringLiteral("source"), QStringLiteral("contacts")}}},
                     {QStringLiteral("open_on"), QStringLiteral("manual")}};
}

QJsonObject emptyTimeline(const QString& number) {
  return QJsonObject{{QStringLiteral("hidden"), QJsonArray{}},
                     {QStringLiteral("items"), QJsonArray{}},
                     {QStringLiteral("memory"), QJsonObject{{QStringLiteral("calls_analysed"), 0},
                                                            {QStringLiteral("sentiments"), QJsonArray{}},
                                                            {QStringLiteral("topics"), QJsonArray{}}}},
                     {QStringLiteral("number"), number},
                     {QStringLiteral("open_items"), QJsonArray{}}};
}

const ModuleRegistry::Add kCallerContext([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/integrations/crm/screen-pop/resolve"),
                    [s](const Request& r) {
                      QVariantMap& st = s->state();
                      bump(st, QStringLiteral("context.crm.requests"));
                      const QString number = r.json().value(QStringLiteral("number")).toString();
                      const QVariantMap stored = st.value(QStringLiteral("context.crm")).toMap();
                      if (stored.contains(number))
                        return Reply::json(QJsonObject::fromVariantMap(stored.value(number).toMap()));
                      if (number == kDemoNumber) return Reply::json(demoCrm());
                      return Reply::json(QJsonObject{{QStringLiteral("open_on"), QStringLiteral("manual")}});
                    });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/integrations/jira/lookup"), [s](const Request& r) {
    QVariantMap& st = s->state();
    const QString number = r.json().value(QStringLiteral("phone")).toString();
    const QString counter = QStringLiteral("context.jira.requests.") + number;
    const int n = bump(st, counter);
    bump(st, QStringLiteral("context.jira.requests"));
    const QVariantList replies = st.value(QStringLiteral("context.jira")).toMap().value(number).toList();
    if (replies.isEmpty())
      return Reply::json(QJsonObject{{QStringLiteral("state"), QStringLiteral("ready")},
                                     {QStringLiteral("issues"), QJsonArray{}},
                                     {QStringLiteral("organizations"), QJsonArray{}}});
    const qsizetype at = std::min<qsizetype>(n - 1, replies.size() - 1);
    return Reply::json(QJsonObject::fromVariantMap(replies.at(at).toMap()));
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/customers/timeline"), [s](const Request& r) {
    QVariantMap& st = s->state();
    bump(st, QStringLiteral("context.customer.requests"));
    const QString number = r.queryValue(QStringLiteral("number"));
    const QVariantMap stored = st.value(QStringLiteral("context.customer")).toMap();
    if (stored.contains(number)) return Reply::json(QJsonObject::fromVariantMap(stored.value(number).toMap()));
    return Reply::json(emptyTimeline(number));
  });
});

}  // namespace
}  // namespace tarn::devserver
