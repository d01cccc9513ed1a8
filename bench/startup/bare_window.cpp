// The peer of the start-up benchmark: a Qt Quick window of TarnPhone's size and background,
// nothing in it. Prints "[start] first frame" when its first frame is on screen, then quits.
#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QQmlApplicationEngine engine;
  engine.loadData(
      "import QtQuick\nimport QtQuick.Window\nWindow { width: 1100; height: 720; visible: true; color: \"white\" }");
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
  if (!window) return 1;
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [] {
        QTextStream(stderr) << "[start] first frame" << Qt::endl;
        QCoreApplication::quit();
      },
      Qt::QueuedConnection);
  return app.exec();
}
