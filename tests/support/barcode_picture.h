#pragma once
// Barcodes as a device label prints them, drawn with ZXing's writer: each code's bars on white
// with a quiet zone, the codes one under the other in the order given.
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <vector>

namespace tarn::test {

inline QImage barcodeLabel(const QStringList& texts, ZXing::BarcodeFormat format = ZXing::BarcodeFormat::Code128,
                           int moduleWidth = 3, int barHeight = 90) {
  std::vector<ZXing::BitMatrix> codes;
  int widest = 0;
  for (const QString& text : texts) {
    codes.push_back(ZXing::MultiFormatWriter(format).setMargin(0).encode(text.toStdString(), 0, 1));
    widest = std::max(widest, codes.back().width());
  }
  const int quiet = 12 * moduleWidth, gap = 40;
  QImage image(widest * moduleWidth + 2 * quiet, int(codes.size()) * (barHeight + gap) + gap, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  int top = gap;
  for (const ZXing::BitMatrix& code : codes) {
    for (int x = 0; x < code.width(); ++x)
      if (code.get(x, 0)) painter.fillRect(quiet + x * moduleWidth, top, moduleWidth, barHeight, Qt::black);
    top += barHeight + gap;
  }
  return image;
}

}  // namespace tarn::test
