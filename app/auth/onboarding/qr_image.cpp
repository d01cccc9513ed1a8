#include "app/auth/onboarding/qr_image.h"

#include "app/auth/onboarding/barcode_module.h"
#include "app/platform/modules/own_module.h"

#include <QtGui/QImage>
#include <QtGui/QImageReader>

namespace tarn::auth {

namespace {

// The reader, from its module on first use; without the module no picture holds a code (the
// module's absence is in the log).
barcodes::ReadCodes reader() {
  static const auto read =
      reinterpret_cast<barcodes::ReadCodes>(platform::ownModuleEntry(barcodes::kModuleFile, barcodes::kReadCodes));
  return read;
}

}  // namespace

QStringList readCodesInImage(const QImage& source, CodeKinds kinds) {
  QStringList texts;
  const barcodes::ReadCodes read = source.isNull() ? nullptr : reader();
  if (!read) return texts;
  const QImage gray = source.convertToFormat(QImage::Format_Grayscale8);
  std::vector<std::string> found;
  read({gray.constBits(), gray.width(), gray.height(), static_cast<int>(gray.bytesPerLine())},
       kinds == CodeKinds::labels, &found);
  for (const std::string& text : found) texts.append(QString::fromStdString(text));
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
