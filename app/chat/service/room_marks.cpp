#include "app/chat/service/room_marks.h"

#include "app/chat/model/message_list.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_messages_api.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

namespace tarn::chat {

QCoro::Task<void> RoomMarks::markRead() {
  auto self = room_.shared_from_this();
  const qint64 seq = highestConfirmedSeq(room_.messages());
  platform::detach(markDeliveredUpTo(seq), QStringLiteral("chat delivered mark"));
  if (backgrounded_ || seq == 0 || seq <= readMarkSent_) co_return;
  std::optional<ChatRoom> room = room_.deps_.roomInList ? room_.deps_.roomInList(room_.roomId_) : std::nullopt;
  if (room && room->myLastReadSeq >= seq) {
    readMarkSent_ = seq;
    co_return;
  }
  QCoro::Task<bool> marking =
      platform::stepOrNote([this, seq] { return room_.deps_.calls->markRead(room_.roomId_, seq); }, "chat.service",
                           "the read mark was not sent; the next call tries again");
  if (!co_await std::move(marking)) co_return;  // read mark sent stays, so the next call tries again
  readMarkSent_ = std::max(readMarkSent_, seq);
  if (!room_.disposed_ && room && room_.deps_.upsertRoom) {
    // The list may have moved on meanwhile: start from its current copy.
    if (std::optional<ChatRoom> now = room_.deps_.roomInList(room_.roomId_)) room = now;
    room_.deps_.upsertRoom(room->withReadUpTo(seq));
  }
}

QCoro::Task<void> RoomMarks::markDeliveredUpTo(qint64 seq) {
  if (seq == 0 || seq <= deliveredMarkSent_) co_return;
  auto self = room_.shared_from_this();
  deliveredMarkSent_ = seq;  // counts as sent: a failed mark is not repeated for this seq
  QCoro::Task<bool> marking =
      platform::stepOrNote([this, seq] { return room_.deps_.calls->markDelivered(room_.roomId_, seq); }, "chat.service",
                           "delivered mark not sent; it is not repeated for this message");
  co_await std::move(marking);
}

}  // namespace tarn::chat
