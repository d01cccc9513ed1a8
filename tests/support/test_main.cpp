#include <QtCore/QString>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/qt_test_support.h"

namespace fs = std::filesystem;

namespace {

QtMessageHandler previousHandler = nullptr;
QString outputFolder;

// A QML part that cannot be built only logs and leaves a hole in the screen, which a test that
// looks for other items may never notice: such a message fails the test that caused it.
void failOnMissingParts(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // The second is what a list view's header or footer in a bound file gives in Qt 6.4.
  if (message.contains(QLatin1String("Cannot instantiate bound component outside its creation context")) ||
      message.contains(QLatin1String("QQmlComponent: Component is not ready")))
    ADD_FAILURE() << "QML could not build a part: " << message.toStdString();
  if (previousHandler) previousHandler(type, context, message);
}

// The folder's name for what this run of the program runs: the one case ctest asked for, or all.
std::string runName() {
  std::string filter = GTEST_FLAG_GET(filter);
  if (filter.empty() || filter == "*" || filter.find_first_of("*?:-") != std::string::npos) return "all";
  for (char& c : filter)
    if (c == '/') c = '_';
  return filter;
}

void makePrivate(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
}

// Temporary files and the runtime folder of one process: short (socket paths are at most 107
// bytes), under the build folder, gone when the process ends. Folders of processes that died
// without cleaning up go at the next start.
fs::path privateTemp() {
  const fs::path root = fs::path(TARN_BINARY_DIR) / "t";
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(root, ec)) {
    const std::string name = e.path().filename().string();
    const long pid = std::strtol(name.c_str(), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
  }
  fs::path mine = root / std::to_string(::getpid());
  // A deep checkout would leave too little of a socket path: then a private folder in the system's
  // temporary folder, removed the same way.
  if (mine.string().size() > 48) {
    char tmpl[] = "/tmp/tarn-test-XXXXXX";
    if (const char* made = ::mkdtemp(tmpl)) mine = made;
  }
  fs::remove_all(mine, ec);
  makePrivate(mine);
  makePrivate(mine / "run");
  return mine;
}

}  // namespace

namespace tarn::test {

QString outputDir() { return outputFolder; }

QString screenshotDir() {
  const QString chosen = qEnvironmentVariable("TARN_SCREENSHOT_DIR");
  return chosen.isEmpty() ? outputDir() : chosen;
}

}  // namespace tarn::test

// Every Qt-side test program runs its cases inside one QGuiApplication on the offscreen
// platform, so the event loop, timers, sockets and QML are all available. What a test writes
// goes under the build folder: test-output/<program>/<case>/ (cleared when the case starts) for
// what is worth a look afterwards, and a private temporary and runtime folder for the rest.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The app under test leaves the user's own files (the offline folder) alone.
  qputenv("TARN_TEST_HARNESS", "1");
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the cases (ctest's discovery) needs no application and no folders.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const fs::path output = fs::path(TARN_BINARY_DIR) / "test-output" / fs::path(argv[0]).filename() / runName();
  std::error_code ec;
  fs::remove_all(output, ec);
  fs::create_directories(output, ec);
  outputFolder = QString::fromStdString(output.string());
  const fs::path temp = privateTemp();
  qputenv("TMPDIR", QByteArray::fromStdString(temp.string()));
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((temp / "run").string()));
  int result = 0;
  {
    QGuiApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(failOnMissingParts);
    result = RUN_ALL_TESTS();
  }
  fs::remove_all(temp, ec);
  return result;
}
