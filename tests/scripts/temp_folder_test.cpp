// What the suite's programs leave in the system's temporary folder: nothing. A few programs that
// between them use every kind of temporary file the suite makes (a window test with its
// screenshots and stand-in server, temporary folders, a private D-Bus with a key ring, an Xvfb
// display, Kamailio, a PulseAudio server) run as ctest runs them, in a mount namespace of their
// own whose /tmp starts as a machine's does, so that other programs on a shared machine cannot
// blur the lists taken before and after.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/support/qt_test_support.h"

namespace {

struct ProgramRun {
  const char* program;
  const char* filter;
};

const ProgramRun kRuns[] = {
    {"test_shell_e2e", "ShellEndToEnd.AboutShowsTheProductAndGoesBackByKeyboard"},
    {"test_core_offline_stores", "*"},
    {"test_core_accounts_secret_service", "*"},
    {"test_host_identity", "HostIdentity.OnAnXDisplayTheWindowHasTheIconAndTheEntrysClass"},
    {"test_peer_kamailio", "KamailioRegistration.Sha256"},
    {"test_call_audio_sinks", "CallAudioOnTwoSinks.AKeypadKeysToneSoundsOnTheTonesSpeakerForItsLength"},
};

TEST(SystemTempFolder, TheTestProgramsLeaveNothingInIt) {
  if (QStandardPaths::findExecutable("unshare").isEmpty()) GTEST_SKIP() << "unshare is not installed";
  if (QStringLiteral(TARN_BINARY_DIR).startsWith(QLatin1String("/tmp/")))
    GTEST_SKIP() << "the build folder itself is in /tmp";
  const QDir out(tarn::test::outputDir());
  QString script = QStringLiteral(
                       "set -e\n"
                       "mount -t tmpfs tmpfs /tmp\n"
                       "mkdir -m 1777 /tmp/.X11-unix /tmp/.ICE-unix\n"
                       "unset TMPDIR XDG_RUNTIME_DIR\n"
                       "ls -A /tmp > '%1'\n")
                       .arg(out.filePath("before"));
  for (const ProgramRun& r : kRuns)
    script += QStringLiteral("'%1/bin/%2' --gtest_filter='%3' > '%4' 2>&1 || echo '%2' >> '%5'\n")
                  .arg(QStringLiteral(TARN_BINARY_DIR), QLatin1String(r.program), QLatin1String(r.filter),
                       out.filePath(QLatin1String(r.program) + ".log"), out.filePath("failed"));
  script += QStringLiteral("ls -A /tmp > '%1'\n").arg(out.filePath("after"));

  QProcess shell;
  shell.setProcessChannelMode(QProcess::MergedChannels);
  // As root a mount namespace is enough; otherwise a user namespace gives the right to mount.
  shell.start(QStringLiteral("unshare"), {::geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm"),
                                          QStringLiteral("sh"), QStringLiteral("-c"), script});
  ASSERT_TRUE(shell.waitForStarted());
  ASSERT_TRUE(tarn::test::waitFor(
      "the programs to end", [&] { return shell.state() == QProcess::NotRunning; }, std::chrono::minutes(4)));
  const QByteArray said = shell.readAll();
  if (shell.exitCode() != 0 && !QFile::exists(out.filePath("before")))
    GTEST_SKIP() << "no private mount namespace here: " << said.toStdString();
  ASSERT_EQ(shell.exitCode(), 0) << said.toStdString();

  const auto lines = [&](const char* name) {
    QFile f(out.filePath(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                       : QStringList();
  };
  EXPECT_EQ(lines("failed"), QStringList()) << "logs in " << out.path().toStdString();
  const QStringList before = lines("before");
  EXPECT_EQ(before, (QStringList{".ICE-unix", ".X11-unix"}));
  EXPECT_EQ(lines("after"), before) << "before: " << before.join(u' ').toStdString();
}

}  // namespace
