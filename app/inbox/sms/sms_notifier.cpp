/*
 * Keeps the SMS thread list fresh and joins its pages. While SMS is active, build() subscribes to
 * events, starts polling and returns an empty loading state; it runs again when a provider it
 * watches changes. Of the page handlers, takeFirst() replaces the list, mergeFirst() also keeps
 * older rows loaded before, and loadMore() adds the page after the stored cursor. The small
 * providers ahead of the notifier are signals and services shared with other SMS code such as the
 * thread screen.
 */
#include "app/inbox/sms/sms_notifier.h"

#include "app/core/support/clock_providers.h"
#include "app/inbox/public/sms.h"
#include "app/inbox/sms/sms_repository.h"
#include "app/platform/async/detach.h"

#include <QtCore/QSet>

namespace tarn::inbox {

qint64 smsUnreadTotal(const SmsListState& state) {
  qint64 n = 0;
  for (const SmsConversation& c : state.items) n += c.unreadCount;
  return n;
}

SmsMerge mergeSmsRefresh(const QList<SmsConversation>& old, const std::optional<QString>& oldCursor,
                         const QList<SmsConversation>& fetched, const std::optional<QString>& fetchedCursor) {
  // A first page without a next cursor is the whole list: what it lacks has closed or gone.
  if (!fetchedCursor) return {fetched, std::nullopt};
  SmsMerge m{fetched, std::nullopt};
  QSet<QString> ids;
  // A thread that has moved up into the new page would otherwise appear twice.
  for (const SmsConversation& c : fetched) ids.insert(c.id);
  for (qsizetype i = fetched.size(); i < old.size(); ++i)
    if (!ids.contains(old.at(i).id)) m.items.append(old.at(i));
  // With 40 rows held and 20 fetched, the old cursor still points past row 40, while the fetched
  // one would load rows 21 to 40 again. With 20 or fewer held, the fetched cursor is the one that
  // continues the list.
  m.nextCursor = fetched.size() < old.size() ? oldCursor : fetchedCursor;
  return m;
}

// The number means nothing in itself: raising it by one tells the list and an open thread to read
// again.
const platform::StateProvider<int> smsRefreshCounterProvider(QStringLiteral("smsRefreshCounterProvider"),
                                                             [](platform::Ref&) { return 0; });

const platform::Provider<bool> hasSmsNumbersProvider(QStringLiteral("hasSmsNumbersProvider"), [](platform::Ref& ref) {
  return ref.watch(smsAvailableProvider);
});

const platform::Provider<platform::TimerService*> smsTimersProvider(QStringLiteral("smsTimersProvider"),
                                                                    [](platform::Ref& ref) {
                                                                      return ref.watch(core::timersProvider);
                                                                    });

// Gives a function, so the state is asked at each call and not frozen when the provider is built.
const platform::Provider<std::function<platform::AppLifecycle()>> smsLifecycleProvider(
    QStringLiteral("smsLifecycleProvider"), [](platform::Ref&) {
      return std::function<platform::AppLifecycle()>([] { return platform::AppLifecycleHub::instance().current(); });
    });

// Gone with its last reader: kept, it would hold the "sms" stream, and with it the account's
// events socket, past a sign-out.
const platform::Provider<types::SmsActivity> smsActivityProvider(
    QStringLiteral("smsActivityProvider"), [](platform::Ref& ref) { return ref.watch(types::smsEventsProvider); },
    platform::Retention::autoDispose);

const platform::NotifierProvider<SmsConversationsNotifier> smsConversationsProvider(
    QStringLiteral("smsConversationsProvider"));

const platform::Provider<int> smsUnreadTotalProvider(
    QStringLiteral("smsUnreadTotalProvider"),
    [](platform::Ref& ref) {
      qint64 total = 0;
      for (const SmsConversation& c : ref.watch(smsConversationsProvider).items) total += c.unreadCount;
      return static_cast<int>(total);
    },
    platform::Retention::autoDispose);

SmsConversationsNotifier::SmsConversationsNotifier()
    : InboxListNotifier({"inbox.sms", "[sms]", "the conversations page was not read; the list shows the failure",
                         "the conversations were not refreshed"},
                        smsLifecycleProvider, 12) {}

SmsListState SmsConversationsNotifier::build(platform::Ref& ref) {
  beginBuild(ref);
  active_ = ref.watch(smsActiveProvider);
  const platform::Millis interval = ref.watch(types::smsPollIntervalProvider);
  ref.listen(smsRefreshCounterProvider, [this, alive = alive()](const int&) {
    if (alive) refresh();
  });
  if (!active_) return SmsListState{};
  repository_ = ref.watch(smsRepositoryProvider);
  platform::TimerService* timers = ref.watch(smsTimersProvider);
  // Read, not watched: a watch would rebuild the list and empty it on each event. The count read
  // here seeds the listener, so with 4 seen a report of 4 only updates the live flag, and 5
  // refreshes.
  const types::SmsActivity activity = ref.read(smsActivityProvider);
  ref.listen(smsActivityProvider,
             [this, alive = alive(), seen = activity.eventCount](const types::SmsActivity& a) mutable {
               if (!alive) return;
               setLive(a.live);
               if (a.eventCount == seen) return;
               seen = a.eventCount;
               refresh();
             });
  startPolling(timers, interval, activity.live);
  SmsListState start;
  start.loading = true;
  return start;
}

SmsListState SmsConversationsNotifier::reloading() const {
  SmsListState s;
  s.loading = true;
  return s;
}

QCoro::Task<SmsConversationPage> SmsConversationsNotifier::fetchFirst() {
  // The local pointer holds this repository through the wait, even if build() puts another in
  // repository_.
  std::shared_ptr<SmsRepository> repo = repository_;
  auto task = repo->listConversations(std::nullopt);
  SmsConversationPage page = co_await std::move(task);
  co_return page;
}

void SmsConversationsNotifier::takeFirst(SmsListState& s, SmsConversationPage page) {
  s.items = std::move(page.items);
  s.nextCursor = page.nextCursor;
}

void SmsConversationsNotifier::mergeFirst(SmsListState& s, SmsConversationPage page) {
  SmsMerge m = mergeSmsRefresh(s.items, s.nextCursor, page.items, page.nextCursor);
  s.items = std::move(m.items);
  s.nextCursor = m.nextCursor;
}

void SmsConversationsNotifier::loadMore() {
  // Stops when there is no further page (no cursor) or when a load is running, whose result could
  // change the cursor.
  if (!active_ || !state().nextCursor || state().loading) return;
  auto fetch = [repo = repository_, cursor = state().nextCursor] { return repo->listConversations(cursor); };
  auto append = [](SmsListState& s, SmsConversationPage page) {
    // Threads can shift between pages as messages arrive: rows A, B followed by a page B, C give
    // A, B, C, and the B already held stays.
    QSet<QString> ids;
    for (const SmsConversation& c : s.items) ids.insert(c.id);
    for (const SmsConversation& c : page.items)
      if (!ids.contains(c.id)) s.items.append(c);
    s.nextCursor = page.nextCursor;
  };
  platform::detach(runLoad(generation_, fetch, append), context("load more"));
}

// Changes the row in place without moving it, and a thread that is not in the list is not added.
// The list's error is cleared in either case.
void SmsConversationsNotifier::replaceConversation(const SmsConversation& conversation) {
  SmsListState s = state();
  for (SmsConversation& c : s.items)
    if (c.id == conversation.id) c = conversation;
  s.error.reset();
  setStateIfChanged(std::move(s));
}

}  // namespace tarn::inbox
