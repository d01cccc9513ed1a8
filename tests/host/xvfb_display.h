#pragma once
// An Xvfb display of the test's own: a display number derived from the process id, a taken one
// skipped by Xvfb's lock check. Empty when Xvfb is missing or none could start.

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include "tests/support/qt_test_support.h"

namespace tarn::test {

inline QString startXvfb(QProcess& server) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) return {};
  for (int attempt = 0; attempt < 20; ++attempt) {
    const QString candidate =
        QStringLiteral(":%1").arg(200 + (QCoreApplication::applicationPid() + attempt * 41) % 700);
    server.start(xvfb, {candidate, "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    if (!server.waitForStarted(5000)) continue;
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + candidate.mid(1);
    if (waitUntil([&] { return QFile::exists(socket) || server.state() != QProcess::Running; },
                  std::chrono::seconds(5)) &&
        server.state() == QProcess::Running)
      return candidate;
  }
  return {};
}

}  // namespace tarn::test
