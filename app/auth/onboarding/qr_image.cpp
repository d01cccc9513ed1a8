#include "app/auth/onboarding/qr_image.h"

#include <QtGui/QImage>
#include <QtGui/QImageReader>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace tarn::auth {

QStringList readCodesInImage(const QImage& source, CodeKinds kinds) {
  QStringList texts;
  if (source.isNull()) return texts;
  const QImage gray = source.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(kinds == CodeKinds::labels ? ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::Code128 |
                                                    ZXing::BarcodeFormat::Code39 | ZXing::BarcodeFormat::DataMatrix
                                              : ZXing::BarcodeFormats(ZXing::BarcodeFormat::QRCode));
  hints.setTryHarder(true);
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
    if (!result.isValid()) continue;
    const std::string text = result.text();
    if (!text.empty()) texts.append(QString::fromStdString(text));
  }
  return texts;
}

QrImageResult readQrImage(const QImage& source, CodeKinds kinds) {
  if (source.isNull()) return {std::nullopt, QrImageProblem::unreadable};
  const QStringList texts = readCodesInImage(source, kinds);
  if (texts.isEmpty()) return {std::nullopt, QrImageProblem::noCode};
  return {texts.first(), std::nullopt};
}

QrImageResult readQrImageFile(const QString& path) {
  QImageReader reader(path);
  const QImage image = reader.read();
  if (image.isNull()) return {std::nullopt, QrImageProblem::unreadable};
  return readQrImage(image);
}

}  // namespace tarn::auth
