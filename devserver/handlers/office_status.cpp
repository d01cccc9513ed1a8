// GET /api/v1/me/office-status: whether the office is in its offline state and the calls ring
// the users' mobiles meanwhile, with the office's sites. One office for every user.
// State: "office.offline" and "office.ring_mobile" (booleans, false unless set).
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {
const ModuleRegistry::Add kOfficeStatus([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/office-status"), [s](const Request&) {
    const bool offline = s->state().value(QStringLiteral("office.offline")).toBool();
    const QJsonObject site{{QStringLiteral("live_devices"), offline ? 0 : 12},
                           {QStringLiteral("name"), QStringLiteral("Head office")},
                           {QStringLiteral("peak_devices"), 31},
                           {QStringLiteral("since"), QStringLiteral("2026-01-05T07:30:00Z")},
                           {QStringLiteral("site_id"), QStringLiteral("site-hq")},
                           {QStringLiteral("state"), offline ? QStringLiteral("offline") : QStringLiteral("online")}};
    return Reply::json(
        QJsonObject{{QStringLiteral("offline"), offline},
                    {QStringLiteral("ring_mobile"), s->state().value(QStringLiteral("office.ring_mobile")).toBool()},
                    {QStringLiteral("sites"), QJsonArray{site}}});
  });
});
}  // namespace
}  // namespace tarn::devserver
