#include <QtCore/QString>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <execinfo.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "tests/support/process_guard.h"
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
  // A control that writes into its items' contexts (Qt's month grid) logs this once per item,
  // every time one is made: the app's log stays free of it.
  if (message.contains(QLatin1String("Cannot set property on internal context")))
    ADD_FAILURE() << "a control wrote into a bound item's context: " << message.toStdString();
  if (previousHandler) previousHandler(type, context, message);
}

// A crash in a run on another machine leaves only its output: it names the test (or the exit
// after it) and the stack, so the fault can be found without reproducing it. Sanitizer builds
// keep their own, better reports.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
char crashPlace[512] = "before the first test";

void reportCrash(int sig) {
  const char* head = "\n*** crashed (signal ";
  (void)!write(STDERR_FILENO, head, std::strlen(head));
  char num[8];
  int n = 0;
  for (int v = sig; v > 0 && n < 7; v /= 10) num[n++] = static_cast<char>('0' + v % 10);
  while (n > 0) (void)!write(STDERR_FILENO, &num[--n], 1);
  (void)!write(STDERR_FILENO, ") ", 2);
  (void)!write(STDERR_FILENO, crashPlace, std::strlen(crashPlace));
  (void)!write(STDERR_FILENO, " ***\n", 5);
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

class CrashPlace : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& info) override { note("in", info); }
  void OnTestEnd(const ::testing::TestInfo& info) override { note("after", info); }
  static void note(const char* when, const ::testing::TestInfo& info) {
    std::snprintf(crashPlace, sizeof crashPlace, "%s %s.%s", when, info.test_suite_name(), info.name());
  }
};

void reportCrashes() {
  void* warm[1];
  backtrace(warm, 1);  // loads the unwinder now, not inside the handler
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, reportCrash);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CrashPlace);
}
#else
void reportCrashes() {}
#endif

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
  reportCrashes();
  const tarn::test::RunFolders folders(argv[0]);
  // Before anything starts a thread or a process: all that the tests start ends with the program.
  tarn::test::guardStartedProcesses(folders.temp());
  QGuiApplication app(argc, argv);
  previousHandler = qInstallMessageHandler(failOnMissingParts);
  return RUN_ALL_TESTS();
}
