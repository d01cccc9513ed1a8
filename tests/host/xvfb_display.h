#pragma once
// An Xvfb display of the test's own, chosen by Xvfb among the free ones. Empty when Xvfb is
// missing or could not start.

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include "tests/support/qt_test_support.h"

namespace tarn::test {

inline QString startXvfb(QProcess& server) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) return {};
  // Xvfb picks a free display itself and writes its number once it takes connections, so two
  // tests never meet on one display and none connects before the server is ready.
  server.setProcessChannelMode(QProcess::SeparateChannels);
  server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
  if (!server.waitForStarted(5000)) return {};
  QByteArray said;
  waitUntil(
      [&] {
        said += server.readAllStandardOutput();
        return said.contains('\n') || server.state() != QProcess::Running;
      },
      std::chrono::seconds(30));
  bool ok = false;
  const int number = said.trimmed().toInt(&ok);
  if (!ok || server.state() != QProcess::Running) return {};
  return QStringLiteral(":%1").arg(number);
}

}  // namespace tarn::test
