#include "host/app_icon.h"

#include <QtCore/QString>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtSvg/QSvgRenderer>

namespace tarn::host {

QList<int> iconSizes() { return {16, 22, 24, 32, 48, 64, 128, 256}; }

QImage renderIcon(const QString& svgPath, int size) {
  QSvgRenderer renderer(svgPath);
  if (!renderer.isValid() || size <= 0) return {};
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, size, size));
  painter.end();
  return image;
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
