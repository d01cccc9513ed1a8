#pragma once
// RoomMarks: an open room's read and delivered marks (ChatRoomState::marks()). Reading marks the
// newest loaded message read (and delivered); the room list follows a read mark the server took.
// - A read mark the list already holds is not sent; one that failed is tried again on the next
//   call. A delivered mark counts as sent once tried: a failed one is not repeated for its seq.
// - No read mark leaves while the room is in the background.
// Threading: event loop only; a part of its room, whose running tasks keep the room alive.

#include <QtCore/QtGlobal>

#include <QCoro/QCoroTask>

namespace tarn::chat {

class ChatRoomState;

class RoomMarks {
 public:
  explicit RoomMarks(ChatRoomState& room) : room_(room) {}
  RoomMarks(const RoomMarks&) = delete;
  RoomMarks& operator=(const RoomMarks&) = delete;

  QCoro::Task<void> markRead();
  QCoro::Task<void> markDeliveredUpTo(qint64 seq);
  qint64 readMarkSent() const { return readMarkSent_; }
  qint64 deliveredMarkSent() const { return deliveredMarkSent_; }
  bool backgrounded() const { return backgrounded_; }
  void setBackgrounded(bool backgrounded) { backgrounded_ = backgrounded; }

 private:
  ChatRoomState& room_;
  bool backgrounded_ = false;
  qint64 readMarkSent_ = -1;
  qint64 deliveredMarkSent_ = 0;
};

}  // namespace tarn::chat
