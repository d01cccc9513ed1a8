// The bare side of the idle memory benchmark: a Qt Quick window with one text, of the app's
// window size and in a QGuiApplication as the host's. It links Qt alone. Once shown it prints
// "shown backend=B" (the renderer it draws with) and stays open until it is ended; the bench
// reads its memory from outside, at the same moments as the app's. QT_QUICK_BACKEND chooses
// its renderer as for any Qt Quick program.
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
  std::printf("shown backend=%s\n", rendererName(window));
  std::fflush(stdout);
  return app.exec();
}
