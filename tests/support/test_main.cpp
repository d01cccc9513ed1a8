#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

// Every Qt-side test program runs its cases inside one QGuiApplication on the offscreen
// platform, so the event loop, timers, sockets and QML are all available.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The app under test leaves the user's own files (the offline folder) alone.
  qputenv("TARN_TEST_HARNESS", "1");
  ::testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
