// The peer of the start-up benchmark: a Qt Quick window of TarnPhone's size and background,
// nothing in it. It stays until the benchmark, which watches the screen, stops it.
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QQmlApplicationEngine engine;
  engine.loadData(
      "import QtQuick\nimport QtQuick.Window\nWindow { width: 1100; height: 720; visible: true; color: \"white\" }");
  if (engine.rootObjects().isEmpty()) return 1;
  return app.exec();
}
