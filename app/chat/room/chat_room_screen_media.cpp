// The room's voice messages heard, and the notice over its composer.
#include "app/chat/room/chat_room_screen.h"

#include "app/chat/room/heard_voice.h"

namespace tarn::chat {

void ChatRoomScreen::showNotice(const QString& key) {
  noticeKey_ = key;
  emit changed();
}

QCoro::Task<void> ChatRoomScreen::markHeard(QString id) {
  heard_ = withHeard(heard_, id);
  rebuild();
  const HeardVoicePersistence persistence = container().read(heardVoicePersistenceProvider);
  QCoro::Task<void> saving = persistence.save(heard_);
  co_await std::move(saving);
}

}  // namespace tarn::chat
