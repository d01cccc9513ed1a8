// The floor of the room flick benchmark: a bare ListView of 10,000 plain text rows, laid out
// from the bottom like the room, moved to its top the same way. Prints the same figures.
#include "bench/chat/flick_measure.h"

#include <QtCore/QStringListModel>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QStringList rows;
  rows.reserve(10000);
  for (int i = 10000; i >= 1; --i) rows.append(QStringLiteral("Message %1").arg(i));
  QStringListModel model(rows);
  QQmlApplicationEngine engine;
  engine.rootContext()->setContextProperty(QStringLiteral("rowsModel"), &model);
  engine.loadData(QByteArrayLiteral(R"(
import QtQuick
Window {
  width: 1440; height: 900; visible: true; color: "white"
  ListView {
    objectName: "list"
    anchors.fill: parent
    verticalLayoutDirection: ListView.BottomToTop
    model: rowsModel
    delegate: Text { required property string display; width: ListView.view.width; height: 48; text: display; textFormat: Text.PlainText }
  }
}
)"));
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
  if (!window) return 1;
  QEventLoop settle;
  QTimer::singleShot(1000, &settle, &QEventLoop::quit);
  settle.exec();
  auto* list = window->findChild<QQuickItem*>(QStringLiteral("list"));
  if (!list) return 1;
  const auto figures = tarn::bench::flickToTop(
      window, list, tarn::bench::kStepPx, [] { return true; }, 300000);
  tarn::bench::report(figures);
  return 0;
}
