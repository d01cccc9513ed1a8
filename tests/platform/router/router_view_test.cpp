// The QML host of the router: a StackView that follows the router's stack; the window's
// after-next-frame hook and its root view (frames only while shown, the item's own life).
#include "app/platform/async/deferred.h"
#include "app/platform/router/root_view.h"
#include "app/platform/router/router.h"
#include "app/platform/router/window_frames.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

using namespace tarn::platform;

namespace {

QString page(const char* name) {
  return QUrl::fromLocalFile(QStringLiteral(TARN_SOURCE_DIR "/tests/platform/router/pages/") + name).toString();
}

struct Host {
  QQmlEngine engine;
  QQuickWindow window;
  std::unique_ptr<QObject> view;

  explicit Host(Router* router) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.rootContext()->setContextProperty("testRouter", router);
    QQmlComponent c(&engine);
    c.setData("import QtQuick\nimport Tarn\nRouterView { width: 320; height: 240; router: testRouter }\n",
              QUrl("test:/RouterHost.qml"));
    EXPECT_TRUE(tarn::test::waitFor("the QML to load", [&] { return !c.isLoading(); }));
    view.reset(c.create());
    if (!view) ADD_FAILURE() << c.errorString().toStdString();
    if (auto* item = qobject_cast<QQuickItem*>(view.get())) item->setParentItem(window.contentItem());
  }
  int depth() const { return view->property("depth").toInt(); }
  QString top() const {
    auto* item = view->property("currentItem").value<QQuickItem*>();
    return item ? item->objectName() : QString("<none>");
  }
};

}  // namespace

TEST(RouterView, ShowsThePageForTheLocationAndFollowsTheStack) {
  Router router(
      {.routes = {{"/home", page("HomePage.qml")}, {"/chat/:id", page("ChatPage.qml")}}, .initialLocation = "/home"});
  Host host(&router);
  ASSERT_TRUE(host.view);
  EXPECT_EQ(host.depth(), 1);
  EXPECT_EQ(host.top(), "home");

  router.push("/chat/r1?focus=m9");
  EXPECT_EQ(host.depth(), 2);
  EXPECT_EQ(host.top(), "chat-r1@m9");

  router.push("/chat/r2");
  EXPECT_EQ(host.depth(), 3);
  EXPECT_EQ(host.top(), "chat-r2");

  router.pop();
  EXPECT_EQ(host.depth(), 2);
  EXPECT_EQ(host.top(), "chat-r1@m9");

  router.go("/chat/r3");
  EXPECT_EQ(host.depth(), 1);
  EXPECT_EQ(host.top(), "chat-r3");

  router.go("/home");
  EXPECT_EQ(host.top(), "home");
}

TEST(WindowFrames, AfterNextFrameWaitsForAFrameOfAnExposedWindow) {
  QQuickWindow window;
  window.resize(64, 64);
  installWindowFrameScheduler(&window);
  int ran = 0;
  afterNextFrame([&] { ++ran; });  // not exposed yet: falls back to a deferred step
  tarn::test::spin();
  EXPECT_EQ(ran, 1);
  window.show();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return window.isExposed(); }));
  bool framed = false;
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { framed = true; });
  afterNextFrame([&] {
    EXPECT_TRUE(framed);
    ++ran;
  });
  EXPECT_TRUE(tarn::test::waitUntil([&] { return ran == 2; }));
  setFrameScheduler({});
}

TEST(WindowFrames, TheWindowsRootViewDrawsFramesOnlyWhileShownAndLosesItsItemWithIt) {
  QQuickWindow window;
  window.resize(64, 64);
  auto item = std::make_unique<QQuickItem>();
  item->setParentItem(window.contentItem());
  RootView* view = makeWindowRootView(&window, item.get());
  EXPECT_EQ(view->context(), item.get());
  EXPECT_FALSE(view->onScreen());  // not shown yet: no frame will come
  EXPECT_FALSE(view->requestFrame());
  window.show();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return window.isExposed(); }));
  EXPECT_TRUE(view->onScreen());
  int ended = 0;
  QObject::connect(view, &RootView::frameEnded, view, [&] { ++ended; });
  EXPECT_TRUE(view->requestFrame());
  EXPECT_TRUE(tarn::test::waitUntil([&] { return ended > 0; }));
  item->setVisible(false);
  EXPECT_FALSE(view->onScreen());
  item->setVisible(true);
  window.hide();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !window.isExposed(); }));
  EXPECT_FALSE(view->onScreen());
  EXPECT_FALSE(view->requestFrame());
  item.reset();
  EXPECT_EQ(view->context(), nullptr);
}
