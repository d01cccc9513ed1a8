// tarn_gallery --component NAME [--props JSON] [--width W --height H] [--dark] [--scale S] --out FILE.png
// Renders one component of the "Tarn" QML module on a plain background into a PNG.
#include <QtCore/QCommandLineParser>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "app/shell/app_entry.h"

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption component("component", "Component name in the Tarn module.", "name");
  const QCommandLineOption props("props", "Properties as a JSON object.", "json", "{}");
  const QCommandLineOption width("width", "Canvas width.", "px", "480");
  const QCommandLineOption height("height", "Canvas height.", "px", "320");
  const QCommandLineOption dark("dark", "Dark appearance.");
  const QCommandLineOption out("out", "Output PNG.", "file");
  parser.addOptions({component, props, width, height, dark, out});
  parser.process(app);
  QTextStream err(stderr);
  if (!parser.isSet(component) || !parser.isSet(out)) {
    err << "tarn_gallery: --component and --out are required\n";
    return 2;
  }
  QJsonParseError pe;
  const QJsonObject properties = QJsonDocument::fromJson(parser.value(props).toUtf8(), &pe).object();
  if (pe.error != QJsonParseError::NoError) {
    err << "tarn_gallery: --props is not a JSON object: " << pe.errorString() << "\n";
    return 2;
  }

  QQmlEngine engine;
  tarn::shell::prepareEngine(engine);
  engine.rootContext()->setContextProperty("galleryDark", parser.isSet(dark));
  const QByteArray name = parser.value(component).toUtf8();
  QQmlComponent c(&engine);
  c.setData("import QtQuick\nimport Tarn\n" + name + " {}\n", QUrl("gallery:/Gallery.qml"));
  if (c.isError()) {
    err << "tarn_gallery: " << c.errorString() << "\n";
    return 1;
  }
  QQuickWindow window;
  window.resize(parser.value(width).toInt(), parser.value(height).toInt());
  window.setColor(parser.isSet(dark) ? QColor("#101114") : QColor("#f5f6f8"));
  QObject* object = c.beginCreate(engine.rootContext());
  for (auto it = properties.begin(); it != properties.end(); ++it) object->setProperty(it.key().toUtf8(), it.value().toVariant());
  c.completeCreate();
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    err << "tarn_gallery: " << name << " is not a visual item\n";
    return 1;
  }
  item->setParentItem(window.contentItem());
  item->setX((window.width() - item->width()) / 2);
  item->setY((window.height() - item->height()) / 2);
  window.show();
  bool swapped = false;
  QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
  QElapsedTimer t;
  t.start();
  while (!swapped && t.elapsed() < 5000) app.processEvents(QEventLoop::AllEvents, 20);
  app.processEvents();
  const QImage image = window.grabWindow();
  if (image.isNull() || !image.save(parser.value(out))) {
    err << "tarn_gallery: could not write " << parser.value(out) << "\n";
    return 1;
  }
  return 0;
}
