/*
 * Decides when a chat event or an ended call becomes a notice and emits it for the view. Lifecycle
 * and sign-in changes meet in onNoticeHostChange(), which opens or closes the chat subscription.
 * Each new-message event starts its own chatStep(), which waits for the user's id, loads the room
 * and the message, and counts the burst last. Because a step suspends several times, it checks
 * again after waiting whether a notice is still wanted. Ended calls take a shorter path through
 * onCallEnded() with a counter of their own.
 */
#include "app/notify/inapp/in_app_notice_host.h"

#include "app/call/phone/phone_controller.h"
#include "app/chat/model/message_list.h"
#include "app/chat/model/open_rooms.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/state/me_profile_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/screens/screen_states.h"

#include <QtCore/QCoreApplication>

namespace tarn::notify {

// Narrowed to the one field, so the host is not woken by other changes of the phone's state.
const platform::Provider<std::optional<call::CallInfo>> lastEndedCallProvider(
    QStringLiteral("lastEndedCallProvider"), [](platform::Ref& ref) {
      return ref.watch(
          platform::select(call::phoneControllerProvider, [](const call::PhoneState& s) { return s.lastEndedCall; }));
    });

InAppNoticeHostState::InAppNoticeHostState(platform::AppLifecycleHub* hub, QObject* parent)
    : ScreenState(QStringLiteral("InAppNoticeHost"), parent), hub_(hub) {}

// Called here because a virtual call made from the base destructor would no longer reach this
// class's onEnd().
InAppNoticeHostState::~InAppNoticeHostState() { end(); }

void InAppNoticeHostState::onStart() {
  platform::ProviderContainer& c = container();
  lifecycle_ = (hub_ ? *hub_ : platform::AppLifecycleHub::instance()).current();
  signedIn_ = std::holds_alternative<auth::AuthSignedIn>(c.read(auth::authStateProvider));
  observeLifecycle(
      QStringLiteral("appLifecycle"),
      [this](platform::AppLifecycle l) {
        lifecycle_ = l;
        onNoticeHostChange();
      },
      hub_);
  // Later changes only: neither listener runs for the values found now.
  authListener_ = c.listen(auth::authStateProvider, [this](const auth::AuthState*, const auth::AuthState& next) {
    signedIn_ = std::holds_alternative<auth::AuthSignedIn>(next);
    onNoticeHostChange();
  });
  callListener_ = c.listen(lastEndedCallProvider, [this](const std::optional<call::CallInfo>* previous,
                                                         const std::optional<call::CallInfo>& next) {
    const std::optional<call::CallInfo> before = previous ? *previous : std::nullopt;
    // Told after the phone's change has settled, not inside it.
    QMetaObject::invokeMethod(
        this, [this, before, next] { onCallEnded(before, next); }, Qt::QueuedConnection);
  });
  // The listeners report later changes only, so the state found at start is applied by hand.
  onNoticeHostChange();
}

void InAppNoticeHostState::onEnd() {
  authListener_.cancel();
  callListener_.cancel();
  chatEvents_.reset();
  meListener_.reset();
  // Settling the id as empty wakes any chatStep() still waiting for it, which then ends without a
  // notice.
  myId_.resolve(QString());
  bursts_.clear();
}

// chatEvents_ doubles as the record of whether following is on, so a call that changes nothing in
// the outcome does nothing. Going to the background and returning therefore closes and reopens the
// subscription, and the bursts start again from zero.
void InAppNoticeHostState::onNoticeHostChange() {
  const bool active = isShown() && inFront() && signedIn_;
  if (active && !chatEvents_) {
    // The previous follow ended by settling the promise as empty; a fresh one makes new steps wait
    // for the real id.
    myId_ = {};
    knownId_.clear();
    meListener_ = container().listen(types::meProfileProvider, [this](const std::optional<core::MeProfile>*,
                                                                      const std::optional<core::MeProfile>& me) {
      if (me) knowMyId(me->userId);
    });
    // Covers a profile that is already loaded, for which the listener just added would stay
    // silent.
    if (const std::optional<core::MeProfile> me = container().read(types::meProfileProvider)) knowMyId(me->userId);
    // Taken as the baseline, so an event that happened before following began is not announced as
    // new.
    lastChat_ = container().read(chat::chatEventsProvider);
    chatEvents_ =
        container().listen(chat::chatEventsProvider, [this](const chat::ChatEventsState& next) { onChatEvents(next); });
    emit followingChanged();
  } else if (!active && chatEvents_) {
    chatEvents_.reset();
    meListener_.reset();
    myId_.resolve(QString());
    bursts_.clear();
    emit followingChanged();
  }
}

// An empty id is ignored and leaves the steps waiting. Example: after "u1" has settled, "u2"
// replaces the promise and settles the new one, while a repeated "u1" keeps the old one.
void InAppNoticeHostState::knowMyId(const QString& id) {
  if (id.isEmpty()) return;
  // Another account's profile: later steps wait on the new id.
  if (myId_.isSettled() && knownId_ != id) myId_ = {};
  knownId_ = id;
  myId_.resolve(id);
}

void InAppNoticeHostState::onChatEvents(const chat::ChatEventsState& next) {
  // The new state is stored before any early return, so the next event is compared with its direct
  // predecessor.
  const chat::ChatEventsState previous = std::exchange(lastChat_, next);
  if (next.counter == previous.counter || !next.lastEvent || next.lastEvent == previous.lastEvent) return;
  const chat::ChatStreamItem& event = *next.lastEvent;
  if (event.type != u"chat.message_created") return;
  const std::optional<QString> roomId = event.text("room_id");
  if (!roomId || roomId->isEmpty() || !isShown() || !inFront()) return;
  platform::detach(chatStep(*roomId, event.text("sender_user_id").value_or(QString())),
                   QStringLiteral("[notify] in-app notice"));
}

// The ids are taken by value because the coroutine outlives the caller's strings.
QCoro::Task<void> InAppNoticeHostState::chatStep(QString roomId, QString eventSender) {
  const platform::AliveGuard shown = shownGuard();
  const QString key = chat::chatRoomKey(roomId);
  if (chat::isRoomOpen(key)) {
    // The user is looking at this room, so its next burst counts from one.
    bursts_.remove(key);
    co_return;
  }
  // A local copy is awaited because myId_ may be replaced while this step is suspended.
  platform::Promise<QString> knowing = myId_;
  const QString myId = co_await knowing;
  // The user's own message from another device tells nothing new.
  if (!shown || myId.isEmpty() || myId == eventSender) co_return;
  const std::shared_ptr<chat::ChatRoomsService> rooms = container().read(chat::roomServiceProvider);
  if (!rooms) co_return;
  std::optional<chat::ChatRoomDetail> detail;
  std::optional<chat::ChatMessagePage> page;
  try {
    QCoro::Task<chat::ChatRoomDetail> loading = rooms->loadRoom(roomId);
    detail = co_await std::move(loading);
    // A quiet room ends the step before the message is requested.
    if (!shown || roomIsQuiet(detail->room, core::nowFor(*this))) co_return;
    QCoro::Task<chat::ChatMessagePage> fetching = rooms->messages().fetchMessages(roomId, 1);
    page = co_await std::move(fetching);
  } catch (...) {
    platform::noteHandledFailure("notify", "no in-app notice for a new message");
    co_return;
  }
  // The room may have been opened during the two requests, in which case the message is already in
  // view.
  if (!shown || chat::isRoomOpen(key) || page->items.isEmpty()) co_return;
  const chat::ChatMessage& message = page->items.last();
  const std::optional<NoticeText> preview = inAppMessagePreview(message);
  if (!preview) co_return;
  // The one on screen may have signed out or gone to the background meanwhile.
  if (!chatEvents_) co_return;
  // Counted only after every check has passed, so messages that give no notice do not raise the
  // number in the title.
  const int count = countChatBurst(bursts_, key, core::nowFor(*this));
  emit notice(chatNotice(*detail, message, eventSender, *preview, count).toVariant());
}

void InAppNoticeHostState::onCallEnded(const std::optional<call::CallInfo>& previous,
                                       const std::optional<call::CallInfo>& next) {
  // The queued call may arrive after the app has left the front or the host has ended, so both are
  // checked here and not when the change came in.
  if (!isShown() || !next || next == previous || !inFront() || !isMissedIncoming(*next)) return;
  const int count = countMissedCall(missed_, core::nowFor(*this));
  setKept(QStringLiteral("counter"), count);
  emit missedCountChanged();
  emit notice(missedCallNotice(*next, count).toVariant());
}

void InAppNoticeHostState::tapped(const QString& key) {
  // The same key is written by missedCallNotice(); any other key is taken as a chat room's, and
  // removing one without a burst does nothing.
  if (key == u"calls:missed") {
    missed_ = {};
    setKept(QStringLiteral("counter"), 0);
    emit missedCountChanged();
    return;
  }
  bursts_.remove(key);
}

}  // namespace tarn::notify

TARN_SCREEN_STATE(InAppNoticeHost) { return new tarn::notify::InAppNoticeHostState(); }
