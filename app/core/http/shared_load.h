#pragma once
// Two ways for several callers to share one running load.
//
// InFlightLoad<T>: run(load) joins the running load or starts one; the kept operation is
// cleared when it ends, with success or failure, so the next call starts afresh.
// SharedLoad<T>: request() starts the load loop when none runs; a request during a fetch marks
// "asked again", so any number of requests cause at most one more fetch after the running one.
// The loop stops publishing when `mounted` reads false.

#include "app/platform/async/outcome.h"
#include "app/platform/async/promise.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::core {

template <typename T>
class InFlightLoad {
 public:
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> load) {
    if (running_) co_return co_await *running_;
    platform::Promise<T> p;
    running_ = p;
    [](InFlightLoad* self, platform::Promise<T> p, std::function<QCoro::Task<T>()> load,
       std::shared_ptr<bool> alive) -> QCoro::Task<void> {
      QCoro::Task<platform::Outcome<T>> loading = platform::outcomeOf(std::move(load));
      platform::Outcome<T> loaded = co_await std::move(loading);
      if (*alive) self->running_.reset();
      if (!loaded)
        p.reject(loaded.failure());
      else
        p.resolve(std::move(loaded).value());
    }(this, p, std::move(load), alive_);
    co_return co_await p;
  }
  bool isRunning() const { return running_.has_value(); }
  ~InFlightLoad() { *alive_ = false; }

 private:
  std::optional<platform::Promise<T>> running_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <typename T>
class SharedLoad {
 public:
  using Fetch = std::function<QCoro::Task<T>()>;
  using Publish = std::function<void(T)>;
  SharedLoad(Fetch fetch, Publish publish, std::function<bool()> mounted)
      : fetch_(std::move(fetch)), publish_(std::move(publish)), mounted_(std::move(mounted)) {}
  ~SharedLoad() { *alive_ = false; }

  // The running loop's completion (a failure of a fetch ends the loop with that failure).
  QCoro::Task<void> request() {
    if (running_) {
      askedAgain_ = true;
      co_return co_await *running_;
    }
    platform::Promise<void> p;
    running_ = p;
    [](SharedLoad* self, platform::Promise<void> p, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
      QCoro::Task<platform::Outcome<void>> looping = platform::outcomeOf([self, &alive]() -> QCoro::Task<void> {
        do {
          self->askedAgain_ = false;
          QCoro::Task<T> fetching = self->fetch_();
          T value = co_await std::move(fetching);
          if (!*alive || !self->mounted_()) break;
          self->publish_(std::move(value));
        } while (*alive && self->askedAgain_);
      });
      const platform::Outcome<void> looped = co_await std::move(looping);
      if (*alive) self->running_.reset();
      if (!looped)
        p.reject(looped.failure());
      else
        p.resolve();
    }(this, p, alive_);
    co_return co_await p;
  }

 private:
  Fetch fetch_;
  Publish publish_;
  std::function<bool()> mounted_;
  bool askedAgain_ = false;
  std::optional<platform::Promise<void>> running_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::core
