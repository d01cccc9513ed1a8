#pragma once
// RoomJump: the way the room screen goes to one message (room.jump in QML): older pages load
// until the message is there (at most 40), then it is highlighted for a moment and the view is
// asked to show it (ready); a message that cannot be found leaves a notice over the composer. An
// answer kept in its thread has no row in the room: the jump opens its thread instead.
// Threading: event loop only; a jump still under way when the screen ends changes nothing.

#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::chat {

class ChatRoomScreen;

class RoomJump : public QObject {
  Q_OBJECT

 public:
  explicit RoomJump(ChatRoomScreen& screen);

  Q_INVOKABLE void to(const QString& id);
  // Brings the thread's root into view and opens its thread beside the list.
  void toThread(const QString& rootId);
  // The message jumped to, while it is highlighted.
  const QString& highlightId() const { return highlightId_; }

 signals:
  // The row to bring into view (the list's index of the message).
  void ready(int row);

 private:
  QCoro::Task<void> run(QString id, bool thread);

  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  platform::Timer highlightTimer_;  // clears the highlight
  QString highlightId_;
};

}  // namespace tarn::chat
