#pragma once
// A QR code as a camera would see it printed: 6 px a module on white with a margin, saved as a
// PNG for a still-picture camera.
#include "app/chat/service/qr/qr_matrix.h"

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace tarn::test {

// The picture's path, "" when the text does not fit a code or the file cannot be written.
inline QString qrPicture(const QTemporaryDir& dir, const QString& name, const QString& text) {
  const std::optional<tarn::chat::QrMatrix> m = tarn::chat::encodeQr(text);
  if (!m) return {};
  const int scale = 6, quiet = 4;
  QImage image((m->size + 2 * quiet) * scale + 80, (m->size + 2 * quiet) * scale + 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = 0; y < m->size; ++y)
    for (int x = 0; x < m->size; ++x)
      if (m->dark(x, y))
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx)
            image.setPixel(40 + (quiet + x) * scale + dx, 30 + (quiet + y) * scale + dy, qRgb(0, 0, 0));
  const QString path = dir.filePath(name);
  return image.save(path) ? path : QString();
}

}  // namespace tarn::test
