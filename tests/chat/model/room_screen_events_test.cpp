// What a room screen does with each change of the chat topic's event state.
#include "app/chat/model/room_screen_events.h"

#include <gtest/gtest.h>

using namespace tarn::chat;
using Kind = RoomScreenStep::Kind;

namespace {
ChatEventsState eventState(std::int64_t counter, const char* type, QJsonObject data, bool connected = true) {
  return {connected, counter, ChatStreamItem::event(QString::fromLatin1(type), std::move(data))};
}
}  // namespace

TEST(RoomScreenEvents, OneStepPerChange) {
  const ChatEventsState connected{true, 1, std::nullopt};
  const ChatEventsState disconnected{false, 1, std::nullopt};
  struct Case {
    const char* name;
    std::optional<ChatEventsState> previous;
    ChatEventsState next;
    RoomScreenStep step;
  };
  const Case cases[] = {
      {"first connection", std::nullopt, connected, {Kind::resync, {}, {}}},
      {"disconnection", connected, disconnected, {}},
      {"reconnection", disconnected, ChatEventsState{true, 2, std::nullopt}, {Kind::resync, {}, {}}},
      {"message", connected, eventState(2, "chat.message_created", {{"room_id", "r1"}}), {Kind::fetchNewer, {}, {}}},
      {"another room", connected, eventState(2, "chat.message_created", {{"room_id", "r2"}}), {}},
      {"messages changed",
       connected,
       eventState(2, "chat.room_updated", {{"room_id", "r1"}, {"change", "messages_changed"}}),
       {Kind::resyncAndPins, {}, {}}},
      {"typing",
       connected,
       eventState(2, "chat.room_updated", {{"room_id", "r1"}, {"change", "typing"}, {"actor_user_id", "u2"}}),
       {Kind::typing, "u2", {}}},
      {"typing without actor",
       connected,
       eventState(2, "chat.room_updated", {{"room_id", "r1"}, {"change", "typing"}}),
       {}},
      {"presence",
       connected,
       eventState(2, "chat.room_updated", {{"room_id", "r1"}, {"change", "presence"}}),
       {Kind::loadPresence, {}, {}}},
      {"other change",
       connected,
       eventState(2, "chat.room_updated", {{"room_id", "r1"}, {"change", "renamed"}}),
       {Kind::invalidateRoom, {}, {}}},
      {"no change", connected, eventState(2, "chat.room_updated", {{"room_id", "r1"}}), {Kind::invalidateRoom, {}, {}}},
      {"read", connected, eventState(2, "chat.read_updated", {{"room_id", "r1"}}), {Kind::invalidateDetail, {}, {}}},
      {"transcript",
       connected,
       eventState(2, "chat.voice_note_transcript", {{"room_id", "r1"}, {"media_id", "a7"}}),
       {Kind::transcriptReady, {}, "a7"}},
      {"unknown type", connected, eventState(2, "chat.poll_voted", {{"room_id", "r1"}}), {}},
      {"same counter",
       eventState(2, "chat.message_created", {{"room_id", "r1"}}),
       eventState(2, "chat.message_created", {{"room_id", "r1"}}),
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roomScreenStep(c.previous ? &*c.previous : nullptr, c.next, QStringLiteral("r1")), c.step) << c.name;
  }
}
