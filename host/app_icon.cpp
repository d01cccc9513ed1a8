#include "host/app_icon.h"

#include <QtCore/QString>
#include <QtGui/QImageReader>
#include <QtGui/QPixmap>

namespace tarn::host {

QList<int> iconSizes() { return {16, 22, 24, 32, 48, 64, 128, 256}; }

// Through Qt's SVG image plugin rather than QtSvg itself, so that the program does not load
// QtSvg at its start for an icon it draws once the window is up.
QImage renderIcon(const QString& svgPath, int size) {
  if (size <= 0) return {};
  QImageReader reader(svgPath, "svg");
  reader.setScaledSize(QSize(size, size));
  const QImage image = reader.read();
  if (image.isNull()) return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QIcon productIcon() {
  QIcon icon;
  const QString path = QString::fromLatin1(kIconResource);
  for (int size : iconSizes()) {
    const QImage image = renderIcon(path, size);
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace tarn::host
