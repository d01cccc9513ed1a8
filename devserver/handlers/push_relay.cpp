// The account's web-push state, and a stand-in for the push relay's receipt endpoint (an outside
// service, so it takes no bearer token).
//
//   GET  /api/v1/me/web-push   the "webpush.info" state as it is (a default without receipt URL)
//   POST /relay/v1/receipts    {push_id: string of 1..64, receipt: non-empty string} -> the status
//        "relay.status" (200 when unset); 400 for any other body
// 401 on the web-push route without a valid bearer token.
//
// State (GET/POST /_control/state):
//   "webpush.info":    the reply of GET /api/v1/me/web-push
//   "relay.status":    the status the relay answers
//   "relay.receipts":  the bodies the relay received, oldest first (read-only)
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

const ModuleRegistry::Add kPushRelay([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/web-push"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty())
      return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in"));
    const QVariant info = s->state().value(QStringLiteral("webpush.info"));
    if (info.isValid()) return Reply::json(QJsonObject::fromVariantMap(info.toMap()));
    return Reply::json(QJsonObject{{QStringLiteral("available"), false}, {QStringLiteral("devices"), QJsonArray()}});
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/relay/v1/receipts"), [s](const Request& r) {
    const QJsonObject body = r.json();
    const QString pushId = body.value(QStringLiteral("push_id")).toString();
    const QString receipt = body.value(QStringLiteral("receipt")).toString();
    if (!body.value(QStringLiteral("push_id")).isString() || pushId.isEmpty() || pushId.size() > 64 ||
        !body.value(QStringLiteral("receipt")).isString() || receipt.isEmpty())
      return Reply::problem(400, QStringLiteral("RELAY-BAD-RECEIPT"), QStringLiteral("Bad receipt"));
    QVariantMap& st = s->state();
    QVariantList got = st.value(QStringLiteral("relay.receipts")).toList();
    got.append(body.toVariantMap());
    st.insert(QStringLiteral("relay.receipts"), got);
    const int status = st.value(QStringLiteral("relay.status"), 200).toInt();
    return Reply::json(QJsonObject{{QStringLiteral("ok"), status < 300}}, status);
  });
});

}  // namespace
}  // namespace tarn::devserver
