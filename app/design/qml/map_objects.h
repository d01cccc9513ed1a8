#pragma once
// The map control's C++ side. LocationMap.qml picks the host's map (NativeMapView: a view the host
// draws, driven over its own method channel "com.quorvane.velk/map_<id>") or, only when
// nativeMapAvailableProvider is false, the drawn stand-in (FallbackMapState). Either attaches to
// a MapController, through which the owner recenters and zooms whatever view shows now.
// Event loop only.

#include "app/platform/state/provider.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace tarn::platform {
class MethodChannel;
}

namespace tarn::design {

inline constexpr const char* kMapViewType = "com.quorvane.velk/map";

// True by default; a host without a map of its own sets it false to get the drawn stand-in.
extern const platform::Provider<bool> nativeMapAvailableProvider;

// "com.quorvane.velk/map_" followed by the view id in decimal.
QString mapViewChannelName(int viewId);

struct MapCentre {
  double lat = 0;
  double lon = 0;
  bool operator==(const MapCentre&) const = default;
};
// The stand-in's scale: 360 / (256 * 2^zoom) degrees per logical pixel on both axes.
double fallbackDegreesPerPixel(double zoom);
// The centre after a drag by dx, dy pixels: longitude wrapped into [-180, 180), latitude
// clamped to [-85, 85].
MapCentre fallbackPanned(MapCentre centre, double zoom, double dx, double dy);

class MapViewTarget {
 public:
  virtual ~MapViewTarget() = default;
  virtual void recenter(double lat, double lon) = 0;
  virtual void setZoom(double zoom) = 0;
};

class MapControllerQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(MapController)

 public:
  using QObject::QObject;
  // Forwarded to the attached view; nothing when none is attached.
  Q_INVOKABLE void recenter(double lat, double lon);
  Q_INVOKABLE void setZoom(double zoom);

  // A later view replaces an earlier one; a view detaches only itself.
  void attach(MapViewTarget* view) { attached_ = view; }
  void detach(MapViewTarget* view) {
    if (attached_ == view) attached_ = nullptr;
  }
  MapViewTarget* attached() const { return attached_; }

 private:
  MapViewTarget* attached_ = nullptr;
};

class NativeMapViewItem : public QQuickItem, public MapViewTarget {
  Q_OBJECT
  QML_NAMED_ELEMENT(NativeMapView)
  Q_PROPERTY(double lat MEMBER lat_)
  Q_PROPERTY(double lon MEMBER lon_)
  Q_PROPERTY(double zoom MEMBER zoom_)
  Q_PROPERTY(bool interactive MEMBER interactive_)
  Q_PROPERTY(bool pin MEMBER pin_)
  Q_PROPERTY(bool dark MEMBER dark_)
  Q_PROPERTY(bool reportsMoves MEMBER reportsMoves_)
  Q_PROPERTY(tarn::design::MapControllerQml* controller READ controller WRITE setController)
  Q_PROPERTY(QQuickItem* hostView READ hostView NOTIFY createdChanged)
  Q_PROPERTY(bool created READ created NOTIFY createdChanged)

 public:
  explicit NativeMapViewItem(QQuickItem* parent = nullptr);
  ~NativeMapViewItem() override;

  MapControllerQml* controller() const { return controller_; }
  void setController(MapControllerQml* controller);
  QQuickItem* hostView() const { return hostView_; }
  bool created() const { return channel_ != nullptr; }
  int viewId() const { return viewId_; }
  // The seven creation parameters as they go to the host.
  QVariantMap creationParams() const;

  // Sent without waiting for the reply; dropped before the channel exists.
  void recenter(double lat, double lon) override;
  void setZoom(double zoom) override;

 Q_SIGNALS:
  void moved(double lat, double lon, double zoom);
  void createdChanged();

 protected:
  void componentComplete() override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  void send(const QString& method, const QVariantMap& args);
  double lat_ = 0, lon_ = 0, zoom_ = 15;
  bool interactive_ = true, pin_ = true, dark_ = false, reportsMoves_ = false;
  QPointer<MapControllerQml> controller_;
  QPointer<QQuickItem> hostView_;
  std::unique_ptr<platform::MethodChannel> channel_;
  int viewId_ = 0;
};

// The drawn stand-in's centre and zoom: taken from the control once, then changed only by
// panning, recenter and setZoom.
class FallbackMapStateQml : public QObject, public MapViewTarget {
  Q_OBJECT
  QML_NAMED_ELEMENT(FallbackMapState)
  Q_PROPERTY(double centreLat READ centreLat NOTIFY changed)
  Q_PROPERTY(double centreLon READ centreLon NOTIFY changed)
  Q_PROPERTY(double zoom READ zoom NOTIFY changed)
  // The control's place (the pin follows it) and where it lies from the middle of the view, in
  // pixels (right, down).
  Q_PROPERTY(double placeLat MEMBER placeLat_ NOTIFY changed)
  Q_PROPERTY(double placeLon MEMBER placeLon_ NOTIFY changed)
  Q_PROPERTY(QPointF placeOffset READ placeOffset NOTIFY changed)
  Q_PROPERTY(tarn::design::MapControllerQml* controller READ controller WRITE setController)

 public:
  using QObject::QObject;
  ~FallbackMapStateQml() override;
  QPointF placeOffset() const { return offsetOf(placeLat_, placeLon_); }
  double centreLat() const { return centre_.lat; }
  double centreLon() const { return centre_.lon; }
  double zoom() const { return zoom_; }
  MapControllerQml* controller() const { return controller_; }
  void setController(MapControllerQml* controller);

  Q_INVOKABLE void start(double lat, double lon, double zoom);
  // A drag by dx, dy pixels; emits moved with the new centre.
  Q_INVOKABLE void pan(double dx, double dy);
  QPointF offsetOf(double lat, double lon) const;
  void recenter(double lat, double lon) override;
  void setZoom(double zoom) override;

 Q_SIGNALS:
  void changed();
  void moved(double lat, double lon, double zoom);

 private:
  MapCentre centre_;
  double zoom_ = 15;
  double placeLat_ = 0, placeLon_ = 0;
  QPointer<MapControllerQml> controller_;
};

class MapSupportQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(MapSupport)
  QML_SINGLETON

 public:
  static MapSupportQml* create(QQmlEngine*, QJSEngine*);
  Q_INVOKABLE bool nativeAvailable() const;
};

}  // namespace tarn::design
