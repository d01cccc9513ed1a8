// GET /api/v1/public/branding and GET /api/v1/public/branding/logo: the server's public
// branding (fixture "branding"), asked for before sign-in and without a token.
//
// State (POST /_control/state):
//   "branding.mode":  "fixture" (default), "none" (404 for both), "error" (500 for both),
//                     "no_logo" (the reply says has_logo false; the logo is 404)
//   "branding.reply": replaces the reply: an object or array as JSON, a text as the raw body
#include "devserver/dev_server.h"

#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

QJsonObject fixture(const DevServer& server) {
  return server.fixtureData().value(QStringLiteral("branding")).toObject();
}

QString mode(DevServer& server) {
  const QString m = server.state().value(QStringLiteral("branding.mode")).toString();
  return m.isEmpty() ? QStringLiteral("fixture") : m;
}

std::optional<Reply> failure(const QString& mode) {
  if (mode == u"none") return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"));
  if (mode == u"error") return Reply::problem(500, QStringLiteral("VELK-INTERNAL"));
  return std::nullopt;
}

const ModuleRegistry::Add kBranding([](DevServer& server) {
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/public/branding"), [&server](const Request&) {
    const QString m = mode(server);
    if (const auto f = failure(m)) return *f;
    const QVariant replaced = server.state().value(QStringLiteral("branding.reply"));
    if (replaced.typeId() == QMetaType::QString) {
      // Sent as it is: a reply whose body is not JSON at all.
      Reply raw = Reply::json(QJsonObject{});
      raw.body = replaced.toString().toUtf8();
      return raw;
    }
    if (replaced.isValid()) return Reply::json(QJsonValue::fromVariant(replaced));
    const QJsonObject f = fixture(server);
    QJsonObject reply;
    for (const char* key : {"product_name", "primary_color", "accent_color"}) {
      if (f.contains(QLatin1String(key))) reply.insert(QLatin1String(key), f.value(QLatin1String(key)));
    }
    reply.insert(QStringLiteral("has_logo"), m != u"no_logo" && f.contains(QStringLiteral("logo_base64")));
    return Reply::json(reply);
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/public/branding/logo"), [&server](const Request&) {
    const QString m = mode(server);
    if (const auto f = failure(m)) return *f;
    const QJsonObject f = fixture(server);
    if (m == u"no_logo" || !f.contains(QStringLiteral("logo_base64")))
      return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"));
    Reply reply;
    reply.headers.append(
        {"Content-Type",
         f.value(QStringLiteral("logo_content_type")).toString(QStringLiteral("image/png")).toLatin1()});
    reply.body = QByteArray::fromBase64(f.value(QStringLiteral("logo_base64")).toString().toLatin1());
    return reply;
  });
});

}  // namespace
}  // namespace tarn::devserver
