// Smoothness of the room screen: the app signed in to the stand-in server opens a room of
// 10,000 messages and is moved from its newest message to its first by a fixed distance per
// frame (history pages in on the way), against a bare ListView of 10,000 plain text rows moved
// the same way (bench_chat_bare_list, which links Qt Quick alone). Each side runs in its own
// process; the parent alternates them and prints the frame-time median, the 99th percentile and
// the resident memory of each side with their spread over the runs, app over bare per pair, and
// the goals (p99 within 1.2 times the bare list's, memory within 1.5 times). Each pair runs the
// room first; the bare list then draws on the room's renderer with rows of the room's mean
// height, so both sides draw the same frames.
//
//   bench_chat_room_flick          both sides TARN_BENCH_RUNS times (default 3)
//   bench_chat_room_flick --app    the app's side; prints "frames=N median_ms=… p99_ms=… rss_kb=…"
//
// Every run of either side starts from an empty data folder (XDG_DATA_HOME), so that no run
// reads or trims what an earlier one saved.
//
// Run it under xvfb-run (QT_QPA_PLATFORM=offscreen works too; both sides render alike).
#include "bench/chat/flick_measure.h"

#include "app/chat/room/chat_room_screen.h"
#include "app/core/accounts/key_store.h"
#include "app/platform/router/router.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "app/shell/shell_navigation.h"
#include "bench/app_session.h"
#include "bench/ratio_reporter.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtQml/QQmlApplicationEngine>
#include <QtTest/QTest>

#include <optional>

namespace {

using tarn::bench::findVisible;
using tarn::bench::waitFor;

constexpr int kMessages = 10000;

bool post(const QString& url, const QJsonObject& body) {
  QNetworkAccessManager net;
  QNetworkRequest request{QUrl(url)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply = net.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
  waitFor([&] { return reply->isFinished(); }, 10000);
  const bool ok = reply->error() == QNetworkReply::NoError;
  reply->deleteLater();
  return ok;
}

int runApp() {
  QProcess server;
  const QString url =
      tarn::bench::startStandIn(server, QStringLiteral(TARN_DEVSERVER_PATH), QStringLiteral(TARN_DEVSERVER_FIXTURES));
  if (url.isEmpty() ||
      !post(url + QStringLiteral("/_control/chat/rooms/room-ops/history"), QJsonObject{{"count", kMessages}})) {
    std::fprintf(stderr, "the stand-in server did not start\n");
    return 1;
  }
  QQmlApplicationEngine engine;
  tarn::shell::AppStartOptions options;
  options.singleInstance = false;
  options.keyStore = std::make_shared<tarn::core::MemoryKeyStore>();
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("server"), url);
  options.arguments = {QStringLiteral("velk://signin?") + q.toString(QUrl::FullyEncoded)};
  if (tarn::shell::runApp(engine, options) != tarn::shell::AppStartResult::running) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
  auto* shell = tarn::shell::AppShell::instance();
  if (!window || !shell || !QTest::qWaitForWindowExposed(window)) return 1;
  window->resize(1440, 900);
  const auto at = [&](const QString& path) {
    return waitFor([&] { return shell->router().location() == path; }, 15000);
  };
  if (!at(QStringLiteral("/login"))) return 1;
  tarn::bench::confirmSignInLink(window);  // the sign-in link asks before it sets the server
  if (!tarn::bench::submitDemoSignIn(window)) return 1;
  if (!at(QStringLiteral("/home"))) return 1;
  shell->navigation()->push(QStringLiteral("/chat/room-ops"));
  QQuickItem* list = nullptr;
  tarn::chat::ChatRoomScreen* screen = nullptr;
  waitFor(
      [&] {
        QQuickItem* page = findVisible(window->contentItem(), QStringLiteral("chat-room-screen"));
        list = findVisible(window->contentItem(), QStringLiteral("chat-message-list"));
        screen = page ? page->findChild<tarn::chat::ChatRoomScreen*>() : nullptr;
        return list && screen && screen->timeline()->loaded() && screen->timeline()->count() > 0;
      },
      20000);
  if (!screen) {
    std::fprintf(stderr, "the room did not open\n");
    return 1;
  }
  QTest::qWait(1000);
  const auto figures = tarn::bench::flickToTop(
      window, list, tarn::bench::kStepPx,
      [&] { return !screen->timeline()->hasOlder() && !screen->timeline()->loadingOlder(); }, 600000);
  if (screen->timeline()->count() != kMessages) {
    std::fprintf(stderr, "the room shows %d of %d messages\n", screen->timeline()->count(), kMessages);
    return 1;
  }
  tarn::bench::report(figures);
  server.kill();
  server.waitForFinished(2000);
  return 0;
}

std::optional<tarn::bench::FlickFigures> runChild(const QString& program, const QStringList& arguments,
                                                  const QProcessEnvironment& extra = {}) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Each run starts from no saved data: the offline store kept every run's pages before, and
  // its trim over a folder grown by earlier runs made the later runs slower than the first.
  QTemporaryDir data;
  if (!data.isValid()) return std::nullopt;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
  env.insert(extra);
  child.setProcessEnvironment(env);
  child.start(program, arguments);
  if (!child.waitForFinished(900000) || child.exitCode() != 0) return std::nullopt;
  static const QRegularExpression line(QStringLiteral(
      "frames=(\\d+) median_ms=([\\d.]+) p99_ms=([\\d.]+) rss_kb=(\\d+) renderer=(\\w+) row_px=([\\d.]+)"));
  const auto m = line.match(QString::fromUtf8(child.readAllStandardOutput()));
  if (!m.hasMatch()) return std::nullopt;
  return tarn::bench::FlickFigures{
      m.captured(1).toInt(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toLong(),
      m.captured(5),         m.captured(6).toDouble()};
}

int runBoth(const QString& self) {
  const int runs = std::max(1, qEnvironmentVariableIntValue("TARN_BENCH_RUNS") ?: 3);
  std::vector<double> bm, bp, br, am, ap, ar, rm, rp, rr;
  for (int i = 0; i < runs; ++i) {
    // Alternating keeps a drifting machine from favouring one side.
    const auto app = runChild(self, {QStringLiteral("--app")});
    if (!app) {
      std::fprintf(stderr, "run %d failed\n", i + 1);
      return 1;
    }
    QProcessEnvironment like;
    if (app->renderer == u"software") like.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    like.insert(QStringLiteral("TARN_BENCH_ROW_PX"), QString::number(app->rowPx, 'f', 1));
    const auto bare = runChild(QFileInfo(self).dir().filePath(QStringLiteral("bench_chat_bare_list")), {}, like);
    if (!bare) {
      std::fprintf(stderr, "run %d failed\n", i + 1);
      return 1;
    }
    if (bare->renderer != app->renderer) {
      std::fprintf(stderr, "the bare list drew with %s, the room with %s\n", qPrintable(bare->renderer),
                   qPrintable(app->renderer));
      return 1;
    }
    std::printf("  run %d: %s renderer, rows of %.1f px\n", i + 1, qPrintable(app->renderer), app->rowPx);
    bm.push_back(bare->medianMs), bp.push_back(bare->p99Ms), br.push_back(bare->rssKb / 1024.0);
    am.push_back(app->medianMs), ap.push_back(app->p99Ms), ar.push_back(app->rssKb / 1024.0);
    rm.push_back(am.back() / bm.back()), rp.push_back(ap.back() / bp.back()), rr.push_back(ar.back() / br.back());
  }
  using tarn::bench::RatioReporter;
  const auto line = [](const char* what, const std::vector<double>& room, const std::vector<double>& bare,
                       const std::vector<double>& ratios) {
    std::printf("  %s: room %s, bare %s, ratio per pair %s\n", what, RatioReporter::spreadText(room, "%.2f").c_str(),
                RatioReporter::spreadText(bare, "%.2f").c_str(), RatioReporter::spreadText(ratios, "%.2f").c_str());
  };
  std::printf("room of %d messages flicked to its top against a bare ListView, in turn; median (lowest–highest, n)\n",
              kMessages);
  line("frame median ms", am, bm, rm);
  line("frame p99 ms", ap, bp, rp);
  line("resident MB", ar, br, rr);
  tarn::bench::printGoal("frame p99 room / bare", 1.2, tarn::bench::medianOf(rp) <= 1.2);
  tarn::bench::printGoal("resident memory room / bare", 1.5, tarn::bench::medianOf(rr) <= 1.5);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  if (app.arguments().contains(QStringLiteral("--app"))) return runApp();
  return runBoth(app.applicationFilePath());
}
