// Pictures before upload: sizes fitted, JPEG re-encoding by extension, the thumbnail, names.
#include "app/chat/room/image_prep.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

namespace {

using namespace tarn::chat;

QByteArray encoded(int w, int h, const char* format) {
  QImage image(w, h, QImage::Format_RGB32);
  // Noise-free gradient: small files, real pixels.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return out;
}

QSize sizeOf(const QByteArray& bytes) {
  QImage image;
  image.loadFromData(bytes);
  return image.size();
}

TEST(ImagePrep, FitAndNames) {
  struct Case {
    int w, h, max;
    QSize want;
  };
  const Case cases[] = {{4000, 3000, 1920, {1920, 1440}},
                        {1000, 800, 1920, {1000, 800}},
                        {1, 5000, 320, {1, 320}},
                        {0, 10, 320, {0, 0}},
                        {3000, 4000, 320, {240, 320}}};
  for (const Case& c : cases) EXPECT_EQ(fitWithin(c.w, c.h, c.max), c.want) << c.w << "x" << c.h;
  EXPECT_EQ(jpegFileName(QStringLiteral("photo.png")), "photo.jpg");
  EXPECT_EQ(jpegFileName(QStringLiteral("scan.final.webp")), "scan.final.jpg");
  EXPECT_EQ(jpegFileName(QStringLiteral("noext")), "noext.jpg");
  EXPECT_EQ(fileExtension(QStringLiteral("A.JPEG")), "jpeg");
}

TEST(ImagePrep, PicturesByFormat) {
  // A large JPEG is fitted to 1920 and re-encoded; its thumbnail fits 320.
  const std::optional<PreparedImage> big = prepareImage(encoded(4000, 3000, "JPEG"), QStringLiteral("a.jpg"), false);
  ASSERT_TRUE(big);
  ASSERT_TRUE(big->bytes);
  EXPECT_EQ(QSize(big->width, big->height), QSize(1920, 1440));
  EXPECT_EQ(sizeOf(*big->bytes), QSize(1920, 1440));
  EXPECT_EQ(sizeOf(big->thumbnail), QSize(320, 240));
  EXPECT_LE(big->thumbnail.size(), 262144);

  // A PNG keeps its size but becomes a JPEG.
  const std::optional<PreparedImage> png = prepareImage(encoded(1000, 800, "PNG"), QStringLiteral("shot.png"), false);
  ASSERT_TRUE(png && png->bytes);
  EXPECT_EQ(png->fileName, "shot.jpg");
  EXPECT_TRUE(png->bytes->startsWith("\xFF\xD8"));
  EXPECT_EQ(QSize(png->width, png->height), QSize(1000, 800));

  // Kept as sent: no JPEG, the name stays; so does any format that is not re-encoded.
  const std::optional<PreparedImage> kept = prepareImage(encoded(1000, 800, "PNG"), QStringLiteral("shot.png"), true);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->bytes);
  EXPECT_EQ(kept->fileName, "shot.png");
  const std::optional<PreparedImage> bmp = prepareImage(encoded(64, 32, "BMP"), QStringLiteral("old.bmp"), false);
  ASSERT_TRUE(bmp);
  EXPECT_FALSE(bmp->bytes);
  EXPECT_EQ(sizeOf(bmp->thumbnail), QSize(64, 32));

  // The thin strip keeps a side of 1 in its thumbnail; bytes that are no image give none.
  const std::optional<PreparedImage> strip = prepareImage(encoded(1, 5000, "PNG"), QStringLiteral("s.png"), false);
  ASSERT_TRUE(strip);
  EXPECT_EQ(sizeOf(strip->thumbnail), QSize(1, 320));
  EXPECT_FALSE(prepareImage(QByteArray("not a picture"), QStringLiteral("x.jpg"), false));
}

TEST(ImagePrep, ExifOrientationGivesTheUprightSize) {
  // A JPEG stored 40 wide and 20 high with orientation 6 (rotate 90° clockwise) is 20 x 40.
  QByteArray jpeg = encoded(40, 20, "JPEG");
  // APP1 Exif segment (big-endian TIFF) with one IFD0 entry: Orientation (0x0112) = 6.
  const QByteArray tiff = QByteArray::fromHex(
      "4d4d002a00000008"
      "0001"
      "011200030000000100060000"
      "00000000");
  QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray segment = QByteArray::fromHex("ffe1");
  const int length = int(app1.size()) + 2;
  segment.append(char(length >> 8)).append(char(length & 0xff)).append(app1);
  jpeg.insert(2, segment);
  const std::optional<PreparedImage> upright = prepareImage(jpeg, QStringLiteral("p.jpg"), true);
  ASSERT_TRUE(upright);
  EXPECT_EQ(QSize(upright->width, upright->height), QSize(20, 40));
}

}  // namespace
