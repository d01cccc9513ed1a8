// The signed-in user's voicemail, as far as the calls list uses it.
//
//   GET    /api/v1/voicemail/mailboxes?limit=             {"items": [{id, shared, ...}], "next_cursor": null}
//   GET    /api/v1/voicemail/mailboxes/:id/messages?limit=&filter=folder:eq:<f>&cursor=
//                                                         {"items": [message], "next_cursor": text
//                                                         or null}; pages of `limit` (default 50)
//   PATCH  /api/v1/voicemail/messages/:id  {"folder"}     the moved message; 400 for another folder
//   DELETE /api/v1/voicemail/messages/:id                 204
//   GET    /api/v1/voicemail/messages/:id/transcript      {status, segments}; 404 when there is none
//   GET    /api/v1/voicemail/messages/:id/audio           the stored audio bytes; 404 when there is none
// The data is the fixture's "voicemail" ({mailboxes, messages: {mailbox id: [message]},
// transcripts: {message id: transcript}}); folder moves and deletes are kept in the state, and a
// box's "new_messages" follows them.
// Every route answers 401 without a valid bearer token; an unknown message 404.
//
// State (GET/POST /_control/state):
//   "vm.folders":  {message id: folder} moves made
//   "vm.deleted":  list of deleted message ids
//   "vm.unavailable": true: the mailbox list answers 503
//   "vm.generated_new": {mailbox id: n} n more new messages in that mailbox ("gen-<box>-<i>")
//   "vm.disabled": list of mailbox ids listed with "enabled": false
//   "vm.audio":    {message id: base64 of the audio} (else the fixture's "audio" of the same form,
//                  else a 440 Hz tone of the message's length, at most 60 s, as 8 kHz 16-bit WAV)
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>

namespace tarn::devserver {
namespace {

Reply unauthorized() { return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in")); }
Reply notFound() { return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such message")); }

QJsonObject data(DevServer& s) { return s.fixtureData().value(QStringLiteral("voicemail")).toObject(); }

// The mailbox's messages with the moves and deletes made.
QList<QJsonObject> messagesOf(DevServer& s, const QString& mailbox) {
  const QVariantMap folders = s.state().value(QStringLiteral("vm.folders")).toMap();
  const QStringList deleted = s.state().value(QStringLiteral("vm.deleted")).toStringList();
  QList<QJsonObject> out;
  for (const QJsonValue& v : data(s).value(QStringLiteral("messages")).toObject().value(mailbox).toArray()) {
    QJsonObject m = v.toObject();
    const QString id = m.value(QStringLiteral("id")).toString();
    if (deleted.contains(id)) continue;
    if (folders.contains(id)) m.insert(QStringLiteral("folder"), folders.value(id).toString());
    out.append(m);
  }
  const int generated = s.state().value(QStringLiteral("vm.generated_new")).toMap().value(mailbox).toInt();
  for (int i = 0; i < generated; ++i)
    out.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("gen-%1-%2").arg(mailbox).arg(i)},
                           {QStringLiteral("folder"), QStringLiteral("new")},
                           {QStringLiteral("received_at"), QStringLiteral("2026-01-05T08:00:00Z")},
                           {QStringLiteral("duration_ms"), 3000}});
  return out;
}

QByteArray toneWav(qint64 durationMs) {
  const qint64 frames = std::clamp<qint64>(durationMs, 500, 60000) * 8;
  QByteArray out(44 + 2 * frames, '\0');
  auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, out.data() + at); };
  auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, out.data() + at); };
  out.replace(0, 4, "RIFF");
  put32(4, quint32(36 + 2 * frames));
  out.replace(8, 8, "WAVEfmt ");
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, 8000);
  put32(28, 16000);
  put16(32, 2);
  put16(34, 16);
  out.replace(36, 4, "data");
  put32(40, quint32(2 * frames));
  for (qint64 i = 0; i < frames; ++i)
    put16(int(44 + 2 * i), quint16(qint16(std::lround(8000 * std::sin(2 * M_PI * 440 * double(i) / 8000)))));
  return out;
}

std::optional<QJsonObject> findMessage(DevServer& s, const QString& id) {
  for (const QString& mailbox : data(s).value(QStringLiteral("messages")).toObject().keys())
    for (const QJsonObject& m : messagesOf(s, mailbox))
      if (m.value(QStringLiteral("id")).toString() == id) return m;
  return std::nullopt;
}

const ModuleRegistry::Add kVoicemail([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(
      QStringLiteral("GET"), QStringLiteral("/api/v1/voicemail/messages/:id/audio"), [s](const Request& r) {
        if (s->bearerUser(r).isEmpty()) return unauthorized();
        const QString id = r.params.value(QStringLiteral("id"));
        const std::optional<QJsonObject> m = findMessage(*s, id);
        if (!m) return notFound();
        const QVariantMap stored = s->state().value(QStringLiteral("vm.audio")).toMap();
        const QJsonObject fixture = data(*s).value(QStringLiteral("audio")).toObject();
        Reply reply;
        if (stored.contains(id))
          reply.body = QByteArray::fromBase64(stored.value(id).toString().toLatin1());
        else if (fixture.contains(id))
          reply.body = QByteArray::fromBase64(fixture.value(id).toString().toLatin1());
        else
          reply.body = toneWav(qint64(m->value(QStringLiteral("duration_ms")).toDouble()));
        reply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
        return reply;
      });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/voicemail/mailboxes"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    if (s->state().value(QStringLiteral("vm.unavailable")).toBool())
      return Reply::problem(503, QStringLiteral("VELK-UNAVAILABLE"), QStringLiteral("Voicemail is unavailable"));
    // A box whose messages the fixture lists counts its new ones after the moves and deletes.
    const QJsonObject listed = data(*s).value(QStringLiteral("messages")).toObject();
    QJsonArray boxes;
    for (const QJsonValue& v : data(*s).value(QStringLiteral("mailboxes")).toArray()) {
      QJsonObject box = v.toObject();
      const QString id = box.value(QStringLiteral("id")).toString();
      if (s->state().value(QStringLiteral("vm.disabled")).toStringList().contains(id))
        box.insert(QStringLiteral("enabled"), false);
      if (listed.contains(id)) {
        const QList<QJsonObject> messages = messagesOf(*s, id);
        box.insert(QStringLiteral("new_messages"),
                   static_cast<int>(std::count_if(messages.begin(), messages.end(), [](const QJsonObject& m) {
                     return m.value(QStringLiteral("folder")).toString() == u"new";
                   })));
      }
      boxes.append(box);
    }
    return Reply::json(QJsonObject{{QStringLiteral("items"), boxes}, {QStringLiteral("next_cursor"), QJsonValue()}});
  });
  server.addHandler(
      QStringLiteral("GET"), QStringLiteral("/api/v1/voicemail/mailboxes/:id/messages"), [s](const Request& r) {
        if (s->bearerUser(r).isEmpty()) return unauthorized();
        const QString filter = r.queryValue(QStringLiteral("filter"));
        const QString folder =
            filter.startsWith(u"folder:eq:") ? filter.mid(QStringLiteral("folder:eq:").size()) : QString();
        QList<QJsonObject> matching;
        for (const QJsonObject& m : messagesOf(*s, r.params.value(QStringLiteral("id"))))
          if (folder.isEmpty() || m.value(QStringLiteral("folder")).toString() == folder) matching.append(m);
        // The cursor is the offset of the page's first message.
        bool limitOk = false;
        int limit = r.queryValue(QStringLiteral("limit")).toInt(&limitOk);
        if (!limitOk || limit <= 0) limit = 50;
        const int from = std::max(0, r.queryValue(QStringLiteral("cursor")).toInt());
        QJsonArray items;
        for (int i = from; i < matching.size() && i < from + limit; ++i) items.append(matching[i]);
        const QJsonValue next =
            from + limit < matching.size() ? QJsonValue(QString::number(from + limit)) : QJsonValue();
        return Reply::json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), next}});
      });
  server.addHandler(QStringLiteral("PATCH"), QStringLiteral("/api/v1/voicemail/messages/:id"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    const QString id = r.params.value(QStringLiteral("id"));
    std::optional<QJsonObject> m = findMessage(*s, id);
    if (!m) return notFound();
    const QString folder = r.json().value(QStringLiteral("folder")).toString();
    if (folder != u"new" && folder != u"old" && folder != u"saved")
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("folder"));
    QVariantMap folders = s->state().value(QStringLiteral("vm.folders")).toMap();
    folders.insert(id, folder);
    s->state().insert(QStringLiteral("vm.folders"), folders);
    m->insert(QStringLiteral("folder"), folder);
    return Reply::json(*m);
  });
  server.addHandler(QStringLiteral("DELETE"), QStringLiteral("/api/v1/voicemail/messages/:id"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    const QString id = r.params.value(QStringLiteral("id"));
    if (!findMessage(*s, id)) return notFound();
    QStringList deleted = s->state().value(QStringLiteral("vm.deleted")).toStringList();
    deleted.append(id);
    s->state().insert(QStringLiteral("vm.deleted"), deleted);
    Reply reply;
    reply.status = 204;
    return reply;
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/voicemail/messages/:id/transcript"),
                    [s](const Request& r) {
                      if (s->bearerUser(r).isEmpty()) return unauthorized();
                      const QString id = r.params.value(QStringLiteral("id"));
                      const QJsonObject transcripts = data(*s).value(QStringLiteral("transcripts")).toObject();
                      if (!findMessage(*s, id) || !transcripts.contains(id)) return notFound();
                      return Reply::json(transcripts.value(id).toObject());
                    });
});

}  // namespace
}  // namespace tarn::devserver
