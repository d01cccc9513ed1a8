#include "app/chat/model/room_screen_events.h"

namespace tarn::chat {

RoomScreenStep roomScreenStep(const ChatEventsState* previous, const ChatEventsState& next, const QString& roomId) {
  using Kind = RoomScreenStep::Kind;
  if (previous && previous->counter == next.counter) return {};
  if (next.connected && (!previous || !previous->connected)) return {Kind::resync, {}, {}};
  if (!next.lastEvent) return {};
  const ChatStreamItem& event = *next.lastEvent;
  if (event.text("room_id") != roomId) return {};
  const std::optional<QString> change = event.text("change");
  if (event.type == u"chat.message_created") return {Kind::fetchNewer, {}, {}};
  if (event.type == u"chat.room_updated") {
    if (change == u"messages_changed") return {Kind::resyncAndPins, {}, {}};
    if (change == u"typing") {
      const std::optional<QString> actor = event.text("actor_user_id");
      return actor ? RoomScreenStep{Kind::typing, *actor, {}} : RoomScreenStep{};
    }
    if (change == u"presence") return {Kind::loadPresence, {}, {}};
    return {Kind::invalidateRoom, {}, {}};
  }
  if (event.type == u"chat.read_updated") return {Kind::invalidateDetail, {}, {}};
  if (event.type == u"chat.voice_note_transcript") {
    const std::optional<QString> media = event.text("media_id");
    return media ? RoomScreenStep{Kind::transcriptReady, {}, *media} : RoomScreenStep{};
  }
  return {};
}

}  // namespace tarn::chat
