#pragma once
// RoomSendLine: the line over the room's composer that says why something was not sent
// (room.sendLine in QML): a photo, file, voice message or place the server refused (with its own
// detail), a room change the menu made that was refused, else the room's last failed send. It
// stays until the next send or another refusal.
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

 public:
  explicit RoomSendLine(ChatRoomScreen& screen);

  QString errorKey() const;
  QString errorDetail() const { return mediaError_ ? mediaError_->detail : QString(); }
  // A send starts afresh: the line's last refusal goes.
  void clear();
  void showActionError(const ChatError& error);
  void showChatError(const ChatError& error, FailedSendKind kind);

 signals:
  void changed();

 private:
  ChatRoomScreen& screen_;
  std::optional<ChatError> actionError_;
  std::optional<SendErrorLine> mediaError_;
};

}  // namespace tarn::chat
