// The company's chat rules.
//
//   GET /api/v1/chat/policy   {"channel_creators", "channel_creator_roles", "delete_window_hours"}
// 401 without a valid bearer token.
//
// State (/_control/state):
//   "chat.delete_window_hours":  the hours answered (default 48)
//   "chat.policy.fail":          true: 500
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

const ModuleRegistry::Add kChatPolicy([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler("GET", "/api/v1/chat/policy", [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return Reply::problem(401, "VELK-UNAUTHORIZED", "Sign in");
    const QVariantMap& st = s->state();
    if (st.value(QStringLiteral("chat.policy.fail")).toBool())
      return Reply::problem(500, "VELK-INTERNAL", "Policy unavailable");
    return Reply::json(
        QJsonObject{{"channel_creators", "everyone"},
                    {"channel_creator_roles", QJsonArray{}},
                    {"delete_window_hours", st.value(QStringLiteral("chat.delete_window_hours"), 48).toLongLong()}});
  });
});

}  // namespace
}  // namespace tarn::devserver
