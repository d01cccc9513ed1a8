#include "app/auth/onboarding/qr_image.h"

#include <QtGui/QImage>
#include <QtGui/QImageReader>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace tarn::auth {

QrImageResult readQrImage(const QImage& source) {
  if (source.isNull()) return {std::nullopt, QrImageProblem::unreadable};
  const QImage gray = source.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
    if (!result.isValid()) continue;
    const std::string text = result.text();
    if (!text.empty()) return {QString::fromStdString(text), std::nullopt};
  }
  return {std::nullopt, QrImageProblem::noCode};
}

QrImageResult readQrImageFile(const QString& path) {
  QImageReader reader(path);
  const QImage image = reader.read();
  if (image.isNull()) return {std::nullopt, QrImageProblem::unreadable};
  return readQrImage(image);
}

}  // namespace tarn::auth
