#include "app/inbox/sms/sms_notifier.h"

#include "app/core/support/clock_providers.h"
#include "app/inbox/public/sms.h"
#include "app/inbox/sms/sms_repository.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"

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
  for (const SmsConversation& c : fetched) ids.insert(c.id);
  for (qsizetype i = fetched.size(); i < old.size(); ++i)
    if (!ids.contains(old.at(i).id)) m.items.append(old.at(i));
  m.nextCursor = fetched.size() < old.size() ? oldCursor : fetchedCursor;
  return m;
}

const platform::StateProvider<int> smsRefreshCounterProvider(QStringLiteral("smsRefreshCounterProvider"),
                                                             [](platform::Ref&) { return 0; });

const platform::Provider<bool> hasSmsNumbersProvider(QStringLiteral("hasSmsNumbersProvider"), [](platform::Ref& ref) {
  return ref.watch(smsAvailableProvider);
});

const platform::Provider<platform::TimerService*> smsTimersProvider(QStringLiteral("smsTimersProvider"),
                                                                    [](platform::Ref& ref) {
                                                                      return ref.watch(core::timersProvider);
                                                                    });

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

SmsListState SmsConversationsNotifier::build(platform::Ref& ref) {
  ++generation_;
  pollTimer_.cancel();
  startTimer_.cancel();
  refreshing_ = false;
  ref.onDispose([this, alive = alive()] {
    if (!alive) return;
    pollTimer_.cancel();
    startTimer_.cancel();
  });
  active_ = ref.watch(smsActiveProvider);
  const platform::Millis interval = ref.watch(types::smsPollIntervalProvider);
  ref.listen(smsRefreshCounterProvider, [this, alive = alive()](const int&) {
    if (alive) refresh();
  });
  if (!active_) return SmsListState{};
  repository_ = ref.watch(smsRepositoryProvider);
  platform::TimerService* timers = ref.watch(smsTimersProvider);
  ref.listen(smsActivityProvider, [this, alive = alive(), seen = ref.read(smsActivityProvider).eventCount](
                                      const types::SmsActivity& a) mutable {
    if (!alive || a.eventCount == seen) return;
    seen = a.eventCount;
    refresh();
  });
  ticks_ = 0;
  pollTimer_ = timers->periodic(interval, [this, alive = alive()] {
    if (alive) onTick();
  });
  startTimer_ = timers->singleShot(platform::Millis(0), [this, alive = alive()] {
    if (alive) reload();
  });
  SmsListState start;
  start.loading = true;
  return start;
}

void SmsConversationsNotifier::onTick() {
  ++ticks_;
  if (ref().read(smsActivityProvider).live && ticks_ % 12 != 0) return;
  refresh();
}

void SmsConversationsNotifier::reload() {
  if (!active_) return;
  const std::uint64_t g = ++generation_;
  SmsListState s;
  s.loading = true;
  setStateIfChanged(std::move(s));
  platform::detach(runPage(std::nullopt, g, false), QStringLiteral("[sms] reload"));
}

void SmsConversationsNotifier::loadMore() {
  if (!active_ || !state().nextCursor || state().loading) return;
  platform::detach(runPage(state().nextCursor, generation_, true), QStringLiteral("[sms] load more"));
}

QCoro::Task<void> SmsConversationsNotifier::runPage(std::optional<QString> cursor, std::uint64_t generation,
                                                    bool append) {
  const platform::AliveGuard alive = this->alive();
  {
    SmsListState s = state();
    s.loading = true;
    s.error.reset();
    setStateIfChanged(std::move(s));
  }
  std::optional<core::ApiFailure> failure;
  try {
    std::shared_ptr<SmsRepository> repo = repository_;
    auto task = repo->listConversations(cursor);
    SmsConversationPage page = co_await std::move(task);
    if (!alive || generation != generation_) co_return;
    SmsListState s = state();
    if (append) {
      QSet<QString> ids;
      for (const SmsConversation& c : s.items) ids.insert(c.id);
      for (const SmsConversation& c : page.items)
        if (!ids.contains(c.id)) s.items.append(c);
    } else {
      s.items = std::move(page.items);
    }
    s.nextCursor = page.nextCursor;
    s.loading = false;
    s.loaded = true;
    s.error.reset();
    setStateIfChanged(std::move(s));
    co_return;
  } catch (const core::ApiFailure& f) {
    failure = f;
  } catch (...) {
    platform::noteHandledFailure("inbox.sms", "the conversations page was not read; the list shows the failure");
    failure = core::ApiFailure{};
  }
  if (!alive || generation != generation_) co_return;
  SmsListState s = state();
  s.loading = false;
  s.error = failure;
  setStateIfChanged(std::move(s));
}

void SmsConversationsNotifier::refresh() {
  if (!active_ || refreshing_ || state().loading || !state().loaded) return;
  const platform::AppLifecycle life = ref().read(smsLifecycleProvider)();
  if (life == platform::AppLifecycle::paused || life == platform::AppLifecycle::hidden ||
      life == platform::AppLifecycle::detached)
    return;
  refreshing_ = true;
  platform::detach(runRefresh(generation_), QStringLiteral("[sms] refresh"));
}

QCoro::Task<void> SmsConversationsNotifier::runRefresh(std::uint64_t generation) {
  const platform::AliveGuard alive = this->alive();
  try {
    std::shared_ptr<SmsRepository> repo = repository_;
    auto task = repo->listConversations(std::nullopt);
    const SmsConversationPage page = co_await std::move(task);
    if (!alive) co_return;
    refreshing_ = false;
    if (generation != generation_) co_return;
    SmsListState s = state();
    SmsMerge m = mergeSmsRefresh(s.items, s.nextCursor, page.items, page.nextCursor);
    s.items = std::move(m.items);
    s.nextCursor = m.nextCursor;
    s.error.reset();
    setStateIfChanged(std::move(s));
  } catch (...) {
    platform::noteHandledFailure("inbox.sms", "the conversations were not refreshed");
    if (alive) refreshing_ = false;
  }
}

void SmsConversationsNotifier::replaceConversation(const SmsConversation& conversation) {
  SmsListState s = state();
  for (SmsConversation& c : s.items)
    if (c.id == conversation.id) c = conversation;
  s.error.reset();
  setStateIfChanged(std::move(s));
}

}  // namespace tarn::inbox
