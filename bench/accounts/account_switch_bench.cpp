// Account switching: the app signed in to two accounts of the stand-in server (one server
// under two names), switched from one to the other and back 100 times through the accounts
// page's state. Resident memory is read after the first switch, the tenth and the last, each
// time once the app says it has handed freed memory back (a debug line of "tarn.memory", a few
// quiet seconds after the change); the figure is the last against the first, within 1.05 to
// pass, and the last against the tenth shows whether anything still grows once both accounts
// have been shown.
//
//   bench_account_switch      prints "first_kb=N tenth_kb=N last_kb=N ratio=R" and exits 1 above 1.05
//
// Without DISPLAY, run it under xvfb-run or with QT_QPA_PLATFORM=offscreen.

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/platform/router/router.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "app/shell/shell_accounts.h"
#include "bench/app_session.h"

namespace {

using tarn::bench::submitDemoSignIn;
using tarn::bench::waitFor;

constexpr int kSwitches = 100;
constexpr double kLimit = 1.05;
// Well past the few quiet seconds the app waits, after a change of screen or account, before it
// hands freed memory back to the system (app_entry.cpp).
constexpr int kHandBackWaitMs = 15000;

long residentKb() {
  QFile f(QStringLiteral("/proc/self/smaps_rollup"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  static const QRegularExpression rss(QStringLiteral("^Rss:\\s+(\\d+)"), QRegularExpression::MultilineOption);
  return rss.match(QString::fromLatin1(f.readAll())).captured(1).toLong();
}

bool signIn(QQuickWindow* window, tarn::shell::AppShell* shell, const QString& server) {
  return submitDemoSignIn(window, server) &&
         waitFor([&] { return shell->router().location() == u"/home" && shell->accounts()->signedIn(); }, 15000);
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QProcess server;
  const QString url =
      tarn::bench::startStandIn(server, QStringLiteral(TARN_DEVSERVER_PATH), QStringLiteral(TARN_DEVSERVER_FIXTURES));
  if (url.isEmpty()) {
    std::fprintf(stderr, "the stand-in server did not start\n");
    return 2;
  }
  const QUrl base(url);
  const QString byAddress = QStringLiteral("http://127.0.0.1:%1").arg(base.port());
  const QString byName = QStringLiteral("http://localhost:%1").arg(base.port());

  auto engine = std::make_unique<QQmlApplicationEngine>();
  tarn::shell::AppStartOptions options;
  options.singleInstance = false;
  options.keyStore = std::make_shared<tarn::core::MemoryKeyStore>();
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("server"), url);
  options.arguments = {QStringLiteral("velk://signin?") + q.toString(QUrl::FullyEncoded)};
  if (tarn::shell::runApp(*engine, options) != tarn::shell::AppStartResult::running) return 2;
  auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().value(0));
  auto* shell = tarn::shell::AppShell::instance();
  if (!window || !shell || !QTest::qWaitForWindowExposed(window)) return 2;
  tarn::bench::confirmSignInLink(window);  // the sign-in link asks before it sets the server
  if (!waitFor([&] { return shell->router().location() == u"/login"; }, 15000) || !signIn(window, shell, byAddress)) {
    std::fprintf(stderr, "did not sign in\n");
    return 2;
  }
  shell->accounts()->addAccount();
  if (!waitFor([&] { return shell->router().location() == u"/login"; }, 15000) || !signIn(window, shell, byName)) {
    std::fprintf(stderr, "did not add the second account\n");
    return 2;
  }
  const auto& list = shell->accountServices().accountList();
  if (list.accounts.size() != 2) return 2;
  const QString ids[2] = {list.accounts[0].id, list.accounts[1].id};

  // Resident memory as the app leaves it once quiet: read when it says it has handed memory back.
  QLoggingCategory::setFilterRules(QStringLiteral("tarn.memory.debug=true"));
  static int handedBack = 0;
  static QtMessageHandler passOn =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& at, const QString& text) {
        if (at.category && std::strcmp(at.category, "tarn.memory") == 0) {
          ++handedBack;
          return;
        }
        passOn(type, at, text);
      });
  const auto settledKb = [] {
    const int before = handedBack;
    if (!waitFor([&] { return handedBack > before; }, kHandBackWaitMs))
      std::fprintf(stderr, "the app did not hand memory back within %d ms\n", kHandBackWaitMs);
    return residentKb();
  };
  long firstKb = 0, tenthKb = 0;
  for (int i = 0; i < kSwitches; ++i) {
    const QString to = ids[i % 2];
    // From a turn of the event loop, as a press on the accounts page does: what the switch lets
    // go of (the old account's pages) is deleted on the loop's next turn, not only once this
    // program's own waits get to it.
    QMetaObject::invokeMethod(
        shell, [shell, to] { shell->accounts()->switchAccount(to); }, Qt::QueuedConnection);
    if (!waitFor(
            [&] {
              return shell->accountServices().activeAccountId() == to && shell->accounts()->signedIn() &&
                     !shell->accounts()->busy();
            },
            15000)) {
      std::fprintf(stderr, "switch %d did not finish\n", i + 1);
      return 2;
    }
    QTest::qWait(100);
    if (i == 0) firstKb = settledKb();
    if (i == 9) tenthKb = settledKb();
  }
  const long lastKb = settledKb();
  const double ratio = firstKb > 0 ? double(lastKb) / double(firstKb) : 0;
  const double steady = tenthKb > 0 ? double(lastKb) / double(tenthKb) : 0;
  std::printf("account switches: %d\n", kSwitches);
  std::printf("first_kb=%ld tenth_kb=%ld last_kb=%ld ratio=%.3f (limit %.2f: %s), last against the tenth %.3f\n",
              firstKb, tenthKb, lastKb, ratio, kLimit, ratio <= kLimit ? "met" : "not met", steady);
  engine.reset();
  server.kill();
  server.waitForFinished(2000);
  return ratio <= kLimit ? 0 : 1;
}
