#include "app/platform/async/deferred.h"

#include "app/platform/async/promise.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace tarn::platform {

namespace {
FrameScheduler& frameSlot() {
  static FrameScheduler scheduler;
  return scheduler;
}
}  // namespace

void deferred(std::function<void()> fn) {
  Q_ASSERT_X(QCoreApplication::instance(), "deferred", "needs the application's event loop");
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void deferred(QObject* context, std::function<void()> fn) {
  QPointer<QObject> guard(context);
  deferred([guard, fn = std::move(fn)] {
    if (guard) fn();
  });
}

void deferred(AliveGuard guard, std::function<void()> fn) {
  deferred([guard = std::move(guard), fn = std::move(fn)] {
    if (guard) fn();
  });
}

QCoro::Task<void> nextTurn() {
  Promise<void> turn;
  deferred([turn]() mutable { turn.resolve(); });
  co_await turn;
}

QCoro::Task<void> nextTurn(CancelToken cancel) {
  Promise<void> turn;
  const auto end = [turn]() mutable {
    if (!turn.isSettled()) turn.resolve();
  };
  deferred(end);
  const CancelRegistration stopping = cancel.onCancel(end);
  co_await turn;
}

void setFrameScheduler(FrameScheduler scheduler) { frameSlot() = std::move(scheduler); }

void afterNextFrame(std::function<void()> fn) {
  if (auto& s = frameSlot()) {
    auto keep = s;
    // The step is shared so that a scheduler that declines leaves it for the fallback.
    auto shared = std::make_shared<std::function<void()>>(std::move(fn));
    if (keep([shared] { (*shared)(); })) return;
    deferred([shared] { (*shared)(); });
    return;
  }
  deferred(std::move(fn));
}

}  // namespace tarn::platform
