/*
 * Runs the life of one conversation screen: start() subscribes to the inbox list, starts the
 * timers and loads the first page, and end() undoes it. A successful load opens the way for side
 * loads and polls, whose results go to the header, composer, attachments and timeline parts.
 * Requests are detached coroutines, so they take a guard first and check it after waiting, before
 * they change the screen. The parts share the busy flag, the problem and the changed signal kept
 * here.
 */
#include "app/inbox/team/inbox_conversation_state.h"

#include "app/core/directory/users_api.h"
#include "app/core/state/me_profile_state.h"
#include "app/core/support/clock_providers.h"
#include "app/inbox/team/inbox_repository.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/recents/public/jira_issues.h"

namespace tarn::inbox {

namespace {

// A side load's answer, applied (and said) while the screen is shown; a failure leaves what
// was there.
template <typename T, typename F>
QCoro::Task<void> applyLater(QCoro::Task<T> task, F onValue, platform::AliveGuard alive) {
  QCoro::Task<bool> step = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        // The inner lambda refers to task, alive and onValue in the outer coroutine's frame, which
        // stays valid because the outer one awaits the step before it ends.
        T value = co_await std::move(task);
        if (!alive) co_return;
        onValue(std::move(value));
      },
      "inbox.team", "a side load failed; the next poll or show tries again");
  co_await std::move(step);
}

template <typename T, typename F>
void applyWhile(InboxConversationScreenState& screen, QCoro::Task<T> task, F onValue) {
  // The screen is held by reference; that works because applyLater checks the guard before calling
  // this. changed follows the value, so listeners read the new state.
  auto applying = [&screen, onValue = std::move(onValue)](T value) mutable {
    onValue(std::move(value));
    emit screen.changed();
  };
  platform::detach(applyLater<T>(std::move(task), std::move(applying), screen.shown().guard()),
                   QStringLiteral("[inbox] side load"));
}

}  // namespace

// Each part receives the screen before it is fully built, so a part's constructor must not use its
// siblings yet.
InboxConversationScreenState::InboxConversationScreenState(QObject* parent)
    : ViewModel(parent),
      header_(std::make_unique<InboxConversationHeader>(*this)),
      timeline_(std::make_unique<InboxTimelineState>(*this)),
      composer_(std::make_unique<InboxComposerState>(*this)),
      attachments_(std::make_unique<InboxAttachmentsState>(*this)),
      files_(std::make_unique<InboxFilesState>(*this)),
      actions_(std::make_unique<InboxActionsState>(*this)) {}

InboxConversationScreenState::~InboxConversationScreenState() { end(); }

void InboxConversationScreenState::start(const QString& conversationId) {
  if (!shown_.begin()) return;
  // Set before the subscriptions and the load, because both end up in code that looks the
  // conversation up by this id.
  id_ = conversationId;
  platform::ProviderContainer& c = container();
  repo_ = c.read(inboxRepositoryProvider);
  watch(inboxNotifierProvider, [this](const InboxState& s) {
    list_ = s;
    // A negative count means that no list state has been seen, so the first one is only recorded.
    // Later a change, say from 4 to 5, triggers a poll.
    if (seenEvents_ >= 0 && s.eventCount != seenEvents_) poll();
    seenEvents_ = s.eventCount;
    emit changed();
  });
  try {
    watch(recents::jiraIssuesAvailableProvider, [this](bool available) {
      if (actions_->setJiraAvailable(available)) emit changed();
    });
  } catch (const std::exception&) {
    platform::noteHandledFailure("inbox.team", "no sign-in state: no Jira issues");
    actions_->setJiraAvailable(false);  // a screen without a sign-in state (a test's) offers no Jira issues
  }
  ticks_.start(
      c.read(inboxTimersProvider), c.read(core::clockProvider), c.read(types::inboxPollIntervalProvider), 6,
      shown_.guard(), [this] { return list_.live; }, [this] { poll(); });
  // Comes last because it needs the repository and the id set above.
  load();
}

// Stops the sources of new callbacks. Requests already under way are not cancelled here; they find
// out from their guards when they resume. A repeated call returns at the first line.
void InboxConversationScreenState::end() {
  if (!shown_.end()) return;
  ticks_.stop();
  typingTimer_.cancel();
  releaseSubscriptions();
  files_->stop();
}

// The list's copy is the fresher one; own_ covers a conversation that the list does not hold.
// Before the load, a conversation outside the list gives none.
std::optional<InboxConversation> InboxConversationScreenState::current() const {
  for (const InboxConversation& c : list_.conversations)
    if (c.id == id_) return c;
  return own_;
}

// Clears the previous problem too. Each call needs a matching endWork on every path where the
// screen is still shown, or busy stays set.
void InboxConversationScreenState::beginWork() {
  busy_ = true;
  problem_.reset();
  emit changed();
}

void InboxConversationScreenState::endWork(std::optional<InboxProblem> problem) {
  busy_ = false;
  // No problem passed means that problem_ is left alone, not cleared; beginWork has already done
  // that.
  if (problem) problem_ = problem;
  emit changed();
}

void InboxConversationScreenState::refreshList() { container().readNotifier(inboxNotifierProvider).refresh(); }

// Updates both places that current() reads, so the new version shows whether or not the list holds
// the conversation.
void InboxConversationScreenState::conversationChanged(const InboxConversation& c) {
  container().readNotifier(inboxNotifierProvider).upsert(c);
  own_ = c;
  emit changed();
}

void InboxConversationScreenState::load() {
  if (!shown_.showing()) return;
  loadFailure_.reset();
  emit changed();
  platform::detach(runLoad(), QStringLiteral("[inbox] conversation load"));
}

QCoro::Task<void> InboxConversationScreenState::runLoad() {
  const platform::AliveGuard alive = shown_.guard();
  // The repository and id are copied because the code between the two requests runs without a
  // guard check and so must not read the members.
  std::shared_ptr<InboxRepository> repo = repo_;
  const QString id = id_;
  QCoro::Task<platform::Outcome<void>> loading = platform::outcomeOf([&]() -> QCoro::Task<void> {
    // A copy from the list saves a request; only a conversation not found there is fetched.
    std::optional<InboxConversation> conv = current();
    if (!conv) {
      QCoro::Task<InboxConversation> reading = repo->getConversation(id);
      conv = co_await std::move(reading);
    }
    QCoro::Task<QList<InboxMessage>> fetching = repo->listMessagesBefore(id, std::nullopt);
    QList<InboxMessage> page = co_await std::move(fetching);
    if (!alive) co_return;
    // own_ is set before startSideLoads, which reads current(), and loaded_ is what lets poll()
    // run.
    own_ = conv;
    loaded_ = true;
    timeline_->setFirstPage(page);
    startSideLoads();
    if (conv->unreadCount > 0) {
      // Wrapped in a step of its own, so a failure here is noted and does not turn a finished load
      // into a failed one.
      QCoro::Task<bool> marking = platform::stepOrNote(
          [&]() -> QCoro::Task<void> {
            QCoro::Task<InboxConversation> marked = repo->markRead(id);
            const InboxConversation read = co_await std::move(marked);
            if (alive) conversationChanged(read);
          },
          "inbox.team", "the conversation was not marked read; offline, the outbox answers without one");
      co_await std::move(marking);
    }
  });
  const platform::Outcome<void> loaded = co_await std::move(loading);
  if (loaded) co_return;
  const core::ApiFailure* failure = platform::errorAs<core::ApiFailure>(loaded.failure());
  if (!failure)
    platform::noteHandledFailure("inbox.team", "the conversation was not read; the screen shows the failure",
                                 loaded.failure());
  // The comma puts the signal under the same condition as the assignment. An error that is not an
  // ApiFailure is shown as a default one.
  if (alive) loadFailure_ = failure ? *failure : core::ApiFailure{}, emit changed();
}

// Starts the loads without waiting for any of them, so they may finish in any order and one
// failure does not hold up the rest.
void InboxConversationScreenState::startSideLoads() {
  const std::optional<InboxConversation> conv = current();
  if (!conv) return;
  std::shared_ptr<InboxRepository> repo = repo_;
  const QString id = id_;
  auto saved = [](std::shared_ptr<InboxRepository> r, QString kind) { return r->quickReplies(std::move(kind)); };
  applyWhile(*this, saved(repo, conv->channelKind),
             [this](QList<QuickReply> list) { composer_->setSaved(std::move(list)); });
  applyWhile(*this, repo->mediaCapabilities(id), [this](std::optional<InboxMediaCapabilities> caps) {
    // An empty answer is dropped, so it does not overwrite capabilities that are already known.
    if (caps) attachments_->setCapabilities(caps);
  });
  if (conv->channelKind == u"live_chat" && conv->status != u"archived") {
    // The timer is kept in a member so that end() can cancel it.
    typingTimer_ = ticks_.timers()->periodic(platform::Millis(2500), [this, alive = shown_.guard()] {
      if (!alive) return;
      applyWhile(*this, repo_->visitorTyping(id_), [this](bool typing) { header_->setVisitorTyping(typing); });
    });
  }
  // The agent's name: the directory's name of the signed-in user.
  const std::optional<core::MeProfile> me = container().read(types::meProfileProvider);
  if (me) {
    const QString userId = me->userId;
    // A coroutine lambda without captures: the lambda object may be gone before the search ends,
    // but its parameters live on in the coroutine's frame.
    auto find = [](std::shared_ptr<core::ApiClient> api, QString user) -> QCoro::Task<QString> {
      std::optional<QString> cursor;
      // Asks for 200 people at a time and stops after 100 pages, so at most 20,000 entries are
      // searched. A user not found gives an empty name.
      for (int page = 0; page < 100; ++page) {
        auto waiting =
            api->group<contacts::UsersApi>().directoryPeople(std::nullopt, std::nullopt, cursor, 200, std::nullopt, {});
        const contacts::DirectoryPage p = co_await std::move(waiting);
        for (const contacts::DirectoryPerson& person : p.items)
          if (person.userId == user) co_return (person.firstName + u' ' + person.lastName).trimmed();
        if (!p.nextCursor || p.nextCursor->isEmpty()) break;
        cursor = p.nextCursor;
      }
      co_return QString();
    };
    applyWhile(*this, find(repo->api(), userId), [this](QString name) { composer_->setAgentName(std::move(name)); });
  }
  // The department's name, from the directory's first page.
  if (conv->departmentId) {
    auto name = [](std::shared_ptr<core::ApiClient> api, QString dept) -> QCoro::Task<QString> {
      auto waiting = api->group<contacts::UsersApi>().directoryPeople(std::nullopt, std::nullopt, std::nullopt, 200,
                                                                      std::nullopt, {});
      const contacts::DirectoryPage p = co_await std::move(waiting);
      // The name is taken from the first listed person of that department who carries one; if
      // nobody on the page does, it is empty.
      for (const contacts::DirectoryPerson& person : p.items)
        if (person.departmentId == dept && person.departmentName) co_return *person.departmentName;
      co_return QString();
    };
    applyWhile(*this, name(repo->api(), *conv->departmentId),
               [this](QString n) { header_->setDepartment(std::move(n)); });
  }
}

void InboxConversationScreenState::poll() {
  // Both the timer and list events call this, so a request made while a poll is running is
  // dropped, as is one before the first page.
  if (ticks_.polling() || !loaded_ || !shown_.isAlive()) return;
  // Claimed before the coroutine starts, so no second poll can slip in; runPoll gives the claim
  // back.
  ticks_.claimPoll();
  platform::detach(runPoll(), QStringLiteral("[inbox] poll"));
}

QCoro::Task<void> InboxConversationScreenState::runPoll() {
  const platform::AliveGuard alive = shown_.guard();
  QCoro::Task<platform::Outcome<QList<InboxMessage>>> fetching =
      platform::outcomeOf([&] { return repo_->listMessagesAfter(id_, pollAnchor(timeline_->messageList())); });
  const platform::Outcome<QList<InboxMessage>> fresh = co_await std::move(fetching);
  if (!fresh) platform::noteHandledFailure("inbox.team", "the poll failed; the next one tries again", fresh.failure());
  if (!alive) co_return;
  // Released after success and failure alike, otherwise one failed poll would block all later
  // ones. Only a success has messages to merge.
  ticks_.pollDone();
  if (fresh) timeline_->merge(fresh.value());
}

}  // namespace tarn::inbox
