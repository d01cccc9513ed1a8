// The position module: Qt Positioning's sources behind position_module.h.
#include "app/platform/position/position_module.h"

#include <QtCore/QDebug>
#include <QtPositioning/QGeoPositionInfoSource>

#include <memory>

namespace tarn::platform::position_module {

namespace {

// A request that times out has no case of its own and ends as unavailable, like the other errors
// not named here.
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

DevicePosition positionOf(const QGeoPositionInfo& info) {
  DevicePosition p;
  p.latitude = info.coordinate().latitude();
  p.longitude = info.coordinate().longitude();
  if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
    const double accuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    // Zero, negative and NaN values fail this test and leave accuracyM empty: 12.5 is kept, 0 is
    // not.
    if (accuracy > 0) p.accuracyM = accuracy;
  }
  return p;
}

// A running source; going, it stops the source's updates.
class RunningSource final : public QObject {
 public:
  explicit RunningSource(std::unique_ptr<QGeoPositionInfoSource> source) : source_(std::move(source)) {}
  // The body runs before the members are destroyed, so the source is still alive when it is
  // stopped; source_ deletes it afterwards.
  ~RunningSource() override { source_->stopUpdates(); }
  QGeoPositionInfoSource* source() const { return source_.get(); }

 private:
  std::unique_ptr<QGeoPositionInfoSource> source_;
};

}  // namespace

// The module's entry (kStartSource).
extern "C" __attribute__((visibility("default"))) QObject* tarn_position_start_source(
    const PositionSourceChoice& choice, int onceWithinMs, std::function<void(const DevicePosition&)> onPosition,
    std::function<void(LocationProblem)> onFailure) {
  // Made without a QObject parent, so this unique_ptr is the only owner until RunningSource takes
  // over. A null result returns before anything is connected.
  std::unique_ptr<QGeoPositionInfoSource> made(
      choice.plugin.isEmpty() ? QGeoPositionInfoSource::createDefaultSource(nullptr)
                              : QGeoPositionInfoSource::createSource(choice.plugin, choice.parameters, nullptr));
  if (!made) return nullptr;
  made->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
  auto* running = new RunningSource(std::move(made));
  QGeoPositionInfoSource* source = running->source();
  // 0 still means a single request; the watch passes -1 to get continuous updates.
  const bool once = onceWithinMs >= 0;
  // The source serves as context for both connections, so they end with it and release the
  // callbacks they hold. Both are made before the source is started below, so that nothing it
  // reports from then on is missed.
  QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, source,
                   [onPosition = std::move(onPosition)](const QGeoPositionInfo& info) {
                     if (info.isValid() && onPosition) onPosition(positionOf(info));
                   });
  QObject::connect(
      source, &QGeoPositionInfoSource::errorOccurred, source,
      [once, onFailure = std::move(onFailure)](QGeoPositionInfoSource::Error error) {
        if (error == QGeoPositionInfoSource::NoError) return;
        qInfo() << (once ? "[position] the position source failed:" : "[position] the position watch failed:") << error;
        if (onFailure) onFailure(problemOf(error));
      });
  if (once)
    source->requestUpdate(onceWithinMs);
  else
    source->startUpdates();
  return running;
}

}  // namespace tarn::platform::position_module
