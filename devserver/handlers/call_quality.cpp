// The account's call-quality limits on the stand-in server.
//
//   GET /api/v1/call-quality/settings   {jitter_poor_ms, jitter_warn_ms, loss_poor_percent,
//                                        loss_warn_percent, rtt_poor_ms, rtt_warn_ms}; 401 without
//                                        a valid bearer token
//
// State (GET/POST /_control/state):
//   "quality.settings":  a reply in place of the built-in one
//   "quality.fail":      true: the route answers 500
//   "quality.requests":  counter of requests
#include "devserver/dev_server.h"

#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

const ModuleRegistry::Add kCallQuality([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/call-quality/settings"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty())
      return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in"));
    QVariantMap& st = s->state();
    st.insert(QStringLiteral("quality.requests"), st.value(QStringLiteral("quality.requests")).toInt() + 1);
    if (st.value(QStringLiteral("quality.fail")).toBool())
      return Reply::problem(500, QStringLiteral("internal"), QStringLiteral("Settings unavailable"));
    if (st.contains(QStringLiteral("quality.settings")))
      return Reply::json(QJsonObject::fromVariantMap(st.value(QStringLiteral("quality.settings")).toMap()));
    return Reply::json(QJsonObject{{QStringLiteral("jitter_poor_ms"), 60},
                                   {QStringLiteral("jitter_warn_ms"), 30},
                                   {QStringLiteral("loss_poor_percent"), 8},
                                   {QStringLiteral("loss_warn_percent"), 2},
                                   {QStringLiteral("rtt_poor_ms"), 400},
                                   {QStringLiteral("rtt_warn_ms"), 200}});
  });
});

}  // namespace
}  // namespace tarn::devserver
