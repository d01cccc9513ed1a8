#include "app/design/qml/map_objects.h"

#include "app/platform/async/detach.h"
#include "app/platform/channels/channels.h"
#include "app/platform/channels/platform_views.h"
#include "app/platform/state/view_model.h"

#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarn::design {

const platform::Provider<bool> nativeMapAvailableProvider(QStringLiteral("nativeMapAvailableProvider"),
                                                          [](platform::Ref&) { return true; });

QString mapViewChannelName(int viewId) { return QStringLiteral("com.quorvane.velk/map_") + QString::number(viewId); }

double fallbackDegreesPerPixel(double zoom) { return 360.0 / (256.0 * std::pow(2.0, zoom)); }

MapCentre fallbackPanned(MapCentre centre, double zoom, double dx, double dy) {
  const double perPixel = fallbackDegreesPerPixel(zoom);
  double lon = std::fmod(centre.lon - dx * perPixel + 180.0, 360.0);
  if (lon < 0) lon += 360.0;
  lon -= 180.0;
  const double lat = std::clamp(centre.lat + dy * perPixel, -85.0, 85.0);
  return {lat, lon};
}

void MapControllerQml::recenter(double lat, double lon) {
  if (attached_) attached_->recenter(lat, lon);
}

void MapControllerQml::setZoom(double zoom) {
  if (attached_) attached_->setZoom(zoom);
}

NativeMapViewItem::NativeMapViewItem(QQuickItem* parent) : QQuickItem(parent) {}

NativeMapViewItem::~NativeMapViewItem() {
  if (controller_) controller_->detach(this);
  if (channel_) platform::ChannelHub::instance().setAppMethodHandler(channel_->name(), {});
  // The host's view goes with its owner, before the channel name could be met again.
  delete hostView_.data();
}

void NativeMapViewItem::setController(MapControllerQml* controller) {
  if (controller_ == controller) return;
  if (controller_) controller_->detach(this);
  controller_ = controller;
  if (controller_ && isComponentComplete()) controller_->attach(this);
}

QVariantMap NativeMapViewItem::creationParams() const {
  return {{"lat", lat_},
          {"lon", lon_},
          {"zoom", zoom_},
          {"interactive", interactive_},
          {"pin", pin_},
          {"dark", dark_},
          {"reportsMoves", reportsMoves_}};
}

void NativeMapViewItem::componentComplete() {
  QQuickItem::componentComplete();
  if (controller_) controller_->attach(this);
  auto& views = platform::PlatformViews::instance();
  viewId_ = views.nextViewId();
  try {
    hostView_ = views.create(QString::fromLatin1(kMapViewType), viewId_, creationParams(), this);
  } catch (...) {
    platform::reportUnhandled(std::current_exception(), QStringLiteral("while creating a Darwin platform view"));
    return;
  }
  hostView_->setParentItem(this);
  hostView_->setSize(size());
  const QString name = mapViewChannelName(viewId_);
  channel_ = std::make_unique<platform::MethodChannel>(name);
  QPointer<NativeMapViewItem> self(this);
  platform::ChannelHub::instance().setAppMethodHandler(
      name, [self](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
        if (method == QLatin1String("moved") && self && self->reportsMoves_) {
          const QVariantMap map = args.toMap();
          const auto number = [&map](const char* key) -> std::optional<double> {
            const QVariant v = map.value(QLatin1String(key));
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok || !std::isfinite(d) || v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::QString)
              return std::nullopt;
            return d;
          };
          const auto lat = number("lat"), lon = number("lon"), zoom = number("zoom");
          if (lat && lon && zoom) Q_EMIT self->moved(*lat, *lon, *zoom);
        }
        co_return QVariant();
      });
  Q_EMIT createdChanged();
}

void NativeMapViewItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (hostView_) hostView_->setSize(newGeometry.size());
}

void NativeMapViewItem::send(const QString& method, const QVariantMap& args) {
  if (!channel_) return;
  auto call = channel_->invoke(method, args);
  platform::detach(std::move(call), QStringLiteral("map view ") + method);
}

void NativeMapViewItem::recenter(double lat, double lon) {
  send(QStringLiteral("recenter"), {{"lat", lat}, {"lon", lon}});
}

void NativeMapViewItem::setZoom(double zoom) { send(QStringLiteral("setZoom"), {{"zoom", zoom}}); }

FallbackMapStateQml::~FallbackMapStateQml() {
  if (controller_) controller_->detach(this);
}

void FallbackMapStateQml::setController(MapControllerQml* controller) {
  if (controller_ == controller) return;
  if (controller_) controller_->detach(this);
  controller_ = controller;
  if (controller_) controller_->attach(this);
}

void FallbackMapStateQml::start(double lat, double lon, double zoom) {
  centre_ = {lat, lon};
  zoom_ = zoom;
  Q_EMIT changed();
}

void FallbackMapStateQml::pan(double dx, double dy) {
  centre_ = fallbackPanned(centre_, zoom_, dx, dy);
  Q_EMIT changed();
  Q_EMIT moved(centre_.lat, centre_.lon, zoom_);
}

QPointF FallbackMapStateQml::offsetOf(double lat, double lon) const {
  const double perPixel = fallbackDegreesPerPixel(zoom_);
  return {(lon - centre_.lon) / perPixel, (centre_.lat - lat) / perPixel};
}

void FallbackMapStateQml::recenter(double lat, double lon) {
  centre_ = {lat, lon};
  Q_EMIT changed();
}

void FallbackMapStateQml::setZoom(double zoom) {
  zoom_ = zoom;
  Q_EMIT changed();
}

MapSupportQml* MapSupportQml::create(QQmlEngine*, QJSEngine*) { return new MapSupportQml; }

bool MapSupportQml::nativeAvailable() const {
  auto* container = platform::ViewModel::defaultContainer();
  return container ? container->read(nativeMapAvailableProvider) : true;
}

}  // namespace tarn::design
