#pragma once
// Pictures before upload: decoded (format from the data), turned upright by their EXIF
// orientation, a JPEG thumbnail of at most 320 px a side and 256 KiB, and for JPEG, PNG and
// WebP a JPEG of at most 1920 px a side at quality 82. prepareImage is plain data in, plain
// data out, so it runs on a worker; prepareImageOnWorker runs it on the global pool and
// resumes on the event loop.

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

class QImage;

namespace tarn::chat {

struct PreparedImage {
  std::optional<QByteArray> bytes;  // none: send the source bytes
  QString fileName;
  int width = 0;
  int height = 0;
  QByteArray thumbnail;
};

// The lower-cased text after the last ".", "" without one.
QString fileExtension(const QString& fileName);
QString jpegFileName(const QString& fileName);
// Scaled to fit `maxSide`, never enlarged, each side at least 1; (0, 0) for an empty size.
QSize fitWithin(int width, int height, int maxSide);
QByteArray encodeThumbnail(const QImage& image);
// None when the bytes are not an image.
std::optional<PreparedImage> prepareImage(const QByteArray& bytes, const QString& fileName, bool keepSource);
QCoro::Task<std::optional<PreparedImage>> prepareImageOnWorker(QByteArray bytes, QString fileName, bool keepSource);

}  // namespace tarn::chat
