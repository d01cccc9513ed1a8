// The QML host of the router: a view that follows the router's stack; the window's
// after-next-frame hook and its root view (frames only while shown, the item's own life).
#include "app/platform/async/deferred.h"
#include "app/platform/router/root_view.h"
#include "app/platform/router/router.h"
#include "app/platform/router/router_pages.h"
#include "app/platform/router/window_frames.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include <memory>

using namespace tarn::platform;

namespace {

// The pages are loaded from the source tree. TARN_SOURCE_DIR has to be a string literal, since it
// is joined to the path by the compiler.
QString page(const char* name) {
  return QUrl::fromLocalFile(QStringLiteral(TARN_SOURCE_DIR "/tests/platform/router/pages/") + name).toString();
}

// The view is declared last so that it is destroyed first: its visual parent is the window's
// content item, and it was made by the engine. The router is only pointed to, so each test
// declares it before the host.
struct Host {
  QQmlEngine engine;
  QQuickWindow window;
  std::unique_ptr<QObject> view;

  explicit Host(Router* router) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Set before the component is created, because the view's router binding reads testRouter at
    // creation.
    engine.rootContext()->setContextProperty("testRouter", router);
    QQmlComponent c(&engine);
    // An exit the test holds: it ends only when the test stops it.
    c.setData(R"(import QtQuick
import Tarn
RouterView {
    id: v
    width: 320; height: 240; router: testRouter
    property bool animateExit: false
    NumberAnimation { id: away; objectName: "away"; property: "opacity"; to: 0; duration: 3600000 }
    exitTransition: (page) => { if (!v.animateExit) return null; away.target = page; return away }
})",
              QUrl("test:/RouterHost.qml"));
    EXPECT_TRUE(tarn::test::waitFor("the QML to load", [&] { return !c.isLoading(); }));
    view.reset(c.create());
    // A constructor cannot use the fatal assertions, so a failure is recorded here and each test
    // checks view before it calls the accessors, which use it unchecked.
    if (!view) ADD_FAILURE() << c.errorString().toStdString();
    if (auto* item = qobject_cast<QQuickItem*>(view.get())) item->setParentItem(window.contentItem());
  }
  int depth() const { return view->property("depth").toInt(); }
  QQuickItem* current() const { return view->property("currentItem").value<QQuickItem*>(); }
  QString top() const { return current() ? current()->objectName() : QString("<none>"); }
  // Asks the view's get function, with index 0 for the bottom page. If the call fails, item stays
  // invalid and the result is null.
  QQuickItem* page(int index) const {
    QVariant item;
    QMetaObject::invokeMethod(view.get(), "get", Q_RETURN_ARG(QVariant, item), Q_ARG(QVariant, index));
    return item.value<QQuickItem*>();
  }
};

// Pages go by deleteLater, which a wait's processEvents leaves alone.
bool deleted(const QPointer<QQuickItem>& page) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return page.isNull();
}

// What the page's RouterPage says: on top, and the view that holds it.
std::pair<bool, QObject*> said(QQuickItem* page) {
  // The false keeps the lookup from creating the attached object, so a page that has none gives
  // false and a null view instead of a fresh object's values.
  auto* a = qobject_cast<RouterPageAttached*>(qmlAttachedPropertiesObject<RouterPage>(page, false));
  return a ? std::pair(a->current(), a->view()) : std::pair(false, nullptr);
}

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
  // The page's object name carries the id and the focus value, so the same name after the pop
  // below shows that both came back with the entry.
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

TEST(RouterView, OnlyTheTopPageShowsAndALeavingPageMovesAwayBeforeItGoes) {
  Router router({.routes = {{"/home", page("HomePage.qml")},
                            {"/chat/:id", page("ChatPage.qml")},
                            {"/plain", page("PlainPage.qml")}},
                 .initialLocation = "/home"});
  Host host(&router);
  ASSERT_TRUE(host.view);
  router.push("/plain");  // a page without a route property is made all the same
  router.push("/chat/r1");
  ASSERT_EQ(host.depth(), 3);
  QQuickItem* home = host.page(0);
  QQuickItem* plain = host.page(1);
  // Held by a QPointer because the view deletes this page later in the test; the pointer turns
  // null then.
  QPointer<QQuickItem> chat = host.page(2);
  ASSERT_TRUE(home && plain && chat);
  EXPECT_EQ(plain->objectName(), "plain");
  EXPECT_FALSE(home->isVisible());
  EXPECT_FALSE(plain->isVisible());
  EXPECT_TRUE(chat->isVisible());
  EXPECT_EQ(chat->width(), 320);
  EXPECT_TRUE(chat->hasFocus());
  EXPECT_EQ(said(home), std::pair(false, static_cast<QObject*>(host.view.get())));
  EXPECT_EQ(said(chat), std::pair(true, static_cast<QObject*>(host.view.get())));

  // The page that goes lingers above the uncovered one while its exit runs.
  host.view->setProperty("animateExit", true);
  router.pop();
  EXPECT_EQ(host.top(), "plain");
  EXPECT_TRUE(plain->isVisible());
  EXPECT_EQ(said(plain).first, true);
  ASSERT_TRUE(chat);
  EXPECT_TRUE(chat->isVisible());
  EXPECT_EQ(said(chat).first, false);
  EXPECT_TRUE(host.view->property("busy").toBool());

  // A second change lets it go at once.
  QObject* away = host.view->findChild<QObject*>("away");
  ASSERT_TRUE(away);
  // With no exit for the second pop, the view must drop the chat page that is still moving out.
  // Its hour-long animation has to stop too, or it would go on with a target that is being
  // deleted.
  host.view->setProperty("animateExit", false);
  router.pop();
  EXPECT_EQ(host.top(), "home");
  EXPECT_FALSE(host.view->property("busy").toBool());
  EXPECT_FALSE(away->property("running").toBool());
  EXPECT_TRUE(tarn::test::waitFor("the chat page deleted", [&] { return deleted(chat); }));

  // An exit that ends lets its page go.
  host.view->setProperty("animateExit", true);
  router.push("/chat/r2");
  QPointer<QQuickItem> second = host.current();
  router.pop();
  ASSERT_TRUE(second);
  EXPECT_TRUE(host.view->property("busy").toBool());
  // complete jumps the animation to its end, which lets the test see the normal end of an exit
  // without waiting the hour.
  QMetaObject::invokeMethod(away, "complete");
  EXPECT_FALSE(host.view->property("busy").toBool());
  EXPECT_TRUE(tarn::test::waitFor("the second chat page deleted", [&] { return deleted(second); }));
  EXPECT_TRUE(home->isVisible());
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
  // Connected before afterNextFrame: Qt calls slots in the order of their connection, so if the
  // scheduler listens to the same signal, framed is already true when the step runs.
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { framed = true; });
  afterNextFrame([&] {
    EXPECT_TRUE(framed);
    ++ran;
  });
  EXPECT_TRUE(tarn::test::waitUntil([&] { return ran == 2; }));
  // The scheduler is global and was installed for a window that is destroyed at the end of this
  // test, so it is cleared for later callers.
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
  // More than zero, not exactly one: a shown window may swap frames of its own as well.
  EXPECT_TRUE(tarn::test::waitUntil([&] { return ended > 0; }));
  item->setVisible(false);
  EXPECT_FALSE(view->onScreen());
  // Shown again so that the next checks depend on the window alone.
  item->setVisible(true);
  window.hide();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !window.isExposed(); }));
  EXPECT_FALSE(view->onScreen());
  EXPECT_FALSE(view->requestFrame());
  item.reset();
  // The view outlives the item and must report null instead of a pointer to the destroyed item.
  EXPECT_EQ(view->context(), nullptr);
}
