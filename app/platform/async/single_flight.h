#pragma once
// SingleFlight<K, T>: "one refresh runs per key"; callers that come while it runs share it.
//
// run(key, start) starts start() when no flight for key is running, else waits for the
// running one; every caller gets the same result or the same exception. The flight is
// forgotten before its waiters resume, so a caller that retries at once starts a new one.

#include "app/platform/async/promise.h"

#include <QCoro/QCoroTask>

#include <map>
#include <memory>

namespace tarn::platform {

template <typename K, typename T>
class SingleFlight {
  using Flights = std::map<K, Promise<T>>;

 public:
  template <typename F>
  QCoro::Task<T> run(K key, F start) {
    auto flights = flights_;
    if (auto it = flights->find(key); it != flights->end()) {
      Promise<T> running = it->second;
      co_return co_await running;
    }
    Promise<T> mine;
    flights->emplace(key, mine);
    try {
      if constexpr (std::is_void_v<T>) {
        co_await start();
        flights->erase(key);
        mine.resolve();
      } else {
        T value = co_await start();
        flights->erase(key);
        mine.resolve(value);
        co_return value;
      }
    } catch (...) {
      flights->erase(key);
      mine.reject(std::current_exception());
      throw;
    }
  }
  bool isRunning(const K& key) const { return flights_->count(key) > 0; }

 private:
  std::shared_ptr<Flights> flights_ = std::make_shared<Flights>();
};

}  // namespace tarn::platform
