/*
 * Reads the computer's position through an entry point looked up in a separate module, either once
 * as a coroutine or repeatedly while a watch object lives. Both ways hand the source a position
 * callback and a failure callback, and own the QObject it returns, whose deletion stops the
 * updates. The single read settles a promise with whichever callback comes first; the watch passes
 * positions on until a shared flag says it has failed or gone.
 */
#include "app/platform/position/device_position.h"

#include "app/platform/async/promise.h"
#include "app/platform/modules/own_module.h"
#include "app/platform/position/position_module.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <memory>

namespace tarn::platform {

LocationFailure::LocationFailure(LocationProblem p)
    : std::runtime_error(p == LocationProblem::denied ? "location access denied"
                         : p == LocationProblem::off  ? "location service off"
                                                      : "no position available"),
      problem(p) {}

namespace {

// The module's start, opened on the first position asked for; without the module the computer
// has no source (the module's absence is in the log).
position_module::StartSource startSource() {
  // Looked up once and kept for the life of the process, a null result included, so a module that
  // was not found is not tried again.
  static const auto start = reinterpret_cast<position_module::StartSource>(
      ownModuleEntry(position_module::kModuleFile, position_module::kStartSource));
  return start;
}

}  // namespace

QCoro::Task<DevicePosition> currentDevicePosition(PositionSourceChoice choice, std::chrono::milliseconds limit) {
  Promise<DevicePosition> done;
  const position_module::StartSource start = startSource();
  // The coroutine frame owns the source across the await, so it runs until an answer comes and is
  // deleted when the coroutine ends. The limit is capped at 24 hours, 86,400,000 ms, which fits
  // the int the entry takes; the default 20 s goes through as 20000.
  const std::unique_ptr<QObject> source(
      start ? start(
                  choice, int(std::min<std::chrono::milliseconds::rep>(limit.count(), 24 * 3600 * 1000)),
                  [done](const DevicePosition& position) mutable {
                    if (!done.isSettled()) done.resolve(position);
                  },
                  [done](LocationProblem problem) mutable {
                    if (!done.isSettled()) done.reject(std::make_exception_ptr(LocationFailure(problem)));
                  })
            : nullptr);
  if (!source) throw LocationFailure(LocationProblem::unavailable);
  Promise<DevicePosition> waiting = done;
  const DevicePosition position = co_await waiting;
  co_return position;
}

PositionWatch::PositionWatch(PositionSourceChoice choice, std::function<void(const DevicePosition&)> onPosition,
                             std::function<void(LocationProblem)> onFailure)
    : failed_(std::make_shared<bool>(false)) {
  std::shared_ptr<bool> failed = failed_;
  auto fail = [failed, onFailure](LocationProblem problem) {
    // The flag is set before onFailure runs, so further failures and positions are dropped even if
    // they arrive during that call.
    if (*failed) return;
    *failed = true;
    if (onFailure) onFailure(problem);
  };
  if (const position_module::StartSource start = startSource())
    source_.reset(start(
        choice, -1,
        [failed, onPosition](const DevicePosition& position) {
          if (!*failed && onPosition) onPosition(position);
        },
        fail));
  if (!source_) {
    // Told from the event loop, as a source's own failure would be.
    QTimer::singleShot(0, [gone = std::weak_ptr<bool>(failed_), onFailure] {
      // The pointer has expired when the watch was destroyed before this turn; its owner is then
      // not called.
      const std::shared_ptr<bool> spent = gone.lock();
      if (!spent || *spent) return;
      *spent = true;
      if (onFailure) onFailure(LocationProblem::unavailable);
    });
  }
}

PositionWatch::~PositionWatch() {
  source_.reset();
  *failed_ = true;
}

}  // namespace tarn::platform
