#include "app/platform/position/device_position.h"

#include "app/platform/async/promise.h"

#include <QtCore/QDebug>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoPositionInfoSource>

#include <memory>

namespace tarn::platform {

LocationFailure::LocationFailure(LocationProblem p)
    : std::runtime_error(p == LocationProblem::denied ? "location access denied"
                         : p == LocationProblem::off  ? "location service off"
                                                      : "no position available"),
      problem(p) {}

namespace {

LocationProblem problemOf(QGeoPositionInfoSource::Error error) {
  switch (error) {
    case QGeoPositionInfoSource::AccessError:
      return LocationProblem::denied;
    case QGeoPositionInfoSource::ClosedError:
      return LocationProblem::off;
    default:
      return LocationProblem::unavailable;
  }
}

std::unique_ptr<QGeoPositionInfoSource> makeSource(const PositionSourceChoice& choice) {
  std::unique_ptr<QGeoPositionInfoSource> source(
      choice.plugin.isEmpty() ? QGeoPositionInfoSource::createDefaultSource(nullptr)
                              : QGeoPositionInfoSource::createSource(choice.plugin, choice.parameters, nullptr));
  if (source) source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
  return source;
}

DevicePosition positionOf(const QGeoPositionInfo& info) {
  DevicePosition p;
  p.latitude = info.coordinate().latitude();
  p.longitude = info.coordinate().longitude();
  if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
    const double accuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    if (accuracy > 0) p.accuracyM = accuracy;
  }
  return p;
}

}  // namespace

QCoro::Task<DevicePosition> currentDevicePosition(PositionSourceChoice choice, std::chrono::milliseconds limit) {
  std::unique_ptr<QGeoPositionInfoSource> source = makeSource(choice);
  if (!source) throw LocationFailure(LocationProblem::unavailable);
  Promise<DevicePosition> done;
  QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, source.get(),
                   [done](const QGeoPositionInfo& info) mutable {
                     if (done.isSettled() || !info.isValid()) return;
                     done.resolve(positionOf(info));
                   });
  QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, source.get(),
                   [done](QGeoPositionInfoSource::Error error) mutable {
                     if (error == QGeoPositionInfoSource::NoError || done.isSettled()) return;
                     qInfo() << "[position] the position source failed:" << error;
                     done.reject(std::make_exception_ptr(LocationFailure(problemOf(error))));
                   });
  source->requestUpdate(int(std::min<std::chrono::milliseconds::rep>(limit.count(), 24 * 3600 * 1000)));
  Promise<DevicePosition> waiting = done;
  const DevicePosition position = co_await waiting;
  co_return position;
}

PositionWatch::PositionWatch(PositionSourceChoice choice, std::function<void(const DevicePosition&)> onPosition,
                             std::function<void(LocationProblem)> onFailure)
    : source_(makeSource(choice)), failed_(std::make_shared<bool>(false)) {
  std::shared_ptr<bool> failed = failed_;
  auto fail = [failed, onFailure](LocationProblem problem) {
    if (*failed) return;
    *failed = true;
    if (onFailure) onFailure(problem);
  };
  if (!source_) {
    // Told from the event loop, as a source's own failure would be.
    QTimer::singleShot(0, [gone = std::weak_ptr<bool>(failed_), onFailure] {
      const std::shared_ptr<bool> spent = gone.lock();
      if (!spent || *spent) return;
      *spent = true;
      if (onFailure) onFailure(LocationProblem::unavailable);
    });
    return;
  }
  QObject::connect(source_.get(), &QGeoPositionInfoSource::positionUpdated, source_.get(),
                   [failed, onPosition](const QGeoPositionInfo& info) {
                     if (*failed || !info.isValid() || !onPosition) return;
                     onPosition(positionOf(info));
                   });
  QObject::connect(source_.get(), &QGeoPositionInfoSource::errorOccurred, source_.get(),
                   [fail](QGeoPositionInfoSource::Error error) mutable {
                     if (error == QGeoPositionInfoSource::NoError) return;
                     qInfo() << "[position] the position watch failed:" << error;
                     fail(problemOf(error));
                   });
  source_->startUpdates();
}

PositionWatch::~PositionWatch() {
  if (source_) source_->stopUpdates();
  *failed_ = true;
}

}  // namespace tarn::platform
