// The program process_guard_test ends: through test_main it starts, the way the suite's tests
// start theirs, a direct child (as a server or the app is), an Xvfb display, a session bus that
// forks away from it and a document portal the bus starts, with its FUSE mount in the run's
// folder, and a daemon that leaves the tree. It lists them in TARN_GUARD_CHILD_REPORT, then
// waits to be killed, or ends at once when TARN_GUARD_CHILD_END is set.
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "tests/support/qt_test_support.h"

using namespace std::chrono_literals;

namespace {

QByteArray lineOf(QProcess& p, std::chrono::milliseconds limit) {
  QByteArray said;
  if (!tarn::test::waitUntil(
          [&] {
            said += p.readAllStandardOutput();
            return said.contains('\n') || p.state() == QProcess::NotRunning;
          },
          limit))
    return {};
  return said.left(said.indexOf('\n')).trimmed();
}

}  // namespace

TEST(ProcessGuardChild, StartsProcessesAndWaits) {
  const QString reportPath = qEnvironmentVariable("TARN_GUARD_CHILD_REPORT");
  if (reportPath.isEmpty()) GTEST_SKIP() << "run by process_guard_test";
  QStringList report;
  report << "folder " + qEnvironmentVariable("TMPDIR");

  QProcess direct;
  direct.start(QStringLiteral("sleep"), {QStringLiteral("600")});
  ASSERT_TRUE(direct.waitForStarted());
  report << "pid " + QString::number(direct.processId());

  QProcess xvfb;
  xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
  ASSERT_TRUE(xvfb.waitForStarted());
  ASSERT_FALSE(lineOf(xvfb, 30s).isEmpty()) << "Xvfb took no display";
  report << "pid " + QString::number(xvfb.processId());

  // A bus that forks away, so that killing the program's tree cannot reach it.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"),
            {"--session", "--fork", "--print-pid=1", "--address=unix:path=" + runtime + "/bus"});
  ASSERT_TRUE(bus.waitForFinished(30000));
  const QByteArray busPid = bus.readAllStandardOutput().trimmed();
  ASSERT_GT(busPid.toInt(), 0) << bus.readAllStandardError().toStdString();
  report << "pid " + QString::fromLatin1(busPid);

  // The document portal, started by the bus, mounts its files under the runtime folder.
  const QString portal = QStringLiteral("/usr/libexec/xdg-document-portal");
  if (QFileInfo(portal).isExecutable() && QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), "unix:path=" + runtime + "/bus");
    QProcess ask;
    ask.setProcessEnvironment(env);
    ask.start(QStringLiteral("dbus-send"),
              {"--session", "--print-reply", "--dest=org.freedesktop.portal.Documents",
               "/org/freedesktop/portal/documents", "org.freedesktop.portal.Documents.GetMountPoint"});
    ASSERT_TRUE(ask.waitForFinished(30000));
    if (ask.exitCode() == 0) {
      QFile mounts(QStringLiteral("/proc/self/mountinfo"));
      ASSERT_TRUE(mounts.open(QIODevice::ReadOnly));
      const QByteArray point = (runtime + "/doc").toUtf8();
      if (mounts.readAll().contains(" " + point + " ")) report << "mount " + QString::fromUtf8(point);
    }
  }

  // A daemon whose parent left: it is nobody's child in the program's tree.
  QProcess daemon;
  daemon.start(QStringLiteral("setsid"), {"sh", "-c", "sleep 601 </dev/null >/dev/null 2>&1 & echo $!"});
  ASSERT_TRUE(daemon.waitForFinished(30000));
  const QByteArray daemonPid = daemon.readAllStandardOutput().trimmed();
  ASSERT_GT(daemonPid.toInt(), 0);
  report << "pid " + QString::fromLatin1(daemonPid);

  QFile out(reportPath);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write((report.join(u'\n') + "\nready\n").toUtf8());
  out.close();
  if (qEnvironmentVariableIsSet("TARN_GUARD_CHILD_END")) {
    // The program ends as a test ends, its own QProcesses killed on the way out, once the test has
    // seen what it started (a line on its input): ended before, they would be gone unseen.
    std::string line;
    std::getline(std::cin, line);
    return;
  }
  // The test that started this program ends it now; one still here at the limit was forgotten.
  if (!tarn::test::waitUntil([] { return false; }, 10min)) ADD_FAILURE() << "the test never ended this program";
}
