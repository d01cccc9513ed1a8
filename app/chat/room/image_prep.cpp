/*
 * Decodes a picked picture and produces what an upload needs: a small JPEG thumbnail, the final
 * size and, for some file types, a re-encoded JPEG in place of the source. prepareImage does the
 * work on plain values without shared state, so the coroutine at the end can run it on a pool
 * thread and hand the result back through a promise.
 */
#include "app/chat/room/image_prep.h"

#include "app/platform/async/handled_failure.h"
#include "app/platform/async/promise.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <cmath>

namespace tarn::chat {

namespace {

constexpr int kThumbSide = 320;
constexpr int kFullSide = 1920;
constexpr int kFullQuality = 82;
constexpr qsizetype kThumbMaxBytes = 262144;

QByteArray jpeg(const QImage& image, int quality) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  // JPEG has no alpha: flatten onto white first.
  QImage flat = image;
  if (flat.hasAlphaChannel()) {
    QImage white(flat.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter painter(&white);
    painter.drawImage(0, 0, flat);
    // Painting has to finish before `white` is shared with `flat`.
    painter.end();
    flat = white;
  }
  flat.save(&buffer, "JPEG", quality);
  return out;
}

// Area averaging when shrinking (Qt's smooth scaling is a box filter on reduction).
QImage resized(const QImage& image, QSize size) {
  return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QString fileExtension(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(u'.');
  return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

QString jpegFileName(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(u'.');
  return (dot < 0 ? fileName : fileName.left(dot)) + QStringLiteral(".jpg");
}

// 4000 x 3000 into 1920 gives s = 0.48 and 1920 x 1440. A very thin image, 10000 x 2 into 320,
// would round its height to 0 and is raised to 1, as a zero side makes an empty image.
QSize fitWithin(int width, int height, int maxSide) {
  if (width < 1 || height < 1) return {0, 0};
  double s = double(maxSide) / double(std::max(width, height));
  if (s >= 1) s = 1;
  return {std::max(1, int(std::lround(width * s))), std::max(1, int(std::lround(height * s)))};
}

// Tries four falling qualities at the current size, then halves the image and starts over. The
// halving bounds the loop: from 320 px wide it goes to 160, 80, 40 and 20, and the next half, 10,
// is below 16, so that one is returned at quality 20 without measuring it.
QByteArray encodeThumbnail(const QImage& source) {
  QImage image = source;
  while (true) {
    for (const int quality : {75, 60, 45, 30}) {
      QByteArray out = jpeg(image, quality);
      if (out.size() <= kThumbMaxBytes) return out;
    }
    const QSize half(image.width() / 2, image.height() / 2);
    image = image.scaled(std::max(half.width(), 1), std::max(half.height(), 1));
    if (half.width() < 16) return jpeg(image, 20);
  }
}

std::optional<PreparedImage> prepareImage(const QByteArray& bytes, const QString& fileName, bool keepSource) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);  // EXIF orientation
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  PreparedImage out;
  // Made from the full decode, before `image` may be replaced by its reduced copy.
  out.thumbnail = encodeThumbnail(resized(image, fitWithin(image.width(), image.height(), kThumbSide)));
  static const QStringList reencodable = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                          QStringLiteral("webp")};
  // The name's extension decides here although decoding went by content: a PNG named photo.gif
  // keeps its source bytes and its name.
  if (!keepSource && reencodable.contains(fileExtension(fileName))) {
    const QSize fitted = fitWithin(image.width(), image.height(), kFullSide);
    if (fitted.width() != image.width()) image = resized(image, fitted);
    out.bytes = jpeg(image, kFullQuality);
    out.fileName = jpegFileName(fileName);
  } else {
    out.fileName = fileName;
  }
  // Read after any resize, so they describe the re-encoded picture; for a kept source they are
  // those of the upright decode.
  out.width = image.width();
  out.height = image.height();
  return out;
}

QCoro::Task<std::optional<PreparedImage>> prepareImageOnWorker(QByteArray bytes, QString fileName, bool keepSource) {
  platform::Promise<std::optional<PreparedImage>> done;
  QObject* loop = QCoreApplication::instance();
  // Without an application object there is no event loop to come back to, so the work is done
  // inline.
  if (!loop) co_return prepareImage(bytes, fileName, keepSource);
  QPointer<QObject> context(loop);
  QThreadPool::globalInstance()->start([bytes, fileName, keepSource, done, context]() mutable {
    std::optional<PreparedImage> value;
    // An exception that left the pool's task would end the process; here it becomes the same empty
    // result as undecodable bytes.
    try {
      value = prepareImage(bytes, fileName, keepSource);
    } catch (...) {
      platform::noteHandledFailure("chat.room", "the image was not prepared; the source bytes are sent");
      value.reset();  // the caller sends the source bytes
    }
    // Queued to the application object, so the promise is resolved on that object's thread and not
    // on the worker.
    QMetaObject::invokeMethod(
        context.data(), [done, value = std::move(value)]() mutable { done.resolve(std::move(value)); },
        Qt::QueuedConnection);
  });
  co_return co_await done;
}

}  // namespace tarn::chat
