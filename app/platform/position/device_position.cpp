#include "app/platform/position/device_position.h"

#include "app/platform/async/promise.h"
#include "app/platform/modules/own_module.h"
#include "app/platform/position/position_module.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <memory>

namespace tarn::platform {

LocationFailure::LocationFailure(LocationProblem p)
    : std::runtime_error(p == LocationProblem::denied ? "location access denied"
                         : p == LocationProblem::off  ? "location service off"
                                                      : "no position available"),
      problem(p) {}

namespace {

LocationProblem problemOf(position_source::Problem problem) {
  switch (problem) {
    case position_source::Problem::denied:
      return LocationProblem::denied;
    case position_source::Problem::off:
      return LocationProblem::off;
    case position_source::Problem::unavailable:
      break;
  }
  return LocationProblem::unavailable;
}

DevicePosition positionOf(const position_source::Fix& fix) {
  DevicePosition p;
  p.latitude = fix.latitude;
  p.longitude = fix.longitude;
  if (fix.accuracyM > 0) p.accuracyM = fix.accuracyM;
  return p;
}

// A source from the module (opened on the first ask); none without the module or a source.
std::unique_ptr<position_source::Source> makeSource(const PositionSourceChoice& choice,
                                                    std::function<void(const DevicePosition&)> onPosition,
                                                    std::function<void(LocationProblem)> onFailure) {
  static const auto make =
      reinterpret_cast<position_source::Make>(ownModuleEntry(position_source::kModuleFile, position_source::kMake));
  if (!make) return nullptr;
  return std::unique_ptr<position_source::Source>(make(
      choice.plugin, choice.parameters,
      [onPosition = std::move(onPosition)](const position_source::Fix& fix) { onPosition(positionOf(fix)); },
      [onFailure = std::move(onFailure)](position_source::Problem problem) { onFailure(problemOf(problem)); }));
}

}  // namespace

QCoro::Task<DevicePosition> currentDevicePosition(PositionSourceChoice choice, std::chrono::milliseconds limit) {
  Promise<DevicePosition> done;
  const std::unique_ptr<position_source::Source> source = makeSource(
      choice,
      [done](const DevicePosition& position) mutable {
        if (!done.isSettled()) done.resolve(position);
      },
      [done](LocationProblem problem) mutable {
        if (!done.isSettled()) done.reject(std::make_exception_ptr(LocationFailure(problem)));
      });
  if (!source) throw LocationFailure(LocationProblem::unavailable);
  source->requestUpdate(int(std::min<std::chrono::milliseconds::rep>(limit.count(), 24 * 3600 * 1000)));
  Promise<DevicePosition> waiting = done;
  const DevicePosition position = co_await waiting;
  co_return position;
}

PositionWatch::PositionWatch(PositionSourceChoice choice, std::function<void(const DevicePosition&)> onPosition,
                             std::function<void(LocationProblem)> onFailure)
    : failed_(std::make_shared<bool>(false)) {
  const std::weak_ptr<bool> gone = failed_;
  source_ = makeSource(
      choice,
      [gone, onPosition](const DevicePosition& position) {
        const std::shared_ptr<bool> failed = gone.lock();
        if (failed && !*failed && onPosition) onPosition(position);
      },
      [gone, onFailure](LocationProblem problem) {
        const std::shared_ptr<bool> failed = gone.lock();
        if (!failed || *failed) return;
        *failed = true;
        if (onFailure) onFailure(problem);
      });
  if (!source_) {
    // Told from the event loop, as a source's own failure would be.
    QTimer::singleShot(0, [gone, onFailure] {
      const std::shared_ptr<bool> spent = gone.lock();
      if (!spent || *spent) return;
      *spent = true;
      if (onFailure) onFailure(LocationProblem::unavailable);
    });
    return;
  }
  source_->startUpdates();
}

PositionWatch::~PositionWatch() {
  if (source_) source_->stopUpdates();
  *failed_ = true;
}

}  // namespace tarn::platform
