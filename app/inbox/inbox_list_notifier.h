#pragma once
// What the two inbox lists (the team's conversations, the SMS threads) do alike: the poll tick
// fed by their realtime stream, the first load a reload starts (0 ms after each build), and the
// quiet refresh that merges a fresh first page in while the app is in the foreground. A list
// keeps only its repository calls and what its state makes of a page. `generation_` drops the
// result of a load that a newer reload superseded. State has `loading`, `loaded` and `error`.
// Threading: event loop only; the state is replaced whole.

#include "app/core/http/api_failure.h"
#include "app/core/state/live_poll.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace tarn::inbox {

// How a list names itself in the failure notes and the detached tasks' contexts.
struct InboxListNames {
  const char* area;          // "inbox.team"
  const char* context;       // "[inbox]"
  const char* notLoaded;     // a page load failed
  const char* notRefreshed;  // a quiet refresh failed
};

template <class State, class Page>
class InboxListNotifier : public platform::Notifier<State> {
 public:
  void reload();
  // Skipped while a load or another refresh runs, and while the app is paused, hidden or detached.
  void refresh();
  int ticks() const { return poll_ ? poll_->ticks() : 0; }
  bool refreshing() const { return refreshing_; }

 protected:
  using Lifecycle = platform::Provider<std::function<platform::AppLifecycle()>>;
  InboxListNotifier(InboxListNames names, const Lifecycle& lifecycle, int everyNthTickWhileLive)
      : names_(names), lifecycle_(&lifecycle), everyNth_(everyNthTickWhileLive) {}

  // First in build(): stops what the previous build started.
  void beginBuild(platform::Ref& ref);
  // Last in an active build(): the poll tick and the first reload.
  void startPolling(platform::TimerService* timers, platform::Millis interval, bool live);
  void setLive(bool live) {
    if (poll_) poll_->setLive(live);
  }
  QString context(const char* what) const {
    return QStringLiteral("%1 %2").arg(QLatin1String(names_.context), QLatin1String(what));
  }

  using Fetch = std::function<QCoro::Task<Page>()>;
  using Apply = std::function<void(State&, Page)>;
  // Shows loading, then the page applied (loaded) or the failure.
  QCoro::Task<void> runLoad(std::uint64_t generation, Fetch fetch, Apply apply);

  bool active_ = false;
  std::uint64_t generation_ = 0;

 private:
  // The state a reload shows while its first page is read.
  virtual State reloading() const = 0;
  virtual QCoro::Task<Page> fetchFirst() = 0;
  // The first page of a reload, then of a quiet refresh.
  virtual void takeFirst(State& s, Page page) = 0;
  virtual void mergeFirst(State& s, Page page) = 0;

  QCoro::Task<void> runRefresh(std::uint64_t generation);
  void stop() {
    poll_.reset();
    startTimer_.cancel();
  }

  InboxListNames names_;
  const Lifecycle* lifecycle_;
  int everyNth_;
  bool refreshing_ = false;
  std::optional<types::LivePoll> poll_;
  platform::Timer startTimer_;
};

template <class State, class Page>
void InboxListNotifier<State, Page>::beginBuild(platform::Ref& ref) {
  ++generation_;
  stop();
  refreshing_ = false;
  ref.onDispose([this, alive = this->alive()] {
    if (alive) stop();
  });
}

template <class State, class Page>
void InboxListNotifier<State, Page>::startPolling(platform::TimerService* timers, platform::Millis interval,
                                                  bool live) {
  poll_.emplace(*timers, interval, everyNth_, [this, alive = this->alive()] {
    if (alive) refresh();
  });
  poll_->setLive(live);
  startTimer_ = timers->singleShot(platform::Millis(0), [this, alive = this->alive()] {
    if (alive) reload();
  });
}

template <class State, class Page>
void InboxListNotifier<State, Page>::reload() {
  if (!active_) return;
  const std::uint64_t g = ++generation_;
  this->setStateIfChanged(reloading());
  platform::detach(
      runLoad(
          g, [this] { return fetchFirst(); }, [this](State& s, Page page) { takeFirst(s, std::move(page)); }),
      context("reload"));
}

template <class State, class Page>
QCoro::Task<void> InboxListNotifier<State, Page>::runLoad(std::uint64_t generation, Fetch fetch, Apply apply) {
  const platform::AliveGuard alive = this->alive();
  {
    State s = this->state();
    s.loading = true;
    s.error.reset();
    this->setStateIfChanged(std::move(s));
  }
  std::optional<core::ApiFailure> failure;
  try {
    auto waiting = fetch();
    Page page = co_await std::move(waiting);
    if (!alive || generation != generation_) co_return;
    State s = this->state();
    apply(s, std::move(page));
    s.loading = false;
    s.loaded = true;
    s.error.reset();
    this->setStateIfChanged(std::move(s));
    co_return;
  } catch (const core::ApiFailure& f) {
    failure = f;
  } catch (...) {
    platform::noteHandledFailure(names_.area, names_.notLoaded);
    failure = core::ApiFailure{};
  }
  if (!alive || generation != generation_) co_return;
  State s = this->state();
  s.loading = false;
  s.error = failure;
  this->setStateIfChanged(std::move(s));
}

template <class State, class Page>
void InboxListNotifier<State, Page>::refresh() {
  if (!active_ || refreshing_ || this->state().loading || !this->state().loaded) return;
  const platform::AppLifecycle life = this->ref().read(*lifecycle_)();
  if (life == platform::AppLifecycle::paused || life == platform::AppLifecycle::hidden ||
      life == platform::AppLifecycle::detached)
    return;
  refreshing_ = true;
  platform::detach(runRefresh(generation_), context("refresh"));
}

template <class State, class Page>
QCoro::Task<void> InboxListNotifier<State, Page>::runRefresh(std::uint64_t generation) {
  const platform::AliveGuard alive = this->alive();
  try {
    auto waiting = fetchFirst();
    Page page = co_await std::move(waiting);
    if (!alive) co_return;
    refreshing_ = false;
    if (generation != generation_) co_return;
    State s = this->state();
    mergeFirst(s, std::move(page));
    s.error.reset();
    this->setStateIfChanged(std::move(s));
  } catch (...) {
    platform::noteHandledFailure(names_.area, names_.notRefreshed);
    if (alive) refreshing_ = false;
  }
}

}  // namespace tarn::inbox
