// GET /api/v1/version: the unauthenticated probe every client starts with; "api_version" and
// "server_version" are the version record's own keys.
#include "devserver/dev_server.h"

#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {
const ModuleRegistry::Add kVersion([](DevServer& server) {
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/version"), [](const Request&) {
    return Reply::json(QJsonObject{{QStringLiteral("version"), QStringLiteral("26.12.0")},
                                   {QStringLiteral("server_version"), QStringLiteral("26.12.0")},
                                   {QStringLiteral("api_version"), QStringLiteral("1")},
                                   {QStringLiteral("api"), 1},
                                   {QStringLiteral("product"), QStringLiteral("Velk")}});
  });
});
}  // namespace
}  // namespace tarn::devserver
