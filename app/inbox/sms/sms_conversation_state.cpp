/*
 * Runs one open SMS thread: start() reads what the thread list already knows, subscribes to SMS
 * activity and refresh signals, starts the poll ticks and loads the messages, and end() stops the
 * ticks and subscriptions. Ticks and signals meet in poll(), which hands the newest page to the
 * timeline and marks the thread read when takePoll() returns true. The coroutines take a guard
 * from shown_ and check it after a wait, before they touch the screen. The sending flag and send
 * problem are kept here for the parts to share.
 */
#include "app/inbox/sms/sms_conversation_state.h"

#include "app/core/support/clock_providers.h"
#include "app/inbox/public/sms.h"
#include "app/inbox/sms/sms_notifier.h"
#include "app/inbox/sms/sms_repository.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

namespace tarn::inbox {

// The parts get *this while it is still being built, so a part's constructor must not call methods
// that need its later siblings. The timeline comes first because loaded() and ownLine() read it.
SmsConversationScreenState::SmsConversationScreenState(QObject* parent)
    : ViewModel(parent),
      timeline_(std::make_unique<SmsTimelineState>(*this)),
      composer_(std::make_unique<SmsComposerState>(*this)),
      voice_(std::make_unique<SmsVoiceState>(*this)),
      actions_(std::make_unique<SmsActionsState>(*this)) {}

SmsConversationScreenState::~SmsConversationScreenState() { end(); }

void SmsConversationScreenState::start(const QString& conversationId) {
  if (!shown_.begin()) return;
  id_ = conversationId;
  platform::ProviderContainer& c = container();
  repo_ = c.read(smsRepositoryProvider);
  // The thread as the list has it (read once): its peer, and whether it has unread messages.
  std::optional<SmsConversation> listed;
  for (const SmsConversation& t : c.read(smsConversationsProvider).items)
    if (t.id == id_) listed = t;
  if (listed) peer_ = listed->peer;
  watch(smsActivityProvider, [this](const types::SmsActivity& a) {
    // The first report only sets the mark: with 7 events at the start nothing is polled, and the
    // change to 8 polls.
    if (seenEvents_ >= 0 && a.eventCount != seenEvents_) poll();
    seenEvents_ = a.eventCount;
  });
  watch(smsRefreshCounterProvider, [this, first = true](const int&) mutable {
    // The first call brings the value the counter already had, which is not a refresh.
    if (!first) poll();
    first = false;
  });
  ticks_.start(
      c.read(smsTimersProvider), c.read(core::clockProvider), c.read(types::smsPollIntervalProvider), 12,
      shown_.guard(), [this] { return container().read(smsActivityProvider).live; }, [this] { poll(); });
  if (!peer_ && !id_.isEmpty()) {
    // The lambda captures nothing and takes parameters, since those are copied into the coroutine
    // frame while captures would die with the temporary lambda.
    platform::detach(
        [](SmsConversationScreenState* self, std::shared_ptr<SmsRepository> repo, QString id,
           platform::AliveGuard alive) -> QCoro::Task<void> {
          QCoro::Task<bool> reading = platform::stepOrNote(
              [&]() -> QCoro::Task<void> {
                auto task = repo->getConversation(id);
                const SmsConversation t = co_await std::move(task);
                if (!alive || self->peer_) co_return;
                self->peer_ = t.peer;
                emit self->changed();
              },
              "inbox.sms", "the conversation's peer was not read");
          co_await std::move(reading);
        }(this, repo_, id_, shown_.guard()),
        QStringLiteral("[sms] thread"));
  }
  // A thread that is not in the list counts as unread, because its count is unknown.
  const bool unread = !listed || listed->unreadCount > 0;
  platform::detach(
      [](SmsConversationScreenState* self, bool markAfter, platform::AliveGuard alive) -> QCoro::Task<void> {
        auto loading = self->timeline_->fetch(false);
        co_await std::move(loading);
        // After a failed load nothing is marked read, as the new messages were never shown.
        if (!alive || self->timeline_->failed() || !markAfter) co_return;
        auto marking = self->runMarkRead();
        co_await std::move(marking);
      }(this, unread, shown_.guard()),
      QStringLiteral("[sms] first load"));
}

void SmsConversationScreenState::end() {
  if (!shown_.end()) return;
  voice_->stop();
  ticks_.stop();
  releaseSubscriptions();
}

void SmsConversationScreenState::beginSend() {
  sending_ = true;
  sendError_.reset();
  emit changed();
}

void SmsConversationScreenState::sendFailed(SmsSendProblem problem) {
  sending_ = false;
  sendError_ = problem;
  emit changed();
}

void SmsConversationScreenState::refreshList() { container().readNotifier(smsConversationsProvider).refresh(); }

void SmsConversationScreenState::load() {
  if (!shown_.showing()) return;
  platform::detach(timeline_->fetch(false), QStringLiteral("[sms] load"));
}

void SmsConversationScreenState::poll() {
  // A call during a poll or a load is dropped, not queued; a later tick or signal polls again.
  if (!shown_.isAlive() || ticks_.polling() || timeline_->loading() || !timeline_->loaded()) return;
  ticks_.claimPoll();
  platform::detach(runPoll(), QStringLiteral("[sms] poll"));
}

QCoro::Task<void> SmsConversationScreenState::runPoll() {
  const platform::AliveGuard alive = shown_.guard();
  QCoro::Task<bool> polling = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<SmsRepository> repo = repo_;
        auto task = repo->listMessages(id_, std::nullopt, kSmsPage);
        const SmsMessagePage page = co_await std::move(task);
        if (!alive) co_return;
        if (timeline_->takePoll(page.items)) {
          auto marking = runMarkRead();
          co_await std::move(marking);
        }
      },
      "inbox.sms", "a poll failed; the next tick tries again");
  co_await std::move(polling);
  // An early co_return in the step ends only the step, so the claim taken in poll() is released
  // here as long as the screen is still shown.
  if (alive) ticks_.pollDone();
}

QCoro::Task<void> SmsConversationScreenState::runMarkRead() {
  const platform::AliveGuard alive = shown_.guard();
  QCoro::Task<bool> marking = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<SmsRepository> repo = repo_;
        auto task = repo->markRead(id_);
        const SmsConversation t = co_await std::move(task);
        if (!alive) co_return;
        // The returned thread replaces its row in the list, so the unread count follows without
        // fetching the list.
        container().readNotifier(smsConversationsProvider).replaceConversation(t);
      },
      "inbox.sms", "the read mark was not sent; the next refresh catches up");
  co_await std::move(marking);
}

}  // namespace tarn::inbox
