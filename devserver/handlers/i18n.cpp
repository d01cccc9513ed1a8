// GET /api/v1/i18n (the languages the server knows) and GET /api/v1/i18n/{tag} (texts of one
// language: administrator overrides, the translation pack and the flat merged list).
//
// State (POST /_control/state):
//   "i18n.mode":     "layers" (default), "flat" (an older server: only "messages"),
//                    "slow" (answers after "i18n.delay_ms", default 5000), "error" (500)
//   "i18n.packs":    replaces the fixture packs: {tag: {"overrides": {...}, "pack": {...}}}
//   "i18n.locales":  replaces the list of /api/v1/i18n
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

// Fixture packs: German has overrides over its pack, Dutch is an uploaded language without a
// shipped catalogue. Keys outside "app." and non-text values are there on purpose: clients drop them.
constexpr const char* kPacks = R"json({
  "de": {
    "overrides": {"app.auth.sign_in": "Jetzt anmelden"},
    "pack": {
      "app.auth.sign_in": "Anmelden (Paket)",
      "app.shell.signed_in": "Angemeldet (Server)",
      "vm.title": "Mailbox",
      "app.accounts.limit": 8
    }
  },
  "nl": {
    "pack": {
      "app.auth.sign_in": "Inloggen",
      "app.shell.signed_in": "Ingelogd",
      "app.accounts.title": "Accounts"
    }
  },
  "es-MX": {
    "pack": {"app.auth.sign_in": "Iniciar sesión (servidor)"}
  }
})json";

constexpr const char* kLocales = R"json([
  {"locale": "en", "name": "English", "source": "builtin"},
  {"locale": "de", "name": "Deutsch", "source": "builtin"},
  {"locale": "es-MX", "name": "Español (México)", "source": "uploaded"},
  {"locale": "nl", "name": "Nederlands", "source": "uploaded"},
  {"locale": "sv", "name": "Svenska", "source": "machine"},
  {"locale": "da", "source": "uploaded"}
])json";

QJsonValue stateOr(const DevServer& server, const QString& key, const char* fallback) {
  const QVariant v = const_cast<DevServer&>(server).state().value(key);
  if (v.isValid()) return QJsonValue::fromVariant(v);
  const QJsonDocument doc = QJsonDocument::fromJson(fallback);
  return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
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
    return Reply::json(QJsonObject{{QStringLiteral("locales"), stateOr(server, QStringLiteral("i18n.locales"), kLocales)}});
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/i18n/:tag"), [&server](const Request& req) {
    const QString mode = server.state().value(QStringLiteral("i18n.mode")).toString();
    if (mode == u"error") return Reply::problem(500, QStringLiteral("VELK-INTERNAL"));
    const QString tag = req.params.value(QStringLiteral("tag"));
    const QJsonObject pack = findPack(stateOr(server, QStringLiteral("i18n.packs"), kPacks).toObject(), tag);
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
