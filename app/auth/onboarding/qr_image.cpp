#include "app/auth/onboarding/qr_image.h"

#include "app/auth/onboarding/barcode_module.h"
#include "app/platform/modules/own_module.h"

#include <QtGui/QImage>
#include <QtGui/QImageReader>

namespace tarn::auth {

QStringList readCodesInImage(const QImage& source, CodeKinds kinds) {
  QStringList texts;
  if (source.isNull()) return texts;
  // From its module on the first picture; without the module no code is found (it says why).
  static const auto read =
      reinterpret_cast<barcodes::Read>(platform::ownModuleEntry(barcodes::kModuleFile, barcodes::kRead));
  if (!read) return texts;
  const QImage gray = source.convertToFormat(QImage::Format_Grayscale8);
  const barcodes::GreyPicture picture{gray.constBits(), gray.width(), gray.height(), int(gray.bytesPerLine())};
  for (const std::string& text : read(picture, kinds == CodeKinds::labels)) texts.append(QString::fromStdString(text));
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
