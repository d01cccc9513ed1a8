// The bare side of the idle memory benchmark: a Qt Quick window with one text, of the app's
// window size and in a QGuiApplication as the host's, settled for the same time as the app, reading
// its own memory the same way. It links Qt alone.
// TARN_BENCH_BARE_SMAPS=<file> keeps a copy of its mappings at the sample; QT_QUICK_BACKEND
// chooses its renderer as for any Qt Quick program.
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cstdio>

#include "bench/memory/renderer_name.h"

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QQmlApplicationEngine engine;
  engine.loadData(
      "import QtQuick\n"
      "Window { width: 1100; height: 720; visible: true; title: \"bare\"\n"
      "  Rectangle { anchors.fill: parent; color: \"#f4f5f7\"\n"
      "    Text { anchors.centerIn: parent; text: \"Sign in\"; font.pixelSize: 24 } } }\n");
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
  if (!window || !QTest::qWaitForWindowExposed(window)) return 1;
  QEventLoop loop;
  QTimer::singleShot(8000, &loop, &QEventLoop::quit);
  loop.exec();
  QFile f(QStringLiteral("/proc/self/smaps_rollup"));
  if (!f.open(QIODevice::ReadOnly)) return 1;
  const QString text = QString::fromLatin1(f.readAll());
  if (const QString smaps = qEnvironmentVariable("TARN_BENCH_BARE_SMAPS"); !smaps.isEmpty()) {
    QFile in(QStringLiteral("/proc/self/smaps"));
    QFile out(smaps);
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(in.readAll());
  }
  const QRegularExpression rss(QStringLiteral("^Rss:\\s+(\\d+)"), QRegularExpression::MultilineOption);
  const QRegularExpression pss(QStringLiteral("^Pss:\\s+(\\d+)"), QRegularExpression::MultilineOption);
  std::printf("rss_kb=%ld pss_kb=%ld backend=%s\n", rss.match(text).captured(1).toLong(),
              pss.match(text).captured(1).toLong(), rendererName(window));
  return 0;
}
