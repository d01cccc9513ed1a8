// Build step: renders the product's drawing into the PNGs of the hicolor icon theme,
// <out>/<n>x<n>/apps/tarnphone.png for every size of the theme.
#include <QtCore/QDir>
#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>

#include "host/app_icon.h"

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTextStream err(stderr);
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    err << "usage: tarn_icon_render <drawing.svg> <output folder>\n";
    return 2;
  }
  for (int size : tarn::host::iconSizes()) {
    const QImage image = tarn::host::renderIcon(args[1], size);
    if (image.isNull()) {
      err << "not a drawing: " << args[1] << "\n";
      return 1;
    }
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args[2]).arg(size);
    const QString file = folder + QStringLiteral("/") + QLatin1String(tarn::host::kIconName) + QStringLiteral(".png");
    if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
      err << "cannot write " << file << "\n";
      return 1;
    }
  }
  return 0;
}
