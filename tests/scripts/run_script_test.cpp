// scripts/run as a user runs it, twice, on a machine without a display: the second run reuses
// the first one's stand-in server and ending it leaves that server up for the first window;
// ending the first run stops the server and everything the run started. A port held by some
// other program is named as such.
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/qt_test_support.h"

using tarn::test::waitUntil;
using namespace std::chrono_literals;

namespace {

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Whether the port answers HTTP with a stand-in server's control route.
bool serverAnswers(quint16 port) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  if (!s.waitForConnected(1000)) return false;
  s.write(QByteArray("GET /_control/requests HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
  QByteArray reply;
  while (s.waitForReadyRead(1000)) reply += s.readAll();
  return reply.startsWith("HTTP/1.1 200");
}

class RunScript : public ::testing::Test {
 protected:
  // A run of scripts/run with this build's binaries, no display and a user name of its own
  // (the single-instance handover is per user name).
  void TearDown() override {
    // Stopped with a signal the script handles, so that it ends what it started.
    for (const auto& p : started)
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        p->waitForFinished(20000);
      }
  }
  QProcess* run(quint16 port) {
    started.push_back(std::make_unique<QProcess>());
    QProcess* p = started.back().get();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}) env.remove(var);
    env.insert("TARN_RUN_BIN_DIR", QStringLiteral(TARN_BINARY_DIR "/bin"));
    env.insert("TARN_DEV_PORT", QString::number(port));
    env.insert("USER", user);
    env.insert("TMPDIR", tmp.path());
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QStringLiteral(TARN_SOURCE_DIR "/scripts/run"), {});
    return p;
  }
  static bool printed(QProcess& p, QByteArray& seen, const QByteArray& what, std::chrono::milliseconds limit = 60s) {
    return waitUntil(
        [&] {
          seen += p.readAll();
          return seen.contains(what);
        },
        limit);
  }
  std::vector<std::unique_ptr<QProcess>> started;
  QTemporaryDir tmp;
  QString user = QStringLiteral("tarn-run-test-%1").arg(QCoreApplication::applicationPid());
};

}  // namespace

TEST_F(RunScript, ASecondRunReusesTheServerAndLeavesItToTheFirst) {
  // A probed port may be taken by another program before the script binds it; the script says
  // so and ends, and the run starts again on another.
  quint16 port = 0;
  QProcess* first = nullptr;
  QByteArray firstOut;
  for (int attempt = 0; attempt < 3; ++attempt) {
    port = freePort();
    first = run(port);
    firstOut.clear();
    ASSERT_TRUE(waitUntil(
        [&] {
          firstOut += first->readAll();
          return firstOut.contains("[start] first frame") || first->state() == QProcess::NotRunning;
        },
        60s))
        << firstOut.toStdString();
    firstOut += first->readAll();
    if (!firstOut.contains("is taken by another program")) break;
  }
  ASSERT_TRUE(firstOut.contains("[start] first frame")) << firstOut.toStdString();
  EXPECT_TRUE(firstOut.contains("run: stand-in server at http://127.0.0.1:" + QByteArray::number(port)));
  EXPECT_FALSE(firstOut.contains("XDG_RUNTIME_DIR not set")) << firstOut.toStdString();
  ASSERT_TRUE(serverAnswers(port));

  QProcess* second = run(port);
  QByteArray secondOut;
  ASSERT_TRUE(printed(*second, secondOut, "run: reusing the stand-in server")) << secondOut.toStdString();
  // It hands its link to the first window and ends, or shows a window of its own: either way
  // it is ended here, and the first window's server must stay.
  ASSERT_TRUE(waitUntil(
      [&] {
        secondOut += second->readAll();
        return second->state() == QProcess::NotRunning || secondOut.contains("[start] first frame");
      },
      60s))
      << secondOut.toStdString();
  if (second->state() != QProcess::NotRunning) {
    second->terminate();
    ASSERT_TRUE(second->waitForFinished(20000));
  }
  EXPECT_TRUE(serverAnswers(port)) << secondOut.toStdString();
  EXPECT_EQ(first->state(), QProcess::Running);

  // Ending the first run ends its window and its server.
  first->terminate();
  ASSERT_TRUE(first->waitForFinished(20000));
  EXPECT_FALSE(serverAnswers(port));
  firstOut += first->readAll();
  EXPECT_FALSE(firstOut.contains("Internal problem")) << firstOut.toStdString();
}

TEST_F(RunScript, APortHeldByAnotherProgramIsNamed) {
  QTcpServer other;  // takes connections, never answers as the stand-in server
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
  QProcess* p = run(other.serverPort());
  ASSERT_TRUE(waitUntil([&] { return p->state() == QProcess::NotRunning; }, 60s));
  const QByteArray out = p->readAll();
  EXPECT_EQ(p->exitCode(), 1) << out.toStdString();
  EXPECT_TRUE(out.contains("is taken by another program; choose another one with TARN_DEV_PORT")) << out.toStdString();
}
