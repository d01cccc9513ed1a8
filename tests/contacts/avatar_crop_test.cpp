// The crop screen's rules: where the picture lies in the square as it is zoomed and dragged,
// and the 512 px photo made of the square (white where the picture does not reach).
#include "app/contacts/avatar_crop.h"
#include "app/contacts/me_header.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

using namespace tarn::contacts;

namespace {

// 900 x 600: the left half red, the right half blue.
QImage halves() {
  QImage image(900, 600, QImage::Format_RGB32);
  image.fill(Qt::red);
  QPainter p(&image);
  p.fillRect(450, 0, 450, 600, Qt::blue);
  return image;
}

TEST(AvatarCropRules, PlacementFollowsZoomAndDrag) {
  AvatarCropState crop;
  crop.setSide(300);
  crop.openImage(halves());
  ASSERT_TRUE(crop.ready());
  // The shorter side spans the square, the picture centred.
  EXPECT_EQ(crop.placement(), (CropPlacement{-75, 0, 450, 300}));
  // Zooming keeps the point under the pointer where it is.
  crop.zoomBy(2, 150, 150);
  EXPECT_EQ(crop.placement(), (CropPlacement{-300, -150, 900, 600}));
  crop.zoomBy(10, 0, 0);  // at most six times
  EXPECT_DOUBLE_EQ(crop.zoom(), kCropMaxZoom);
  crop.zoomBy(0.01, 0, 0);  // at least once
  EXPECT_DOUBLE_EQ(crop.zoom(), kCropMinZoom);
  crop.reset();
  crop.pan(40, -10);
  EXPECT_EQ(crop.placement(), (CropPlacement{-35, -10, 450, 300}));
  // Another square size keeps the same part in view.
  crop.setSide(600);
  EXPECT_EQ(crop.placement(), (CropPlacement{-70, -20, 900, 600}));

  struct Side {
    double width, height, side;
  };
  for (const Side& s : {Side{1440, 900, 420}, Side{420, 860, 388}, Side{300, 300, 240}})
    EXPECT_DOUBLE_EQ(cropSquareSide(s.width, s.height), s.side) << s.width << "x" << s.height;
}

TEST(AvatarCropRules, TheSquareBecomesThePhoto) {
  AvatarCropState crop;
  crop.setSide(300);
  crop.openImage(halves());
  const QImage centred = renderCrop(halves(), crop.placement(), crop.side(), kAvatarSide);
  ASSERT_EQ(centred.size(), QSize(512, 512));
  EXPECT_EQ(QColor(centred.pixel(10, 256)), QColor(Qt::red));
  EXPECT_EQ(QColor(centred.pixel(500, 256)), QColor(Qt::blue));

  // Dragged right past the square's edge: white shows where the picture does not reach.
  crop.pan(200, 0);
  const QImage dragged = renderCrop(halves(), crop.placement(), crop.side(), kAvatarSide);
  EXPECT_EQ(QColor(dragged.pixel(10, 256)), QColor(Qt::white));
  EXPECT_EQ(QColor(dragged.pixel(500, 256)), QColor(Qt::red));

  const QByteArray jpeg = crop.take();
  ASSERT_FALSE(jpeg.isEmpty());
  EXPECT_LE(jpeg.size(), kMaxAvatarBytes);
  const QImage sent = QImage::fromData(jpeg, "JPEG");
  EXPECT_EQ(sent.size(), QSize(512, 512));

  // A file that is not a picture: nothing to crop, and the screen says so.
  AvatarCropState bad;
  bad.open(QUrl::fromLocalFile(QStringLiteral("/nonexistent/picture.png")));
  EXPECT_FALSE(bad.ready());
  EXPECT_TRUE(bad.failed());
  EXPECT_TRUE(bad.take().isEmpty());
}

}  // namespace
