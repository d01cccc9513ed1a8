// Messages the AI agents took for the signed-in user on the stand-in server.
//
//   GET  /api/v1/ai/messages/mine?limit=   {"items": the first `limit` (at most 50) messages,
//                                            "next_cursor": null, or "more" when more are kept}
//   GET  /api/v1/ai/messages/mine/unread   {"unread": messages whose read_at is null}
//   POST /api/v1/ai/messages/:id/read      204; the message's read_at becomes now; 404 unknown
// Every route answers 401 without a valid bearer token.
//
// State (GET/POST /_control/state):
//   "ai.messages":       the messages as the server sends them (set by a test; reads change it)
//   "ai.messages.fail":  the next N list requests answer 500
//   "ai.messages.refuse_read": true -> every mark-read answers 500
//   "ai.messages.marked": the ids marked read, in order (read-only)
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>

namespace tarn::devserver {
namespace {

Reply unauthorized() { return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in")); }

const ModuleRegistry::Add kAiMessages([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/ai/messages/mine"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    QVariantMap& st = s->state();
    const int failures = st.value(QStringLiteral("ai.messages.fail")).toInt();
    if (failures > 0) {
      st.insert(QStringLiteral("ai.messages.fail"), failures - 1);
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Messages failed"));
    }
    const QVariantList all = st.value(QStringLiteral("ai.messages")).toList();
    const int limit = std::clamp(r.queryValue(QStringLiteral("limit")).toInt(), 1, 50);
    QJsonArray items;
    for (int i = 0; i < all.size() && i < limit; ++i) items.append(QJsonObject::fromVariantMap(all[i].toMap()));
    return Reply::json(QJsonObject{
        {QStringLiteral("items"), items},
        {QStringLiteral("next_cursor"), all.size() > limit ? QJsonValue(QStringLiteral("more")) : QJsonValue()}});
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/ai/messages/mine/unread"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    int unread = 0;
    for (const QVariant& v : s->state().value(QStringLiteral("ai.messages")).toList())
      if (v.toMap().value(QStringLiteral("read_at")).isNull()) ++unread;
    return Reply::json(QJsonObject{{QStringLiteral("unread"), unread}});
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/ai/messages/:id/read"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    QVariantMap& st = s->state();
    if (st.value(QStringLiteral("ai.messages.refuse_read")).toBool())
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Not marked"));
    const QString id = r.params.value(QStringLiteral("id"));
    QVariantList all = st.value(QStringLiteral("ai.messages")).toList();
    for (QVariant& v : all) {
      QVariantMap m = v.toMap();
      if (m.value(QStringLiteral("id")).toString() != id) continue;
      if (m.value(QStringLiteral("read_at")).isNull())
        m.insert(QStringLiteral("read_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
      v = m;
      st.insert(QStringLiteral("ai.messages"), all);
      QVariantList marked = st.value(QStringLiteral("ai.messages.marked")).toList();
      marked.append(id);
      st.insert(QStringLiteral("ai.messages.marked"), marked);
      Reply done;
      done.status = 204;
      return done;
    }
    return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such message"));
  });
});

}  // namespace
}  // namespace tarn::devserver
