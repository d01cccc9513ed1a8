// The host's map view in a real window (Xvfb): tiles from a loopback tile server, the per-view
// channel's answers, pan and zoom by pointer, wheel and keys through App's map control, the
// control's recenter, and the plain surface when tiles fail. Screenshots go to the screenshot
// folder (wide and narrow, light and dark).

// The host's library brings Qt Widgets, but this program's application is a QGuiApplication:
#include "app/design/qml/map_objects.h"
#include "app/design/qml/theme_objects.h"
#include "app/platform/channels/channels.h"
#include "app/platform/channels/platform_views.h"
#include "app/shell/app_entry.h"
#include "host/map_view.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/window_support.h"

#include <QtCore/QBuffer>
#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <dlfcn.h>
#include <link.h>

using tarn::host::HostMapView;
using tarn::platform::ChannelError;
using tarn::platform::ChannelHub;
using tarn::platform::PlatformViews;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The window draws with OpenGL, and Mesa unloads its DRI driver when the display closes at exit,
// before the leak check: what the driver's globals still held then counts as leaked, from a
// module that no longer exists (so no suppression can name it). The driver stays loaded here.
class KeepGlDriverLoaded : public ::testing::Environment {
 public:
  // Runs after the last test, when the windows have already loaded the driver but the process has
  // not yet begun to exit.
  void TearDown() override {
    QList<QByteArray> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
          const QByteArray path(info->dlpi_name);
          // The path is copied into the list, so it stays valid after the callback; returning 0
          // lets the iteration go on to the next module.
          if (path.endsWith("_dri.so")) static_cast<QList<QByteArray>*>(out)->append(path);
          return 0;
        },
        &drivers);
    // Outside the iteration, which holds the loader's lock.
    for (const QByteArray& path : drivers) dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
};
// Registered by a namespace-scope initializer, because an environment has to be known before the
// tests are run. GoogleTest owns and deletes the object.
[[maybe_unused]] ::testing::Environment* const keepGlDriverLoaded =
    ::testing::AddGlobalTestEnvironment(new KeepGlDriverLoaded);
#endif

// Gives a one-colour picture with a grey edge as PNG bytes. The tile server sends it as its tile,
// where the edge makes the single tiles visible in screenshots, and the decoder checks use it in
// good and bad sizes.
QByteArray png(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QPainter p(&image);
  p.setPen(QPen(Qt::darkGray, 2));
  p.drawRect(image.rect().adjusted(1, 1, -2, -2));
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Answers GET /<z>/<x>/<y>.png with a tile, or with 500 when failing; keeps every request's head.
class TileServer : public QObject {
 public:
  TileServer() {
    // Without a port number the system picks a free one, which urlTemplate() puts into the
    // address, so the server has to listen before the template is asked for.
    server.listen(QHostAddress::LocalHost);
    connect(&server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        // A request may arrive in pieces, so its bytes are gathered per socket and answered only
        // once the blank line that ends the head is there. With the socket as context, the handler
        // goes away with it.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          buffers[socket] += socket->readAll();
          const QByteArray& got = buffers[socket];
          const int end = got.indexOf("\r\n\r\n");
          if (end < 0) return;
          const QByteArray head = got.left(end);
          heads << head;
          buffers.remove(socket);
          const bool fine = !failing;
          const QByteArray body = fine ? png({256, 256}, QColor(0x9c, 0xc8, 0xa0)) : QByteArray("no");
          socket->write((fine ? "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n" : "HTTP/1.1 500 Oops\r\n") +
                        QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
          // Closing waits until the pending answer is written; the disconnected signal then
          // deletes the socket. Each connection thus serves one request, as the Connection: close
          // header announces.
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString urlTemplate() const { return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server.serverPort()); }
  QTcpServer server;
  QHash<QTcpSocket*, QByteArray> buffers;
  QList<QByteArray> heads;
  // Read anew for each request, so a test sets it before show() if the first tiles are to fail
  // already.
  bool failing = false;
};

TEST(HostMapTiles, AddressesAndPicturesAreBounded) {
  struct UrlCase {
    const char* url;
    bool allowed;
  } urls[] = {
      {"https://tiles.example.org/1/2/3.png", true},
      {"http://127.0.0.1:8080/1/2/3.png", true},
      {"http://localhost/1/2/3.png", true},
      {"http://[::1]:9/1/2/3.png", true},
      {"http://tiles.example.org/1/2/3.png", false},
      {"ftp://127.0.0.1/1.png", false},
      {"https://user:pw@tiles.example.org/1.png", false},
      {"file:///etc/passwd", false},
  };
  for (const UrlCase& c : urls) EXPECT_EQ(tarn::host::mapTileUrlAllowed(QUrl(c.url)), c.allowed) << c.url;
  EXPECT_EQ(tarn::host::mapTileUrl("https://t.example.org/{z}/{x}/{y}.png", 3, 4, 5),
            QUrl("https://t.example.org/3/4/5.png"));
  // Filling in the template applies the same rule: the https template gave an address for 3/4/5,
  // the http one to the same host gives an empty QUrl.
  EXPECT_TRUE(tarn::host::mapTileUrl("http://t.example.org/{z}/{x}/{y}.png", 3, 4, 5).isEmpty());

  EXPECT_FALSE(tarn::host::decodeMapTile(png({256, 256}, Qt::green)).isNull());
  // A small area is not enough to pass: 2048 x 16 is 32768 pixels, half of the 65536 in the
  // accepted 256 x 256 tile, and is still refused.
  EXPECT_TRUE(tarn::host::decodeMapTile(png({2048, 16}, Qt::green)).isNull());
  EXPECT_TRUE(tarn::host::decodeMapTile("not a picture").isNull());
  EXPECT_TRUE(tarn::host::decodeMapTile(QByteArray(tarn::host::kMaxTileBytes + 1, 'x')).isNull());

  QSettings settings(tarn::test::outputDir() + "/map.ini", QSettings::IniFormat);
  const auto defaults = tarn::host::mapTileSourceFromSettings(settings);
  EXPECT_TRUE(defaults.urlTemplate.startsWith("https://"));
  EXPECT_FALSE(defaults.attribution.isEmpty());
  settings.setValue("map/tile_url", "https://tiles.example.org/{z}/{x}/{y}.png");
  settings.setValue("map/tile_attribution", "Example tiles");
  EXPECT_EQ(tarn::host::mapTileSourceFromSettings(settings).attribution, "Example tiles");
  // A run against a test server names its own tiles, over the settings.
  qputenv("TARN_MAP_TILE_URL", "http://127.0.0.1:8787/tiles/{z}/{x}/{y}.png");
  qputenv("TARN_MAP_TILE_ATTRIBUTION", "Tiles: the test server");
  const auto run = tarn::host::mapTileSourceFromSettings(settings);
  // The variables are removed before the checks, so they do not leak into later tests. The last
  // check sees the settings' address again, which shows that the environment is read on each call.
  qunsetenv("TARN_MAP_TILE_URL");
  qunsetenv("TARN_MAP_TILE_ATTRIBUTION");
  EXPECT_EQ(run.urlTemplate, "http://127.0.0.1:8787/tiles/{z}/{x}/{y}.png");
  EXPECT_EQ(run.attribution, "Tiles: the test server");
  EXPECT_EQ(tarn::host::mapTileSourceFromSettings(settings).urlTemplate, "https://tiles.example.org/{z}/{x}/{y}.png");
}

class HostMap : public ::testing::Test {
 protected:
  // The hub and the view registry are process-wide, while the tile server belongs to one test. The
  // registration therefore happens for each test with that server's port, and before show(), whose
  // QML creates the view.
  void SetUp() override {
    tarn::design::TarnThemeQml::instance().reset();
    tarn::shell::prepareEngine(engine);
    tarn::host::registerMapView(ChannelHub::instance(), PlatformViews::instance(),
                                {tiles.urlTemplate(), QStringLiteral("Tiles: test server")});
    window = std::make_unique<QQuickWindow>();
    window->resize(720, 480);
  }
  // The map goes before the window whose content item it sits in. The empty registration replaces
  // the one made in SetUp, since the registry outlives this test's tile server, and the reset
  // undoes a test's dark theme.
  void TearDown() override {
    map.reset();
    window.reset();
    PlatformViews::instance().registerViewType(tarn::design::kMapViewType, {});
    tarn::design::TarnThemeQml::instance().reset();
  }

  // Builds the map from a QML snippet, puts it into the window and finds the host's view inside
  // it. A failed ASSERT here leaves only this helper, not the test that called it.
  void show(const QByteArray& qml) {
    QQmlComponent c(&engine);
    c.setData("import QtQuick\nimport Tarn.Design\n" + qml, QUrl("test:/Map.qml"));
    ASSERT_TRUE(tarn::test::waitFor("the QML to load", [&] { return !c.isLoading(); }));
    ASSERT_TRUE(c.isReady()) << c.errorString().toStdString();
    map.reset(qobject_cast<QQuickItem*>(c.create()));
    ASSERT_NE(map, nullptr);
    // This sets the visual parent only; the unique_ptr still owns the item.
    map->setParentItem(window->contentItem());
    map->setSize(window->size());
    // The map has no anchors to the window, so its size is carried over by hand. With the map as
    // context, the connections end when it is destroyed.
    QObject::connect(window.get(), &QQuickWindow::widthChanged, map.get(), [this](int w) { map->setWidth(w); });
    QObject::connect(window.get(), &QQuickWindow::heightChanged, map.get(), [this](int h) { map->setHeight(h); });
    window->show();
    ASSERT_TRUE(tarn::test::waitActive(window.get()));
    // Found by its object name and owned by the map's tree, so the pointer is not valid after
    // map.reset().
    host = map->findChild<HostMapView*>("host-map-view");
    ASSERT_NE(host, nullptr);
  }

  // The pictures are for looking at; no test compares them.
  void shoot(const QString& name) {
    ASSERT_TRUE(tarn::test::waitSettled(window.get()));
    window->grabWindow().save(tarn::test::screenshotDir() + "/host_map_" + name + ".png");
  }

  // The last report as latitude, longitude and zoom. It is empty until the first report, so check
  // the size, or wait for a report, before indexing.
  QVariantList seen() const { return map->property("seen").toList(); }

  TileServer tiles;
  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window;
  std::unique_ptr<QQuickItem> map;
  HostMapView* host = nullptr;
};

// onMoved replaces the list instead of adding to it: a size of 3 means that at least one report
// came, not three.
constexpr const char* kMovingMap =
    "LocationMap { id: m; property var seen: []; lat: 59.33; lon: 18.06; zoom: 4; reportsMoves: true\n"
    " controller: MapController { objectName: 'ctl' }\n"
    " onMoved: (a, b, z) => m.seen = [a, b, z] }";

TEST_F(HostMap, TilesArriveWithoutCredentialsAndThePointerPansAndZooms) {
  show(kMovingMap);
  ASSERT_TRUE(tarn::test::waitFor("tiles", [&] { return host->loadedTiles() >= 4; }));
  for (const QByteArray& head : tiles.heads) {
    EXPECT_FALSE(head.toLower().contains("authorization:")) << head.toStdString();
    EXPECT_FALSE(head.toLower().contains("cookie:")) << head.toStdString();
  }
  EXPECT_NEAR(host->centreLat(), 59.33, 1e-9);
  shoot("wide_light");

  // A drag to the right by 100 pixels: the centre goes west by 100 / width of 360 / 2^zoom.
  const double lonBefore = host->centreLon();
  const QPoint middle(360, 240);
  QTest::mousePress(window.get(), Qt::LeftButton, {}, middle);
  for (int step = 1; step <= 10; ++step) QTest::mouseMove(window.get(), middle + QPoint(step * 10, 0));
  QTest::mouseRelease(window.get(), Qt::LeftButton, {}, middle + QPoint(100, 0));
  // At zoom 4 the world is 720 * 16 = 11520 pixels wide, so 100 pixels are 3.125 degrees and the
  // centre goes from 18.06 to 14.935. The whole way from the press counts, with nothing lost to a
  // drag threshold.
  const double expected = lonBefore - 100.0 / (720.0 * 16.0) * 360.0;
  // Waits for the final value and not just for a report, since one from the middle of the drag
  // would also fill the list.
  ASSERT_TRUE(tarn::test::waitFor(
      "the move report", [&] { return seen().size() == 3 && std::abs(seen()[1].toDouble() - expected) < 1e-6; }));
  EXPECT_NEAR(host->centreLon(), expected, 1e-6);
  EXPECT_NEAR(seen()[2].toDouble(), 4.0, 1e-9);

  // The wheel zooms in by half a level per notch; the control reports the new zoom.
  QWheelEvent wheel(QPointF(middle), window->mapToGlobal(QPointF(middle)), {}, QPoint(0, 240), Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  // The angle of 240 is two notches of 120, so at half a level each the zoom goes from 4 to 5.
  QCoreApplication::sendEvent(window.get(), &wheel);
  ASSERT_TRUE(tarn::test::waitFor("the zoom report", [&] { return std::abs(seen()[2].toDouble() - 5.0) < 1e-9; }));

  // The keys work once the map has the focus (the click gave it).
  const double latBefore = host->centreLat();
  QTest::keyClick(window.get(), Qt::Key_Up);
  ASSERT_TRUE(tarn::test::waitFor("the key pan", [&] { return host->centreLat() > latBefore; }));
  QTest::keyClick(window.get(), Qt::Key_Minus);
  // One press of the key is a whole level, twice a wheel notch: 5 back to 4.
  ASSERT_TRUE(tarn::test::waitFor("the key zoom", [&] { return std::abs(host->zoom() - 4.0) < 1e-9; }));

  // The owner's recenter and zoom reach the host; the host reports the region they made.
  auto* controller = map->findChild<tarn::design::MapControllerQml*>("ctl");
  ASSERT_NE(controller, nullptr);
  controller->recenter(40.0, -3.7);
  controller->setZoom(6);
  // The two calls may be reported separately, so all three values have to match in the same
  // report.
  ASSERT_TRUE(tarn::test::waitFor("the recentred report", [&] {
    return seen().size() == 3 && std::abs(seen()[0].toDouble() - 40.0) < 1e-6 &&
           std::abs(seen()[1].toDouble() + 3.7) < 1e-6 && std::abs(seen()[2].toDouble() - 6.0) < 1e-9;
  }));
  ASSERT_TRUE(tarn::test::waitFor("tiles at the new place", [&] { return host->loadedTiles() > 8; }));
  EXPECT_TRUE(map->findChild<QQuickItem*>("chat-map-pin")->isVisible());
  shoot("recentred");

  window->resize(360, 560);
  tarn::design::TarnThemeQml::instance().setDark(true);
  // The new width reaches the view through the handlers set up in show().
  ASSERT_TRUE(tarn::test::waitFor("the narrow size", [&] { return std::abs(host->width() - 360) < 0.5; }));
  shoot("narrow");
}

TEST_F(HostMap, DarkPreviewDoesNotMoveAndCarriesTheHostsPin) {
  tarn::design::TarnThemeQml::instance().setDark(true);
  show("LocationMap { preview: true; lat: 35.68; lon: 139.69; zoom: 10; accessibleName: 'Tokyo' }");
  ASSERT_TRUE(tarn::test::waitFor("tiles", [&] { return host->loadedTiles() >= 4; }));
  EXPECT_FALSE(host->interactive());
  // The preview hides the control's own pin, which the movable map shows.
  EXPECT_FALSE(map->findChild<QQuickItem*>("chat-map-pin")->isVisible());
  const double lon = host->centreLon();
  QTest::mousePress(window.get(), Qt::LeftButton, {}, {360, 240});
  // The same 100 pixel drag that moves the interactive map, followed by an arrow key.
  QTest::mouseMove(window.get(), {460, 240});
  QTest::mouseRelease(window.get(), Qt::LeftButton, {}, {460, 240});
  QTest::keyClick(window.get(), Qt::Key_Left);
  tarn::test::spin();
  // Compared exactly, without a tolerance, after the events have been processed: the centre must
  // not have been touched at all.
  EXPECT_EQ(host->centreLon(), lon);
  shoot("preview_dark");
}

TEST_F(HostMap, FailingTilesLeaveAPlainSurfaceThatStillPans) {
  tiles.failing = true;
  show(kMovingMap);
  ASSERT_TRUE(tarn::test::waitFor("failed tiles", [&] { return host->failedTiles() >= 4; }));
  EXPECT_EQ(host->loadedTiles(), 0);
  // No click has given the map the focus in this test, and without it the key would not reach the
  // map.
  map->forceActiveFocus();
  QTest::keyClick(window.get(), Qt::Key_Right);
  ASSERT_TRUE(tarn::test::waitFor("the move report", [&] { return seen().size() == 3; }));
  // The right arrow moves the centre east from the starting 18.06, and the move is reported
  // although no tile was ever loaded.
  EXPECT_GT(seen()[1].toDouble(), 18.06);
  shoot("tiles_failed");
}

TEST_F(HostMap, ChannelAnswersBadArgumentsAndUnknownMethods) {
  show("LocationMap { lat: 1; lon: 2; zoom: 3 }");
  const QString name = host->channelName();
  EXPECT_TRUE(name.startsWith("com.quorvane.velk/map_"));
  struct Case {
    const char* method;
    QVariant args;
    const char* code;
    const char* message;
  } cases[] = {
      {"recenter", QVariantMap{{"lat", 1.0}}, "bad_args", "lat/lon missing"},
      {"recenter", QVariantMap{{"lat", "1"}, {"lon", 2.0}}, "bad_args", "lat/lon missing"},
      {"setZoom", QVariantMap{}, "bad_args", "zoom missing"},
      {"setZoom", QVariant(), "bad_args", "missing arguments"},
      {"rotate", QVariantMap{}, "not_implemented", ""},
  };
  // A latitude sent as the text "1" counts as missing, so strings are not converted. An empty map
  // and no map at all get different messages: "zoom missing" and "missing arguments".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    try {
      tarn::test::runTask(ChannelHub::instance().invoke(name, c.method, c.args));
      // Without this a call that wrongly succeeds would pass unnoticed. It does not end the test,
      // so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ChannelError& e) {
      EXPECT_EQ(e.code(), c.code);
      // An empty message in the table means that only the code is compared.
      if (*c.message) {
        EXPECT_EQ(e.message(), c.message);
      }
    }
  }
  // An integer zoom is accepted as well and reads back as 7.0.
  tarn::test::runTask(ChannelHub::instance().invoke(name, "setZoom", QVariantMap{{"zoom", 7}}));
  EXPECT_EQ(host->zoom(), 7.0);
  // The view's channel goes with the view.
  map.reset();
  // The name was copied at the start because the view that gave it no longer exists here.
  EXPECT_FALSE(ChannelHub::instance().hasMethodHandler(name));
}

}  // namespace
