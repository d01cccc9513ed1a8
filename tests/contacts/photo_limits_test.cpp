// Photos of other people: small ones are kept as they came, larger ones scaled down to an
// avatar's size, and a header that states too large a picture is refused before decoding.
#include "app/contacts/photo_cache.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <gtest/gtest.h>

using namespace tarn::contacts;

namespace {

QByteArray encoded(int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// A small JPEG whose frame header states another size: what a hostile sender can make.
QByteArray jpegStating(int width, int height) {
  QByteArray bytes = encoded(16, 16, "JPEG");
  const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  if (sof < 0) return {};
  bytes[sof + 5] = char(height >> 8);
  bytes[sof + 6] = char(height & 0xFF);
  bytes[sof + 7] = char(width >> 8);
  bytes[sof + 8] = char(width & 0xFF);
  return bytes;
}

QSize sizeOf(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader(&buffer).size();
}

}  // namespace

TEST(PhotoLimits, SmallPhotosAreKeptLargeOnesScaledAndHugeOnesRefused) {
  const QByteArray small = encoded(64, 64, "PNG");
  ASSERT_EQ(sizeOf(jpegStating(8192, 4096)), QSize(8192, 4096));
  const struct {
    const char* name;
    QByteArray bytes;
    std::optional<QSize> kept;  // none: refused
  } cases[] = {
      {"small", small, QSize(64, 64)},
      {"wide", encoded(1024, 512, "PNG"), QSize(512, 256)},
      {"tall jpeg", encoded(300, 2000, "JPEG"), QSize(76, 512)},
      {"a huge stated size", jpegStating(8192, 4096), std::nullopt},
      {"one side too long", jpegStating(9000, 10), std::nullopt},
      {"not an image", QByteArray("GIF89a not really"), std::nullopt},
      {"nothing", QByteArray(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(acceptablePhotoHeader(c.bytes), c.kept.has_value());
    const std::optional<QByteArray> kept = tarn::test::runTask(keptPhotoBytesOnWorker(c.bytes));
    ASSERT_EQ(kept.has_value(), c.kept.has_value());
    if (!kept) continue;
    EXPECT_EQ(sizeOf(*kept), *c.kept);
  }
  EXPECT_EQ(keptPhotoBytes(small), small);  // kept as it came
}
