#include "tests/auth/onboarding/qr_picture.h"

#include <qrencode.h>

#include <QtGui/QPainter>

namespace tarn::test {

QImage qrPicture(const QString& text, int modulePixels) {
  const QByteArray utf8 = text.toUtf8();
  QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (!code) return {};
  constexpr int kQuiet = 4;
  const int side = (code->width + 2 * kQuiet) * modulePixels;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1)
        painter.fillRect((x + kQuiet) * modulePixels, (y + kQuiet) * modulePixels, modulePixels, modulePixels,
                         Qt::black);
  painter.end();
  QRcode_free(code);
  return image;
}

}  // namespace tarn::test
