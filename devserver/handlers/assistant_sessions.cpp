// The calls the user's AI assistant screened, on the stand-in server.
//
//   GET /api/v1/me/assistant/sessions?call_id=&unread=true&limit=
//        {"items": the kept screenings, only the call's when call_id is given, only the unread
//         ones with unread=true, at most `limit` (1..100); "next_cursor": null}
// 401 without a valid bearer token.
//
// State (GET/POST /_control/state):
//   "assistant.sessions":       the screenings as the server sends them, newest first
//   "assistant.sessions.fail":  true -> every request answers 500
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>

namespace tarn::devserver {
namespace {

const ModuleRegistry::Add kAssistantSessions([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/assistant/sessions"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty())
      return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in"));
    if (s->state().value(QStringLiteral("assistant.sessions.fail")).toBool())
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Sessions failed"));
    const QString callId = r.queryValue(QStringLiteral("call_id"));
    const bool unread = r.queryValue(QStringLiteral("unread")) == u"true";
    const int limit = std::clamp(r.queryValue(QStringLiteral("limit")).toInt(), 1, 100);
    QJsonArray items;
    for (const QVariant& v : s->state().value(QStringLiteral("assistant.sessions")).toList()) {
      const QVariantMap m = v.toMap();
      if (!callId.isEmpty() && m.value(QStringLiteral("call_id")).toString() != callId) continue;
      if (unread && m.value(QStringLiteral("is_read")).toBool()) continue;
      if (items.size() >= limit) break;
      items.append(QJsonObject::fromVariantMap(m));
    }
    return Reply::json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), QJsonValue()}});
  });
});

}  // namespace
}  // namespace tarn::devserver
