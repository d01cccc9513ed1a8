/*
 * Mirrors the encryption session's view of one room's keys into changes_ and holdsGroup_. follow
 * starts a detached read that waits for the session, subscribes to its key events, takes the state
 * known locally, then refreshes the room and takes it again. Each take that finds a difference
 * schedules a rebuild of the screen. end renews the lifetime, so that an older read can no longer
 * write here.
 */
#include "app/chat/room/room_key_changes.h"

#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/e2e/e2e_room_groups.h"
#include "app/chat/service/e2e/e2e_room_peers.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/models/first_of_each_key.h"

#include <QtCore/QDebug>

namespace tarn::chat {

RoomKeyChanges::RoomKeyChanges(ChatRoomScreen& screen)
    : screen_(screen),
      emptyNotices_(
          [](const KeyChangeNotice& n) { return n.key; },
          std::vector<platform::ListRole<KeyChangeNotice>>{
              platform::listRole("noticeKey", &KeyChangeNotice::key),
              platform::listRole("noticeName", &KeyChangeNotice::name),
              {"noticeTextKey", [](const KeyChangeNotice& n) { return QVariant(keyChangeNoticeTextKey(n)); }}}) {}

void RoomKeyChanges::follow(const QString& roomId) {
  // A second call while a room is followed does nothing, even for another id; end() must come
  // first.
  if (!roomId_.isEmpty() || roomId.isEmpty()) return;
  roomId_ = roomId;
  platform::detach(read(roomId), QStringLiteral("chat room key changes"));
}

void RoomKeyChanges::end() {
  // A read still under way belongs to the opening that ended.
  lifetime_.renew();
  roomKeys_.cancel();
  roomId_.clear();
  changes_.clear();
  holdsGroup_.reset();
}

// The stored list is walked backwards: changes 3, 2, 1 become notices 1, 2, 3. When not shown, the
// empty list clears the model.
void RoomKeyChanges::showAlone(bool shown, const std::optional<ChatRoomDetail>& detail) {
  QList<KeyChangeNotice> notices;
  if (shown)
    notices =
        keyChangeNotices(QList<E2eChange>(changes_.crbegin(), changes_.crend()), std::nullopt, std::nullopt, detail);
  // Two changes in one millisecond share a key: the first stands for both.
  emptyNotices_.setItems(platform::firstOfEachKey(std::move(notices), &KeyChangeNotice::key));
}

QCoro::Task<void> RoomKeyChanges::read(QString roomId) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<platform::Outcome<std::shared_ptr<E2eSession>>> openedTask =
      platform::outcomeOf([&] { return screen_.container().future(e2eSessionProvider); });
  platform::Outcome<std::shared_ptr<E2eSession>> opened = co_await std::move(openedTask);
  if (!opened)
    qDebug().noquote() << "[chat room] no end-to-end session:"
                       << qUtf8Printable(platform::describeError(opened.failure()));
  const std::shared_ptr<E2eSession> session = opened ? std::move(opened).value() : nullptr;
  // Without a session holdsGroup_ stays none, which is distinct from a device known to lack the
  // group.
  if (!alive || !session) co_return;
  // The subscription is kept in this object and holds the callback, so a strong pointer there
  // would keep the session alive.
  std::weak_ptr<E2eSession> weak = session;
  auto take = [this, weak, roomId] {
    const std::shared_ptr<E2eSession> s = weak.lock();
    if (!s) return;
    E2eRoomStatus status = s->peers().roomStatus(roomId);
    // Equal answers cause no rebuild. An unset holdsGroup_ differs from false too, so a first
    // answer of no changes and no group is still recorded.
    if (status.changes == changes_ && status.hasGroup == holdsGroup_) return;
    changes_ = std::move(status.changes);
    holdsGroup_ = status.hasGroup;
    screen_.scheduleRebuild();
  };
  // Subscribed before the refresh, so that key changes reported while it runs are taken as well.
  roomKeys_ = session->onRoomKeys([alive, take, roomId](const QString& changed) {
    if (alive && changed == roomId) take();
  });
  take();
  // A welcome joined or a commit applied may give this device the room's group (onRoomKeys).
  // The server's device list may hold keys this device has not seen yet.
  QCoro::Task<platform::Outcome<E2eRoomStatus>> refreshedTask =
      platform::outcomeOf([&] { return session->groups().refreshRoom(roomId); });
  const platform::Outcome<E2eRoomStatus> refreshed = co_await std::move(refreshedTask);
  if (!refreshed)
    qDebug().noquote() << "[chat room] the room's keys were not refreshed:"
                       << qUtf8Printable(platform::describeError(refreshed.failure()));
  // Taken after a failed refresh too; if nothing new is known, the comparison in take ends it.
  if (alive) take();
}

}  // namespace tarn::chat
