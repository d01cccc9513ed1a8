/*
 * Keeps the team inbox list current by polling, by reacting to stream events and by paging back on
 * request. The build starts polling and listens for activity; first pages are fetched per live
 * status and then either replace the list or are merged into it, so that older pages already
 * loaded survive a refresh. Which statuses have more to load is tracked beside the list and
 * decides what loadMore asks for. Work that waits on the network compares its generation and alive
 * guard before it touches the state.
 */
#include "app/inbox/team/inbox_notifier.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/state/topic_activity.h"
#include "app/core/support/clock_providers.h"
#include "app/inbox/team/inbox_repository.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"

#include <QtCore/QHash>

#include <algorithm>

namespace tarn::inbox {

namespace {

// The earliest last_message_at of a status in the list (none when the status is absent).
const InboxConversation* earliestOf(const QList<InboxConversation>& list, const QString& status) {
  // The result points into `list` and is valid only while that list stays unchanged.
  const InboxConversation* found = nullptr;
  // QDateTime holds milliseconds, so two messages within the same one compare equal there;
  // cursorTime then decides.
  for (const InboxConversation& c : list)
    if (c.status == status && (!found || c.lastMessageAt.dateTime() < found->lastMessageAt.dateTime() ||
                               (c.lastMessageAt.dateTime() == found->lastMessageAt.dateTime() &&
                                cursorTime(c.lastMessageAt) < cursorTime(found->lastMessageAt))))
      found = &c;
  return found;
}

bool earlier(const InboxConversation& a, const InboxConversation& b) {
  return cursorTime(a.lastMessageAt) < cursorTime(b.lastMessageAt);
}

}  // namespace

// The fetched rows win and come first; from the current list only rows older than the fetched
// page's edge are added. Say a full "open" page reaches back to 10:00: a current open row of 09:00
// stays, while one of 10:30 that the page lacks is dropped, since it would have been in the page
// if it were still open.
QList<InboxConversation> mergeRefresh(const QList<InboxConversation>& current, const QList<InboxConversation>& fetched,
                                      const QSet<QString>& fetchedMore) {
  QList<InboxConversation> out = fetched;
  QSet<QString> ids;
  for (const InboxConversation& c : fetched) ids.insert(c.id);
  for (const QString& status : kLiveStatuses) {
    // A status not in fetchedMore came back whole, so a current row missing from it has left that
    // status.
    if (!fetchedMore.contains(status)) continue;
    const InboxConversation* edge = earliestOf(fetched, status);
    if (!edge) continue;
    for (const InboxConversation& c : current)
      if (c.status == status && !ids.contains(c.id) && earlier(c, *edge)) out.append(c), ids.insert(c.id);
  }
  return out;
}

// A full first page normally means more, except where the user has already paged to the end. With
// 80 rows held, 50 fetched and the status absent from currentMore, it stays finished; with 30 held
// and 50 fetched, it counts as having more.
QSet<QString> mergeMoreStatuses(const QList<InboxConversation>& current, const QSet<QString>& currentMore,
                                const QList<InboxConversation>& fetched, const QSet<QString>& fetchedMore) {
  QSet<QString> out;
  for (const QString& status : fetchedMore) {
    const auto count = [&](const QList<InboxConversation>& l) {
      return std::count_if(l.begin(), l.end(), [&](const InboxConversation& c) { return c.status == status; });
    };
    if (!currentMore.contains(status) && count(current) > count(fetched)) continue;
    out.insert(status);
  }
  return out;
}

const platform::Provider<std::shared_ptr<InboxRepository>> inboxRepositoryProvider(
    QStringLiteral("inboxRepositoryProvider"),
    [](platform::Ref& ref) { return std::make_shared<InboxRepository>(ref.watch(core::apiClientProvider)); });

const platform::Provider<bool> inboxActiveProvider(QStringLiteral("inboxActiveProvider"), [](platform::Ref& ref) {
  // The select narrows the sign-in state to one bool, so other changes to that state do not
  // rebuild the notifier and lose its list.
  return ref.watch(platform::select(auth::authStateProvider, [](const auth::AuthState& s) {
    const auto* in = std::get_if<auth::AuthSignedIn>(&s);
    return in && !in->deviceOnly && auth::hasUserSession(s);
  }));
});

const platform::Provider<platform::TimerService*> inboxTimersProvider(QStringLiteral("inboxTimersProvider"),
                                                                      [](platform::Ref& ref) {
                                                                        return ref.watch(core::timersProvider);
                                                                      });

// Provides a function, not a value, so the lifecycle is read at the moment of each call.
const platform::Provider<std::function<platform::AppLifecycle()>> inboxLifecycleProvider(
    QStringLiteral("inboxLifecycleProvider"), [](platform::Ref&) {
      return std::function<platform::AppLifecycle()>([] { return platform::AppLifecycleHub::instance().current(); });
    });

const platform::Provider<types::TopicActivity> inboxActivityProvider(QStringLiteral("inboxActivityProvider"),
                                                                     [](platform::Ref& ref) {
                                                                       return ref.watch(types::inboxEventsProvider);
                                                                     });

const platform::NotifierProvider<InboxNotifier> inboxNotifierProvider(QStringLiteral("inboxNotifierProvider"));

InboxNotifier::InboxNotifier()
    : InboxListNotifier({"inbox.team", "[inbox]", "the inbox was not reloaded; the list shows the failure",
                         "the inbox was not refreshed"},
                        inboxLifecycleProvider, 6) {}

InboxState InboxNotifier::build(platform::Ref& ref) {
  beginBuild(ref);
  active_ = ref.watch(inboxActiveProvider);
  const platform::Millis interval = ref.watch(types::inboxPollIntervalProvider);
  if (!active_) return InboxState{};
  repository_ = ref.watch(inboxRepositoryProvider);
  platform::TimerService* timers = ref.watch(inboxTimersProvider);
  // Read and listened to, not watched: a watch would rebuild the notifier on each event and start
  // again from an empty list. The count seen now is stored first, so that earlier events do not
  // pass for new ones.
  const types::InboxActivity activity = ref.read(inboxActivityProvider);
  seenEvents_ = activity.eventCount;
  ref.listen(inboxActivityProvider, [this, alive = alive()](const types::InboxActivity& a) {
    if (alive) onActivity(a.live, a.eventCount);
  });
  startPolling(timers, interval, activity.live);
  InboxState start;
  start.loading = true;
  start.live = activity.live;
  return start;
}

void InboxNotifier::onActivity(bool live, int eventCount) {
  // Compared for difference, not growth, so a counter that starts again from zero is noticed too.
  // A change of `live` alone updates the state without a fetch.
  const bool events = eventCount != seenEvents_;
  seenEvents_ = eventCount;
  setLive(live);
  InboxState s = state();
  s.live = live;
  // Counts notifications, not events: a jump from 4 to 7 adds one.
  if (events) ++s.eventCount;
  setStateIfChanged(std::move(s));
  if (events) refresh();
}

InboxState InboxNotifier::reloading() const {
  InboxState s = state();
  s.conversations.clear();
  s.loading = true;
  s.loaded = false;
  s.error.reset();
  return s;
}

QCoro::Task<InboxPages> InboxNotifier::fetchFirst() {
  std::shared_ptr<InboxRepository> repo = repository_;
  // QCoro tasks start when called, so the three requests run side by side before the first await.
  // If one fails, its exception leaves this coroutine and no partial set of pages is returned.
  QCoro::Task<QList<InboxConversation>> open = repo->listConversations(kLiveStatuses[0]);
  QCoro::Task<QList<InboxConversation>> offered = repo->listConversations(kLiveStatuses[1]);
  QCoro::Task<QList<InboxConversation>> assigned = repo->listConversations(kLiveStatuses[2]);
  InboxPages f;
  // One statement per await: the pages arrive in the order open, offered, assigned.
  QList<QList<InboxConversation>> pages;
  QList<InboxConversation> page = co_await std::move(open);
  pages.append(page);
  page = co_await std::move(offered);
  pages.append(page);
  page = co_await std::move(assigned);
  pages.append(page);
  for (int i = 0; i < 3; ++i) {
    f.conversations.append(pages.at(i));
    // A full page may have more behind it. When it was exactly the last one, the next loadMore
    // gets an empty page and removes the status.
    if (pages.at(i).size() > kConversationPage - 1) f.more.insert(kLiveStatuses[i]);
  }
  co_return f;
}

void InboxNotifier::takeFirst(InboxState& s, InboxPages pages) {
  s.conversations = std::move(pages.conversations);
  s.moreStatuses = std::move(pages.more);
  s.loadingMore = false;
}

void InboxNotifier::mergeFirst(InboxState& s, InboxPages pages) {
  const QList<InboxConversation> merged = mergeRefresh(s.conversations, pages.conversations, pages.more);
  // Needs the old conversations and the old statuses, so the merged list is assigned only
  // afterwards.
  s.moreStatuses = mergeMoreStatuses(s.conversations, s.moreStatuses, pages.conversations, pages.more);
  s.conversations = merged;
}

void InboxNotifier::loadMore() {
  // The loadingMore flag lets one run go at a time; runLoadMore clears it on success and on
  // failure, unless its generation has passed.
  if (!active_ || state().loadingMore || state().moreStatuses.isEmpty()) return;
  InboxState s = state();
  s.loadingMore = true;
  s.error.reset();
  setStateIfChanged(std::move(s));
  platform::detach(runLoadMore(generation_), context("load more"));
}

QCoro::Task<void> InboxNotifier::runLoadMore(std::uint64_t generation) {
  const platform::AliveGuard alive = this->alive();
  std::shared_ptr<InboxRepository> repo = repository_;
  // Pages are collected in copies and published once at the end, so the list does not grow status
  // by status.
  QList<InboxConversation> working = state().conversations;
  QSet<QString> more = state().moreStatuses;
  try {
    for (const QString& status : kLiveStatuses) {
      // Reads the state afresh in each round, because a refresh during an earlier wait may have
      // changed which statuses have more.
      if (!state().moreStatuses.contains(status)) continue;
      const InboxConversation* edge = earliestOf(working, status);
      // The oldest row held of this status is the cursor; with none held, the request goes without
      // one.
      std::optional<InboxConversation> cursor = edge ? std::optional(*edge) : std::nullopt;
      auto waiting = repo->listConversations(status, cursor);
      const QList<InboxConversation> page = co_await std::move(waiting);
      if (!alive || generation != generation_) co_return;
      QSet<QString> ids;
      for (const InboxConversation& c : working) ids.insert(c.id);
      for (const InboxConversation& c : page)
        if (!ids.contains(c.id)) working.append(c);
      if (page.size() < kConversationPage) more.remove(status);
    }
    InboxState s = state();
    s.conversations = std::move(working);
    s.moreStatuses = std::move(more);
    s.loadingMore = false;
    s.error.reset();
    setStateIfChanged(std::move(s));
  } catch (...) {
    // Pages read before the failure go with the copies, and the statuses stay as they were, so
    // another loadMore starts from the state's own cursors.
    platform::noteHandledFailure("inbox.team", "more of the inbox was not read; the list shows the failure");
    if (!alive || generation != generation_) co_return;
    InboxState s = state();
    s.loadingMore = false;
    setStateIfChanged(std::move(s));
  }
}

// Puts a changed conversation at the top whatever its time, replacing any row with the same id; an
// archived one is just removed, as the list holds live statuses.
void InboxNotifier::upsert(const InboxConversation& conversation) {
  if (!active_) return;
  InboxState s = state();
  s.conversations.removeIf([&](const InboxConversation& c) { return c.id == conversation.id; });
  if (conversation.status != u"archived") s.conversations.prepend(conversation);
  s.error.reset();
  setStateIfChanged(std::move(s));
}

}  // namespace tarn::inbox
