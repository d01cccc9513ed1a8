#pragma once
// The offline benches' way of running a store's task to its end on the calling thread's loop.
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace tarn::bench {

template <typename T>
T runOnLoop(QCoro::Task<T> task) {
  std::optional<T> out;
  bool done = false;
  auto runner = [&]() -> QCoro::Task<void> {
    out.emplace(co_await std::move(task));
    done = true;
  };
  auto started = runner();
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return std::move(*out);
}

inline void runOnLoop(QCoro::Task<void> task) {
  bool done = false;
  auto runner = [&]() -> QCoro::Task<void> {
    co_await std::move(task);
    done = true;
  };
  auto started = runner();
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace tarn::bench
