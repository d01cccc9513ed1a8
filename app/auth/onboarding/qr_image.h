#pragma once
// Reading a QR code from a picture: an image file the user picked, or a frame already in
// memory. Only QR codes are looked for; the first one found with text is taken.
// Threading: any thread (no Qt object is touched).

#include <QtCore/QString>

#include <optional>

class QImage;

namespace tarn::auth {

enum class QrImageProblem {
  unreadable,  // no such file, or not an image this build can read
  noCode,      // an image, but no QR code with text in it
};

struct QrImageResult {
  std::optional<QString> text;
  std::optional<QrImageProblem> problem;
};

QrImageResult readQrImage(const QImage& image);
QrImageResult readQrImageFile(const QString& path);

}  // namespace tarn::auth
