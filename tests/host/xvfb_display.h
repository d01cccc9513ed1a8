#pragma once
// An Xvfb display of the test's own, on a number no other display of the machine uses. Empty
// when Xvfb is missing or could not start.

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include "tests/support/qt_test_support.h"

#include <unistd.h>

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

// Whether the display's abstract socket is this server's own (one of its open files). Two
// servers that chose one number at the same moment, one of them in a namespace of its own with a
// private /tmp, both start, but only one holds the abstract socket, which clients try first.
inline bool holdsAbstractSocket(qint64 pid, int number) {
  QFile sockets(QStringLiteral("/proc/net/unix"));
  if (!sockets.open(QIODevice::ReadOnly)) return true;  // nothing to tell by: take it
  const QByteArray name = "@/tmp/.X11-unix/X" + QByteArray::number(number);
  QByteArray inode;
  for (const QByteArray& line : sockets.readAll().split('\n'))
    if (line.endsWith(' ' + name)) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      if (fields.size() >= 7) inode = fields.at(6);
    }
  if (inode.isEmpty()) return true;  // no abstract socket at all: the file socket is the one
  // A file descriptor's link names its socket as "socket:[inode]", which is no path to resolve.
  const QByteArray link = "socket:[" + inode + ']';
  const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
  for (const QString& entry : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
    char target[64] = {};
    const QByteArray path = QFile::encodeName(fds + u'/' + entry);
    if (::readlink(path.constData(), target, sizeof(target) - 1) > 0 && link == target) return true;
  }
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
    // With its number given, Xvfb writes it once it takes connections. Without -noreset it
    // resets whenever its last client leaves (a test's xprop), and drops a program whose
    // connection it has not answered yet.
    server.start(xvfb, {QStringLiteral(":%1").arg(number), "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen",
                        "0", screen});
    if (!server.waitForStarted(5000)) return {};
    QByteArray said;
    const bool answered = waitUntil(
        [&] {
          said += server.readAllStandardOutput();
          return said.contains('\n') || server.state() != QProcess::Running;
        },
        std::chrono::seconds(30));
    if (answered && server.state() == QProcess::Running && said.trimmed().toInt() == number &&
        holdsAbstractSocket(server.processId(), number))
      return QStringLiteral(":%1").arg(number);
    server.kill();
    server.waitForFinished(3000);
  }
  return {};
}

}  // namespace tarn::test
