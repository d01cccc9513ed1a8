#pragma once
// RoomStanding: what the room is to the user, as the screen last read it (room.standing in QML):
// a direct room and its peer, encrypted or not, archived, whether the user may post there, edit a
// message, and how long after its send a message may be deleted for everyone.
// Threading: event loop only; the delete window read after the screen ends changes nothing.

#include "app/platform/async/alive.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class ChatRoomScreen;
struct ChatMessage;
struct ChatRoom;

class RoomStanding : public QObject {
  Q_OBJECT
  // A direct room (its call button dials the peer).
  Q_PROPERTY(bool direct READ direct NOTIFY changed)
  // The room is end-to-end encrypted: files and voice messages would reach the server in the
  // clear, so the composer offers neither.
  Q_PROPERTY(bool encrypted READ encrypted NOTIFY changed)
  Q_PROPERTY(bool archived READ archived NOTIFY changed)
  Q_PROPERTY(bool mayPost READ mayPost NOTIFY changed)

 public:
  explicit RoomStanding(ChatRoomScreen& screen);

  bool direct() const { return direct_; }
  bool encrypted() const;
  bool archived() const { return archived_; }
  bool mayPost() const { return mayPost_; }
  // A direct room's peer, as the room list or its detail names it.
  const std::optional<QString>& peerUserId() const { return peerUserId_; }
  // How long after its send a message may be deleted for everyone, as the company rules it.
  int deleteWindowHours() const { return deleteWindowHours_; }
  // An edit reaches the server as plain text: only one's own plain messages in a room known to be plain.
  bool editable(const ChatMessage& m) const;
  // The room as the list's entry or the detail has it now.
  void followRoom(const ChatRoom& room);
  // The company's rule for deletes for everyone, read once the screen starts.
  QCoro::Task<void> loadDeleteWindow();

 signals:
  void changed();

 private:
  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  bool direct_ = false;
  bool archived_ = false;
  bool mayPost_ = true;
  std::optional<QString> peerUserId_;
  int deleteWindowHours_ = 48;  // until the company's rule is read
};

}  // namespace tarn::chat
