// Live captions of calls.
//
//   GET  /api/v1/ai/captions/options          "captions.options" (the server captions, on-device off,
//                                             transcripts may be saved)
//   POST /api/v1/ai/captions/calls/:id/start  {language?} -> {active, announced, call_id, language,
//                                             saving, viewers, watching}; then a "caption.started"
//                                             event to the caller; an unknown call 404
//   POST /api/v1/ai/captions/calls/:id/stop   the same with active false
//   PUT  /api/v1/ai/captions/my-language      {language|null} echoed; kept as "captions.my_language"
// Every route answers 401 without a valid bearer token; faults go through /_control/faults.
// Caption lines are pushed with /_control/events/publish {type: "caption.line", data: {call_id,
// seq, channel, text, is_final, language?}}, or with /_control/captions/line {the same data,
// user?}, which answers {sockets} as the publish does and, when no socket got the line, keeps
// it for its call: the call's next start sends the kept lines to the one who started, after
// "caption.started", so a client whose events socket was down gets what it missed.
// State: "captions.starts" and "captions.stops" (counts), "captions.last_language" (text or ""),
// "captions.missed" ({call id: [line data]}).
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>

namespace tarn::devserver {
namespace {

Reply unauthorized() { return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in")); }

bool knownCall(DevServer* s, const QString& id) {
  for (const QVariant& v : s->state().value(QStringLiteral("calls.live")).toList())
    if (v.toMap().value(QStringLiteral("call_id")).toString() == id) return true;
  return false;
}

void defaults(DevServer* s) {
  s->state().insert(QStringLiteral("captions.options"), QVariantMap{{QStringLiteral("on_device"), false},
                                                                    {QStringLiteral("on_device_ai"), false},
                                                                    {QStringLiteral("save_transcript"), true},
                                                                    {QStringLiteral("server"), true},
                                                                    {QStringLiteral("server_ai"), false},
                                                                    {QStringLiteral("language"), QVariant()},
                                                                    {QStringLiteral("my_language"), QVariant()},
                                                                    {QStringLiteral("private_mode"), false}});
  s->state().insert(QStringLiteral("captions.starts"), 0);
  s->state().insert(QStringLiteral("captions.stops"), 0);
  s->state().insert(QStringLiteral("captions.last_language"), QString());
  s->state().remove(QStringLiteral("captions.my_language"));
  s->state().insert(QStringLiteral("captions.missed"), QVariantMap());
}

const QString kMissed = QStringLiteral("captions.missed");

// The lines of the call that reached no socket, handed to the one who starts its captions.
void sendMissed(DevServer* s, const QString& id, const QString& user) {
  QVariantMap missed = s->state().value(kMissed).toMap();
  const QVariantList lines = missed.take(id).toList();
  s->state().insert(kMissed, missed);
  for (const QVariant& line : lines)
    s->publishEvent(QStringLiteral("caption.line"), QJsonObject::fromVariantMap(line.toMap()), {user});
}

const ModuleRegistry::Add kCaptions([](DevServer& server) {
  DevServer* s = &server;
  defaults(s);
  server.addResetHook([s] { defaults(s); });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/ai/captions/options"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    return Reply::json(QJsonObject::fromVariantMap(s->state().value(QStringLiteral("captions.options")).toMap()));
  });
  const auto command = [s](const Request& r, bool start) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    const QString id = r.params.value(QStringLiteral("id"));
    if (!knownCall(s, id))
      return Reply::problem(404, QStringLiteral("VELK-CALL-NOT-FOUND"), QStringLiteral("No such call"));
    const QString counter = start ? QStringLiteral("captions.starts") : QStringLiteral("captions.stops");
    s->state().insert(counter, s->state().value(counter).toInt() + 1);
    const QJsonValue language = r.json().value(QStringLiteral("language"));
    if (start) s->state().insert(QStringLiteral("captions.last_language"), language.toString());
    const QJsonObject reply{
        {QStringLiteral("active"), start},  {QStringLiteral("announced"), start},
        {QStringLiteral("call_id"), id},    {QStringLiteral("language"), language.isString() ? language : QJsonValue()},
        {QStringLiteral("saving"), start},  {QStringLiteral("viewers"), start ? 1 : 0},
        {QStringLiteral("watching"), start}};
    if (start)
      s->publishEvent(
          QStringLiteral("caption.started"),
          QJsonObject{
              {QStringLiteral("call_id"), id}, {QStringLiteral("announced"), true}, {QStringLiteral("saving"), true}},
          {user});
    if (start) sendMissed(s, id, user);
    return Reply::json(reply);
  };
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/ai/captions/calls/:id/start"),
                    [command](const Request& r) { return command(r, true); });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/ai/captions/calls/:id/stop"),
                    [command](const Request& r) { return command(r, false); });
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/captions/line"), [s](const Request& r) {
    QJsonObject line = r.json();
    const QString user = line.take(QStringLiteral("user")).toString();
    const int sent =
        s->publishEvent(QStringLiteral("caption.line"), line, user.isEmpty() ? QStringList() : QStringList{user});
    if (sent == 0) {
      QVariantMap missed = s->state().value(kMissed).toMap();
      const QString id = line.value(QStringLiteral("call_id")).toString();
      missed.insert(id, missed.value(id).toList() << line.toVariantMap());
      s->state().insert(kMissed, missed);
    }
    return Reply::json(QJsonObject{{QStringLiteral("sockets"), sent}});
  });
  server.addHandler(QStringLiteral("PUT"), QStringLiteral("/api/v1/ai/captions/my-language"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    const QJsonValue language = r.json().value(QStringLiteral("language"));
    s->state().insert(QStringLiteral("captions.my_language"), language.toVariant());
    return Reply::json(QJsonObject{{QStringLiteral("language"), language.isString() ? language : QJsonValue()}});
  });
});

}  // namespace
}  // namespace tarn::devserver
