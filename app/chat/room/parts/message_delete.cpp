/*
 * Carries the removal of messages from a tap to the server's answer. `hide` and `remove` copy the
 * loaded message and start a coroutine, which hands MessageActions a callback made by `asker`;
 * that callback publishes a question through `ask` and sleeps until `answer` emits `answered`. The
 * ActionNotice that comes back is turned by `report` into the hold dialog, an error or nothing.
 * `busy_` is shared by the three entry points, so a new removal is turned away while one is under
 * way.
 */
#include "app/chat/room/parts/message_delete.h"

#include "app/chat/model/chat_error_keys.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/parts/retention_editor.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/next_signal.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

namespace tarn::chat {

MessageDeleteState::MessageDeleteState(QObject* parent) : RoomScreenPart(Follow::everyChange, parent) {}

// A question still open is answered "no", so that its action ends without sending.
MessageDeleteState::~MessageDeleteState() {
  // The lifetime ends before the signal, so a coroutine that the signal wakes finds its guard
  // false and leaves the members alone.
  lifetime_.end();
  if (!question_.isEmpty()) emit answered(false);
}

// Gives a copy, so the coroutine keeps its own message while the room's list changes. No room, a
// disposed room and an id that is not loaded all give nothing, and the callers then do nothing.
std::optional<ChatMessage> MessageDeleteState::loaded(const QString& messageId) const {
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  if (!room || room->disposed()) return std::nullopt;
  for (const ChatMessage& m : room->messages())
    if (m.id == messageId) return m;
  return std::nullopt;
}

void MessageDeleteState::hide(const QString& messageId) {
  // QCoro tasks run at once up to their first suspension, so `busy_` is already set when `hide`
  // returns and a second tap stops here.
  if (busy_ || !screenRoom()) return;
  if (std::optional<ChatMessage> m = loaded(messageId))
    platform::detach(runHide(std::move(*m)), QStringLiteral("chat hide message"));
}

void MessageDeleteState::remove(const QString& messageId) {
  if (busy_ || !screenRoom()) return;
  if (std::optional<ChatMessage> m = loaded(messageId))
    platform::detach(runDelete(std::move(*m)), QStringLiteral("chat delete message"));
}

void MessageDeleteState::removePicked() {
  if (busy_ || !screenRoom() || !screen_ || !screen_->selection()->selecting()) return;
  platform::detach(runRemovePicked(), QStringLiteral("chat delete picked"));
}

void MessageDeleteState::answer(bool yes) {
  if (question_.isEmpty()) return;
  // Cleared before `answered` goes out: a second call for the same dialog then stops at the check
  // above, and a question asked by the woken coroutine is not wiped.
  question_.clear();
  emit changed();
  emit answered(yes);
}

void MessageDeleteState::closeHold() {
  if (!holdShown_) return;
  holdShown_ = false;
  emit changed();
}

QCoro::Task<bool> MessageDeleteState::ask(ConfirmRequest request, QString kind) {
  QPointer<MessageDeleteState> self = this;
  question_ = QVariantMap{{QStringLiteral("kind"), kind},
                          {QStringLiteral("titleKey"), request.titleKey},
                          {QStringLiteral("bodyKey"), request.bodyKey},
                          {QStringLiteral("confirmKey"), request.confirmKey}};
  emit changed();
  const std::optional<bool> yes = co_await platform::nextSignal(this, &MessageDeleteState::answered);
  co_return self&& yes.value_or(false);
}

ConfirmAsk MessageDeleteState::asker() {
  QPointer<MessageDeleteState> self = this;
  return [self](ConfirmRequest request) -> QCoro::Task<bool> {
    if (!self) co_return false;
    // The kind is read from the confirm key: "app.chat_x.delete_for_me" gives "hide", every other
    // key "delete". If that key is renamed, this line must follow, or hiding would be shown as
    // deleting.
    const QString kind =
        request.confirmKey == u"app.chat_x.delete_for_me" ? QStringLiteral("hide") : QStringLiteral("delete");
    QCoro::Task<bool> asking = self->ask(std::move(request), kind);
    co_return co_await std::move(asking);
  };
}

void MessageDeleteState::report(const ActionNotice& notice) {
  // The hold dialog goes first and drops any error in the same notice. An action error needs the
  // screen's send line; once the screen is gone it falls back to the toast.
  if (notice.holdDialog) {
    holdShown_ = true;
    emit changed();
    return;
  }
  if (!notice.error) return;
  if (notice.report == ActionNotice::Report::actionError && screen_)
    screen_->sendLine()->showActionError(*notice.error);
  else
    emit toast(chatErrorKey(*notice.error));
}

QCoro::Task<void> MessageDeleteState::runHide(ChatMessage message) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  busy_ = true;
  MessageActions actions = MessageActions::forRoom(container(), room);
  ActionNotice notice;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<ActionNotice> hiding = actions.hideMessage(std::move(message), asker());
    notice = co_await std::move(hiding);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    qWarning().noquote() << "[chat room] message not hidden:" << qUtf8Printable(platform::describeError(ran.failure()));
    // Whatever escaped `hideMessage` becomes a blank ChatError, so that `report` has an error to
    // show; the details go to the log alone.
    notice.error = ChatError{};
  }
  if (!alive) co_return;
  busy_ = false;
  report(notice);
}

// The room's flag, or its retention's: read now, as the hold may have begun since the room was
// loaded. A retention that cannot be read leaves it to the flag and the server, which refuses.
QCoro::Task<bool> MessageDeleteState::holdNow(std::shared_ptr<ChatRoomState> room) {
  std::optional<bool> retentionHold;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
    QCoro::Task<MessageRetention> reading = api->group<MessageRetentionApi>().fetch(room->roomId());
    retentionHold = (co_await std::move(reading)).onHold;
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    qDebug().noquote() << "[chat room] retention not read before a delete:"
                       << qUtf8Printable(platform::describeError(ran.failure()));
  }
  // Only the room and locals are used after the wait, so the part may be gone by now; callers
  // check their own guard. With no detail loaded the retention alone decides, and one that could
  // not be read counts as no hold.
  co_return room->detail() ? holdInForce(room->detail()->room, retentionHold) : retentionHold.value_or(false);
}

QCoro::Task<void> MessageDeleteState::runDelete(ChatMessage message) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  busy_ = true;
  QCoro::Task<bool> holding = holdNow(room);
  const bool hold = co_await std::move(holding);
  if (!alive) co_return;
  MessageActions actions = MessageActions::forRoom(container(), room);
  ActionNotice notice;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<ActionNotice> deleting = actions.deleteForEveryone(std::move(message), hold, asker());
    notice = co_await std::move(deleting);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    qWarning().noquote() << "[chat room] message not deleted:"
                         << qUtf8Printable(platform::describeError(ran.failure()));
    notice.error = ChatError{};
  }
  if (!alive) co_return;
  busy_ = false;
  report(notice);
}

QCoro::Task<void> MessageDeleteState::runRemovePicked() {
  platform::AliveGuard alive = lifetime_.guard();
  busy_ = true;
  QCoro::Task<bool> holding = holdNow(screenRoom());
  const bool hold = co_await std::move(holding);
  if (!alive) co_return;
  // Released before the outcome is shown: this coroutine only checks the hold, and the deletion
  // itself is left to whoever takes `pickedAsked`. The selection is looked at again below since it
  // may have ended during the read.
  busy_ = false;
  if (hold) {
    holdShown_ = true;
    emit changed();
  } else if (screen_ && screen_->selection()->selecting())
    emit pickedAsked();
}

}  // namespace tarn::chat
