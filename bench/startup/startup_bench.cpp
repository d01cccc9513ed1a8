// bench_startup [runs]: starts the bare Qt Quick window and TarnPhone (signed out, no launch
// link) in turns, `runs` times each (default 7), on the X display of this process, and times
// both the same way: from the process start to the first pixels of the window on the screen,
// and to the screen reaching what it then shows for good (for TarnPhone the sign-in form; a
// blinking cursor is allowed for). The screen is read by this program (XGetImage of the root
// window every few milliseconds), not by the programs themselves, so neither side's own
// notion of "drawn" counts. Each pair runs on one renderer: Qt Quick's software renderer
// (what TarnPhone picks where no GPU is usable) and Qt's default (OpenGL here), the bare window
// through QT_QUICK_BACKEND, TarnPhone through TARN_RENDERER. Prints the medians with their
// spread and the ratio per pair; the goal is the form within 1.25x of the bare window (the
// median of the pairs) with no pair above 1.6. Under load both sides gain the same
// milliseconds and the ratio reads low, so the bench prints the machine's load around the runs
// and says whether it was quiet enough to judge.
// TarnPhone runs with a private HOME, runtime folder and user name, so it neither meets a
// running instance nor a saved sign-in; run the whole under dbus-run-session with an unlocked
// keyring (as scripts/run does) to include the key store, else it runs memory-only.
// TARN_STARTUP_WARM=1: each side keeps one home for all its runs and starts once unmeasured
// first, so the runs meet the caches a first start leaves (compiled shaders, the font copy).
// Example: xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- sh -c 'printf x |
//            gnome-keyring-daemon --unlock --components=secrets >/dev/null; build/release/bin/bench_startup'
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtCore/QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace {

constexpr qint64 kLimitMs = 20000;  // a start that shows nothing by then failed
constexpr qint64 kWatchMs = 2500;   // watched after the first pixels
constexpr qint64 kSteadyMs = 1000;  // the last part of it: what the screen shows for good
constexpr double kGoalMedian = 1.25;
constexpr double kGoalWorstPair = 1.6;
// One-minute load average above which the machine counts as loaded: the bench's own two
// programs account for about one.
constexpr double kQuietLoad = 1.5;

double loadNow() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

struct Times {
  std::optional<qint64> firstPixels, settled;
};

// The root window's pixels, read whole each time.
class RootPixels {
 public:
  RootPixels() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    XWindowAttributes a;
    XGetWindowAttributes(display_, DefaultRootWindow(display_), &a);
    width_ = a.width;
    height_ = a.height;
  }
  ~RootPixels() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  // A hash of what the screen shows now.
  size_t look() {
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), 0, 0, unsigned(width_), unsigned(height_), AllPlanes, ZPixmap);
    if (!image) return 0;
    const size_t h = std::hash<std::string_view>{}(
        std::string_view(image->data, size_t(image->bytes_per_line) * size_t(image->height)));
    XDestroyImage(image);
    return h;
  }

 private:
  Display* display_ = nullptr;
  int width_ = 0, height_ = 0;
};

// Starts one program and watches the screen until it has shown its window for kWatchMs, then
// stops it. `home` is a folder kept across runs, or none for a fresh one.
Times runOnce(RootPixels& screen, const QString& program, const QString& home, const QProcessEnvironment& extra) {
  QTemporaryDir dir;
  const QString homePath = home.isEmpty() ? dir.filePath("home") : home;
  QDir().mkpath(homePath);
  QDir().mkpath(dir.filePath("runtime"));
  QFile::setPermissions(dir.filePath("runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", homePath);
  env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
  env.insert("USER", QStringLiteral("tarn-bench-%1").arg(QCoreApplication::applicationPid()));
  for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "QT_QUICK_BACKEND", "TARN_RENDERER"})
    env.remove(var);
  for (const QString& key : extra.keys()) env.insert(key, extra.value(key));

  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  const size_t before = screen.look();
  std::vector<std::pair<qint64, size_t>> looks;  // when each look was asked, what it saw
  Times t;
  QElapsedTimer clock;
  clock.start();
  p.start(program, QStringList{});
  if (!p.waitForStarted(kLimitMs)) {
    QTextStream(stderr) << "bench_startup: " << program << " did not start: " << p.errorString() << Qt::endl;
    return {};
  }
  while (clock.elapsed() < kLimitMs && p.state() != QProcess::NotRunning) {
    const qint64 at = clock.elapsed();
    const size_t seen = screen.look();
    looks.emplace_back(at, seen);
    if (!t.firstPixels && seen != before) t.firstPixels = at;
    if (t.firstPixels && at - *t.firstPixels >= kWatchMs) break;
    p.readAll();  // its log is not read, only kept from filling the pipe
    QThread::usleep(500);
  }
  p.terminate();
  if (!p.waitForFinished(3000)) {
    p.kill();
    p.waitForFinished(1000);
  }
  if (!t.firstPixels || looks.empty() || looks.back().first - *t.firstPixels < kWatchMs) return {};
  std::set<size_t> steady;
  for (const auto& [at, seen] : looks)
    if (looks.back().first - at <= kSteadyMs) steady.insert(seen);
  for (const auto& [at, seen] : looks)
    if (at >= *t.firstPixels && steady.count(seen)) {
      t.settled = at;
      break;
    }
  // Let the screen go back to its empty state before the next start.
  QElapsedTimer gone;
  gone.start();
  while (screen.look() != before && gone.elapsed() < 3000) QThread::usleep(2000);
  return t;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

QString spread(const std::vector<double>& v, int precision) {
  if (v.empty()) return QStringLiteral("no samples");
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return QStringLiteral("%1 (%2–%3, n=%4)")
      .arg(median(v), 0, 'f', precision)
      .arg(*lo, 0, 'f', precision)
      .arg(*hi, 0, 'f', precision)
      .arg(v.size());
}

struct Renderer {
  const char* name;
  QProcessEnvironment bare, app;
  QString bareHome, appHome;
  std::vector<double> bareShown, appFirst, appForm, ratio;
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
  QTextStream out(stdout);
  RootPixels screen;
  if (!screen.ok()) {
    out << "bench_startup: no X display (run it under xvfb-run)" << Qt::endl;
    return 1;
  }
  const bool warm = qEnvironmentVariableIntValue("TARN_STARTUP_WARM") == 1;
  QTemporaryDir homes;
  std::vector<Renderer> renderers(2);
  renderers[0].name = "software renderer";
  renderers[0].bare.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  renderers[0].app.insert(QStringLiteral("TARN_RENDERER"), QStringLiteral("software"));
  renderers[1].name = "Qt's default renderer";
  renderers[1].app.insert(QStringLiteral("TARN_RENDERER"), QStringLiteral("gpu"));
  for (size_t i = 0; i < renderers.size(); ++i) {
    Renderer& r = renderers[i];
    if (!warm) continue;
    r.bareHome = homes.filePath(QStringLiteral("bare%1").arg(i));
    r.appHome = homes.filePath(QStringLiteral("app%1").arg(i));
    runOnce(screen, QStringLiteral(TARN_STARTUP_BARE), r.bareHome, r.bare);
    runOnce(screen, QStringLiteral(TARN_STARTUP_APP), r.appHome, r.app);
  }
  const double loadBefore = loadNow();
  for (int i = 0; i < runs; ++i) {
    for (Renderer& r : renderers) {
      // Which side starts first alternates, so a busy spell of the machine falls on both.
      Times b, a;
      if (i % 2 == 0) {
        b = runOnce(screen, QStringLiteral(TARN_STARTUP_BARE), r.bareHome, r.bare);
        a = runOnce(screen, QStringLiteral(TARN_STARTUP_APP), r.appHome, r.app);
      } else {
        a = runOnce(screen, QStringLiteral(TARN_STARTUP_APP), r.appHome, r.app);
        b = runOnce(screen, QStringLiteral(TARN_STARTUP_BARE), r.bareHome, r.bare);
      }
      out << QStringLiteral("run %1, %2: bare window shown %3 ms; TarnPhone first pixels %4 ms, form %5 ms")
                 .arg(i + 1)
                 .arg(QString::fromLatin1(r.name))
                 .arg(b.settled.value_or(-1))
                 .arg(a.firstPixels.value_or(-1))
                 .arg(a.settled.value_or(-1))
          << Qt::endl;
      if (!b.settled || !a.settled) continue;
      r.bareShown.push_back(double(*b.settled));
      r.appFirst.push_back(double(*a.firstPixels));
      r.appForm.push_back(double(*a.settled));
      r.ratio.push_back(double(*a.settled) / double(std::max<qint64>(1, *b.settled)));
    }
  }
  const double loadAfter = loadNow();
  const bool quiet = loadBefore >= 0 && std::max(loadBefore, loadAfter) <= kQuietLoad;
  out << QStringLiteral("machine load (1 min) %1 before the runs, %2 after, on %3 cores: %4")
             .arg(loadBefore, 0, 'f', 2)
             .arg(loadAfter, 0, 'f', 2)
             .arg(QThread::idealThreadCount())
             .arg(quiet ? QStringLiteral("quiet")
                        : QStringLiteral("loaded; the ratios read low, judge on a quiet machine"))
      << Qt::endl;
  bool measured = true;
  for (const Renderer& r : renderers) {
    if (r.ratio.empty()) {
      out << "bench_startup: no run of the " << r.name << " showed both windows (is there a display?)" << Qt::endl;
      measured = false;
      continue;
    }
    out << (warm ? "warm starts, " : "first starts, ") << r.name << ": bare window shown " << spread(r.bareShown, 0)
        << " ms; TarnPhone first pixels " << spread(r.appFirst, 0) << " ms, sign-in form " << spread(r.appForm, 0)
        << " ms; form / bare per pair " << spread(r.ratio, 2) << Qt::endl;
    const double worst = *std::max_element(r.ratio.begin(), r.ratio.end());
    out << "  goal form / bare at most " << QString::number(kGoalMedian, 'f', 2) << ": "
        << (median(r.ratio) <= kGoalMedian ? "met" : "not met") << Qt::endl;
    out << "  goal worst pair at most " << QString::number(kGoalWorstPair, 'f', 2) << ": "
        << (worst <= kGoalWorstPair ? "met" : "not met") << Qt::endl;
  }
  return measured ? 0 : 1;
}
