#pragma once
// E2eRoomGroups: the rooms' MLS groups of this device's end-to-end session (E2eSession::groups()):
// the room → group map, enabling a room, and the group's members kept in step with the room's
// devices.
// - Enabling a room adds every other keyed device with one commit, so all get one Welcome.
// - Membership syncs of one room run one at a time and re-read the group first, so two runs
//   never commit on the same epoch.
// Threading: event loop only; a part of its session, whose running tasks keep the session alive.

#include "app/chat/model/chat_room.h"
#include "app/chat/model/chat_time.h"
#include "app/chat/model/e2e_store.h"
#include "app/chat/service/e2e/e2e_room_peers.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace tarn::platform {
class SerialQueue;
}

namespace tarn::chat {

class E2eSession;

// No other device of the room holds a key package.
struct E2eKeyPackageMissing : std::exception {
  const char* what() const noexcept override { return "E2eKeyPackageMissing"; }
};

class E2eRoomGroups {
 public:
  explicit E2eRoomGroups(E2eSession& session);
  E2eRoomGroups(const E2eRoomGroups&) = delete;
  E2eRoomGroups& operator=(const E2eRoomGroups&) = delete;
  ~E2eRoomGroups();

  std::optional<QByteArray> groupOf(const QString& roomId) const;
  bool hasGroup(const QString& roomId) const { return rooms_.contains(roomId); }
  bool isEmpty() const { return rooms_.isEmpty(); }
  QList<QString> roomIds() const { return rooms_.keys(); }

  // Lists the room's devices anew, records them (E2eRoomPeers) and, with a group here, brings
  // its members in step; the room's status after it.
  QCoro::Task<E2eRoomStatus> refreshRoom(QString roomId, std::optional<ChatTime> at = std::nullopt);
  QCoro::Task<void> syncMembers(QString roomId, QList<PeerDevice> devices);
  QCoro::Task<ChatRoom> enableRoom(QString roomId, std::optional<QString> ifMatch);

  // The room's group is now this one (a welcome joined).
  void setGroup(const QString& roomId, const QByteArray& group) { rooms_.insert(roomId, group); }
  // What changes a room's group runs in it, one after another.
  platform::SerialQueue& roomQueue(const QString& roomId);

  void restoreFrom(const QJsonObject& record);
  void writeTo(QJsonObject& record) const;

 private:
  QCoro::Task<void> syncLocked(QString roomId, QList<PeerDevice> devices);

  E2eSession& session_;
  QHash<QString, QByteArray> rooms_;
  std::map<QString, std::unique_ptr<platform::SerialQueue>> roomQueues_;
};

}  // namespace tarn::chat
