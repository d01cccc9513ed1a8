/*
 * Loads the colleague list in passes, with running_ and again_ merging overlapping requests into
 * the pass loop of load(). A pass fetches the whole directory, with retries, then sorts it,
 * replaces the index and publishes the new state. After each wait the load checks that its build
 * is still alive, so a reply for an earlier account is dropped.
 */
#include "app/core/directory/colleague_directory.h"
#include "app/core/support/clock_providers.h"

#include "app/core/directory/app_repository.h"
#include "app/core/directory/colleague_presence.h"
#include "app/core/directory/directory_index.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/promise.h"

#include <QtCore/QDebug>

#include <algorithm>
#include <exception>
#include <iterator>

namespace tarn::contacts {

namespace {
// A failed load is tried twice more, after these waits.
constexpr int kDirectoryRetryMs[] = {200, 400};
}  // namespace

// The order is not a locale's: "émile" comes after "zoe", since é (U+00E9) lies above z (U+007A).
bool colleagueNameLess(const DirectoryEntry& a, const DirectoryEntry& b) { return a.name.toLower() < b.name.toLower(); }

// Failures of other types, such as a decode error, are retried. Among API failures a 503 is
// retried and a 404 is not; one without a status is retried unless one of the three flags is set.
bool directoryLoadRetries(const std::exception_ptr& failure) {
  const auto* e = platform::errorAs<core::ApiFailure>(failure);
  if (!e) return true;
  // The server answered and would answer the same: refused, in conflict, or signed out.
  const bool clientFault = e->status && *e->status >= 400 && *e->status <= 499;
  return !(e->forbidden || e->conflict || e->unauthorized || clientFault);
}

ColleagueDirectoryState ColleagueDirectoryNotifier::build(platform::Ref& ref) {
  const std::shared_ptr<AppRepository> repository = ref.watch(appRepositoryProvider);
  // Cleared so that this build's load() starts its own fetch instead of joining one from the build
  // before. That older load leaves through its alive checks without touching these flags, which
  // now belong to the new build.
  running_ = false;
  again_ = false;
  // A directory change reloads in place through load(), so changes told during a running load
  // become one more pass after it rather than a load each (a rebuild would start one each).
  ref.listen(directoryRefreshCounter,
             [this](const int&) { platform::detach(load(), QStringLiteral("[contacts] directory")); });
  ColleagueDirectoryState initial;
  // The comparison needs the previous repository, so repository_ is replaced only afterwards. With
  // the same repository the old rows stay visible while loading; a new account must not show them
  // and starts blank.
  if (repository == repository_ && hasState()) {
    initial = state();
    initial.loading = true;
  }
  repository_ = repository;
  retries_ = platform::CancelSource();
  // The lambda carries its own copy of the source, because retries_ will hold the next build's
  // source after a rebuild.
  ref.onDispose([retries = retries_]() mutable { retries.cancel(); });
  platform::detach(load(), QStringLiteral("[contacts] directory"));
  return initial;
}

QCoro::Task<bool> ColleagueDirectoryNotifier::load() {
  if (running_) {
    // Shared: the running load runs once more and its caller sees the outcome.
    again_ = true;
    co_return true;
  }
  const platform::AliveGuard alive = ref().alive();
  running_ = true;
  bool ok = false;
  do {
    // Cleared before the fetch, so a change told at any later point of this pass sets it again and
    // is not lost.
    again_ = false;
    if (hasState() && !state().loading) {
      ColleagueDirectoryState busy = state();
      busy.loading = true;
      setStateIfChanged(std::move(busy));
    }
    const std::shared_ptr<AppRepository> repository = ref().read(appRepositoryProvider);
    DirectoryLoad loaded;
    QString failure;
    // Attempts 0 and 1 are followed by waits of 200 and 400 ms; attempt 2 reaches the size of the
    // table and stops. That makes at most three fetches a pass.
    for (int attempt = 0;; ++attempt) {
      QCoro::Task<platform::Outcome<DirectoryLoad>> fetching =
          platform::outcomeOf([&repository] { return repository->fetchDirectoryLoad(); });
      platform::Outcome<DirectoryLoad> fetched = co_await std::move(fetching);
      if (fetched) {
        loaded = std::move(fetched).value();
        // Drops the text of an earlier failed attempt, since an empty failure is what marks the
        // pass as successful below.
        failure.clear();
        break;
      }
      const std::exception_ptr& thrown = fetched.failure();
      if (const auto* e = platform::errorAs<core::ApiFailure>(thrown)) {
        failure = e->unreachable ? QStringLiteral("app.polish.failed_people_offline")
                                 : QStringLiteral("app.polish.failed_people");
      } else {
        qWarning().noquote() << "[contacts] directory not loaded:" << platform::describeError(thrown);
        failure = QStringLiteral("app.polish.failed_people");
      }
      if (attempt >= int(std::size(kDirectoryRetryMs)) || !directoryLoadRetries(thrown)) break;
      if (!alive) co_return false;
      platform::TimerService* timers = ref().read(core::timersProvider);
      QCoro::Task<bool> waiting = timers->wait(platform::Millis(kDirectoryRetryMs[attempt]), retries_.token());
      if (!co_await std::move(waiting) || !alive) co_return false;
    }
    if (!alive || !hasState()) co_return false;
    // Copied after the waits, so it starts from the current state. On failure the rows, complete
    // and loadedAt keep the values of the last good load.
    ColleagueDirectoryState next = state();
    next.loading = false;
    next.error = failure;
    ok = failure.isEmpty();
    if (ok) {
      // The stable sort keeps people whose names differ only in case in server order. The index is
      // built before the rows are moved out, and replaced before the state is published, so
      // whoever reacts to the new list finds the matching index.
      std::stable_sort(loaded.entries.begin(), loaded.entries.end(), colleagueNameLess);
      ref().readNotifier(directoryIndexProvider).replace(DirectoryIndex::fromEntries(loaded.entries));
      next.entries = std::move(loaded.entries);
      next.complete = loaded.complete;
      next.loadedAt = ref().read(core::clockProvider)->now().toUTC();
    }
    setState(std::move(next));
  } while (again_);
  running_ = false;
  co_return ok;
}

const platform::NotifierProvider<ColleagueDirectoryNotifier> colleagueDirectoryProvider(
    QStringLiteral("colleagueDirectoryProvider"));

QCoro::Task<QList<DirectoryEntry>> loadColleaguesOrEmpty(platform::ProviderContainer& container) {
  const ColleagueDirectoryState now = container.read(colleagueDirectoryProvider);
  // Rows already held are returned at once, even while a reload is under way.
  if (!now.entries.isEmpty()) co_return now.entries;
  // Wait for the load under way (or one started now) to end, whatever its outcome.
  platform::Promise<bool> ended;
  platform::Subscription watching = container.listen(
      colleagueDirectoryProvider,
      [ended](const ColleagueDirectoryState& s) mutable {
        if (!s.loading) ended.resolve(true);
      },
      platform::ListenOptions{false});
  // Not loading with no rows means the last load failed or found nobody, so one more is started
  // here. Resolving after it ends the wait below even if that load published no state.
  if (!container.read(colleagueDirectoryProvider).loading) {
    QCoro::Task<bool> loading = container.readNotifier(colleagueDirectoryProvider).load();
    co_await std::move(loading);
    ended.resolve(true);
  }
  co_await ended;
  co_return container.read(colleagueDirectoryProvider).entries;
}

}  // namespace tarn::contacts
