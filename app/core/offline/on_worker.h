#pragma once
// Work for the offline store that leaves the event loop's thread: sealing large entries and
// writing entry files (each write waits for the disk).

#include "app/platform/async/promise.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {

// Runs `work` on the global pool and resumes on the event loop with its result. The result is
// handed over in a slot of its own rather than through the promise, which would keep a copy
// and make the caller's first change of a large buffer copy it whole.
template <typename T>
QCoro::Task<T> onWorker(std::function<T()> work) {
  QObject* loop = QCoreApplication::instance();
  if (!loop) co_return work();  // no event loop to come back to
  struct Slot {
    std::optional<T> value;
    std::exception_ptr error;
  };
  auto slot = std::make_shared<Slot>();
  platform::Promise<void> done;
  QPointer<QObject> context(loop);
  QThreadPool::globalInstance()->start([work = std::move(work), done, context, slot]() mutable {
    try {
      slot->value.emplace(work());
    } catch (...) {
      slot->error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        context.data(), [done]() mutable { done.resolve(); }, Qt::QueuedConnection);
  });
  co_await done;
  if (slot->error) std::rethrow_exception(slot->error);
  co_return std::move(*slot->value);
}

}  // namespace tarn::core
