#include <QtCore/QProcess>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <gtest/gtest.h>

#include "app/shell/app_entry.h"
#include "tests/support/qt_test_support.h"

TEST(HostSmoke, AppEntryCreatesTheMainWindowWithItsRootItem) {
  QQmlApplicationEngine engine;
  ASSERT_TRUE(tarn::shell::runApp(engine, {}));
  ASSERT_EQ(engine.rootObjects().size(), 1);
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->title().startsWith("TarnPhone"));
  EXPECT_NE(window->findChild<QQuickItem*>("app-root"), nullptr);
}

TEST(HostSmoke, HostProgramStartsAndKeepsRunning) {
  QProcess host;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  host.setProcessEnvironment(env);
  host.start(TARN_HOST_PATH, {});
  ASSERT_TRUE(host.waitForStarted(10000));
  // Still running after start-up means the window and the root view were created.
  EXPECT_FALSE(host.waitForFinished(1500)) << host.readAllStandardError().toStdString();
  host.kill();
  host.waitForFinished(3000);
}
