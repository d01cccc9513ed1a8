/*
 * Chooses the one error shown over the composer from three sources: a refused media send, a
 * refused action, then the room's own last failed send. The two show methods for errors each reset
 * the other's slot, so at most one of those is set. The notice is kept apart and survives clear().
 */
#include "app/chat/room/room_send_line.h"

#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_outgoing.h"
#include "app/core/l10n/localizer.h"

namespace tarn::chat {

RoomSendLine::RoomSendLine(ChatRoomScreen& screen) : QObject(&screen), screen_(screen) {
  // The room's own last failed send shows here too.
  connect(&screen, &ChatRoomScreen::changed, this, &RoomSendLine::changed);
}

QString RoomSendLine::errorKey() const {
  if (mediaError_) return mediaError_->key;
  if (actionError_) return roomErrorKey(*actionError_);
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  return room && room->outgoing().lastSendError() ? roomErrorKey(*room->outgoing().lastSendError()) : QString();
}

void RoomSendLine::clear() {
  // The room's own last send error is not touched here, so errorKey may still return one
  // afterwards.
  if (!actionError_ && !mediaError_) return;
  actionError_.reset();
  mediaError_.reset();
  emit changed();
}

void RoomSendLine::showActionError(const ChatError& error) {
  // A media error left in place would win in errorKey and hide this one.
  mediaError_.reset();
  actionError_ = error;
  emit changed();
}

void RoomSendLine::showChatError(const ChatError& error, FailedSendKind kind) {
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  if (!room || room->disposed()) return;
  actionError_.reset();
  mediaError_ = sendErrorLine(error, kind, core::currentLocaleTag().value_or(QString()));
  emit changed();
}

// The whole screen follows a notice, as what raised it may show elsewhere too.
void RoomSendLine::showNotice(const QString& key) {
  noticeKey_ = key;
  // The constructor's connection passes this on as the line's own changed, so noticeKey is
  // notified too.
  emit screen_.changed();
}

void RoomSendLine::clearNotice() {
  noticeKey_.clear();
  emit screen_.changed();
}

}  // namespace tarn::chat
