// The map control against a host stand-in registered for the map view type: what reaches the
// host when a view is made, the per-view channel both ways, the controller's hand-over between
// views, and the drawn stand-in's arithmetic.
#include "app/design/qml/map_objects.h"
#include "app/design/qml/theme_objects.h"
#include "app/platform/async/detach.h"
#include "app/platform/channels/channels.h"
#include "app/platform/channels/platform_views.h"
#include "app/shell/app_entry.h"
#include "tests/support/qt_test_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tarn::design;
using tarn::platform::ChannelHub;
using tarn::platform::PlatformViews;

namespace {

// Filled by the channel handler in arrival order, so a test can check both which view's channel
// was used and the order of the commands.
struct HostCall {
  QString channel, method;
  QVariantMap args;
};

// The registries, the theme and the error hook are process-wide, while the lambdas installed here
// hold a pointer to the fixture. SetUp therefore installs them anew for each test, and TearDown
// puts the hook and the view type back.
class MapControl : public ::testing::Test {
 protected:
  void SetUp() override {
    TarnThemeQml::instance().reset();
    tarn::shell::prepareEngine(engine);
    PlatformViews::instance().registerViewType(kMapViewType, [this](int id, const QVariantMap& params, QQuickItem*) {
      // Throws before anything is recorded, so a refused view leaves neither an entry in made nor
      // a channel handler.
      if (refuse) throw std::runtime_error("no map here");
      made.push_back({id, params});
      const QString name = mapViewChannelName(id);
      // The name is captured by value, so each recorded call tells which view it was meant for
      // even when several views are alive.
      ChannelHub::instance().setMethodHandler(name, [this, name](const QString& m, const QVariant& a) {
        calls.push_back({name, m, a.toMap()});
        // The lambda has no captures, so the coroutine frame needs nothing from the closure, which
        // is destroyed at the end of this statement.
        return []() -> QCoro::Task<QVariant> { co_return QVariant(); }();
      });
      return new QQuickItem;
    });
    previousHook = tarn::platform::setUnhandledErrorHook(
        [this](std::exception_ptr, const QString& context) { contexts << context; });
  }
  void TearDown() override {
    // The items go first, while their channels and the view type are still registered. Anything
    // they do on destruction still meets the recording host.
    items.clear();
    for (const auto& m : made) ChannelHub::instance().setMethodHandler(mapViewChannelName(m.first), {});
    PlatformViews::instance().registerViewType(kMapViewType, {});
    tarn::platform::setUnhandledErrorHook(previousHook);
    TarnThemeQml::instance().reset();
  }

  // Builds one control from a QML snippet and keeps ownership in items, so the returned pointer
  // lasts until TearDown. On failure it records the error and returns null, which is why callers
  // assert on the result before using it. The two import lines put in front shift line numbers in
  // QML errors by two.
  QQuickItem* make(const QByteArray& qml) {
    QQmlComponent c(&engine);
    c.setData("import QtQuick\nimport Tarn.Design\n" + qml, QUrl("test:/M.qml"));
    EXPECT_TRUE(tarn::test::waitFor("the QML to load", [&] { return !c.isLoading(); }));
    EXPECT_TRUE(c.isReady()) << c.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(c.create());
    EXPECT_NE(item, nullptr) << c.errorString().toStdString();
    if (item) items.emplace_back(item);
    return item;
  }

  static NativeMapViewItem* nativeIn(QQuickItem* map) { return map->findChild<NativeMapViewItem*>("map-native"); }

  // Declared before items: members are destroyed in reverse order, so items still held are deleted
  // before the engine that made them.
  QQmlEngine engine;
  std::vector<std::unique_ptr<QQuickItem>> items;
  std::vector<std::pair<int, QVariantMap>> made;
  std::vector<HostCall> calls;
  QStringList contexts;
  bool refuse = false;
  tarn::platform::UnhandledErrorHook previousHook;
};

// Each row gives the complete parameter map, so an extra or lost key fails too. The rows show that
// pin is the opposite of reportsMoves, that preview turns interactive off, and that zoom falls
// back to 15.
TEST_F(MapControl, CreationParametersFollowTheControl) {
  struct Case {
    const char* qml;
    bool dark;
    QVariantMap expected;
  } cases[] = {
      {"LocationMap { lat: 48.85; lon: 2.35; zoom: 12 }",
       false,
       {{"lat", 48.85},
        {"lon", 2.35},
        {"zoom", 12.0},
        {"interactive", true},
        {"pin", true},
        {"dark", false},
        {"reportsMoves", false}}},
      {"LocationMap { lat: -33.9; lon: 151.2; reportsMoves: true }",
       true,
       {{"lat", -33.9},
        {"lon", 151.2},
        {"zoom", 15.0},
        {"interactive", true},
        {"pin", false},
        {"dark", true},
        {"reportsMoves", true}}},
      {"LocationMap { preview: true }",
       false,
       {{"lat", 0.0},
        {"lon", 0.0},
        {"zoom", 15.0},
        {"interactive", false},
        {"pin", true},
        {"dark", false},
        {"reportsMoves", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qml);
    // Must come before the control is built, because dark is checked among the parameters handed
    // over at creation.
    TarnThemeQml::instance().setDark(c.dark);
    // Earlier controls stay alive in items, so the list is emptied to make the count below cover
    // this row alone.
    made.clear();
    QQuickItem* map = make(c.qml);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].second, c.expected);
    // The control's own centre pin is there exactly when it reports moves.
    auto* pin = map->findChild<QQuickItem*>("chat-map-pin");
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->isVisible(), c.expected.value("reportsMoves").toBool());
    EXPECT_TRUE(nativeIn(map)->created());
  }
}

TEST_F(MapControl, ChannelCarriesRecenterAndZoomOutAndMovesIn) {
  QQuickItem* map = make(
      "LocationMap { id: m; property var seen: []; reportsMoves: true; controller: MapController { objectName: "
      "'ctl' }\n onMoved: (a, b, z) => m.seen = [a, b, z] }");
  ASSERT_NE(map, nullptr);
  auto* controller = map->findChild<MapControllerQml*>("ctl");
  ASSERT_NE(controller, nullptr);
  const QString name = mapViewChannelName(made.at(0).first);
  EXPECT_EQ(name, "com.quorvane.velk/map_" + QString::number(made.at(0).first));
  controller->recenter(51.5, -0.12);
  controller->setZoom(9.5);
  // The commands reach the host through the event loop, so the test waits for both before it looks
  // at their order.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls[0].channel, name);
  EXPECT_EQ(calls[0].method, "recenter");
  EXPECT_EQ(calls[0].args, (QVariantMap{{"lat", 51.5}, {"lon", -0.12}}));
  EXPECT_EQ(calls[1].method, "setZoom");
  EXPECT_EQ(calls[1].args, (QVariantMap{{"zoom", 9.5}}));

  // Plays the host's part: the message goes in on the view's own channel and must come out as
  // onMoved with latitude, longitude and zoom in that order.
  const QVariant answer = tarn::test::runTask(
      ChannelHub::instance().invokeApp(name, "moved", QVariantMap{{"lat", 1.5}, {"lon", 2.5}, {"zoom", 7.0}}));
  EXPECT_FALSE(answer.isValid());
  EXPECT_EQ(map->property("seen").toList(), (QVariantList{1.5, 2.5, 7.0}));
  // Anything else is answered with no result and changes nothing.
  EXPECT_FALSE(tarn::test::runTask(ChannelHub::instance().invokeApp(name, "zoomed", QVariantMap{})).isValid());
  EXPECT_EQ(map->property("seen").toList(), (QVariantList{1.5, 2.5, 7.0}));
}

// Sends the same message to a control that leaves reportsMoves at its default of false. A message
// let through would make the counter 1.
TEST_F(MapControl, ControlWithoutMovesIgnoresThem) {
  QQuickItem* map = make("LocationMap { id: m; property int seen: 0; onMoved: m.seen++ }");
  ASSERT_NE(map, nullptr);
  const QString name = mapViewChannelName(made.at(0).first);
  tarn::test::runTask(
      ChannelHub::instance().invokeApp(name, "moved", QVariantMap{{"lat", 1.0}, {"lon", 2.0}, {"zoom", 3.0}}));
  EXPECT_EQ(map->property("seen").toInt(), 0);
}

TEST_F(MapControl, ViewTheHostCannotMakeIsReportedAndStaysInert) {
  refuse = true;
  QQuickItem* map = make("LocationMap { controller: MapController { objectName: 'ctl' } }");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(contexts, QStringList{"while creating a Darwin platform view"});
  auto* native = nativeIn(map);
  EXPECT_FALSE(native->created());
  auto* controller = map->findChild<MapControllerQml*>("ctl");
  controller->recenter(1, 2);
  controller->setZoom(3);
  // Runs the event loop so that a late call or a late error would show up before the checks that
  // nothing happened.
  tarn::test::spin();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(contexts.size(), 1);
}

// Two views share one controller, and the last one completed takes it over. The controller is
// declared before the views, so it outlives them.
TEST_F(MapControl, ControllerDrivesTheLaterViewAndKeepsItWhenTheEarlierGoes) {
  MapControllerQml controller;
  const auto build = [&controller] {
    auto view = std::make_unique<NativeMapViewItem>();
    QQmlParserStatus* status = view.get();
    // Without a QML engine the test makes the parser calls itself, in the engine's order:
    // classBegin, then the properties, then componentComplete.
    status->classBegin();
    view->setController(&controller);
    status->componentComplete();
    return view;
  };
  auto first = build();
  auto second = build();
  EXPECT_EQ(controller.attached(), second.get());
  // Destroying a view may detach the controller only if that view is the attached one. An
  // unconditional detach here would cut off the second view.
  first.reset();
  EXPECT_EQ(controller.attached(), second.get());
  controller.setZoom(4);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return calls.size() == 1; }));
  EXPECT_EQ(calls[0].channel, mapViewChannelName(second->viewId()));
  second.reset();
  EXPECT_EQ(controller.attached(), nullptr);
  controller.setZoom(5);  // no view: nothing
  tarn::test::spin();
  EXPECT_EQ(calls.size(), 1u);
}

// Dragging right lowers the longitude and dragging down raises the latitude. From longitude 100, a
// drag of -100 pixels gives 100 + 140.625 = 240.625, which wraps to -119.375. Latitude does not
// wrap but stops at 85 either way.
TEST(MapFallback, PanWrapsLongitudeAndClampsLatitude) {
  // At zoom 0 the full 360 degrees span 256 pixels, and 360 / 256 = 1.40625. Each zoom step halves
  // this, so at zoom 8 a drag of 256 pixels moves 1.40625 degrees.
  EXPECT_DOUBLE_EQ(fallbackDegreesPerPixel(0), 1.40625);
  struct Case {
    MapCentre from;
    double zoom, dx, dy;
    MapCentre to;
  } cases[] = {
      {{0, 0}, 0, -100, 0, {0, 140.625}},   {{0, 100}, 0, -100, 0, {0, -119.375}},
      {{0, -179}, 0, 10, 0, {0, 166.9375}}, {{10, 0}, 0, 0, 1000, {85, 0}},
      {{10, 0}, 0, 0, -1000, {-85, 0}},     {{0, 0}, 8, -256, 128, {0.703125, 1.40625}},
  };
  for (const Case& c : cases) {
    const MapCentre got = fallbackPanned(c.from, c.zoom, c.dx, c.dy);
    EXPECT_NEAR(got.lat, c.to.lat, 1e-9) << c.dx << "," << c.dy;
    EXPECT_NEAR(got.lon, c.to.lon, 1e-9) << c.dx << "," << c.dy;
  }
}

TEST_F(MapControl, FallbackShowsThePlaceAndReportsPans) {
  // The stand-in is used only where the host has no map.
  MapSupportQml support;
  EXPECT_TRUE(support.nativeAvailable());
  QQuickItem* view = make(
      "FallbackMapView { id: f; width: 400; height: 300; lat: 0; lon: 0; zoom: 0; property var seen: []\n"
      " controller: MapController { objectName: 'ctl' }\n onMoved: (a, b, z) => f.seen = [a, b, z] }");
  ASSERT_NE(view, nullptr);
  auto* pin = view->findChild<QQuickItem*>("map-fallback-pin");
  ASSERT_NE(pin, nullptr);
  // The pin marks the place with the middle of its bottom edge, so that point, not its top left
  // corner, must sit at the centre of the 400 by 300 view.
  EXPECT_DOUBLE_EQ(pin->x() + pin->width() / 2, 200);
  EXPECT_DOUBLE_EQ(pin->y() + pin->height(), 150);
  QMetaObject::invokeMethod(view, "panBy", Q_ARG(double, -100), Q_ARG(double, 0));
  EXPECT_EQ(view->property("seen").toList(), (QVariantList{0.0, 140.625, 0.0}));
  // The pin stays on the place: 100 pixels to the left of the middle now.
  EXPECT_DOUBLE_EQ(pin->x() + pin->width() / 2, 100);
  auto* controller = view->findChild<MapControllerQml*>("ctl");
  // The controller type that drives the native view drives this one too, and here its effect is
  // read from the state object at once, without waiting for a channel.
  controller->recenter(10, 20);
  controller->setZoom(2);
  auto* state = view->findChild<FallbackMapStateQml*>();
  EXPECT_EQ(state->centreLat(), 10);
  EXPECT_EQ(state->centreLon(), 20);
  EXPECT_EQ(state->zoom(), 2);
  // recenter and setZoom are not pans: nothing reported.
  EXPECT_EQ(view->property("seen").toList(), (QVariantList{0.0, 140.625, 0.0}));
}

}  // namespace
