#pragma once
// Reading codes from a picture: an image file the user picked, or a frame already in memory.
// QR codes only, unless the caller reads a device label: those carry their serial number and MAC
// as Code 128 (or Code 39, Data Matrix) barcodes as often as a QR code.
// Threading: any thread (no Qt object is touched).

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class QImage;

namespace tarn::auth {

enum class QrImageProblem {
  unreadable,  // no such file, or not an image this build can read
  noCode,      // an image, but no QR code with text in it
};

enum class CodeKinds { qr, labels };

struct QrImageResult {
  std::optional<QString> text;
  std::optional<QrImageProblem> problem;
};

// The first code found with text.
QrImageResult readQrImage(const QImage& image, CodeKinds kinds = CodeKinds::qr);
// Every code with text, in the reader's order (a label holds several).
QStringList readCodesInImage(const QImage& image, CodeKinds kinds);
QrImageResult readQrImageFile(const QString& path);

}  // namespace tarn::auth
