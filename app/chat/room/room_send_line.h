#pragma once
// RoomSendLine: the line over the room's composer that says why something was not sent
// (room.sendLine in QML): a photo, file, voice message or place the server refused (with its own
// detail), a room change the menu made that was refused, else the room's last failed send. It
// stays until the next send or another refusal. Above it a notice (noticeKey) says what the
// screen could not do (a file it could not read, a message it could not find) until it is closed.
// Threading: event loop only.

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

class ChatRoomScreen;

class RoomSendLine : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  // What follows the text: the server's own detail of a failed media send.
  Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY changed)
  Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY changed)

 public:
  explicit RoomSendLine(ChatRoomScreen& screen);

  QString errorKey() const;
  QString errorDetail() const { return mediaError_ ? mediaError_->detail : QString(); }
  // A send starts afresh: the line's last refusal goes.
  void clear();
  void showActionError(const ChatError& error);
  void showChatError(const ChatError& error, FailedSendKind kind);
  const QString& noticeKey() const { return noticeKey_; }
  // A line over the composer until it is closed (clearNotice).
  void showNotice(const QString& key);
  Q_INVOKABLE void clearNotice();

 signals:
  void changed();

 private:
  ChatRoomScreen& screen_;
  std::optional<ChatError> actionError_;
  std::optional<SendErrorLine> mediaError_;
  QString noticeKey_;
};

}  // namespace tarn::chat
