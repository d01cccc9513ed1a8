// The screen base seen from QML: a screen declares its state with ScreenStateHost (started
// before the first frame, changed with the previous configuration, ended when the screen
// leaves), and bottom bars report themselves to the registry after the frame.
#include "app/platform/screens/screen_host.h"
#include "app/platform/async/promise.h"
#include "app/platform/screens/async_load.h"
#include "app/platform/screens/bottom_bar_registry.h"
#include "app/platform/screens/screen_state.h"
#include "app/platform/screens/screen_states.h"
#include "app/shell/app_entry.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/window_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tarn::platform;

namespace {

// The steps of HostTestState in the order they happen. It is global because the registered factory
// gets no arguments and the state is gone when the last steps are checked; SetUp clears it for
// each test.
QStringList gLog;

// Searches the visual children depth first and skips whatever lies under a hidden item, so an item
// that exists but cannot be seen is not found. The first match wins; a null root gives null.
QQuickItem* visibleItem(QQuickItem* root, const char* name) {
  if (!root || !root->isVisible()) return nullptr;
  if (root->objectName() == QLatin1String(name)) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* hit = visibleItem(child, name)) return hit;
  return nullptr;
}

class HostTestState : public ScreenState {
 public:
  HostTestState() : ScreenState(QStringLiteral("HostTestScreen")) {}
  // end runs in this destructor because onEnd is virtual: once the base destructor runs, a call
  // would no longer reach the onEnd of this class.
  ~HostTestState() override { end(); }

 protected:
  void onStart() override {
    gLog << QStringLiteral("start ") + configuration().value("room").toString();
    own(ScreenResource::observer, QStringLiteral("lifecycle"), [] { gLog << QStringLiteral("observer"); });
    own(ScreenResource::controller, QStringLiteral("composer"), [] { gLog << QStringLiteral("controller"); });
  }
  void onChange(const QVariantMap& previous) override {
    gLog << QStringLiteral("change ") + previous.value("room").toString() + QStringLiteral("->") +
                configuration().value("room").toString();
  }
  void onEnd() override { gLog << QStringLiteral("end"); }
};

// Runs when the program's globals are set up, before any test, so that the factory is known when a
// test makes the screen from QML.
const bool registered = [] {
  registerScreenState(QStringLiteral("HostTestScreen"), [] { return new HostTestState(); });
  return true;
}();

class ScreenHost : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    tarn::shell::prepareEngine(engine);
    window = std::make_unique<QQuickWindow>();
    window->resize(400, 800);
  }
  void TearDown() override {
    // The root goes before the window that shows it and the engine that made it. A test that
    // deletes it itself must set it to null, or this would delete it twice.
    delete root;
    window.reset();
  }

  QQuickItem* make(const QByteArray& qml) {
    QQmlComponent c(&engine);
    c.setData("import QtQuick\nimport Tarn\n" + qml, QUrl("test:/T.qml"));
    EXPECT_TRUE(tarn::test::waitFor("the QML to load", [&] { return !c.isLoading(); }));
    EXPECT_TRUE(c.isReady()) << c.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(c.create());
    EXPECT_NE(item, nullptr) << c.errorString().toStdString();
    // Sets only the visual parent: the window does not own the item, so TearDown or the test has
    // to delete it.
    if (item) item->setParentItem(window->contentItem());
    return item;
  }
  void showAndWaitForFrame() {
    window->show();
    waitForFrame();
  }
  void waitForFrame() {
    bool swapped = false;
    auto conn = QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window->update();
    EXPECT_TRUE(tarn::test::waitFor("a frame", [&] { return swapped; }));
    // The slot writes to a local variable, so it must be cut off before this returns; the window
    // can go on drawing frames.
    QObject::disconnect(conn);
  }

  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window;
  QQuickItem* root = nullptr;
};

}  // namespace

TEST_F(ScreenHost, DeclaredStateStartsBeforeTheFirstFrameChangesAndEnds) {
  ASSERT_TRUE(registered);
  root = make(R"(
Item {
    id: page
    property string room: "r1"
    ScreenStateHost { id: host; screen: "HostTestScreen"; config: ({ room: page.room }) }
})");
  ASSERT_TRUE(root);
  // No frame has been drawn and no event handled yet.
  EXPECT_EQ(gLog, QStringList{"start r1"});
  auto* host = root->findChild<ScreenStateHostQml*>();
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->state());
  EXPECT_TRUE(host->state()->isShown());

  root->setProperty("room", "r2");
  EXPECT_EQ(gLog.last(), "change r1->r2");
  root->setProperty("room", "r2");  // the same configuration: no change step
  EXPECT_EQ(gLog.size(), 2);

  delete root;
  root = nullptr;
  // The observer is released before end and the controller after it, although both were registered
  // in onStart.
  EXPECT_EQ(gLog, (QStringList{"start r1", "change r1->r2", "observer", "end", "controller"}));
}

TEST_F(ScreenHost, AScreenWithoutAFactoryKeepsItsTable) {
  root = make(R"(
Item {
    readonly property string segment: host.state ? host.state.kept.segment : ""
    ScreenStateHost { id: host; screen: "PeopleScreen" }
})");
  ASSERT_TRUE(root);
  // No factory for PeopleScreen is registered here, yet host.state exists and its kept table
  // supplies team as the segment.
  EXPECT_EQ(root->property("segment").toString(), "team");
}

TEST_F(ScreenHost, BottomBarsNotifyOnceAfterTheFrame) {
  auto& registry = BottomBarRegistry::instance();
  showAndWaitForFrame();
  // Lets earlier requests drain, so that the count taken next belongs to this test's bars alone.
  // The registry is one object shared between tests, so only differences are compared.
  tarn::test::spin();
  const int before = registry.notifications();
  root = make(R"(
Item {
    width: 400; height: 800
    BottomBarReporter { objectName: "composer"; y: 700; width: 400; height: 60 }
    BottomBarReporter { objectName: "rail"; y: 740; width: 400; height: 60 }
    BottomBarReporter { objectName: "folded"; y: 600; width: 400; height: 0 }
})");
  ASSERT_TRUE(root);
  EXPECT_EQ(registry.size(), 3);
  EXPECT_EQ(registry.notifications(), before);  // not within the frame being built
  ASSERT_TRUE(tarn::test::waitUntil([&] { return registry.notifications() > before; }));
  // A second notification would follow the next frame.
  ASSERT_NO_FATAL_FAILURE(waitForFrame());
  tarn::test::drainEvents();
  EXPECT_EQ(registry.notifications(), before + 1);
  // The smallest y of the bars with a height: 700 out of 700 and 740. The folded bar at 600 is in
  // size() but left out here.
  EXPECT_EQ(registry.topEdge(), 700);  // the folded bar has no height and does not count

  delete root->findChild<QQuickItem*>("composer");
  // The edge moves to the rail at 740 as soon as the composer is destroyed, without waiting for
  // the notification.
  EXPECT_EQ(registry.topEdge(), 740);
  delete root;
  root = nullptr;
  EXPECT_EQ(registry.size(), 0);
  EXPECT_EQ(registry.topEdge(), std::nullopt);
}

// A change that waits for the frame of a window closed before it drew is still told, and so
// is every change after it (once none was: the toasts of a later window kept a stale place).
TEST_F(ScreenHost, ABarChangeIsToldWhenItsWindowClosesBeforeTheFrame) {
  auto& registry = BottomBarRegistry::instance();
  auto closing = std::make_unique<QQuickWindow>();
  closing->resize(400, 800);
  closing->show();
  ASSERT_TRUE(tarn::test::waitFor("the window to show", [&] { return closing->isExposed(); }));
  BottomBarRegistryQml::instance().setWindow(closing.get());
  // A change already waiting would make the count rise without the request below, so it has to be
  // gone first.
  ASSERT_TRUE(tarn::test::waitFor("no change waiting", [&] { return !registry.pending(); }));
  const int before = registry.notifications();
  registry.request();
  ASSERT_TRUE(registry.pending());
  // No event is handled between the request and this, so the change is still waiting for a frame
  // that the window can no longer give.
  closing.reset();
  ASSERT_TRUE(tarn::test::waitFor("the change told", [&] { return registry.notifications() > before; }));

  showAndWaitForFrame();
  root = make(R"(
Item {
    width: 400; height: 800
    BottomBarReporter { objectName: "rail"; y: 700; width: 400; height: 100 }
    ToastView { objectName: "toast"; width: 400; height: 800; message: "Saved"; duration: 60000 }
})");
  ASSERT_TRUE(root);
  QQuickItem* toast = root->findChild<QQuickItem*>("toast");
  ASSERT_TRUE(toast);
  EXPECT_TRUE(tarn::test::waitUntil([&] { return toast->property("bottomOffset").toDouble() == 112; }))
      << toast->property("bottomOffset").toDouble();
}

TEST_F(ScreenHost, TheToastKeepsTwelvePixelsAboveTheTopmostBar) {
  auto& registry = BottomBarRegistry::instance();
  showAndWaitForFrame();
  root = make(R"(
Item {
    width: 400; height: 800
    BottomBarReporter { objectName: "rail"; y: 700; width: 400; height: 100 }
    ToastView { objectName: "toast"; width: 400; height: 800; message: "Saved"; bottomInset: 20; duration: 60000 }
})");
  ASSERT_TRUE(root);
  QQuickItem* toast = root->findChild<QQuickItem*>("toast");
  ASSERT_TRUE(toast);
  // 800 - 700 + 12 = 112. The bottomInset of 20 is not added while a bar is there, or the offset
  // would be 132.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return toast->property("bottomOffset").toDouble() == 112; }))
      << toast->property("bottomOffset").toDouble();
  // The last bar leaves: 12 above the window's bottom padding.
  const int before = registry.notifications();
  delete root->findChild<QQuickItem*>("rail");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return registry.notifications() > before; }));
  // Without a bar the inset counts: 20 + 12 = 32.
  EXPECT_EQ(toast->property("bottomOffset").toDouble(), 32);
}

TEST_F(ScreenHost, AsyncLoadViewShowsLoadingErrorWithRetryAndData) {
  // The test decides when each load ends. The promises are declared before the state, whose load
  // function refers to them, so they outlive it.
  Promise<QVariant> first, second;
  int calls = 0;
  // The first call waits on first and later ones on second, so the retry gets a result of its own.
  AsyncLoadState state([&]() -> QCoro::Task<QVariant> { return ++calls == 1 ? first.task() : second.task(); });
  engine.rootContext()->setContextProperty("testLoad", &state);
  showAndWaitForFrame();
  root = make(R"(
AsyncLoadView {
    width: 400; height: 300
    loadState: testLoad
    errorMessage: "Could not load"
    retryLabel: "Try again"
    dataView: Component { Text { objectName: "loaded-text"; text: testLoad.value } }
})");
  ASSERT_TRUE(root);
  auto shown = [&](const char* name) { return visibleItem(window->contentItem(), name) != nullptr; };
  EXPECT_TRUE(state.isShown());
  EXPECT_TRUE(tarn::test::waitUntil([&] { return shown("async-load-loading"); }));
  first.reject(std::make_exception_ptr(std::runtime_error("down")));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return shown("async-load-retry"); }));
  QQuickItem* retry = nullptr;
  ASSERT_TRUE(tarn::test::waitSteady(window.get(), QStringLiteral("async-load-retry"), &retry));
  // The click takes window coordinates, so the middle of the button is mapped from its own
  // coordinates to the scene's.
  QTest::mouseClick(window.get(), Qt::LeftButton, {},
                    retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
  ASSERT_TRUE(tarn::test::waitUntil([&] { return calls == 2; }));
  EXPECT_TRUE(tarn::test::waitUntil([&] { return shown("async-load-loading"); }));
  second.resolve(QVariant(QStringLiteral("three rows")));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return shown("loaded-text"); }));
  EXPECT_EQ(visibleItem(window->contentItem(), "loaded-text")->property("text").toString(), "three rows");
  delete root;  // the view leaves: its state ends
  root = nullptr;
  EXPECT_EQ(state.phase(), ScreenPhase::ended);
}
