// The stand-in server's AI assists in a room. State "chat.ai_off" true answers every one with
// 403 VELK-CHAT-AI-OFF.
//
//   POST /api/v1/chat/rooms/:room/ai/draft  {instruction: null, language, message_id: text|null}
//        -> {ai_generated, message_count, model, text}; a body without those keys 422
//   POST /api/v1/chat/rooms/:room/ai/summary {language, thread_id: text|null} -> the same kind
//   POST /api/v1/chat/rooms/:room/messages/:id/ai/translate {to} -> the same kind; unknown 404
#include "devserver/handlers/chat_store.h"

namespace tarn::devserver {
namespace {

// Builds the one reply shape all three assists share, so a change to its keys reaches each of
// them. The count is whatever the caller says the text was drawn from.
Reply aiText(const QString& text, int count) {
  return Reply::json(QJsonObject{{QStringLiteral("ai_generated"), true},
                                 {QStringLiteral("message_count"), count},
                                 {QStringLiteral("model"), QStringLiteral("stand-in")},
                                 {QStringLiteral("text"), text}});
}

// Yields a reply to send back, or nothing when the request may go on. The off switch is tested
// before the body, so a request with missing keys still gets the 403 while AI is off.
std::optional<Reply> refused(DevServer* s, const Request& r, const QStringList& keys) {
  if (s->state().value(QStringLiteral("chat.ai_off")).toBool())
    return Reply::problem(403, QStringLiteral("VELK-CHAT-AI-OFF"), QStringLiteral("AI is off"));
  const QJsonObject body = r.json();
  // Only presence counts: a key sent as null passes, which is how a caller says "no message" or
  // "no thread". The first missing key is named in the 422.
  for (const QString& key : keys)
    if (!body.contains(key)) return Reply::problem(422, QStringLiteral("VELK-VALIDATION"), key);
  return std::nullopt;
}

// Scans the room's list and returns a pointer into it, or null for an unknown id. The pointer
// holds only while that list is left unchanged.
const QJsonObject* messageIn(const RoomData& room, const QString& id) {
  for (const QJsonObject& m : room.messages)
    if (m.value(QStringLiteral("id")).toString() == id) return &m;
  return nullptr;
}

// The handlers keep a plain pointer to the server, so it must outlive them.
const ModuleRegistry::Add kChatAi([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/rooms/:room/ai/draft"), [s](const Request& r) {
    Reply refusal;
    // The room check comes first and fills the refusal when it yields no room, so that answer wins
    // over both the 403 and the 422.
    RoomData* room = memberRoom(*s, r, refusal);
    if (!room) return refusal;
    if (auto no =
            refused(s, r, {QStringLiteral("instruction"), QStringLiteral("language"), QStringLiteral("message_id")}))
      return *no;
    const QJsonValue about = r.json().value(QStringLiteral("message_id"));
    // An id that is not a string, such as null, drafts for the whole room instead. An empty string
    // is still a string and gets looked up.
    if (about.isString()) {
      const QJsonObject* m = messageIn(*room, about.toString());
      if (!m) return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"));
      // At most the first 40 UTF-16 units of the body are quoted.
      return aiText(QStringLiteral("Thanks, I will look into \"%1\" today.")
                        .arg(m->value(QStringLiteral("body")).toString().left(40)),
                    1);
    }
    return aiText(QStringLiteral("Thanks everyone, I will follow up today."), int(room->messages.size()));
  });
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/chat/rooms/:room/ai/summary"), [s](const Request& r) {
        Reply refusal;
        RoomData* room = memberRoom(*s, r, refusal);
        if (!room) return refusal;
        if (auto no = refused(s, r, {QStringLiteral("language"), QStringLiteral("thread_id")})) return *no;
        // A null thread reads as an empty string and falls through to the whole-room summary
        // below.
        const QString thread = r.json().value(QStringLiteral("thread_id")).toString();
        if (!thread.isEmpty()) {
          int replies = 0;
          for (const QJsonObject& m : room->messages)
            if (m.value(QStringLiteral("parent_id")).toString() == thread) ++replies;
          const QString count = replies == 1 ? QStringLiteral("1 reply") : QStringLiteral("%1 replies").arg(replies);
          // The added one stands for the message that opened the thread: three replies give "3
          // replies" and a message_count of 4.
          return aiText(QStringLiteral("A thread of %1, agreeing on Friday.").arg(count), replies + 1);
        }
        const int n = int(room->messages.size());
        return aiText(QStringLiteral("%1 messages, mostly about the next release.").arg(n), n);
      });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/rooms/:room/messages/:id/ai/translate"),
                    [s](const Request& r) {
                      Reply refusal;
                      RoomData* room = memberRoom(*s, r, refusal);
                      if (!room) return refusal;
                      if (auto no = refused(s, r, {QStringLiteral("to")})) return *no;
                      const QJsonObject* m = messageIn(*room, r.params.value(QStringLiteral("id")));
                      if (!m) return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"));
                      // Both values go into a single arg call, so a "%1" inside the target or the
                      // body stays as text and is not filled in again.
                      return aiText(QStringLiteral("[%1] %2").arg(r.json().value(QStringLiteral("to")).toString(),
                                                                  m->value(QStringLiteral("body")).toString()),
                                    1);
                    });
});

}  // namespace
}  // namespace tarn::devserver
