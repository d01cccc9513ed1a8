// The signed-in user's desk keys (busy lamps and speed dials).
//
//   GET /api/v1/me/blf-keys   {"keys": [{"kind", "label", "target"}]}: the fixture's "blf_keys"
//       (or the state's "blf.keys" when set); 401 without a valid bearer token.
//
// State (GET/POST /_control/state):
//   "blf.keys":       a list of entries in place of the fixture's
//   "blf.forbidden":  true: 403 (the account may not have desk keys)
//   "blf.fail":       true: 500
//   "blf.requests":   counter
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

const ModuleRegistry::Add kBlfKeys([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/blf-keys"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty())
      return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in"));
    QVariantMap& state = s->state();
    state.insert(QStringLiteral("blf.requests"), state.value(QStringLiteral("blf.requests")).toInt() + 1);
    if (state.value(QStringLiteral("blf.forbidden")).toBool())
      return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("No desk keys for this account"));
    if (state.value(QStringLiteral("blf.fail")).toBool())
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Desk keys unavailable"));
    const QJsonArray keys = state.contains(QStringLiteral("blf.keys"))
                                ? QJsonArray::fromVariantList(state.value(QStringLiteral("blf.keys")).toList())
                                : s->fixtureData().value(QStringLiteral("blf_keys")).toArray();
    return Reply::json(QJsonObject{{QStringLiteral("keys"), keys}});
  });
});

}  // namespace
}  // namespace tarn::devserver
