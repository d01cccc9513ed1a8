// The stand-in server's chat AI.
//
//   POST /api/v1/chat/rooms/:room/ai/draft  {instruction, language, message_id} -> AiText: a
//        reply naming the message's text (or the room's last one) and the language
//   POST /api/v1/chat/rooms/:room/messages/:message/ai/translate {to} -> AiText: the message's
//        text marked with the language
//   Either answers 403 "VELK-CHAT-AI-OFF" while state "chat.ai_off" is true, 404 for an unknown
//   room or message, 403 for a non-member and 422 for an encrypted message (its text is not
//   here).
#include "devserver/dev_server.h"
#include "devserver/handlers/chat_store.h"

namespace tarn::devserver {
namespace {

QJsonObject aiText(const QString& text, int messages) {
  return QJsonObject{{QStringLiteral("ai_generated"), true},
                     {QStringLiteral("message_count"), messages},
                     {QStringLiteral("model"), QStringLiteral("stand-in")},
                     {QStringLiteral("text"), text}};
}

// The room the request names when the caller may use its AI, else the refusal in `refused`.
RoomData* usableRoom(DevServer& s, const Request& r, Reply& refused) {
  if (s.state().value(QStringLiteral("chat.ai_off")).toBool()) {
    refused = Reply::problem(403, QStringLiteral("VELK-CHAT-AI-OFF"), QStringLiteral("AI is off"));
    return nullptr;
  }
  const QString user = s.bearerUser(r).isEmpty() ? QStringLiteral("u-demo") : s.bearerUser(r);
  RoomData* room = chatStore(s).find(r.params.value(QStringLiteral("room")));
  if (!room) {
    refused = Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
    return nullptr;
  }
  if (!isRoomMember(*room, user)) {
    refused = Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"));
    return nullptr;
  }
  return room;
}

const QJsonObject* messageIn(const RoomData& room, const QString& id) {
  for (const QJsonObject& m : room.messages)
    if (m.value(QStringLiteral("id")).toString() == id) return &m;
  return nullptr;
}

const ModuleRegistry::Add kChatAi([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/rooms/:room/ai/draft"), [s](const Request& r) {
    Reply refused;
    RoomData* room = usableRoom(*s, r, refused);
    if (!room) return refused;
    const QJsonObject body = r.json();
    const QString about = body.value(QStringLiteral("message_id")).toString();
    const QJsonObject* message =
        about.isEmpty() ? (room->messages.isEmpty() ? nullptr : &room->messages.last()) : messageIn(*room, about);
    if (!about.isEmpty() && !message)
      return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"), QStringLiteral("No such message"));
    const QString said = message ? message->value(QStringLiteral("body")).toString() : QString();
    return Reply::json(
        aiText(QStringLiteral("Thanks, noted: %1 (%2)").arg(said, body.value(QStringLiteral("language")).toString()),
               int(room->messages.size())));
  });
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/chat/rooms/:room/messages/:message/ai/translate"),
      [s](const Request& r) {
        Reply refused;
        RoomData* room = usableRoom(*s, r, refused);
        if (!room) return refused;
        const QJsonObject* message = messageIn(*room, r.params.value(QStringLiteral("message")));
        if (!message)
          return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"), QStringLiteral("No such message"));
        if (message->value(QStringLiteral("encrypted")).toBool())
          return Reply::problem(422, QStringLiteral("VELK-CHAT-AI-ENCRYPTED"), QStringLiteral("Encrypted"));
        return Reply::json(aiText(QStringLiteral("[%1] %2").arg(r.json().value(QStringLiteral("to")).toString(),
                                                                message->value(QStringLiteral("body")).toString()),
                                  1));
      });
});

}  // namespace
}  // namespace tarn::devserver
