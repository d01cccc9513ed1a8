// GET /api/v1/me/app-lock-policy: whether the company requires the app lock, {"required": bool}.
// 401 without a valid bearer token.
//
// State (POST /_control/state):
//   "app_lock.required": true: the policy requires the lock (default false)
//   "app_lock.mode":     "policy" (default), "error" (500)
#include "devserver/dev_server.h"

#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {
const ModuleRegistry::Add kAppLock([](DevServer& server) {
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/app-lock-policy"), [&server](const Request& r) {
    if (server.bearerUser(r).isEmpty()) return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"));
    if (server.state().value(QStringLiteral("app_lock.mode")).toString() == u"error")
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"));
    return Reply::json(
        QJsonObject{{QStringLiteral("required"), server.state().value(QStringLiteral("app_lock.required")).toBool()}});
  });
});
}  // namespace
}  // namespace tarn::devserver
