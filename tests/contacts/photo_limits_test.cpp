// Photos of other people: small ones are kept as they came, larger ones scaled down to an
// avatar's size, and a header that states too large a picture is refused before decoding.
#include "app/core/directory/photo_cache.h"
#include "tests/support/picture_bytes.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <gtest/gtest.h>

using namespace tarn::contacts;
using tarn::test::jpegStating;

using tarn::test::encodedPicture;

namespace {

QSize sizeOf(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader(&buffer).size();
}

}  // namespace

TEST(PhotoLimits, SmallPhotosAreKeptLargeOnesScaledAndHugeOnesRefused) {
  const QByteArray small = encodedPicture(64, 64, "PNG");
  ASSERT_EQ(sizeOf(jpegStating(8192, 4096)), QSize(8192, 4096));
  const struct {
    const char* name;
    QByteArray bytes;
    std::optional<QSize> kept;  // none: refused
  } cases[] = {
      {"small", small, QSize(64, 64)},
      {"wide", encodedPicture(1024, 512, "PNG"), QSize(512, 256)},
      {"tall jpeg", encodedPicture(300, 2000, "JPEG"), QSize(76, 512)},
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
