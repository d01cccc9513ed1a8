#include "app/platform/position/device_position.h"

#include "app/platform/async/promise.h"

#include <QtCore/QDebug>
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

}  // namespace

QCoro::Task<DevicePosition> currentDevicePosition(PositionSourceChoice choice, std::chrono::milliseconds limit) {
  std::unique_ptr<QGeoPositionInfoSource> source(
      choice.plugin.isEmpty() ? QGeoPositionInfoSource::createDefaultSource(nullptr)
                              : QGeoPositionInfoSource::createSource(choice.plugin, choice.parameters, nullptr));
  if (!source) throw LocationFailure(LocationProblem::unavailable);
  source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
  Promise<DevicePosition> done;
  QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, source.get(),
                   [done](const QGeoPositionInfo& info) mutable {
                     if (done.isSettled() || !info.isValid()) return;
                     DevicePosition p;
                     p.latitude = info.coordinate().latitude();
                     p.longitude = info.coordinate().longitude();
                     if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
                       const double accuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
                       if (accuracy > 0) p.accuracyM = accuracy;
                     }
                     done.resolve(p);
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

}  // namespace tarn::platform
