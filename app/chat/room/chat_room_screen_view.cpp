// What stands around the room's rows: the rows that enter with their arrival, and the notice
// over the composer.
#include "app/chat/model/message_list.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"

#include <algorithm>
#include <utility>

namespace tarn::chat {

void ChatRoomScreen::noteArrivals(const QList<ChatMessage>& shown, const QHash<QString, QString>& echoes) {
  if (!state_ || !state_->loaded()) return;
  const bool opening = arrivedUpTo_ < 0;
  qint64 newest = std::max<qint64>(arrivedUpTo_, 0);
  QSet<QString> settled;
  for (auto it = echoes.constBegin(); it != echoes.constEnd(); ++it)
    if (seenPending_.contains(localId(it.key()))) settled.insert(it.value());
  for (const ChatMessage& m : shown) {
    if (isLocalId(m.id)) {
      if (!opening && !seenPending_.contains(m.id)) appear_.insert(m.id);
      seenPending_.insert(m.id);
      continue;
    }
    newest = std::max(newest, m.seq);
    // A send of this device entered as its pending row; its server copy takes that row over.
    if (!opening && m.seq > arrivedUpTo_ && !settled.contains(m.id)) appear_.insert(m.id);
  }
  arrivedUpTo_ = newest;
}

void ChatRoomScreen::showNotice(const QString& key) {
  noticeKey_ = key;
  emit changed();
}

void ChatRoomScreen::clearNotice() {
  noticeKey_.clear();
  emit changed();
}

}  // namespace tarn::chat
