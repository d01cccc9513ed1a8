#pragma once
// The host's map: the view type "com.quorvane.velk/map", drawn from raster tiles of an XYZ tile
// source (a URL with {z}, {x} and {y}) named by the settings, with its attribution shown. Each
// view answers on "com.quorvane.velk/map_<id>": "recenter" {lat, lon}, "setZoom" {zoom}, a call
// without its numbers the error "bad_args"; after every change of the shown region it calls
// App's "moved" {lat, lon, zoom} when the view was made with "reportsMoves". The longitude span
// across the view's width is 360 / 2^zoom degrees. Tiles go without credentials, over https
// (http only to a loopback host), follow no redirect, and are decoded within size bounds; while
// tiles fail the view draws a plain surface with its grid, and still pans and zooms.
// Event loop only.

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtGui/QImage>
#include <QtQuick/QQuickPaintedItem>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;
class QSettings;

namespace tarn::platform {
class ChannelHub;
class PlatformViews;
}  // namespace tarn::platform

namespace tarn::host {

struct MapTileSource {
  QString urlTemplate;
  QString attribution;
};

// "map/tile_url" and "map/tile_attribution"; the public OpenStreetMap tiles when unset. A run
// against a test server names its own tiles in TARN_MAP_TILE_URL (and TARN_MAP_TILE_ATTRIBUTION),
// which win over the settings.
MapTileSource mapTileSourceFromSettings(const QSettings& settings);
// A tile address may be fetched: https, or http to a loopback host.
bool mapTileUrlAllowed(const QUrl& url);
// The tile's address from the template; empty when the template is not allowed.
QUrl mapTileUrl(const QString& urlTemplate, int z, int x, int y);

inline constexpr qint64 kMaxTileBytes = 1 << 20;
inline constexpr int kMaxTileSide = 1024;
// A tile's picture, or a null image for bytes that are no picture or are too large.
QImage decodeMapTile(const QByteArray& bytes);

class HostMapView : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(double centreLat READ centreLat NOTIFY regionChanged)
  Q_PROPERTY(double centreLon READ centreLon NOTIFY regionChanged)
  Q_PROPERTY(double zoom READ zoom NOTIFY regionChanged)
  Q_PROPERTY(int loadedTiles READ loadedTiles NOTIFY tilesChanged)
  Q_PROPERTY(int failedTiles READ failedTiles NOTIFY tilesChanged)

 public:
  HostMapView(int viewId, const QVariantMap& params, MapTileSource source, platform::ChannelHub& hub,
              QNetworkAccessManager* network, QQuickItem* parent);
  ~HostMapView() override;

  double centreLat() const;
  double centreLon() const { return lon_; }
  double zoom() const { return zoom_; }
  int loadedTiles() const { return loaded_; }
  int failedTiles() const { return failed_; }
  bool interactive() const { return interactive_; }
  QString channelName() const { return channel_; }

  void paint(QPainter* painter) override;
  // A drag by dx, dy pixels (the map follows the pointer).
  void panBy(double dx, double dy);
  void zoomTo(double zoom);
  void recenterOn(double lat, double lon);

 Q_SIGNALS:
  void regionChanged();
  void tilesChanged();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QCoro::Task<QVariant> handle(const QString& method, const QVariant& args);
  void changed();
  struct TileId {
    int z, x, y;
  };
  void fetchMissing();
  void fetch(int z, int x, int y);
  double worldPixels() const;

  QString channel_;
  platform::ChannelHub* hub_;
  QPointer<QNetworkAccessManager> network_;
  MapTileSource source_;
  double lon_ = 0, mercY_ = 0.5, zoom_ = 15;  // the centre as a Mercator fraction from the top
  double pinLat_ = 0, pinLon_ = 0;
  bool interactive_ = false, pin_ = false, dark_ = false, reportsMoves_ = false;
  QHash<QString, QImage> tiles_;
  QSet<QString> pending_, failedKeys_;
  QList<TileId> missing_;  // seen missing while painting
  int loaded_ = 0, failed_ = 0;
  QPointF dragFrom_;
  bool dragging_ = false;
};

// Registers the view type on the views and its per-view channels on the hub.
void registerMapView(platform::ChannelHub& hub, platform::PlatformViews& views, MapTileSource source);

}  // namespace tarn::host
