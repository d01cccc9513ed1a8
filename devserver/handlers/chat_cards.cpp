// Messages that bots, webhooks and integrations post into the stand-in server's rooms: cards
// with images and files, polls, calls, tasks, link previews and system lines, filed as given.
//
//   POST /_control/chat/rooms/:room/posted {message: {...fields}, sender_user_id?,
//        attachments?: {id: base64 bytes}}   -> the filed message (the room's next seq, id
//        "<room>.m<seq>" unless the message names one); attachment bytes are kept under their
//        ids for GET /api/v1/chat/attachments/:id; chat.message_created goes to the events
//        socket. An unknown room 404, a body without "message" 400.
#include "devserver/dev_server.h"
#include "devserver/handlers/chat_store.h"

namespace tarn::devserver {
namespace {

const ModuleRegistry::Add kChatCards([](DevServer& server) {
  DevServer* s = &server;
  server.addControlHandler(
      QStringLiteral("POST"), QStringLiteral("/_control/chat/rooms/:room/posted"), [s](const Request& r) {
        ChatData& data = chatStore(*s);
        RoomData* room = data.find(r.params.value(QStringLiteral("room")));
        if (!room)
          return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
        const QJsonObject body = r.json();
        const QJsonObject fields = body.value(QStringLiteral("message")).toObject();
        if (fields.isEmpty()) return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("message"));
        QJsonObject m = newMessage(*room, body.value(QStringLiteral("sender_user_id")).toString(),
                                   fields.value(QStringLiteral("body")).toString());
        if (!body.contains(QStringLiteral("sender_user_id")))
          m.insert(QStringLiteral("sender_user_id"), QJsonValue::Null);
        for (auto it = fields.begin(); it != fields.end(); ++it) m.insert(it.key(), it.value());
        const QJsonObject bytes = body.value(QStringLiteral("attachments")).toObject();
        for (auto it = bytes.begin(); it != bytes.end(); ++it)
          data.attachments.insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
        fileMessage(*room, m, QString(), QStringLiteral("posted"));
        const QString roomId = room->room.value(QStringLiteral("id")).toString();
        s->publishEvent(
            QStringLiteral("chat.message_created"),
            QJsonObject{{QStringLiteral("room_id"), roomId}, {QStringLiteral("seq"), m.value(QStringLiteral("seq"))}});
        return Reply::json(m);
      });
});

}  // namespace
}  // namespace tarn::devserver
