#pragma once
// The rooms on screen, process-wide: room key ("chat:<room id>", chatRoomKey) to the number of
// views that show it. Notifications skip a room while it is open. Never persisted.
// Threading: event loop only.

#include <QtCore/QString>

namespace tarn::chat {

// Counts one more view of the room; returns the new count.
int markRoomOpen(const QString& key);
// Counts one view fewer; the room is closed when none is left (closing a closed room does nothing).
void markRoomClosed(const QString& key);
bool isRoomOpen(const QString& key);

}  // namespace tarn::chat
