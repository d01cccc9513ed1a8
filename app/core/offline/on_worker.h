#pragma once
// Work for the offline store that leaves the event loop's thread: sealing large entries and
// writing entry files (each write waits for the disk).

#include "app/platform/async/promise.h"
#include "app/platform/http/requests_in_flight.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

#include <QCoro/QCoroTask>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tarn::core {

// Runs `work` on the global pool and resumes on the event loop with its result. The result is
// handed over in a slot of its own rather than through the promise, which would keep a copy
// and make the caller's first change of a large buffer copy it whole. The wait is one of the
// thread's waits in flight: platform::endRequestsInFlight() (a teardown) waits for the work and
// resumes the caller there and then, rather than on a turn of the event loop that may not come.
template <typename T>
QCoro::Task<T> onWorker(std::function<T()> work) {
  QObject* loop = QCoreApplication::instance();
  if (!loop) co_return work();  // no event loop to come back to
  struct Slot {
    std::optional<T> value;
    std::exception_ptr error;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
  };
  class Wait final : public platform::detail::InFlight {
   public:
    Wait(std::shared_ptr<Slot> slot, platform::Promise<void> done) : slot_(std::move(slot)), done_(std::move(done)) {}
    bool underWay() const override { return !done_.isSettled(); }
    void endNow() override {
      {
        std::unique_lock lock(slot_->mutex);
        slot_->ended.wait(lock, [this] { return slot_->finished; });
      }
      done_.resolve();
    }

   private:
    std::shared_ptr<Slot> slot_;
    platform::Promise<void> done_;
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
    {
      std::lock_guard lock(slot->mutex);
      slot->finished = true;
    }
    slot->ended.notify_all();
    QMetaObject::invokeMethod(
        context.data(), [done]() mutable { done.resolve(); }, Qt::QueuedConnection);
  });
  {
    Wait wait(slot, done);
    co_await done;
  }
  if (slot->error) std::rethrow_exception(slot->error);
  co_return std::move(*slot->value);
}

}  // namespace tarn::core
