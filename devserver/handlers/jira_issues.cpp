// Jira issues made from calls and voicemails on the stand-in server.
//
//   POST /api/v1/integrations/jira/issues  {source: "call" | "voicemail" | "chat", id}
//        -> 201 {issue_key, issue_url, outcome: "created"} for a new source; the same source again
//           -> 200 with outcome "existing" and the first key. A source or id missing or of
//           another kind: 422. A caller without "jira:issues" for the whole company: 403.
//
// State (GET/POST /_control/state):
//   "jira.issues.refuse": "not_connected" | "not_found" | "forbidden" | "error"
//          the next requests answer 409 VELK-JIRA-NOT-CONNECTED, 403 VELK-JIRA-SOURCE-NOT-FOUND,
//          403 without a code, or 500 (until the key is cleared)
//   "jira.issues.made": [{source, id, key}]  the issues made, oldest first (read-only)
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

const ModuleRegistry::Add kJiraIssues([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/integrations/jira/issues"), [s](const Request& r) {
    // A department-limited grant makes no issue: the client offers Jira only for company reach.
    if (!adminHolds(*s, r.user, u"jira:issues", {"company"})) return adminForbidden();
    QVariantMap& st = s->state();
    const QString refuse = st.value(QStringLiteral("jira.issues.refuse")).toString();
    if (refuse == u"not_connected")
      return Reply::problem(409, QStringLiteral("VELK-JIRA-NOT-CONNECTED"), QStringLiteral("Jira not connected"));
    if (refuse == u"not_found")
      return Reply::problem(403, QStringLiteral("VELK-JIRA-SOURCE-NOT-FOUND"), QStringLiteral("No such source"));
    if (refuse == u"forbidden")
      return Reply::json(QJsonObject{{QStringLiteral("title"), QStringLiteral("Forbidden")}}, 403);
    if (refuse == u"error") return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Jira failed"));
    const QJsonObject b = r.json();
    const QJsonValue source = b.value(QStringLiteral("source"));
    const QJsonValue id = b.value(QStringLiteral("id"));
    if (!source.isString() || !id.isString() || id.toString().isEmpty() ||
        !QStringList{QStringLiteral("call"), QStringLiteral("voicemail"), QStringLiteral("chat")}.contains(
            source.toString()))
      return Reply::problem(422, QStringLiteral("VELK-JIRA-INVALID"), QStringLiteral("Invalid issue source"));
    QVariantList made = st.value(QStringLiteral("jira.issues.made")).toList();
    for (const QVariant& v : made) {
      const QVariantMap m = v.toMap();
      if (m.value(QStringLiteral("source")) == source.toString() && m.value(QStringLiteral("id")) == id.toString())
        return Reply::json(QJsonObject{
            {QStringLiteral("issue_key"), m.value(QStringLiteral("key")).toString()},
            {QStringLiteral("issue_url"),
             QStringLiteral("https://jira.example.com/browse/") + m.value(QStringLiteral("key")).toString()},
            {QStringLiteral("outcome"), QStringLiteral("existing")}});
    }
    const QString key = QStringLiteral("SUP-%1").arg(100 + made.size() + 1);
    made.append(QVariantMap{{QStringLiteral("source"), source.toString()},
                            {QStringLiteral("id"), id.toString()},
                            {QStringLiteral("key"), key}});
    st.insert(QStringLiteral("jira.issues.made"), made);
    return Reply::json(
        QJsonObject{{QStringLiteral("issue_key"), key},
                    {QStringLiteral("issue_url"), QStringLiteral("https://jira.example.com/browse/") + key},
                    {QStringLiteral("outcome"), QStringLiteral("created")}},
        201);
  });
});

}  // namespace
}  // namespace tarn::devserver
