#include <QtCore/QString>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include "tests/support/test_folders.h"

namespace {

QtMessageHandler previousHandler = nullptr;

// A QML part that cannot be built only logs and leaves a hole in the screen, which a test that
// looks for other items may never notice: such a message fails the test that caused it.
void failOnMissingParts(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // The second is what a list view's header or footer in a bound file gives in Qt 6.4.
  if (message.contains(QLatin1String("Cannot instantiate bound component outside its creation context")) ||
      message.contains(QLatin1String("QQmlComponent: Component is not ready")))
    ADD_FAILURE() << "QML could not build a part: " << message.toStdString();
  if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

// In sanitizer builds undefined behaviour stops the test with the stack that led to it.
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }

// Every Qt-side test program runs its cases inside one QGuiApplication on the offscreen
// platform, so the event loop, timers, sockets and QML are all available; what they write stays
// in the run's own folders (test_folders.h).
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The app under test leaves the user's own files (the offline folder) alone.
  qputenv("TARN_TEST_HARNESS", "1");
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the cases (ctest's discovery) needs no application.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const tarn::test::RunFolders folders(argv[0]);
  QGuiApplication app(argc, argv);
  previousHandler = qInstallMessageHandler(failOnMissingParts);
  return RUN_ALL_TESTS();
}
