// tarn_gallery --component NAME [--props JSON] [--width W --height H] [--dark] [--scale S]
//              [--glass STYLE] --out FILE.png
// tarn_gallery --sheet SPEC.json --out FILE.png
// A sheet entry gives either "component" with "props" or "qml" (a QML object, for props that
// are components or item lists), optionally "pointer": "hover", "press" or "drag" (at "at":
// [x, y] in the item, its centre by default; a drag moves "by": [dx, dy] while held) to show
// that state, and "highContrast": true.
// Renders one component of the "Tarn" QML module on a plain background into a PNG, or every
// entry of a contact-sheet list in light and dark, composed into one PNG.
#include <QtCore/QCommandLineParser>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTextStream>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "app/design/qml/theme_objects.h"
#include "app/shell/app_entry.h"

namespace {

QTextStream& err() {
  static QTextStream s(stderr);
  return s;
}

struct Shot {
  QString component;
  QJsonObject props;
  int width = 480, height = 320;
  bool dark = false;
  double scale = 1.0;
  QString glass;
  QString qml;      // a whole QML object instead of component + props
  QString pointer;  // "hover" or "press": the pointer rests (or is held down) on the item
  bool highContrast = false;
  QPointF at{-1, -1};
  QPointF by;  // "drag": the held pointer moves this far (swipes, sliders)
};

// Moves the pointer onto the item (and presses it) so that hover and pressed looks show.
void pointAt(QQuickWindow& window, QQuickItem* item, const Shot& s) {
  const QPointF local = s.at.x() >= 0 ? s.at : QPointF(item->width() / 2, item->height() / 2);
  const QPointF p = item->mapToScene(local);
  QMouseEvent move(QEvent::MouseMove, p, window.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &move);
  if (s.pointer == QLatin1String("hover")) return;
  QMouseEvent press(QEvent::MouseButtonPress, p, window.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &press);
  if (s.pointer != QLatin1String("drag")) return;
  for (int i = 1; i <= 12; ++i) {
    const QPointF q = p + s.by * (i / 12.0);
    QMouseEvent drag(QEvent::MouseMove, q, window.mapToGlobal(q), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drag);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

// Renders one shot; a null image on failure (the reason goes to stderr).
QImage render(QQmlEngine& engine, const Shot& s) {
  auto& theme = tarn::design::TarnThemeQml::instance();
  theme.reset();
  theme.setDark(s.dark);
  theme.setTextScale(s.scale);
  if (!s.glass.isEmpty()) theme.setGlassOverride(s.glass);
  theme.setHighContrast(s.highContrast);
  engine.rootContext()->setContextProperty("galleryDark", s.dark);
  QQmlComponent c(&engine);
  const QByteArray body = s.qml.isEmpty() ? s.component.toUtf8() + " {}\n" : s.qml.toUtf8() + "\n";
  c.setData("import QtQuick\nimport Tarn\n" + body, QUrl("gallery:/Gallery.qml"));
  QElapsedTimer t;
  t.start();
  while (c.isLoading() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!c.isReady()) {
    err() << "tarn_gallery: " << s.component << ": " << c.errorString() << "\n";
    return {};
  }
  QQuickWindow window;
  window.resize(s.width, s.height);
  window.setColor(s.dark ? QColor("#0E0E0C") : QColor("#F5F4F0"));
  QObject* object = c.beginCreate(engine.rootContext());
  if (!object) {
    err() << "tarn_gallery: " << s.component << ": " << c.errorString() << "\n";
    return {};
  }
  // Initial properties replace the component's own bindings (a plain setProperty here would
  // be overwritten when those bindings are evaluated at completion).
  QVariantMap initial;
  for (auto it = s.props.begin(); it != s.props.end(); ++it) {
    if (it.key().startsWith('_')) continue;
    if (object->metaObject()->indexOfProperty(it.key().toUtf8()) < 0)
      err() << "tarn_gallery: " << s.component << " has no property " << it.key() << "\n";
    initial.insert(it.key(), it.value().toVariant());
  }
  c.setInitialProperties(object, initial);
  c.completeCreate();
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    err() << "tarn_gallery: " << s.component << " is not a visual item\n";
    delete object;
    return {};
  }
  item->setParentItem(window.contentItem());
  if (s.props.contains("width") || item->width() <= 0) item->setWidth(s.props.value("width").toDouble(s.width));
  item->setX((window.width() - item->width()) / 2);
  item->setY((window.height() - item->height()) / 2);
  // Keep the resting pointer off the item, so that only "pointer" shots show hover looks.
  QCursor::setPos(window.screen(), QPoint(-100, -100));
  window.setPosition(200, 200);
  window.show();
  bool swapped = false;
  QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
  t.restart();
  while (!swapped && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!s.pointer.isEmpty()) pointAt(window, item, s);
  // Let entrance animations settle (toasts, banners) before the grab.
  const int settle = s.props.value("_settleMs").toInt(350);
  t.restart();
  while (t.elapsed() < settle) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QImage image = window.grabWindow();
  delete object;
  return image;
}

Shot shotFrom(const QJsonObject& o) {
  Shot s;
  s.component = o.value("component").toString();
  s.props = o.value("props").toObject();
  s.width = o.value("width").toInt(480);
  s.height = o.value("height").toInt(160);
  s.scale = o.value("scale").toDouble(1.0);
  s.glass = o.value("glass").toString();
  s.qml = o.value("qml").toString();
  s.pointer = o.value("pointer").toString();
  s.highContrast = o.value("highContrast").toBool();
  const QJsonArray at = o.value("at").toArray();
  if (at.size() == 2) s.at = QPointF(at[0].toDouble(), at[1].toDouble());
  const QJsonArray by = o.value("by").toArray();
  if (by.size() == 2) s.by = QPointF(by[0].toDouble(), by[1].toDouble());
  if (s.component.isEmpty()) s.component = QStringLiteral("qml");
  return s;
}

// Every entry in light and dark, side by side, one row each, with its label.
int contactSheet(QQmlEngine& engine, const QString& specPath, const QString& out) {
  QFile f(specPath);
  if (!f.open(QIODevice::ReadOnly)) {
    err() << "tarn_gallery: cannot read " << specPath << "\n";
    return 2;
  }
  const QJsonArray entries = QJsonDocument::fromJson(f.readAll()).object().value("entries").toArray();
  struct Row {
    QString label;
    QImage light, dark;
  };
  QList<Row> rows;
  int cellW = 0, failures = 0;
  for (const auto& v : entries) {
    const QJsonObject o = v.toObject();
    Shot s = shotFrom(o);
    Row r;
    r.label = o.value("label").toString(s.component);
    s.dark = false;
    r.light = render(engine, s);
    s.dark = true;
    r.dark = render(engine, s);
    if (r.light.isNull() || r.dark.isNull()) {
      ++failures;
      continue;
    }
    cellW = std::max(cellW, r.light.width());
    rows << r;
  }
  const int labelW = 220, pad = 8;
  int total = pad;
  for (const Row& r : rows) total += r.light.height() + pad;
  QImage sheet(labelW + 2 * cellW + 3 * pad, std::max(total, 1), QImage::Format_ARGB32);
  sheet.fill(QColor("#D8D6CF"));
  QPainter p(&sheet);
  QFont font(QStringLiteral("IBM Plex Sans"));
  font.setPixelSize(13);
  p.setFont(font);
  int y = pad;
  for (const Row& r : rows) {
    p.setPen(Qt::black);
    p.drawText(QRectF(pad, y, labelW - pad, r.light.height()), Qt::AlignVCenter | Qt::TextWordWrap, r.label);
    p.drawImage(labelW, y, r.light);
    p.drawImage(labelW + cellW + pad, y, r.dark);
    y += r.light.height() + pad;
  }
  p.end();
  if (!sheet.save(out)) {
    err() << "tarn_gallery: could not write " << out << "\n";
    return 1;
  }
  return failures ? 1 : 0;
}

}  // namespace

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
  const QCommandLineOption scale("scale", "Text scale factor.", "factor", "1.0");
  const QCommandLineOption glass("glass", "Glass style: tonal, solid, blur or liquid.", "style");
  const QCommandLineOption sheet("sheet", "Render a contact sheet from a JSON list of entries.", "file");
  const QCommandLineOption out("out", "Output PNG.", "file");
  const QCommandLineOption qml("qml", "A whole QML object to render instead of --component.", "text");
  const QCommandLineOption pointer("pointer", "hover or press: the pointer rests on (or presses) the item.", "state");
  parser.addOptions({component, props, width, height, dark, scale, glass, sheet, out, qml, pointer});
  parser.process(app);
  if ((!parser.isSet(component) && !parser.isSet(sheet) && !parser.isSet(qml)) || !parser.isSet(out)) {
    err() << "tarn_gallery: --component (or --sheet) and --out are required\n";
    return 2;
  }
  QQmlEngine engine;
  tarn::shell::prepareEngine(engine);
  if (parser.isSet(sheet)) return contactSheet(engine, parser.value(sheet), parser.value(out));

  QJsonParseError pe;
  Shot s;
  s.props = QJsonDocument::fromJson(parser.value(props).toUtf8(), &pe).object();
  if (pe.error != QJsonParseError::NoError) {
    err() << "tarn_gallery: --props is not a JSON object: " << pe.errorString() << "\n";
    return 2;
  }
  s.component = parser.value(component);
  s.width = parser.value(width).toInt();
  s.height = parser.value(height).toInt();
  s.dark = parser.isSet(dark);
  s.scale = parser.value(scale).toDouble();
  s.glass = parser.value(glass);
  s.qml = parser.value(qml);
  s.pointer = parser.value(pointer);
  if (s.component.isEmpty()) s.component = QStringLiteral("qml");
  const QImage image = render(engine, s);
  if (image.isNull()) return 1;
  if (!image.save(parser.value(out))) {
    err() << "tarn_gallery: could not write " << parser.value(out) << "\n";
    return 1;
  }
  return 0;
}
