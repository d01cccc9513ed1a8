#include "app/chat/service/e2e/room_encryption_state.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/e2e/e2e_room_groups.h"
#include "app/chat/service/e2e/e2e_room_peers.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::chat {

RoomEncryptionState::RoomEncryptionState(QObject* parent) : ViewModel(parent) {}

RoomEncryptionState::~RoomEncryptionState() {
  recheck_.cancel();
  lifetime_.end();
}

void RoomEncryptionState::setRoomId(const QString& roomId) {
  if (roomId == roomId_) return;
  roomId_ = roomId;
  recheck_.cancel();
  version_.reset();
  enabled_ = hasGroup_ = verified_ = false;
  emit changed();
  refresh();
}

void RoomEncryptionState::refresh() {
  if (roomId_.isEmpty()) return;
  platform::detach(load(true), QStringLiteral("[e2e] room encryption"));
}

QCoro::Task<void> RoomEncryptionState::load(bool refreshDevices) {
  if (loading_) co_return;
  platform::AliveGuard alive = lifetime_.guard();
  const QString roomId = roomId_;
  loading_ = true;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
    QCoro::Task<ChatRoomDetail> reading = service->loadRoom(roomId);
    const ChatRoomDetail detail = co_await std::move(reading);
    if (alive && roomId == roomId_) {
      version_ = detail.room.version;
      enabled_ = detail.room.e2eEnabled.value_or(false);
      emit changed();
    }
    if (alive && roomId == roomId_ && enabled_) {
      QCoro::Task<std::shared_ptr<E2eSession>> opening = container().future(e2eSessionProvider);
      const std::shared_ptr<E2eSession> session = co_await std::move(opening);
      E2eRoomStatus status = session->peers().roomStatus(roomId);
      if (refreshDevices && alive) {
        QCoro::Task<E2eRoomStatus> refreshing = session->groups().refreshRoom(roomId);
        status = co_await std::move(refreshing);
      }
      if (alive && roomId == roomId_) {
        hasGroup_ = status.hasGroup;
        verified_ = status.verified;
        emit changed();
      }
    }
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    // What was shown stays; the next visit reads again.
    qDebug() << "[e2e] room encryption not read:" << qUtf8Printable(platform::describeError(ran.failure()));
  }
  if (!alive) co_return;
  loading_ = false;
  // The room changed while this one was read: read the one shown now.
  if (roomId != roomId_ && !roomId_.isEmpty()) {
    refresh();
    co_return;
  }
  scheduleRecheck();
}

void RoomEncryptionState::scheduleRecheck() {
  recheck_.cancel();
  if (roomId_.isEmpty() || !enabled_ || hasGroup_) return;
  platform::TimerService* timers = container().read(chatTimersProvider).timers;
  recheck_ = timers->singleShot(kRecheckEvery, [this, alive = lifetime_.guard()] {
    if (alive) platform::detach(recheck(), QStringLiteral("[e2e] room encryption"));
  });
}

QCoro::Task<void> RoomEncryptionState::recheck() {
  platform::AliveGuard alive = lifetime_.guard();
  const QString roomId = roomId_;
  if (loading_ || busy_) co_return;  // their own end schedules the next one
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<std::shared_ptr<E2eSession>> opening = container().future(e2eSessionProvider);
    const std::shared_ptr<E2eSession> session = co_await std::move(opening);
    if (!alive || roomId != roomId_) co_return;
    const E2eRoomStatus status = session->peers().roomStatus(roomId);
    if (status.hasGroup != hasGroup_ || status.verified != verified_) {
      hasGroup_ = status.hasGroup;
      verified_ = status.verified;
      emit changed();
    }
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    qDebug() << "[e2e] room encryption not read again:" << qUtf8Printable(platform::describeError(ran.failure()));
  }
  if (alive && roomId == roomId_) scheduleRecheck();
}

void RoomEncryptionState::enable() {
  if (!canEnable()) return;
  busy_ = true;
  emit changed();
  emit toast(QStringLiteral("app.chat_x.e2e_enabling"));
  platform::detach(runEnable(), QStringLiteral("[e2e] enable room"));
}

QCoro::Task<void> RoomEncryptionState::runEnable() {
  platform::AliveGuard alive = lifetime_.guard();
  const QString roomId = roomId_;
  QString failure;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<std::shared_ptr<E2eSession>> opening = container().future(e2eSessionProvider);
    const std::shared_ptr<E2eSession> session = co_await std::move(opening);
    const QString tag = QStringLiteral("\"v%1\"").arg(version_.value_or(0));
    QCoro::Task<ChatRoom> enabling = session->groups().enableRoom(roomId, tag);
    const ChatRoom room = co_await std::move(enabling);
    if (!alive) co_return;
    container().readNotifier(chatRoomsProvider).upsert(room);
    if (roomId == roomId_) {
      enabled_ = room.e2eEnabled.value_or(true);
      version_ = room.version;
    }
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (platform::errorAs<E2eKeyPackageMissing>(ran.failure())) {
    failure = QStringLiteral("app.chat_x.err_e2e_key_package_missing");
  } else if (const auto* e = platform::errorAs<ChatError>(ran.failure())) {
    failure = chatErrorKey(*e);
  } else if (!ran) {
    qWarning() << "[e2e] room not enabled:" << qUtf8Printable(platform::describeError(ran.failure()));
    failure = chatErrorKey(ChatError{});
  }
  if (!alive) co_return;
  busy_ = false;
  emit changed();
  if (!failure.isEmpty()) {
    emit toast(failure);
    co_return;
  }
  QCoro::Task<void> reading = load(false);
  co_await std::move(reading);
}

}  // namespace tarn::chat
