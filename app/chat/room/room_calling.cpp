/*
 * Starts calls from the room screen and reports when none can be made. Each public call starts a
 * detached coroutine, and the routes that place a call meet in runDial(), which hands the number
 * to the phone. callMembers() either dials the peer of a direct room or fills the targets model
 * and emits targetsReady; startRoomCall() dials what the server returns, or falls back to the
 * callMembers() route. Since the screen can go away during a wait, the coroutines check their
 * guard before they touch members again.
 */
#include "app/chat/room/room_calling.h"

#include "app/call/phone/call_placer.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/models/first_of_each_key.h"

#include <QtCore/QDebug>

namespace tarn::chat {

// The screen is the QObject parent and so owns this object. Rows are identified by their key,
// which must be unique within the model.
RoomCalling::RoomCalling(ChatRoomScreen& screen)
    : QObject(&screen),
      screen_(screen),
      targets_(std::make_unique<platform::KeyedListModel<CallTargetRow>>(
          [](const CallTargetRow& r) { return r.key; },
          std::vector<platform::ListRole<CallTargetRow>>{platform::listRole("targetKey", &CallTargetRow::key),
                                                         platform::listRole("targetKind", &CallTargetRow::kind),
                                                         platform::listRole("targetTitle", &CallTargetRow::title),
                                                         platform::listRole("targetSubtitle", &CallTargetRow::subtitle),
                                                         platform::listRole("targetNumber", &CallTargetRow::number)})) {
}

RoomCalling::~RoomCalling() = default;

void RoomCalling::end() { unavailable_ = false; }

void RoomCalling::callMembers() {
  if (!screen_.room()) return;
  // Cleared before asking, so a note from an earlier try does not stay up while the new request
  // runs.
  unavailable_ = false;
  emit changed();
  platform::detach(runCallMembers(), QStringLiteral("chat call members"));
}

QCoro::Task<void> RoomCalling::runCallMembers() {
  platform::AliveGuard alive = lifetime_.guard();
  // The shared pointer lives in the coroutine frame and keeps the service alive across the wait.
  std::shared_ptr<ChatRoomsService> service = screen_.container().read(roomServiceProvider);
  const QString roomId = screen_.roomId();
  CallTargets targets;
  // The lambda writes to targets by reference, which holds because the attempt is awaited in this
  // same frame.
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<CallTargets> asking = service->getCallTargets(roomId);
    targets = co_await std::move(asking);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.room", "no call targets: nobody to call", ran.failure());
    targets = CallTargets{};  // any failure: nobody to call
  }
  // The guard comes first: if this object is gone, screen_ must not be read.
  if (!alive || screen_.ended()) co_return;
  if (screen_.standing()->direct()) {
    for (const CallTarget& t : targets.members) {
      // Both must hold: the member is the peer and has an extension. A peer with extension 204 is
      // dialled as voice at once and no sheet is offered; if no member passes, the unavailable
      // note is shown.
      if (t.userId != screen_.standing()->peerUserId().value_or(QString()) || t.extension.value_or(QString()).isEmpty())
        continue;
      QCoro::Task<void> dialling = runDial(*t.extension, false);
      co_await std::move(dialling);
      co_return;
    }
    unavailable_ = true;
    emit changed();
    co_return;
  }
  QList<CallTargetRow> rows;
  if (targets.conference)
    rows.append({QStringLiteral("chat-call-conference"), QStringLiteral("conference"), targets.conference->name,
                 targets.conference->extension, targets.conference->extension});
  for (const CallTarget& t : targets.members) {
    if (t.extension.value_or(QString()).isEmpty()) continue;
    rows.append({QStringLiteral("chat-call-member-") + t.userId, QStringLiteral("member"), t.displayName, *t.extension,
                 *t.extension});
  }
  // A member the server lists twice is offered once.
  targets_->setItems(platform::firstOfEachKey(std::move(rows), &CallTargetRow::key));
  // Members without an extension were skipped above, so a room can have many members and still
  // count as unavailable. A failed request ends here too, with no rows.
  unavailable_ = targets_->size() == 0;
  emit changed();
  if (targets_->size() > 0) emit targetsReady();
}

void RoomCalling::startRoomCall(bool video) {
  if (!screen_.room()) return;
  unavailable_ = false;
  emit changed();
  platform::detach(runStartRoomCall(video), QStringLiteral("chat room call start"));
}

QCoro::Task<void> RoomCalling::runStartRoomCall(bool video) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatCollabService> collab = screen_.container().read(collabServiceProvider);
  std::optional<ChatCall> call;
  std::optional<ChatError> failure;
  try {
    QCoro::Task<ChatCall> starting = collab->startRoomCall(screen_.roomId(), video);
    call = co_await std::move(starting);
  } catch (const ChatError& e) {
    // C++ does not allow co_await inside a catch handler, so the error is carried out and dealt
    // with below. Exceptions of other types are not caught here and leave the coroutine.
    failure = e;
  }
  if (!alive || screen_.ended()) co_return;
  if (failure) {
    // A server without room calls: a voice call of a direct room rings the peer instead.
    if (!failure->code && screen_.standing()->direct() && !video) {
      // runCallMembers() looks up the peer's extension itself and sets the unavailable note when
      // there is none, so no toast is sent on this route.
      QCoro::Task<void> calling = runCallMembers();
      co_await std::move(calling);
    } else {
      emit screen_.toastRequested(chatActionErrorKey(*failure), {});
    }
    co_return;
  }
  // call holds a value here, because the failure case has already returned.
  QCoro::Task<void> dialling = runDial(call->dial, video);
  co_await std::move(dialling);
}

void RoomCalling::dialNumber(const QString& number, bool video) {
  // " 204 " is dialled as "204", and a blank entry does nothing.
  if (number.trimmed().isEmpty()) return;
  platform::detach(runDial(number.trimmed(), video), QStringLiteral("chat dial"));
}

// The number is taken by value, as the caller's string may be gone before dialling ends.
QCoro::Task<void> RoomCalling::runDial(QString number, bool video) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<recents::CallPlacer> placer = screen_.container().read(recents::callPlacerProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<void> dialling = placer->dial(number, video);
    co_await std::move(dialling);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    // Checked before the toast, which goes out through screen_.
    if (!alive) co_return;
    qWarning().noquote() << "[chat room] the call did not start:"
                         << qUtf8Printable(platform::describeError(ran.failure()));
    emit screen_.toastRequested(QStringLiteral("app.chat.call_failed"), {});
  }
}

}  // namespace tarn::chat
