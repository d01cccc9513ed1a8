// GET /api/v1/i18n (the languages the server knows) and GET /api/v1/i18n/{tag} (texts of one
// language: administrator overrides, the translation pack and the flat merged list).
//
// State (POST /_control/state):
//   "i18n.mode":     "layers" (default), "flat" (an older server: only "messages"),
//                    "slow" (answers after "i18n.delay_ms", default 5000), "error" (500)
//   "i18n.packs":    replaces the fixture's packs: {tag: {"overrides": {...}, "pack": {...}}}
//   "i18n.locales":  replaces the fixture's list of /api/v1/i18n
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

// The fixture "i18n": {"packs": {tag: {"overrides": {...}, "pack": {...}}}, "locales": [...]}.
// English overrides one sign-in text; German has overrides over its pack; Dutch is an uploaded
// language without a shipped catalogue. Keys outside "app." and non-text values are there on
// purpose: clients drop them.
QJsonValue stateOr(DevServer& server, const QString& key) {
  const QVariant v = server.state().value(key);
  if (v.isValid()) return QJsonValue::fromVariant(v);
  return server.fixtureData().value(QStringLiteral("i18n")).toObject().value(key.mid(5));
}

QJsonObject findPack(const QJsonObject& packs, const QString& tag) {
  for (auto it = packs.constBegin(); it != packs.constEnd(); ++it) {
    if (it.key().compare(tag, Qt::CaseInsensitive) == 0) return it.value().toObject();
  }
  return {};
}

const ModuleRegistry::Add kI18n([](DevServer& server) {
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/i18n"), [&server](const Request&) {
    if (server.state().value(QStringLiteral("i18n.mode")).toString() == u"error")
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"));
    return Reply::json(QJsonObject{{QStringLiteral("locales"), stateOr(server, QStringLiteral("i18n.locales"))}});
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/i18n/:tag"), [&server](const Request& req) {
    const QString mode = server.state().value(QStringLiteral("i18n.mode")).toString();
    if (mode == u"error") return Reply::problem(500, QStringLiteral("VELK-INTERNAL"));
    const QString tag = req.params.value(QStringLiteral("tag"));
    const QJsonObject pack = findPack(stateOr(server, QStringLiteral("i18n.packs")).toObject(), tag);
    if (pack.isEmpty()) return Reply::problem(404, QStringLiteral("VELK-LOCALE-NOT-FOUND"));

    QJsonObject merged = pack.value(QStringLiteral("pack")).toObject();
    const QJsonObject overrides = pack.value(QStringLiteral("overrides")).toObject();
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it) merged.insert(it.key(), it.value());

    QJsonObject body{{QStringLiteral("locale"), tag}, {QStringLiteral("messages"), merged}};
    const bool layers = req.queryValue(QStringLiteral("layers")) == u"true" && mode != u"flat";
    if (layers) {
      body.insert(QStringLiteral("overrides"), overrides);
      body.insert(QStringLiteral("pack"), pack.value(QStringLiteral("pack")).toObject());
    }
    Reply reply = Reply::json(body);
    if (mode == u"slow") reply.delayMs = server.state().value(QStringLiteral("i18n.delay_ms"), 5000).toInt();
    return reply;
  });
});

}  // namespace
}  // namespace tarn::devserver
