/*
 * Turns the session's save error and the room's undismissed refusals into the one problem string a
 * view shows. The first non-empty room id starts attach(), which waits for the session and then
 * subscribes recompute() to its problems; changed() follows only when the string differs. The
 * coroutines take a guard from lifetime_ and check it after waiting, before they touch members.
 */
#include "app/chat/service/e2e/e2e_problem_state.h"

#include "app/chat/service/e2e/e2e_session.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::chat {

RoomE2eProblemState::RoomE2eProblemState(QObject* parent) : ViewModel(parent) {}

RoomE2eProblemState::~RoomE2eProblemState() { lifetime_.end(); }

void RoomE2eProblemState::setRoomId(const QString& roomId) {
  if (roomId == roomId_) return;
  roomId_ = roomId;
  emit roomIdChanged();
  recompute();
  if (!session_ && !roomId_.isEmpty()) platform::detach(attach(), QStringLiteral("[e2e] room problems"));
}

QCoro::Task<void> RoomE2eProblemState::attach() {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<E2eSession> session;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<std::shared_ptr<E2eSession>> reading = container().future(e2eSessionProvider);
    session = co_await std::move(reading);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    // No registered device (or signed out): no session, nothing to show.
    qDebug() << "[e2e] no session for the room's problems:" << qUtf8Printable(platform::describeError(ran.failure()));
  }
  // Two room changes before the session arrives start two runs; the later one to finish finds
  // session_ set and stops, so one subscription is made.
  if (!alive || !session || session_) co_return;
  session_ = std::move(session);
  problems_ = session_->problems().onChange([this, alive] {
    if (alive) recompute();
  });
  recompute();
}

void RoomE2eProblemState::recompute() {
  QString problem;
  // A save error hides refusals: with both present the result is save_failed, and refused shows
  // once a save works.
  if (session_ && session_->problems().saveError())
    problem = QStringLiteral("save_failed");
  else if (session_ && !roomId_.isEmpty() && session_->problems().unseenRefusals(roomId_) > 0)
    problem = QStringLiteral("refused");
  if (problem == problem_) return;
  problem_ = problem;
  emit changed();
}

void RoomE2eProblemState::retry() {
  if (!session_ || retrying_) return;
  retrying_ = true;
  emit changed();
  platform::detach(runRetry(), QStringLiteral("[e2e] save again"));
}

QCoro::Task<void> RoomE2eProblemState::runRetry() {
  platform::AliveGuard alive = lifetime_.guard();
  // The local pointer keeps the session alive through the save even if this object is destroyed
  // meanwhile.
  std::shared_ptr<E2eSession> session = session_;
  QCoro::Task<bool> saving = session->save();
  co_await std::move(saving);
  if (!alive) co_return;
  retrying_ = false;
  emit changed();
  recompute();
}

void RoomE2eProblemState::dismiss() {
  if (session_ && !roomId_.isEmpty()) session_->problems().dismissRefusals(roomId_);
}

}  // namespace tarn::chat
