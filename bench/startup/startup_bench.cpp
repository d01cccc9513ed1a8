// bench_startup [runs]: starts the bare Qt Quick window and TarnPhone (signed out, no launch
// link) one after the other, `runs` times each (default 7), on the display of this process,
// and reports the medians of process start to first frame and to the sign-in form drawn, and
// their ratios to the bare window's first frame. TarnPhone runs with a private HOME, runtime
// folder and user name, so it neither meets a running instance nor a saved sign-in; run the
// whole under dbus-run-session with an unlocked keyring (as scripts/run does) to include the
// key store, else it runs memory-only.
// TARN_STARTUP_WARM=1: each side keeps one home for all its runs and starts once unmeasured
// first, so the runs meet the caches a first start leaves (compiled shaders, the font copy):
// every start after the first one on a user's machine. Without it every run is a first start.
// The bare window runs as Qt chooses on the display and again with QT_QUICK_BACKEND=software;
// the ratios are against the first, as before.
// Example: xvfb-run -a dbus-run-session -- sh -c 'printf x | gnome-keyring-daemon --unlock
//            --components=secrets >/dev/null; build/release/bin/bench_startup'
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

struct Times {
  std::optional<qint64> firstFrame, form;
};

// Runs one program until it printed what is waited for (or 20 s), then stops it. `home` is a
// folder kept across runs, or none for a fresh one.
Times runOnce(const QString& program, const QStringList& arguments, bool waitForForm, const QString& home = {},
              const QProcessEnvironment& extra = {}) {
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
  for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) env.remove(var);
  for (const QString& key : extra.keys()) env.insert(key, extra.value(key));

  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  Times t;
  QElapsedTimer clock;
  clock.start();
  p.start(program, arguments);
  QByteArray pending;
  while (clock.elapsed() < 20000 && p.state() != QProcess::NotRunning) {
    p.waitForReadyRead(50);
    pending += p.readAll();
    qsizetype nl;
    while ((nl = pending.indexOf('\n')) >= 0) {
      const QByteArray line = pending.left(nl);
      pending.remove(0, nl + 1);
      if (line.contains("[start] first frame") && !t.firstFrame) t.firstFrame = clock.elapsed();
      if (line.contains("[start] sign-in form drawn") && !t.form) t.form = clock.elapsed();
    }
    if (t.firstFrame && (!waitForForm || t.form)) break;
  }
  p.terminate();
  if (!p.waitForFinished(3000)) {
    p.kill();
    p.waitForFinished(1000);
  }
  return t;
}

qint64 median(std::vector<qint64> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
  QTextStream out(stdout);
  const bool warm = qEnvironmentVariableIntValue("TARN_STARTUP_WARM") == 1;
  QTemporaryDir homes;
  const QString bareHome = warm ? homes.filePath("bare") : QString();
  const QString appHome = warm ? homes.filePath("app") : QString();
  const QString softHome = warm ? homes.filePath("soft") : QString();
  // The bare window also runs on Qt Quick's software renderer, which TarnPhone draws with where
  // no GPU is usable.
  QProcessEnvironment software;
  software.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  if (warm) {
    runOnce(QStringLiteral(TARN_STARTUP_BARE), {}, false, bareHome);
    runOnce(QStringLiteral(TARN_STARTUP_BARE), {}, false, softHome, software);
    runOnce(QStringLiteral(TARN_STARTUP_APP), {}, true, appHome);
  }
  std::vector<qint64> bare, bareSoftware, frame, form;
  for (int i = 0; i < runs; ++i) {
    const Times b = runOnce(QStringLiteral(TARN_STARTUP_BARE), {}, false, bareHome);
    const Times bs = runOnce(QStringLiteral(TARN_STARTUP_BARE), {}, false, softHome, software);
    const Times a = runOnce(QStringLiteral(TARN_STARTUP_APP), {}, true, appHome);
    if (b.firstFrame) bare.push_back(*b.firstFrame);
    if (bs.firstFrame) bareSoftware.push_back(*bs.firstFrame);
    if (a.firstFrame) frame.push_back(*a.firstFrame);
    if (a.form) form.push_back(*a.form);
    out << QStringLiteral(
               "run %1: bare first frame %2 ms (software renderer %3 ms), TarnPhone first frame %4 ms, form %5 ms")
               .arg(i + 1)
               .arg(b.firstFrame.value_or(-1))
               .arg(bs.firstFrame.value_or(-1))
               .arg(a.firstFrame.value_or(-1))
               .arg(a.form.value_or(-1))
        << Qt::endl;
  }
  const qint64 b = median(bare), bs = median(bareSoftware), f = median(frame), s = median(form);
  if (b <= 0 || f < 0 || s < 0) {
    out << "bench_startup: some runs showed no frame (is there a display?)" << Qt::endl;
    return 1;
  }
  out << (warm ? "warm starts, " : "first starts, ")
      << QStringLiteral(
             "median: bare first frame %1 ms; TarnPhone first frame %2 ms (%3x), sign-in form %4 ms (%5x; goal 1.5x)")
             .arg(b)
             .arg(f)
             .arg(double(f) / double(b), 0, 'f', 2)
             .arg(s)
             .arg(double(s) / double(b), 0, 'f', 2)
      << Qt::endl;
  if (bs > 0)
    out << QStringLiteral("bare window on the software renderer: first frame %1 ms; form against it %2x")
               .arg(bs)
               .arg(double(s) / double(bs), 0, 'f', 2)
        << Qt::endl;
  return 0;
}
