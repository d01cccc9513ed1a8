// What stands around the room's rows: the room's key changes, the rows that enter with their
// arrival, and the voice messages already heard.
#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/message_list.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/heard_voice.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/message_actions.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

#include <algorithm>
#include <utility>

namespace tarn::chat {

QCoro::Task<void> ChatRoomScreen::readKeyChanges(QString roomId) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<platform::Outcome<std::shared_ptr<E2eSession>>> openedTask =
      platform::outcomeOf([&] { return container().future(e2eSessionProvider); });
  platform::Outcome<std::shared_ptr<E2eSession>> opened = co_await std::move(openedTask);
  if (!opened)
    qDebug().noquote() << "[chat room] no end-to-end session:"
                       << qUtf8Printable(platform::describeError(opened.failure()));
  const std::shared_ptr<E2eSession> session = opened ? std::move(opened).value() : nullptr;
  if (!alive || !session || roomId != roomId_) co_return;
  std::weak_ptr<E2eSession> weak = session;
  auto take = [this, weak, roomId] {
    const std::shared_ptr<E2eSession> s = weak.lock();
    if (!s || roomId != roomId_) return;
    E2eRoomStatus status = s->roomStatus(roomId);
    if (status.changes == keyChanges_ && status.hasGroup == holdsGroup_) return;
    keyChanges_ = std::move(status.changes);
    holdsGroup_ = status.hasGroup;
    scheduleRebuild();
  };
  roomKeys_ = session->onRoomKeys([alive, take, roomId](const QString& changed) {
    if (alive && changed == roomId) take();
  });
  take();
  // A welcome joined or a commit applied may give this device the room's group (onRoomKeys).
  // The server's device list may hold keys this device has not seen yet.
  QCoro::Task<platform::Outcome<E2eRoomStatus>> refreshedTask =
      platform::outcomeOf([&] { return session->refreshRoom(roomId); });
  const platform::Outcome<E2eRoomStatus> refreshed = co_await std::move(refreshedTask);
  if (!refreshed)
    qDebug().noquote() << "[chat room] the room's keys were not refreshed:"
                       << qUtf8Printable(platform::describeError(refreshed.failure()));
  if (alive) take();
}

void ChatRoomScreen::noteArrivals(const QList<ChatMessage>& shown, const QHash<QString, QString>& echoes) {
  if (!state_ || !state_->loaded()) return;
  const bool opening = arrivedUpTo_ < 0;
  qint64 newest = std::max<qint64>(arrivedUpTo_, 0);
  QSet<QString> settled;
  for (auto it = echoes.constBegin(); it != echoes.constEnd(); ++it)
    if (seenPending_.contains(localId(it.key()))) settled.insert(it.value());
  for (const ChatMessage& m : shown) {
    if (isLocalId(m.id)) {
      if (!opening && !seenPending_.contains(m.id)) appear_.insert(m.id);
      seenPending_.insert(m.id);
      continue;
    }
    newest = std::max(newest, m.seq);
    // A send of this device entered as its pending row; its server copy takes that row over.
    if (!opening && m.seq > arrivedUpTo_ && !settled.contains(m.id)) appear_.insert(m.id);
  }
  arrivedUpTo_ = newest;
}

QCoro::Task<void> ChatRoomScreen::loadHeard() {
  platform::AliveGuard alive = lifetime_.guard();
  const HeardVoicePersistence persistence = container().read(heardVoicePersistenceProvider);
  QCoro::Task<QStringList> loading = persistence.load();
  const QStringList stored = co_await std::move(loading);
  if (!alive) co_return;
  // Played meanwhile stays heard.
  QStringList merged = stored;
  for (const QString& id : heard_) merged = withHeard(merged, id);
  heard_ = merged;
  scheduleRebuild();
}

void ChatRoomScreen::clearNotice() {
  noticeKey_.clear();
  emit changed();
}

}  // namespace tarn::chat
