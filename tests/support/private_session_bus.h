#pragma once
// A private D-Bus session daemon for a test: its own address in the run's temporary folder, so
// nothing reaches the machine's session bus.

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QString>

namespace tarn::test {

// Starts `daemon` and gives its address; empty when it did not come up within 10 s.
inline QString startPrivateSessionBus(QProcess& daemon) {
  daemon.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                QStringLiteral("--address=unix:tmpdir=") + QDir::tempPath()});
  if (!daemon.waitForReadyRead(10000)) return {};
  return QString::fromUtf8(daemon.readLine().trimmed());
}

}  // namespace tarn::test
