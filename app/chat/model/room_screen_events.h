#pragma once
// What a room screen does with a change of the chat topic's event state: the decision only;
// the screen runs the step. A reconnection re-reads the messages once; events for other rooms
// and a bare disconnection do nothing.

#include "app/chat/model/chat_events.h"

#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

struct RoomScreenStep {
  enum class Kind {
    nothing,
    resync,            // re-read the loaded messages
    fetchNewer,        // catch up after the newest loaded message
    resyncAndPins,     // re-read, then invalidate the room's pinned ids
    typing,            // mark `actor` typing
    loadPresence,      // announce presence and show the viewers
    invalidateRoom,    // the room detail, the retention and the pinned ids, in that order
    invalidateDetail,  // the room detail
    transcriptReady,   // bump the transcript signal with `mediaId`
  };
  Kind kind = Kind::nothing;
  QString actor;
  QString mediaId;
  bool operator==(const RoomScreenStep&) const = default;
};

RoomScreenStep roomScreenStep(const ChatEventsState* previous, const ChatEventsState& next, const QString& roomId);

}  // namespace tarn::chat
