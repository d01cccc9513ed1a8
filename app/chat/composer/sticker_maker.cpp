/*
 * Turns the bytes of a picture into a square PNG small enough for the sticker limit, or into
 * nothing. makeStickerPng decodes and cuts once, then walks the sides from stickerSides and hands
 * each scaled square to the encoder until a result fits. The worker variant runs that on the
 * thread pool and passes the value back through a promise resolved on the application object's
 * thread.
 */
#include "app/chat/composer/sticker_maker.h"

#include "app/platform/async/handled_failure.h"
#include "app/platform/async/promise.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <png.h>

#include <cmath>
#include <vector>

namespace tarn::chat {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void noFlush(png_structp) {}

}  // namespace

QByteArray stickerPng(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return {};
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  // libpng takes the picture as an array of row pointers into `image`, so `image` must stay alive
  // until png_write_image is done. The vector is built before setjmp, so a longjmp skips neither
  // its construction nor its destructor.
  std::vector<png_bytep> rows(size_t(image.height()));
  for (int y = 0; y < image.height(); ++y) rows[size_t(y)] = const_cast<png_bytep>(image.constScanLine(y));
  // libpng reports its errors by longjmp: nothing with a destructor lives between here and the end.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// From 512 the list is 512, 410, 328, 262, 210, 168, 134, 107, 86: 107 is still above 96, so 86 is
// added and ends it. A start of 80 gives just 80, and zero or less gives an empty list.
QList<int> stickerSides(int start) {
  QList<int> sides;
  int side = start;
  while (side > 0) {
    sides.append(side);
    if (side <= 96) break;
    side = int(std::lround(side * 0.8));
  }
  return sides;
}

std::optional<QByteArray> makeStickerPng(const QByteArray& picture,
                                         const std::function<QByteArray(const QImage&)>& encode) {
  QBuffer buffer;
  buffer.setData(picture);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);  // EXIF orientation
  const QImage source = reader.read();
  if (source.isNull()) return std::nullopt;
  // A 1000 × 600 picture gives a square of 600 cut from x 200, y 0, and the first side tried is
  // 512. A 300 × 400 one starts at 300, so a small picture is never enlarged.
  const int square = std::min(source.width(), source.height());
  const QImage cut = source.copy((source.width() - square) / 2, (source.height() - square) / 2, square, square);
  for (const int side : stickerSides(std::min(square, kStickerSide))) {
    const QImage scaled =
        side == square ? cut : cut.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png = encode(scaled);
    if (!png.isEmpty() && png.size() <= kStickerPngMax) return png;
  }
  return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> makeStickerPngOnWorker(QByteArray picture) {
  platform::Promise<std::optional<QByteArray>> done;
  QObject* loop = QCoreApplication::instance();
  if (!loop) co_return makeStickerPng(picture);
  QPointer<QObject> context(loop);
  QThreadPool::globalInstance()->start([picture, done, context]() mutable {
    std::optional<QByteArray> value;
    // An exception must not leave a task on a pool thread. It becomes an empty value, and the
    // promise is still resolved so that the awaiting coroutine goes on.
    try {
      value = makeStickerPng(picture);
    } catch (...) {
      platform::noteHandledFailure("chat.composer", "no sticker made of the picture");
      value.reset();
    }
    QMetaObject::invokeMethod(
        context.data(), [done, value = std::move(value)]() mutable { done.resolve(std::move(value)); },
        Qt::QueuedConnection);
  });
  co_return co_await done;
}

}  // namespace tarn::chat
