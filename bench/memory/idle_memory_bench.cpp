// Idle memory: the TarnPhone program as a user starts it (its own process, a desktop session
// with an unlocked keyring, a first sign-in typed into its form, against the stand-in server
// this bench starts), left alone and read at 90 s and at 5 minutes after the sign-in, against a
// bare Qt Quick window on the same display and the same renderer, read at the same moments.
// Each run gives both sides a new process, session bus, keyring and home folder; the two sides
// of a pair run side by side, so a busy spell of the machine falls on both. Prints the medians
// of the runs with their spread, the distance per pair and "met" or "not met" against the goal:
// resident at most the bare window's + 40 MB, and flat (at most 1 MB more) from 90 s to 5 min,
// both resident and own (anonymous) memory: a machine short of memory takes file pages back
// from both sides meanwhile, which alone would pass a resident figure that grew. The stand-in
// has no SIP registrar: the phone line retries on its back-off throughout, as against a
// server whose registrar is down.
//
//   bench_idle_memory                 the pairs, TARN_BENCH_RUNS times (default 3)
//   TARN_BENCH_QUICK=1                a shorter run: samples at 20 s and 60 s, one pair
//   TARN_BENCH_AT=10,90,300           other sample times, in seconds after the sign-in (the
//                                     growth is judged from the first to the last)
//   TARN_RENDERER=gpu|software        passed on to TarnPhone (its renderer choice); the bare
//                                     window follows what TarnPhone says it drew with
//   TARN_BENCH_SMAPS=<prefix>         both sides' mappings at each sample, as
//                                     <prefix>-{app,bare}-<run>-<seconds>s.txt
//   TARN_BENCH_APP_LOG=<prefix>       TarnPhone's log of each run, as <prefix>-<run>.txt
//   bench_idle_memory --app           diagnostics, in this process with a memory key store:
//                                     signs in, waits TARN_BENCH_SETTLE_S (default 90) and
//                                     prints "rss_kb=N pss_kb=N backend=B"; with it
//     TARN_BENCH_CENSUS=1             its objects by class and its largest hidden parts
//     TARN_BENCH_HOLD_MS=<ms>         keeps it running after the sample (for heaptrack with
//                                     heap_by_part.py, or code_residency.py)
//     TARN_BENCH_SHOT=<file.png>      the window as drawn at the sample
//
// Needs an X display (run it under xvfb-run), xdotool (the typing), dbus-daemon and
// gnome-keyring-daemon. The figures are the release build's.

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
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
#include "bench/ratio_reporter.h"
#include "tests/core/accounts/private_session.h"

namespace {

using tarn::bench::findVisible;
using tarn::bench::waitFor;

constexpr double kBudgetMb = 40.0;
constexpr double kFlatMb = 1.0;

// Resident and proportional memory, and the anonymous part of it: the process's own, which
// only it frees (there is no swap), where the file pages it maps can be taken back by the
// kernel when the machine runs short.
struct Sample {
  long rssKb = 0;
  long pssKb = 0;
  long ownKb = 0;
};

std::optional<Sample> readRollup(const QString& process) {
  QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(process));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QString text = QString::fromLatin1(f.readAll());
  static const QRegularExpression rss(QStringLiteral("^Rss:\\s+(\\d+)"), QRegularExpression::MultilineOption);
  static const QRegularExpression pss(QStringLiteral("^Pss:\\s+(\\d+)"), QRegularExpression::MultilineOption);
  static const QRegularExpression own(QStringLiteral("^Anonymous:\\s+(\\d+)"), QRegularExpression::MultilineOption);
  const auto r = rss.match(text);
  if (!r.hasMatch()) return std::nullopt;
  return Sample{r.captured(1).toLong(), pss.match(text).captured(1).toLong(), own.match(text).captured(1).toLong()};
}

// The file pages the kernel has taken back from all processes since it started, in kB: a
// fall of resident memory meanwhile may be the machine's, not the program's.
long reclaimedFileKb() {
  QFile f(QStringLiteral("/proc/vmstat"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  static const QRegularExpression steal(QStringLiteral("^pgsteal_file (\\d+)"), QRegularExpression::MultilineOption);
  return steal.match(QString::fromLatin1(f.readAll())).captured(1).toLong() * 4;
}

// Read whole, not copied: files under /proc report no size.
void keepMappings(const QString& process, const QString& file) {
  QFile in(QStringLiteral("/proc/%1/smaps").arg(process));
  QFile out(file);
  if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(in.readAll());
}

void idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// ---- Diagnostics in this process (--app) ----

void collect(QObject* o, QSet<QObject*>& seen) {
  if (!o || seen.contains(o)) return;
  seen.insert(o);
  for (QObject* child : o->children()) collect(child, seen);
  if (auto* item = qobject_cast<QQuickItem*>(o))
    for (QQuickItem* child : item->childItems()) collect(child, seen);
}

// The live objects of the window by class on stderr, and the hidden parts built anyway.
void census(QQuickWindow* window) {
  QSet<QObject*> seen;
  collect(window, seen);
  QHash<QByteArray, int> byClass;
  for (QObject* o : seen) ++byClass[o->metaObject()->className()];
  std::vector<std::pair<int, QByteArray>> rows;
  for (auto it = byClass.cbegin(); it != byClass.cend(); ++it) rows.emplace_back(it.value(), it.key());
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::fprintf(stderr, "%lld objects under the window\n", static_cast<long long>(seen.size()));
  for (const auto& [n, name] : rows) std::fprintf(stderr, "%6d %s\n", n, name.constData());
  // Each hidden item under a shown parent, by the number of objects below it.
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

int runAppHere() {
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
  idle(1000 * (qEnvironmentVariableIntValue("TARN_BENCH_SETTLE_S") ?: 90));
  const std::optional<Sample> sample = readRollup(QStringLiteral("self"));
  if (const QString smaps = qEnvironmentVariable("TARN_BENCH_SMAPS"); !smaps.isEmpty())
    keepMappings(QStringLiteral("self"), smaps);
  if (qEnvironmentVariableIsSet("TARN_BENCH_CENSUS")) census(window);
  if (const QString shot = qEnvironmentVariable("TARN_BENCH_SHOT"); !shot.isEmpty()) window->grabWindow().save(shot);
  std::printf("rss_kb=%ld pss_kb=%ld backend=%s\n", sample ? sample->rssKb : 0L, sample ? sample->pssKb : 0L,
              rendererName(window));
  std::fflush(stdout);
  // A heap profiler attached to this side reads what is alive at the sample when the process
  // is stopped during this pause.
  if (const int holdMs = qEnvironmentVariableIntValue("TARN_BENCH_HOLD_MS"); holdMs > 0) idle(holdMs);
  server.kill();
  server.waitForFinished(2000);
  return 0;
}

// ---- The pairs: TarnPhone's program against the bare window ----

// A desktop tool (xdotool) run to its end; its output, or none when it failed or outlasted
// limitMs.
std::optional<QByteArray> runTool(const QStringList& args, int limitMs = 10000) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(limitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    p.kill();
    p.waitForFinished(1000);
    return std::nullopt;
  }
  return p.readAllStandardOutput();
}

// The control API's log of what the app asked the stand-in.
QJsonArray requestLog(QNetworkAccessManager& net, const QString& server) {
  std::unique_ptr<QNetworkReply> reply(net.get(QNetworkRequest(QUrl(server + QStringLiteral("/_control/requests")))));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  return QJsonDocument::fromJson(reply->readAll()).array();
}

// Signed in: a request for the user's own record carried a token.
bool signedIn(const QJsonArray& log) {
  return std::any_of(log.begin(), log.end(), [](const QJsonValue& r) {
    return r[QStringLiteral("path")].toString() == u"/api/v1/me" &&
           r[QStringLiteral("headers")][QStringLiteral("authorization")].toString().startsWith(u"Bearer ");
  });
}

// Types the demo user's sign-in into the form as a user would: the server field has the
// focus when the form shows, Return moves on to the next field and signs in from the last.
bool typeSignIn(const QString& windowId, const QString& server) {
  if (!runTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId})) return false;
  for (const QString& text : {server, QStringLiteral("demo@example.com"), QStringLiteral("demo")}) {
    // Select-all first: a second attempt replaces what the first one typed.
    if (!runTool({QStringLiteral("key"), QStringLiteral("ctrl+a")}) ||
        !runTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text}) ||
        !runTool({QStringLiteral("key"), QStringLiteral("Return")}))
      return false;
  }
  return true;
}

struct Pair {
  std::vector<Sample> app, bare;  // one per sample time
  QString renderer;
  std::vector<int> requests;      // the app's requests to the stand-in by each sample
  std::vector<long> reclaimedKb;  // the machine's reclaimed file pages by each sample
};

class PairRun {
 public:
  PairRun(int run, const QString& barePath, const std::vector<int>& atSeconds)
      : run_(run), barePath_(barePath), at_(atSeconds) {}
  ~PairRun() {
    for (QProcess* p : {&app_, &bare_, &server_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
      p->waitForFinished(1000);
    }
  }

  std::optional<Pair> go() {
    // A desktop session of its own: a bus, an unlocked keyring and a new home folder, so each
    // run is a first sign-in on this computer.
    if (const QString why = session_.start(tarn::test::PrivateSession::Mode::keyring); !why.isEmpty())
      return fail(QStringLiteral("no desktop session: ") + why);
    const QString url = tarn::bench::startStandIn(server_, QStringLiteral(TARN_DEVSERVER_PATH),
                                                  QStringLiteral(TARN_DEVSERVER_FIXTURES));
    if (url.isEmpty()) return fail(QStringLiteral("the stand-in server did not start"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its own user name: no running instance of another run is met.
    env.insert(QStringLiteral("USER"),
               QStringLiteral("tarn-bench-%1-%2").arg(QCoreApplication::applicationPid()).arg(run_));
    for (const char* var : {"QT_QUICK_BACKEND", "QT_QPA_PLATFORM", "TARN_TEST_HARNESS"}) env.remove(var);
    app_.setProcessEnvironment(env);
    app_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&app_, &QProcess::readyRead, [this] { log_ += app_.readAll(); });
    app_.start(QStringLiteral(TARN_APP_PATH), {});
    if (!app_.waitForStarted(10000)) return fail(QStringLiteral("TarnPhone did not start"));
    const QString pid = QString::number(app_.processId());
    const auto window = runTool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), pid},
                                30000);
    if (!window) return fail(QStringLiteral("TarnPhone showed no window"));
    const QString windowId = QString::fromLatin1(window->split('\n').value(0)).trimmed();

    // The bare window on the renderer TarnPhone says it draws with (before its first frame).
    if (!waitFor([&] { return log_.contains("[start] first frame") || app_.state() == QProcess::NotRunning; }, 30000))
      return fail(QStringLiteral("TarnPhone drew no first frame"));
    Pair pair;
    const bool software = log_.contains("drawing with the software renderer");
    QProcessEnvironment bareEnv = env;
    if (software) bareEnv.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    bare_.setProcessEnvironment(bareEnv);
    bare_.start(barePath_, {});
    if (!waitFor([&] { return bare_.canReadLine() || bare_.state() == QProcess::NotRunning; }, 30000))
      return fail(QStringLiteral("the bare window did not show"));
    static const QRegularExpression shown(QStringLiteral("shown backend=(\\w+)"));
    const QString bareBackend = shown.match(QString::fromUtf8(bare_.readLine())).captured(1);
    pair.renderer = software ? QStringLiteral("software") : QStringLiteral("Qt's default");
    if (bareBackend.isEmpty() || (software != (bareBackend == u"software")))
      return fail(QStringLiteral("the bare window drew with %1, TarnPhone with %2").arg(bareBackend, pair.renderer));
    pair.renderer = bareBackend;

    // Signed in once the stand-in sees the user's token; a form that was not yet ready for the
    // keys is typed into once more.
    QNetworkAccessManager net;
    QElapsedTimer since;
    bool in = false;
    for (int attempt = 0; attempt < 3 && !in; ++attempt) {
      if (!typeSignIn(windowId, url)) return fail(QStringLiteral("xdotool could not type into the window"));
      since.start();
      in = waitFor([&] { return signedIn(requestLog(net, url)) || app_.state() == QProcess::NotRunning; }, 20000) &&
           app_.state() == QProcess::Running;
    }
    if (!in) return fail(QStringLiteral("did not sign in"));
    since.start();
    const long reclaimedAtSignIn = reclaimedFileKb();

    for (const int seconds : at_) {
      if (!waitFor([&] { return since.elapsed() >= seconds * 1000LL || app_.state() == QProcess::NotRunning; },
                   seconds * 1000 + 60000) ||
          app_.state() != QProcess::Running)
        return fail(QStringLiteral("TarnPhone ended before %1 s").arg(seconds));
      const auto a = readRollup(pid), b = readRollup(QString::number(bare_.processId()));
      if (!a || !b) return fail(QStringLiteral("no memory read at %1 s").arg(seconds));
      pair.app.push_back(*a);
      pair.bare.push_back(*b);
      if (const QString smaps = qEnvironmentVariable("TARN_BENCH_SMAPS"); !smaps.isEmpty()) {
        keepMappings(pid, QStringLiteral("%1-app-%2-%3s.txt").arg(smaps).arg(run_).arg(seconds));
        keepMappings(QString::number(bare_.processId()),
                     QStringLiteral("%1-bare-%2-%3s.txt").arg(smaps).arg(run_).arg(seconds));
      }
      pair.requests.push_back(int(requestLog(net, url).size()));
      pair.reclaimedKb.push_back(reclaimedFileKb() - reclaimedAtSignIn);
    }
    keepLog();
    return pair;
  }

 private:
  std::optional<Pair> fail(const QString& why) {
    std::fprintf(stderr, "run %d: %s\n", run_, qPrintable(why));
    log_ += app_.readAll();
    std::fprintf(stderr, "TarnPhone's log:\n%s\n", log_.right(4000).constData());
    keepLog();
    return std::nullopt;
  }
  void keepLog() {
    const QString prefix = qEnvironmentVariable("TARN_BENCH_APP_LOG");
    if (prefix.isEmpty()) return;
    QFile f(QStringLiteral("%1-%2.txt").arg(prefix).arg(run_));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(log_ + app_.readAll());
  }

  int run_;
  QString barePath_;
  std::vector<int> at_;
  tarn::test::PrivateSession session_;
  QProcess server_, app_, bare_;
  QByteArray log_;
};

double mb(long kb) { return kb / 1024.0; }

std::string spreadMb(const std::vector<double>& v) { return tarn::bench::RatioReporter::spreadText(v, "%.1f"); }

int runPairs() {
  const bool quick = qEnvironmentVariableIntValue("TARN_BENCH_QUICK") == 1;
  std::vector<int> at = quick ? std::vector<int>{20, 60} : std::vector<int>{90, 300};
  if (const QString list = qEnvironmentVariable("TARN_BENCH_AT"); !list.isEmpty()) {
    at.clear();
    for (const QString& s : list.split(QLatin1Char(','))) at.push_back(std::max(1, s.toInt()));
    std::sort(at.begin(), at.end());
  }
  const int runs = std::max(1, qEnvironmentVariableIntValue("TARN_BENCH_RUNS") ?: (quick ? 1 : 3));
  const QString bare =
      QFileInfo(QGuiApplication::applicationFilePath()).dir().filePath(QStringLiteral("bench_bare_window"));
  std::vector<Pair> pairs;
  for (int i = 1; i <= runs; ++i) {
    std::optional<Pair> pair = PairRun(i, bare, at).go();
    if (!pair) return 1;
    std::printf("run %d (%s):", i, qPrintable(pair->renderer));
    for (size_t s = 0; s < at.size(); ++s)
      std::printf(
          "\n  at %3d s: TarnPhone %.1f MB (own %.1f), bare %.1f MB (own %.1f); %d requests so far, %.0f MB "
          "of file pages reclaimed on the machine",
          at[s], mb(pair->app[s].rssKb), mb(pair->app[s].ownKb), mb(pair->bare[s].rssKb), mb(pair->bare[s].ownKb),
          pair->requests[s], mb(pair->reclaimedKb[s]));
    std::printf("\n");
    std::fflush(stdout);
    pairs.push_back(std::move(*pair));
  }

  const auto column = [&](auto pick) {
    std::vector<double> v;
    for (const Pair& p : pairs) v.push_back(pick(p));
    return v;
  };
  std::printf("idle memory after sign-in, %s renderer, medians of %d pairs (lowest–highest), MB\n",
              qPrintable(pairs.front().renderer), runs);
  using Kind = long Sample::*;
  const std::pair<const char*, Kind> kinds[] = {
      {"resident", &Sample::rssKb}, {"own (anonymous)", &Sample::ownKb}, {"proportional", &Sample::pssKb}};
  const auto value = [](const std::vector<Sample>& v, size_t s, Kind k) { return mb(v[s].*k); };
  for (size_t s = 0; s < at.size(); ++s)
    for (const auto& [name, k] : kinds)
      std::printf("  at %3d s, %-16s TarnPhone %-24s bare window %-24s TarnPhone - bare %s\n", at[s], name,
                  spreadMb(column([&](const Pair& p) { return value(p.app, s, k); })).c_str(),
                  spreadMb(column([&](const Pair& p) { return value(p.bare, s, k); })).c_str(),
                  spreadMb(column([&](const Pair& p) { return value(p.app, s, k) - value(p.bare, s, k); })).c_str());
  const size_t last = at.size() - 1;
  const auto growth = [&](Kind k, bool app) {
    return column([&](const Pair& p) {
      const std::vector<Sample>& v = app ? p.app : p.bare;
      return value(v, last, k) - value(v, 0, k);
    });
  };
  for (const auto& [name, k] : kinds)
    std::printf("  growth from %d s to %d s, %-16s TarnPhone %-24s bare window %s\n", at[0], at[last], name,
                spreadMb(growth(k, true)).c_str(), spreadMb(growth(k, false)).c_str());
  // The budget holds at every sample, on the median of the pairs' distances.
  double worst = 0;
  for (size_t s = 0; s < at.size(); ++s)
    worst = std::max(worst, tarn::bench::medianOf(column([&](const Pair& p) {
                       return value(p.app, s, &Sample::rssKb) - value(p.bare, s, &Sample::rssKb);
                     })));
  tarn::bench::printGoal("resident over the bare window at each sample, MB", kBudgetMb, worst <= kBudgetMb);
  // Flat on both: resident alone would pass when the machine takes file pages back meanwhile.
  const double grew = std::max(tarn::bench::medianOf(growth(&Sample::rssKb, true)),
                               tarn::bench::medianOf(growth(&Sample::ownKb, true)));
  tarn::bench::printGoal("growth of resident and of own memory after the first sample, MB", kFlatMb, grew <= kFlatMb);
  if (quick) std::printf("  (quick run: not the figure of record)\n");
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("TarnPhone"));
  QGuiApplication::setOrganizationName(QStringLiteral("TarnPhone"));
  if (app.arguments().contains(QStringLiteral("--app"))) return runAppHere();
  return runPairs();
}
