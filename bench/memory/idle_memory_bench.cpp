// Idle memory: the app signed in to the stand-in server (a first sign-in: empty data folders
// each run) and left alone, against a bare Qt Quick window on the same display. Each side runs
// in a fresh process of this program (so neither inherits the other's heap); the parent
// alternates them, takes medians with their spread and prints the ratio and the distance to the
// budget (bare + 50 MB resident). The bare window (the app's window size, a QGuiApplication as the
// host's) runs as Qt chooses and again on the software renderer; each line names the renderer
// it drew with, and the budget is judged against the bare window that drew with the app's
// renderer.
//
//   bench_idle_memory                 runs the sides TARN_BENCH_RUNS times (default 3)
//   bench_idle_memory --app           the app's side; prints "rss_kb=N pss_kb=N backend=B"
//   TARN_RENDERER=gpu|software        passed on to the app's side (its renderer choice)
//   bench_bare_window                 the bare side (links Qt Quick alone), same output
//   TARN_BENCH_SMAPS=<file>, TARN_BENCH_CENSUS=1 with --app: the app's mappings at the sample,
//                                     and its objects by class and its largest hidden parts;
//                                     TARN_BENCH_HOLD_MS=<ms> keeps it running after the sample
//                                     (for heaptrack with heap_by_part.py, or code_residency.py)
//   TARN_BENCH_BARE_SMAPS=<file>      the bare side's mappings, to set beside the app's
//   TARN_BENCH_SHOT=<file.png>        with --app: the window as drawn at the sample
//
// Without DISPLAY, run it under xvfb-run; QT_QPA_PLATFORM=offscreen works too (both sides
// then render in software the same way).

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/accounts/key_store.h"
#include "app/platform/router/router.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "bench/app_session.h"
#include "bench/memory/renderer_name.h"

namespace {

using tarn::bench::findVisible;
using tarn::bench::waitFor;

constexpr int kSettleMs = 8000;
constexpr double kBudgetMb = 50.0;

struct Sample {
  long rssKb = 0;
  long pssKb = 0;
};

Sample readSelf() {
  Sample s;
  QFile f(QStringLiteral("/proc/self/smaps_rollup"));
  if (!f.open(QIODevice::ReadOnly)) return s;
  const QString text = QString::fromLatin1(f.readAll());
  static const QRegularExpression rss(QStringLiteral("^Rss:\\s+(\\d+)"), QRegularExpression::MultilineOption);
  static const QRegularExpression pss(QStringLiteral("^Pss:\\s+(\\d+)"), QRegularExpression::MultilineOption);
  s.rssKb = rss.match(text).captured(1).toLong();
  s.pssKb = pss.match(text).captured(1).toLong();
  return s;
}

void idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Diagnostics for finding where the memory goes: TARN_BENCH_SMAPS=<file> keeps a copy of the
// app's mappings at the sample, TARN_BENCH_CENSUS=1 prints the live objects of the window by
// class on stderr.
void collect(QObject* o, QSet<QObject*>& seen) {
  if (!o || seen.contains(o)) return;
  seen.insert(o);
  for (QObject* child : o->children()) collect(child, seen);
  if (auto* item = qobject_cast<QQuickItem*>(o))
    for (QQuickItem* child : item->childItems()) collect(child, seen);
}

void diagnose(QQuickWindow* window) {
  const QString smaps = qEnvironmentVariable("TARN_BENCH_SMAPS");
  if (!smaps.isEmpty()) {
    // Read whole, not copied: files under /proc report no size.
    QFile in(QStringLiteral("/proc/self/smaps"));
    QFile out(smaps);
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(in.readAll());
  }
  if (!qEnvironmentVariableIsSet("TARN_BENCH_CENSUS")) return;
  QSet<QObject*> seen;
  collect(window, seen);
  QHash<QByteArray, int> byClass;
  for (QObject* o : seen) ++byClass[o->metaObject()->className()];
  std::vector<std::pair<int, QByteArray>> rows;
  for (auto it = byClass.cbegin(); it != byClass.cend(); ++it) rows.emplace_back(it.value(), it.key());
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::fprintf(stderr, "%lld objects under the window\n", static_cast<long long>(seen.size()));
  for (const auto& [n, name] : rows) std::fprintf(stderr, "%6d %s\n", n, name.constData());
  // Hidden parts that are built anyway: each hidden item under a shown parent, by the number
  // of objects below it.
  std::vector<std::pair<int, QString>> hidden;
  for (QObject* o : seen) {
    auto* item = qobject_cast<QQuickItem*>(o);
    if (!item || item->isVisible() || !item->parentItem() || !item->parentItem()->isVisible()) continue;
    QSet<QObject*> below;
    collect(item, below);
    QString path;
    for (QQuickItem* p = item; p && path.size() < 160; p = p->parentItem())
      if (!p->objectName().isEmpty()) path += QLatin1Char('/') + p->objectName();
    hidden.emplace_back(static_cast<int>(below.size()),
                        QString::fromLatin1(item->metaObject()->className()) + QLatin1Char(' ') + path);
  }
  std::sort(hidden.begin(), hidden.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < hidden.size() && i < 25; ++i)
    std::fprintf(stderr, "hidden %5d %s\n", hidden[i].first, qPrintable(hidden[i].second));
}

void report(const Sample& s, QQuickWindow* window) {
  std::printf("rss_kb=%ld pss_kb=%ld backend=%s\n", s.rssKb, s.pssKb, rendererName(window));
  std::fflush(stdout);
}

int runApp() {
  QProcess server;
  const QString url =
      tarn::bench::startStandIn(server, QStringLiteral(TARN_DEVSERVER_PATH), QStringLiteral(TARN_DEVSERVER_FIXTURES));
  if (url.isEmpty()) {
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
  const auto at = [&](const char* path) {
    return waitFor([&] { return shell->router().location() == QLatin1String(path); }, 15000);
  };
  if (!at("/login")) {
    std::fprintf(stderr, "no sign-in screen\n");
    return 1;
  }
  tarn::bench::confirmSignInLink(window);  // the sign-in link asks before it sets the server
  if (!tarn::bench::submitDemoSignIn(window)) return 1;
  if (!at("/home")) {
    std::fprintf(stderr, "did not sign in\n");
    return 1;
  }
  idle(kSettleMs);
  const Sample sample = readSelf();
  diagnose(window);
  // What this renderer drew, to set beside the other one's.
  if (const QString shot = qEnvironmentVariable("TARN_BENCH_SHOT"); !shot.isEmpty()) window->grabWindow().save(shot);
  report(sample, window);
  // A heap profiler attached to this side reads what is alive at the sample when the process
  // is stopped during this pause.
  if (const int holdMs = qEnvironmentVariableIntValue("TARN_BENCH_HOLD_MS"); holdMs > 0) idle(holdMs);
  server.kill();
  server.waitForFinished(2000);
  return 0;
}

struct ChildSample {
  Sample sample;
  QString backend;
};

std::optional<ChildSample> runChild(const QString& program, const QStringList& arguments,
                                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, arguments);
  if (!child.waitForFinished(90000) || child.exitCode() != 0) return std::nullopt;
  const QString out = QString::fromUtf8(child.readAllStandardOutput());
  static const QRegularExpression line(QStringLiteral("rss_kb=(\\d+) pss_kb=(\\d+) backend=(\\w+)"));
  const auto m = line.match(out);
  if (!m.hasMatch()) return std::nullopt;
  return ChildSample{{m.captured(1).toLong(), m.captured(2).toLong()}, m.captured(3)};
}

long median(std::vector<long> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// "median (lowest–highest)" in MB.
QByteArray spreadMb(const std::vector<long>& v) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return QString::asprintf("%6.1f (%.1f–%.1f)", median(v) / 1024.0, *lo / 1024.0, *hi / 1024.0).toUtf8();
}

// The bare window runs twice: as Qt chooses on this display (the figure the budget is measured
// against) and with Qt Quick's software renderer, the app's choice where no GPU is usable.
int runBoth(const QString& self) {
  const int runs = std::max(1, qEnvironmentVariableIntValue("TARN_BENCH_RUNS") ?: 3);
  struct Side {
    const char* title;
    QString program;
    QStringList arguments;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::vector<long> rss, pss;
    QString backend;
  };
  const QString bare = QFileInfo(self).dir().filePath(QStringLiteral("bench_bare_window"));
  std::vector<Side> sides{{"bare Qt Quick window", bare, {}},
                          {"bare window, software", bare, {}},
                          {"TarnPhone signed in, idle", self, {QStringLiteral("--app")}}};
  sides[1].env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  for (int i = 0; i < runs; ++i) {
    // Alternating keeps a drifting machine from favouring one side.
    for (Side& side : sides) {
      // Each of the app's runs is a first sign-in on this computer: its own data, settings and
      // cache folders, so that no run reads (or trips over) what an earlier one left.
      QTemporaryDir home;
      QProcessEnvironment env = side.env;
      if (side.program == self)
        for (const char* xdg : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
          env.insert(QString::fromLatin1(xdg), home.filePath(QString::fromLatin1(xdg)));
      const auto got = runChild(side.program, side.arguments, env);
      if (!got) {
        std::fprintf(stderr, "run %d of %s failed\n", i + 1, side.title);
        return 1;
      }
      side.rss.push_back(got->sample.rssKb);
      side.pss.push_back(got->sample.pssKb);
      side.backend = got->backend;
    }
  }
  std::printf("idle memory, medians of %d (lowest–highest), MB   resident             proportional         renderer\n",
              runs);
  for (const Side& side : sides)
    std::printf("  %-34s %-20s %-20s %s\n", side.title, spreadMb(side.rss).constData(), spreadMb(side.pss).constData(),
                qPrintable(side.backend));
  const double app = median(sides[2].rss) / 1024.0, appP = median(sides[2].pss) / 1024.0;
  for (size_t b = 0; b < 2; ++b) {
    const double br = median(sides[b].rss) / 1024.0, bp = median(sides[b].pss) / 1024.0;
    // Like with like: the budget holds against the bare window on the app's own renderer.
    const bool same = sides[b].backend == sides[2].backend;
    std::printf("  app - %-28s %8.1f   %8.1f       (ratio %.2f; ", sides[b].title, app - br, appP - bp, app / br);
    if (same)
      std::printf("goal at most +%.0f resident on the app's renderer: %s)\n", kBudgetMb,
                  app - br <= kBudgetMb ? "met" : "not met");
    else
      std::printf("another renderer than the app's, not judged)\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("TarnPhone"));
  QGuiApplication::setOrganizationName(QStringLiteral("TarnPhone"));
  const QStringList args = app.arguments();
  if (args.contains(QStringLiteral("--app"))) return runApp();
  return runBoth(QGuiApplication::applicationFilePath());
}
