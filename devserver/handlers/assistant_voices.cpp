// The call assistant's voices on the stand-in server.
//
//   GET  /api/v1/me/assistant/voices[?language=]  {available, default_voice, language, voices:
//        [{id, language, name, provider_id}]}
//   POST /api/v1/me/assistant/voices/preview  {language, provider_id, text, voice}: voice required
//        (a text naming a known voice, else 400 / 404 "VELK-SCREEN-VOICE-NOT-FOUND"); answers
//        {audio_base64, content_type, provider, text}: a short spoken WAV made once with espeak-ng
//        and sox (8 kHz mono); 500 when the tools are missing.
// 401 without a valid bearer token.
//
// State (GET/POST /_control/state):
//   "assistant.voices":                 a list that replaces the voices
//   "assistant.voices.unavailable":     true -> available false, no voices
//   "assistant.voices.fail":            true -> the list answers 500
//   "assistant.preview.content_type":   the content type sent instead of "audio/wav"
//   "assistant.preview.drop_provider":  true -> the reply leaves out "provider"
#include "devserver/dev_server.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace tarn::devserver {
namespace {

constexpr auto kSample = "Hello, this is your call assistant.";

QJsonArray defaultVoices() {
  return QJsonArray{QJsonObject{{"id", "aria"}, {"language", "en"}, {"name", "Aria"}, {"provider_id", "local"}},
                    QJsonObject{{"id", "basil"}, {"language", "en"}, {"name", "Basil"}, {"provider_id", "local"}},
                    QJsonObject{{"id", "clara"}, {"language", "en"}, {"name", "Clara"}, {"provider_id", "local"}}};
}

// Spoken once for the run: espeak-ng says the sample, sox makes it small. Fixed arguments; no
// request text reaches the tools.
QByteArray sampleWav() {
  static QByteArray wav;
  if (!wav.isEmpty()) return wav;
  QTemporaryDir dir;
  if (!dir.isValid()) return {};
  const QString spoken = dir.filePath(QStringLiteral("spoken.wav"));
  const QString small = dir.filePath(QStringLiteral("small.wav"));
  if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), spoken, QString::fromLatin1(kSample)}) != 0)
    return {};
  if (QProcess::execute(QStringLiteral("sox"), {spoken, QStringLiteral("-r"), QStringLiteral("8000"),
                                                QStringLiteral("-c"), QStringLiteral("1"), small}) != 0)
    return {};
  QFile f(small);
  if (!f.open(QIODevice::ReadOnly)) return {};
  wav = f.readAll();
  return wav;
}

const ModuleRegistry::Add kAssistantVoices([](DevServer& server) {
  DevServer* s = &server;
  auto voices = [s] {
    const QVariant given = s->state().value(QStringLiteral("assistant.voices"));
    return given.isValid() ? QJsonArray::fromVariantList(given.toList()) : defaultVoices();
  };
  server.addHandler(
      QStringLiteral("GET"), QStringLiteral("/api/v1/me/assistant/voices"), [s, voices](const Request& r) {
        if (s->bearerUser(r).isEmpty())
          return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in"));
        if (s->state().value(QStringLiteral("assistant.voices.fail")).toBool())
          return Reply::problem(500, QStringLiteral("VELK-INTERNAL"));
        const bool unavailable = s->state().value(QStringLiteral("assistant.voices.unavailable")).toBool();
        const QString language = r.queryValue(QStringLiteral("language"));
        return Reply::json(QJsonObject{{"available", !unavailable},
                                       {"default_voice", unavailable ? QJsonValue() : QJsonValue("basil")},
                                       {"language", language.isEmpty() ? QStringLiteral("en") : language},
                                       {"voices", unavailable ? QJsonArray() : voices()}});
      });
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/me/assistant/voices/preview"), [s, voices](const Request& r) {
        if (s->bearerUser(r).isEmpty())
          return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in"));
        const QJsonObject body = r.json();
        if (const auto wrong = wrongFields(body, {{"language", QJsonValue::String},
                                                  {"provider_id", QJsonValue::String},
                                                  {"text", QJsonValue::String},
                                                  {"voice", QJsonValue::String, true}}))
          return *wrong;
        const QString voice = body.value(QStringLiteral("voice")).toString();
        bool known = false;
        for (const QJsonValue& v : voices())
          known = known || v.toObject().value(QStringLiteral("id")).toString() == voice;
        if (!known) return Reply::problem(404, QStringLiteral("VELK-SCREEN-VOICE-NOT-FOUND"));
        const QByteArray wav = sampleWav();
        if (wav.isEmpty())
          return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("No speech tools"));
        const QString type = s->state().value(QStringLiteral("assistant.preview.content_type")).toString();
        QJsonObject reply{{"audio_base64", QString::fromLatin1(wav.toBase64())},
                          {"content_type", type.isEmpty() ? QStringLiteral("audio/wav") : type},
                          {"provider", "local"},
                          {"text", QString::fromLatin1(kSample)}};
        if (s->state().value(QStringLiteral("assistant.preview.drop_provider")).toBool())
          reply.remove(QStringLiteral("provider"));
        return Reply::json(reply);
      });
});

}  // namespace
}  // namespace tarn::devserver
