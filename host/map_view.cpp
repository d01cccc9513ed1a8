/*
 * Draws a pannable, zoomable map from downloaded picture tiles, with an optional pin and a credit
 * line, and links each view to App over a channel of its own. The state is a centre (longitude and
 * Mercator fraction) and a zoom; pointer, wheel, keys and channel calls go through panBy, zoomTo
 * or recenterOn, which end in changed() to repaint and report. Painting starts no download itself:
 * paint notes absent tiles in missing_, a queued fetchMissing hands them to fetch, and each
 * finished reply asks for another paint. A tile key is in at most one of pending_, tiles_ and
 * failedKeys_, which keeps repeated paints from asking twice.
 */
#include "host/map_view.h"

#include "app/platform/async/detach.h"
#include "app/platform/channels/channels.h"
#include "app/platform/channels/host_map.h"
#include "app/platform/channels/platform_views.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtGui/QImageReader>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWheelEvent>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace tarn::host {

namespace {

// Short of the poles, where the Mercator projection runs off to infinity; mercatorY clamps to it,
// so stored centres stay finite.
constexpr double kMaxLat = 85.0;
constexpr double kMinZoom = 0.0;
constexpr double kMaxZoom = 21.0;
constexpr int kMaxTileZoom = 19;
// At 256 by 256 pixels and four bytes a pixel, 400 tiles take 100 MiB, per view.
constexpr int kMaxTilesKept = 400;

// Gives the place as a fraction of the world's height, growing southwards: 0.5 at the equator,
// about 0.29 at 60 degrees north, about 0.0016 at 85.
double mercatorY(double lat) {
  const double r = std::clamp(lat, -kMaxLat, kMaxLat) * M_PI / 180.0;
  return (1.0 - std::asinh(std::tan(r)) / M_PI) / 2.0;
}

double latitudeOf(double mercY) { return std::atan(std::sinh(M_PI * (1.0 - 2.0 * mercY))) * 180.0 / M_PI; }

// The result lies in [-180, 180): 190 becomes fmod(370, 360) - 180 = -170, and 180 itself becomes
// -180. fmod keeps the sign of its input, hence the extra turn for negative values.
double wrapLongitude(double lon) {
  double w = std::fmod(lon + 180.0, 360.0);
  if (w < 0) w += 360.0;
  return w - 180.0;
}

// Only real number types count, so a text such as "52.1" or a bool is refused. NaN and infinity
// are refused as well, because NaN would pass through std::clamp and spoil the centre or zoom.
std::optional<double> number(const QVariantMap& map, const char* key) {
  const QVariant v = map.value(QLatin1String(key));
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
      const double d = v.toDouble();
      if (std::isfinite(d)) return d;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// Parses address literals only and looks no name up, so a name other than localhost is refused
// even if it would resolve to this machine.
bool loopbackHost(const QString& host) {
  if (host == QLatin1String("localhost")) return true;
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

}  // namespace

MapTileSource mapTileSourceFromSettings(const QSettings& settings) {
  MapTileSource source;
  source.urlTemplate =
      settings.value(QStringLiteral("map/tile_url"), QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"))
          .toString();
  source.attribution =
      settings.value(QStringLiteral("map/tile_attribution"), QStringLiteral("© OpenStreetMap contributors")).toString();
  if (const QString url = qEnvironmentVariable("TARN_MAP_TILE_URL"); !url.isEmpty()) {
    source.urlTemplate = url;
    // Address and credit change together: with only the address variable set the credit becomes
    // empty, and paint then draws no box.
    source.attribution = qEnvironmentVariable("TARN_MAP_TILE_ATTRIBUTION");
  }
  return source;
}

bool mapTileUrlAllowed(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  return url.scheme() == QLatin1String("http") && loopbackHost(url.host());
}

QUrl mapTileUrl(const QString& urlTemplate, int z, int x, int y) {
  QString text = urlTemplate;
  text.replace(QLatin1String("{z}"), QString::number(z))
      .replace(QLatin1String("{x}"), QString::number(x))
      .replace(QLatin1String("{y}"), QString::number(y));
  // The check runs on the filled-in address, not on the template, so it covers exactly what would
  // be requested. With tile 3, 4, 2 the path /{z}/{x}/{y}.png becomes /3/4/2.png.
  const QUrl url(text, QUrl::StrictMode);
  return mapTileUrlAllowed(url) ? url : QUrl();
}

QImage decodeMapTile(const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.size() > kMaxTileBytes) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The size is asked for before any pixels are decoded, since a small compressed file can declare
  // a huge picture. A format that can't tell its size up front is refused too.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kMaxTileSide || size.height() > kMaxTileSide) return {};
  return reader.read();
}

HostMapView::HostMapView(int viewId, const QVariantMap& params, MapTileSource source, platform::ChannelHub& hub,
                         QNetworkAccessManager* network, QQuickItem* parent)
    : QQuickPaintedItem(parent),
      channel_(QStringLiteral("com.quorvane.velk/map_") + QString::number(viewId)),
      hub_(&hub),
      network_(network),
      source_(std::move(source)) {
  // Missing or unusable numbers fall back to 0, 0 and zoom 15 instead of failing the view's
  // creation.
  const double lat = number(params, "lat").value_or(0.0);
  lon_ = wrapLongitude(number(params, "lon").value_or(0.0));
  mercY_ = mercatorY(lat);
  zoom_ = std::clamp(number(params, "zoom").value_or(15.0), kMinZoom, kMaxZoom);
  // The pin is set here only: recentring moves the view and leaves the pin at the place the view
  // was made with.
  pinLat_ = lat;
  pinLon_ = lon_;
  interactive_ = platform::hostFlag(params, u"interactive");
  pin_ = platform::hostFlag(params, u"pin");
  dark_ = platform::hostFlag(params, u"dark");
  reportsMoves_ = platform::hostFlag(params, u"reportsMoves");
  // An interactive view takes all pointer input in its area; a still one lets it through to the
  // control around it (a message's place opens its full view on a tap).
  setAcceptedMouseButtons(interactive_ ? Qt::AllButtons : Qt::NoButton);
  setAcceptHoverEvents(false);
  // The view is skipped by the Tab key; an interactive one gets the keyboard through a press, in
  // mousePressEvent.
  setActiveFocusOnTab(false);
  setObjectName(QStringLiteral("host-map-view"));
  // The handler holds a bare this, so the destructor must replace it with an empty one before the
  // view goes.
  hub_->setMethodHandler(channel_,
                         [this](const QString& method, const QVariant& args) { return handle(method, args); });
}

HostMapView::~HostMapView() { hub_->setMethodHandler(channel_, {}); }

double HostMapView::centreLat() const { return latitudeOf(mercY_); }

double HostMapView::worldPixels() const { return std::max(1.0, width()) * std::pow(2.0, zoom_); }

QCoro::Task<QVariant> HostMapView::handle(const QString& method, const QVariant& args) {
  const bool known = method == QLatin1String("recenter") || method == QLatin1String("setZoom");
  // The name is checked before the arguments, so an unknown method without arguments is reported
  // as not implemented, not as bad_args.
  if (!known) throw platform::ChannelNotImplemented(channel_, method);
  const std::optional<QVariantMap> map = platform::hostMap(args);
  if (!map) throw platform::ChannelError(QStringLiteral("bad_args"), QStringLiteral("missing arguments"));
  if (method == QLatin1String("recenter")) {
    // Both numbers are needed. Values out of range are not errors: latitude is clamped and
    // longitude wrapped further down.
    const auto lat = number(*map, "lat"), lon = number(*map, "lon");
    if (!lat || !lon) throw platform::ChannelError(QStringLiteral("bad_args"), QStringLiteral("lat/lon missing"));
    recenterOn(*lat, *lon);
  } else {
    const auto zoom = number(*map, "zoom");
    if (!zoom) throw platform::ChannelError(QStringLiteral("bad_args"), QStringLiteral("zoom missing"));
    zoomTo(*zoom);
  }
  co_return QVariant();
}

void HostMapView::recenterOn(double lat, double lon) {
  lon_ = wrapLongitude(lon);
  mercY_ = mercatorY(lat);
  changed();
}

// At either limit the zoom stays put, yet changed() still repaints and reports.
void HostMapView::zoomTo(double zoom) {
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  changed();
}

// A drag to the right moves the centre west, hence the minus signs. In a 400 pixel wide view at
// zoom 15 the world is 400 * 32768 = 13107200 pixels, so 100 pixels are about 0.0027 degrees.
void HostMapView::panBy(double dx, double dy) {
  const double world = worldPixels();
  lon_ = wrapLongitude(lon_ - dx / world * 360.0);
  // The northern limit is the lower bound, because the fraction grows southwards. Longitude wraps
  // round, latitude stops.
  mercY_ = std::clamp(mercY_ - dy / world, mercatorY(kMaxLat), mercatorY(-kMaxLat));
  changed();
}

// The common end of each region change, including those App asked for through the channel, so App
// hears "moved" after its own "recenter" too.
void HostMapView::changed() {
  update();
  Q_EMIT regionChanged();
  if (!reportsMoves_) return;
  // The zoom goes out by way of the longitude span: 15 gives 360 / 32768 degrees, and log2(360 /
  // span) gives 15 back.
  const double span = std::max(360.0 / std::pow(2.0, zoom_), 0.000000001);
  const QVariantMap moved{{"lat", centreLat()}, {"lon", lon_}, {"zoom", std::log2(360.0 / span)}};
  // A view whose App side is gone has no handler: nothing to tell then.
  platform::detach(
      [](platform::ChannelHub* hub, QString channel, QVariantMap args) -> QCoro::Task<void> {
        // The lambda captures nothing: hub, channel and arguments are parameters, kept in the
        // coroutine's frame, so the call can finish after the view has gone.
        try {
          auto call = hub->invokeApp(channel, QStringLiteral("moved"), args);
          co_await call;
        } catch (const platform::ChannelNotImplemented&) {
        }
      }(hub_, channel_, moved),
      QStringLiteral("map view moved"));
}

void HostMapView::fetchMissing() {
  // The list is emptied before the loop. Two paints may have queued this method twice or noted a
  // tile twice; the second run finds nothing, and fetch drops a repeated tile by its key.
  const QList<TileId> wanted = std::exchange(missing_, {});
  for (const TileId& t : wanted) fetch(t.z, t.x, t.y);
}

void HostMapView::fetch(int z, int x, int y) {
  const QString key = QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y);
  // The network access is a guarded pointer and is null once the application has deleted it; no
  // key is marked then.
  if (pending_.contains(key) || failedKeys_.contains(key) || !network_) return;
  const QUrl url = mapTileUrl(source_.urlTemplate, z, x, y);
  if (url.isEmpty()) {
    // Marked as failed so that later paints don't ask for it again.
    failedKeys_.insert(key);
    ++failed_;
    Q_EMIT tilesChanged();
    return;
  }
  QNetworkRequest request(url);
  // A tile server is not the account's server: no credentials, no cookies, no redirect.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TarnPhone"));
  request.setTransferTimeout(15000);
  pending_.insert(key);
  QNetworkReply* reply = network_->get(request);
  // Stops an oversized download while it runs instead of after it is all in memory. The abort
  // leads to finished, where the tile is counted as failed.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxTileBytes) reply->abort();
  });
  // The network access is shared and outlives a view, so a reply can end after its view. The
  // connection hangs on the reply, not on the view, so that the reply is still deleted then.
  QPointer<HostMapView> self(this);
  connect(reply, &QNetworkReply::finished, reply, [self, reply, key] {
    reply->deleteLater();
    if (!self) return;
    self->pending_.remove(key);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    // Redirects are not followed, so a 302 can end without a network error; requiring 200 turns it
    // into a failed tile.
    if (reply->error() == QNetworkReply::NoError && status == 200) image = decodeMapTile(reply->readAll());
    if (image.isNull()) {
      // Failed keys are not cleared, so a tile that failed once stays a grid square for this
      // view's lifetime.
      self->failedKeys_.insert(key);
      ++self->failed_;
    } else {
      // The whole store is dropped at the limit. Tiles still in view are found absent by the next
      // paint and fetched again. loaded_ keeps counting, so it tells successful downloads, not
      // tiles held.
      if (self->tiles_.size() >= kMaxTilesKept) self->tiles_.clear();
      self->tiles_.insert(key, image);
      ++self->loaded_;
    }
    Q_EMIT self->tilesChanged();
    self->update();
  });
}

void HostMapView::paint(QPainter* painter) {
  const double w = width(), h = height();
  painter->fillRect(QRectF(0, 0, w, h), dark_ ? QColor(0x23, 0x26, 0x2b) : QColor(0xea, 0xe7, 0xe0));
  if (w <= 0 || h <= 0) return;
  const double world = worldPixels();
  // Picks the tile level whose tiles come out nearest to 256 pixels. At width 400 and zoom 15,
  // log2(13107200 / 256) is about 15.6, so level 16 is used, with tiles 200 pixels wide. Past
  // level 19 tiles are stretched: zoom 21 gives 1600 pixels.
  const int tileZoom = std::clamp(int(std::lround(std::log2(world / 256.0))), 0, kMaxTileZoom);
  const qint64 count = qint64(1) << tileZoom;
  const double side = world / double(count);
  const double left = (lon_ + 180.0) / 360.0 * world - w / 2.0;
  const double top = mercY_ * world - h / 2.0;
  // Columns may run below 0 or past the last one, as the world repeats sideways; rows are cut to
  // those that exist.
  const qint64 x0 = qint64(std::floor(left / side)), x1 = qint64(std::floor((left + w) / side));
  const qint64 y0 = std::max<qint64>(0, qint64(std::floor(top / side)));
  const qint64 y1 = std::min<qint64>(count - 1, qint64(std::floor((top + h) / side)));
  const QColor grid = dark_ ? QColor(0x3a, 0x3e, 0x45) : QColor(0xcf, 0xcb, 0xc2);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  // A view that would need more than 256 tiles gets the plain surface and starts no downloads.
  if ((x1 - x0 + 1) * (y1 - y0 + 1) <= 256) {
    for (qint64 ty = y0; ty <= y1; ++ty) {
      for (qint64 tx = x0; tx <= x1; ++tx) {
        // Brings a column of a repeated world back into range, also for negative ones: with 4
        // columns, -1 gives (-1 + 4) % 4 = 3. The rectangle keeps the unwrapped column.
        const qint64 wrapped = ((tx % count) + count) % count;
        const QRectF rect(double(tx) * side - left, double(ty) * side - top, side, side);
        const QString key = QStringLiteral("%1/%2/%3").arg(tileZoom).arg(wrapped).arg(ty);
        const auto found = tiles_.constFind(key);
        if (found != tiles_.constEnd()) {
          painter->drawImage(rect, *found);
        } else {
          painter->setPen(QPen(grid, 1));
          painter->drawRect(rect);
          if (!pending_.contains(key) && !failedKeys_.contains(key)) missing_.append({tileZoom, int(wrapped), int(ty)});
        }
      }
    }
  }
  // Painting runs while the event loop's thread waits; the fetches start on that thread.
  if (!missing_.isEmpty()) QMetaObject::invokeMethod(this, &HostMapView::fetchMissing, Qt::QueuedConnection);
  // Dims the tiles for the dark look. It comes before the pin and the credit, which keep their
  // full brightness.
  if (dark_ && loaded_ > 0) painter->fillRect(QRectF(0, 0, w, h), QColor(0, 0, 0, 110));
  if (pin_) {
    double px = (pinLon_ + 180.0) / 360.0 * world - left;
    // The copy of the place nearest to the middle of the view.
    px -= std::round((px - w / 2.0) / world) * world;
    const double py = mercatorY(pinLat_) * world - top;
    QPainterPath shape;
    // The tip sits exactly on the place. The arc runs clockwise over the top of a 24 pixel circle
    // centred 27 pixels above it, whatever the zoom.
    shape.moveTo(px, py);
    shape.cubicTo(px - 4, py - 12, px - 12, py - 18, px - 12, py - 27);
    shape.arcTo(QRectF(px - 12, py - 39, 24, 24), 180, -180);
    shape.cubicTo(px + 12, py - 18, px + 4, py - 12, px, py);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(0x8a, 0x1c, 0x1c), 1.5));
    painter->setBrush(QColor(0xd9, 0x3b, 0x3b));
    painter->drawPath(shape);
    painter->setBrush(Qt::white);
    painter->drawEllipse(QPointF(px, py - 27), 4.5, 4.5);
  }
  if (!source_.attribution.isEmpty()) {
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    // The box is never wider than the view; a longer credit loses its beginning.
    const double tw = std::min(metrics.horizontalAdvance(source_.attribution) + 8, w);
    const QRectF box(w - tw, h - metrics.height() - 4, tw, metrics.height() + 4);
    painter->setPen(Qt::NoPen);
    painter->setBrush(dark_ ? QColor(0, 0, 0, 170) : QColor(255, 255, 255, 190));
    painter->drawRect(box);
    painter->setPen(dark_ ? QColor(0xe0, 0xe0, 0xe0) : QColor(0x30, 0x30, 0x30));
    painter->drawText(box, Qt::AlignCenter, metrics.elidedText(source_.attribution, Qt::ElideLeft, tw - 4));
  }
}

void HostMapView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (!interactive_ || event->button() != Qt::LeftButton) return;
  forceActiveFocus(Qt::MouseFocusReason);
  dragFrom_ = event->position();
  dragging_ = true;
}

void HostMapView::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!dragging_) return;
  const QPointF delta = event->position() - dragFrom_;
  // The start point follows the pointer, so each move pans by its own step: from 100 to 110 to 125
  // pans 10, then 15.
  dragFrom_ = event->position();
  panBy(delta.x(), delta.y());
}

void HostMapView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  dragging_ = false;
}

void HostMapView::wheelEvent(QWheelEvent* event) {
  // Wheel events don't depend on the accepted mouse buttons, so a still view has to pass them on
  // itself, for example to a list being scrolled.
  if (!interactive_) {
    event->ignore();
    return;
  }
  event->accept();
  if (event->angleDelta().y() == 0) return;
  // One usual wheel notch is 120 units, which is half a zoom level. The centre stays where it is,
  // wherever the pointer stands.
  zoomTo(zoom_ + event->angleDelta().y() / 120.0 * 0.5);
}

void HostMapView::keyPressEvent(QKeyEvent* event) {
  if (!interactive_) {
    event->ignore();
    return;
  }
  // In pixels, as for a drag: the Left key pushes the map to the right and so shows what lies
  // west.
  constexpr double step = 64;
  switch (event->key()) {
    case Qt::Key_Left:
      panBy(step, 0);
      break;
    case Qt::Key_Right:
      panBy(-step, 0);
      break;
    case Qt::Key_Up:
      panBy(0, step);
      break;
    case Qt::Key_Down:
      panBy(0, -step);
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      zoomTo(zoom_ + 1);
      break;
    case Qt::Key_Minus:
      zoomTo(zoom_ - 1);
      break;
    default:
      // Keys without a meaning here go on to the parent item.
      event->ignore();
      return;
  }
  event->accept();
}

void registerMapView(platform::ChannelHub& hub, platform::PlatformViews& views, MapTileSource source) {
  // One network access for all map views, without the account's interceptors; it goes with the
  // application.
  QPointer<QNetworkAccessManager> network = new QNetworkAccessManager(QCoreApplication::instance());
  // The factory keeps its own copy of the source but only a reference to the hub, which must
  // outlive the registration and the views made from it.
  views.registerViewType(QStringLiteral("com.quorvane.velk/map"),
                         [&hub, network, source](int viewId, const QVariantMap& params, QQuickItem* parent) {
                           return new HostMapView(viewId, params, source, hub, network.data(), parent);
                         });
}

}  // namespace tarn::host
