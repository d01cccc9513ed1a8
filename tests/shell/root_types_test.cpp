// The start compiles the root view's types on the engine's loader thread while it goes on.
#include "app/shell/app_entry.h"
#include "tests/support/qt_test_support.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>

#include <gtest/gtest.h>

// The engine's file selector made on its first load would add its URL interceptor while the
// loader thread reads the interceptors for the compile (a crash at start): it is in before.
TEST(ShellRootTypes, TheEnginesFileSelectorIsInBeforeTheCompileStarts) {
  QQmlApplicationEngine engine;
  tarn::shell::beginRootTypes(engine);
  EXPECT_EQ(engine.urlInterceptors().size(), 1);
  auto* types = engine.findChild<QQmlComponent*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(types, nullptr);
  // The compile ends before the engine goes.
  EXPECT_TRUE(tarn::test::waitUntil([&] {
    tarn::shell::serveRootTypes();
    return !types->isLoading();
  }));
  EXPECT_TRUE(types->isReady()) << types->errorString().toStdString();
}
