#pragma once
// RoomKeyChanges: an encrypted room's key changes as this device's encryption session knows them,
// and whether the device holds the room's group. Read once per opening, after the session refreshed
// the room, and again whenever the room's keys change. With messages the changes stand between
// them (the rows); a room without any lists them on their own (`emptyNotices`, oldest first).
// Threading: event loop only; a read that comes back after the screen ended changes nothing.

#include "app/chat/model/e2e_store.h"
#include "app/chat/room/room_rows.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/subscription.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

class ChatRoomScreen;

class RoomKeyChanges {
 public:
  explicit RoomKeyChanges(ChatRoomScreen& screen);

  // Starts following the room's keys, once until end(); each change rebuilds the screen's rows.
  void follow(const QString& roomId);
  void end();
  // Newest first.
  const QList<E2eChange>& changes() const { return changes_; }
  // None until the device's session answered for the room.
  std::optional<bool> holdsGroup() const { return holdsGroup_; }
  // The changes listed on their own: shown only while the room has no rows (roles noticeKey,
  // noticeName, noticeTextKey).
  void showAlone(bool shown, const std::optional<ChatRoomDetail>& detail);
  QObject* emptyNotices() { return &emptyNotices_; }

 private:
  QCoro::Task<void> read(QString roomId);

  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  platform::Subscription roomKeys_;
  QString roomId_;  // the room followed, "" before follow() and after end()
  QList<E2eChange> changes_;
  std::optional<bool> holdsGroup_;
  platform::KeyedListModel<KeyChangeNotice> emptyNotices_;
};

}  // namespace tarn::chat
