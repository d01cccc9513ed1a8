#include "tests/support/test_folders.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "tests/support/qt_test_support.h"

namespace fs = std::filesystem;

namespace {

QString outputFolder;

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

RunFolders::RunFolders(const char* argv0) {
  if (GTEST_FLAG_GET(list_tests)) return;
  const fs::path output = fs::path(TARN_BINARY_DIR) / "test-output" / fs::path(argv0).filename() / runName();
  std::error_code ec;
  fs::remove_all(output, ec);
  fs::create_directories(output, ec);
  outputFolder = QString::fromStdString(output.string());
  const fs::path temp = privateTemp();
  temp_ = temp.string();
  qputenv("TMPDIR", QByteArray::fromStdString(temp_));
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((temp / "run").string()));
  // The app's caches, settings and data (a font cache, photos, the offline folder) and those of
  // the libraries under it go with the run too, never into the home folder. A program that a test
  // starts (a second run of the app, say) keeps the folders that test gave it, set or not.
  const bool started_by_a_test = qEnvironmentVariableIsSet("TARN_TEST_RUN_FOLDERS");
  qputenv("TARN_TEST_RUN_FOLDERS", QByteArray::fromStdString(temp_));
  for (const auto& [name, folder] : {std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_CONFIG_HOME", "config"},
                                     std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_STATE_HOME", "state"}}) {
    makePrivate(temp / folder);
    if (!started_by_a_test) qputenv(name, QByteArray::fromStdString((temp / folder).string()));
  }
  // What is slow to make and the same for every run is shared in the build folder: GStreamer's
  // plugin registry (written by rename, so runs at the same time never see half a file) and
  // fontconfig's cache of fonts the system cache does not cover.
  const fs::path shared = fs::path(TARN_BINARY_DIR) / "test-cache";
  makePrivate(shared / "fontconfig");
  if (qEnvironmentVariableIsEmpty("GST_REGISTRY"))
    qputenv("GST_REGISTRY", QByteArray::fromStdString((shared / "gstreamer-registry.bin").string()));
  fs::create_directory_symlink(shared / "fontconfig", temp / "cache" / "fontconfig", ec);
}

RunFolders::~RunFolders() {
  std::error_code ec;
  if (!temp_.empty()) fs::remove_all(temp_, ec);
}

}  // namespace tarn::test
