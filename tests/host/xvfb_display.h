#pragma once
// An Xvfb display of the test's own, on a number no other display of the machine uses. Empty
// when Xvfb is missing or could not start.

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include "tests/support/qt_test_support.h"

namespace tarn::test {

// Whether a display number is taken: by its lock file or socket in /tmp, or by its abstract
// socket, which the whole machine shares even where /tmp is private (the temporary-folder test
// runs programs in a namespace of their own, whose empty /tmp would make Xvfb's own choice :0).
inline bool xDisplayTaken(int number) {
  if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
      QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
    return true;
  QFile sockets(QStringLiteral("/proc/net/unix"));
  if (!sockets.open(QIODevice::ReadOnly)) return false;
  const QByteArray name = "@/tmp/.X11-unix/X" + QByteArray::number(number);
  for (const QByteArray& line : sockets.readAll().split('\n'))
    if (line.endsWith(' ' + name)) return true;
  return false;
}

inline QString startXvfb(QProcess& server, const QString& screen = QStringLiteral("1024x768x24")) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) return {};
  server.setProcessChannelMode(QProcess::SeparateChannels);
  // Numbers spread by process, so tests started together seldom try the same one; one taken in
  // between makes Xvfb end at once, and the next number is tried.
  const int first = 20 + static_cast<int>(QCoreApplication::applicationPid() % 200) * 5;
  for (int number = first; number < first + 40; ++number) {
    if (xDisplayTaken(number)) continue;
    // With its number given, Xvfb writes it once it takes connections.
    server.start(xvfb,
                 {QStringLiteral(":%1").arg(number), "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen});
    if (!server.waitForStarted(5000)) return {};
    QByteArray said;
    const bool answered = waitUntil(
        [&] {
          said += server.readAllStandardOutput();
          return said.contains('\n') || server.state() != QProcess::Running;
        },
        std::chrono::seconds(30));
    if (answered && server.state() == QProcess::Running && said.trimmed().toInt() == number)
      return QStringLiteral(":%1").arg(number);
    server.kill();
    server.waitForFinished(3000);
  }
  return {};
}

}  // namespace tarn::test
