// The floor of the room flick benchmark: a bare ListView of 10,000 plain text rows, laid out
// from the bottom like the room, moved to its top the same way. Prints the same figures. The
// parent runs it on the room's renderer (QT_QUICK_BACKEND) with the room's mean row height
// (TARN_BENCH_ROW_PX, else 48), so both sides draw the same frames.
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
  const double rowPx = qEnvironmentVariable("TARN_BENCH_ROW_PX").toDouble();
  engine.rootContext()->setContextProperty(QStringLiteral("rowPx"), rowPx > 0 ? rowPx : 48.0);
  engine.loadData(QByteArrayLiteral(R"(
import QtQuick
Window {
  width: 1440; height: 900; visible: true; color: "white"
  ListView {
    objectName: "list"
    anchors.fill: parent
    verticalLayoutDirection: ListView.BottomToTop
    model: rowsModel
    delegate: Text { required property string display; width: ListView.view.width; height: rowPx; text: display; textFormat: Text.PlainText }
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
