// The position module: Qt Positioning's sources behind position_module.h.
#include "app/platform/position/position_module.h"

#include <QtCore/QDebug>
#include <QtPositioning/QGeoPositionInfoSource>

#include <memory>

namespace tarn::platform::position_source {

namespace {

Problem problemOf(QGeoPositionInfoSource::Error error) {
  switch (error) {
    case QGeoPositionInfoSource::AccessError:
      return Problem::denied;
    case QGeoPositionInfoSource::ClosedError:
      return Problem::off;
    default:
      return Problem::unavailable;
  }
}

class QtSource final : public Source {
 public:
  QtSource(std::unique_ptr<QGeoPositionInfoSource> source, std::function<void(const Fix&)> onFix,
           std::function<void(Problem)> onFailure)
      : source_(std::move(source)) {
    source_->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    QObject::connect(source_.get(), &QGeoPositionInfoSource::positionUpdated, source_.get(),
                     [onFix = std::move(onFix)](const QGeoPositionInfo& info) {
                       if (!info.isValid() || !onFix) return;
                       Fix f{info.coordinate().latitude(), info.coordinate().longitude(), 0};
                       if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
                         f.accuracyM = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
                       onFix(f);
                     });
    QObject::connect(source_.get(), &QGeoPositionInfoSource::errorOccurred, source_.get(),
                     [onFailure = std::move(onFailure)](QGeoPositionInfoSource::Error error) {
                       if (error == QGeoPositionInfoSource::NoError || !onFailure) return;
                       qInfo() << "[position] the position source failed:" << error;
                       onFailure(problemOf(error));
                     });
  }
  void requestUpdate(int timeoutMs) override { source_->requestUpdate(timeoutMs); }
  void startUpdates() override { source_->startUpdates(); }
  void stopUpdates() override { source_->stopUpdates(); }

 private:
  std::unique_ptr<QGeoPositionInfoSource> source_;
};

}  // namespace

// The module's entry (kMake).
extern "C" __attribute__((visibility("default"))) Source* tarn_position_source_make(
    const QString& plugin, const QVariantMap& parameters, std::function<void(const Fix&)> onFix,
    std::function<void(Problem)> onFailure) {
  std::unique_ptr<QGeoPositionInfoSource> source(
      plugin.isEmpty() ? QGeoPositionInfoSource::createDefaultSource(nullptr)
                       : QGeoPositionInfoSource::createSource(plugin, parameters, nullptr));
  if (!source) return nullptr;
  return new QtSource(std::move(source), std::move(onFix), std::move(onFailure));
}

}  // namespace tarn::platform::position_source
