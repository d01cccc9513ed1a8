#pragma once
// E2eRoomPeers: the other devices of each room as this device's end-to-end session knows them
// (E2eSession::peers()): the other users' device keys as last listed, the records of their
// changes, the user's verification marks, and which user each listed device is of.
// - A change of another user's key is recorded with its time and clears the room's marks.
// - Verification marks only the keys whose safety number was compared.
// Threading: event loop only; a part of its session, whose running tasks keep the session alive.

#include "app/chat/model/chat_time.h"
#include "app/chat/model/e2e_store.h"
#include "app/chat/service/e2e/e2e_relay.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class E2eSession;

// One device of a room as the relay lists it; keyPackage and devicePublicKey are both present
// or both none (a key package that does not read counts as none).
struct PeerDevice {
  QString deviceId;
  QString userId;
  std::optional<QByteArray> keyPackage;
  std::optional<QByteArray> devicePublicKey;
  bool operator==(const PeerDevice&) const = default;
};

class E2eRoomPeers {
 public:
  explicit E2eRoomPeers(E2eSession& session) : session_(session) {}
  E2eRoomPeers(const E2eRoomPeers&) = delete;
  E2eRoomPeers& operator=(const E2eRoomPeers&) = delete;

  QCoro::Task<QList<PeerDevice>> peerDevicesOf(QList<KeyPackageEntry> entries);
  void recordPeers(const QString& roomId, const QList<PeerDevice>& devices, std::optional<ChatTime> at = std::nullopt);
  E2eRoomStatus roomStatus(const QString& roomId) const;
  // The other users' device keys of the room (base64) by device id, as last recorded.
  QMap<QString, QString> keysOf(const QString& roomId) const { return peers_.value(roomId); }
  qsizetype changeCount(const QString& roomId) const { return changes_.value(roomId).size(); }

  // The safety number of this device with a peer device of the room (by its key), as digits;
  // none when the device or the peer is unknown.
  std::optional<QString> safetyNumberWith(const QString& roomId, const QString& peerDeviceId) const;
  // Marks as verified the room's current peer keys that are among `comparedKeys` (base64);
  // with none compared the room's marks are cleared.
  QCoro::Task<void> markVerified(QString roomId, QStringList comparedKeys);

  // Whether the device that signed a message is one of the user's in the room; none when the
  // room's device list cannot be read now.
  QCoro::Task<std::optional<bool>> signedByUser(QString roomId, QString deviceId, QString userId);

  void restoreFrom(const QJsonObject& record);
  void writeTo(QJsonObject& record) const;

 private:
  E2eSession& session_;
  QHash<QString, QMap<QString, QString>> peers_;
  QHash<QString, QSet<QString>> verified_;
  QHash<QString, QList<E2eChange>> changes_;             // oldest first
  QHash<QString, QHash<QString, QString>> deviceUsers_;  // room: device id to user id, as last listed
};

}  // namespace tarn::chat
