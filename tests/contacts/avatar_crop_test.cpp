// The crop screen's rules: where the picture lies in the square as it is zoomed and dragged,
// and the 512 px photo made of the square (white where the picture does not reach).
#include "app/contacts/avatar_crop.h"
#include "app/contacts/me_header.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

using namespace tarn::contacts;
using tarn::test::waitUntil;

namespace {

// Every decode started has ended and what it handed back to the event loop has run.
void decodesHandedBack() {
  QThreadPool::globalInstance()->waitForDone();
  tarn::test::drainEvents();
}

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
}

// A picked file is decoded away from the event loop: the screen is loading until the picture
// comes back; a file that holds no picture ends failed, a later pick wins over an earlier one,
// and a screen closed meanwhile keeps nothing of the late picture.
TEST(AvatarCropRules, APickedFileIsDecodedOffTheEventLoop) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString wide = dir.filePath(QStringLiteral("wide.png")), tall = dir.filePath(QStringLiteral("tall.png"));
  ASSERT_TRUE(halves().save(wide));
  ASSERT_TRUE(halves().transformed(QTransform().rotate(90)).save(tall));
  const QString notPicture = dir.filePath(QStringLiteral("notes.png"));
  {
    QFile f(notPicture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
  }
  EXPECT_EQ(readCropPicture(wide).size(), QSize(900, 600));
  EXPECT_TRUE(readCropPicture(notPicture).isNull());

  AvatarCropState crop;
  crop.open(QUrl::fromLocalFile(wide));
  EXPECT_TRUE(crop.loading());
  EXPECT_FALSE(crop.ready());
  EXPECT_FALSE(crop.failed());
  ASSERT_TRUE(waitUntil([&] { return crop.ready(); }));
  EXPECT_FALSE(crop.loading());
  EXPECT_EQ(crop.source(), QUrl::fromLocalFile(wide));

  // Two picks in a row: the second's picture is the one kept.
  crop.open(QUrl::fromLocalFile(wide));
  crop.open(QUrl::fromLocalFile(tall));
  ASSERT_TRUE(waitUntil([&] { return crop.ready(); }));
  crop.setSide(300);
  EXPECT_EQ(crop.placement(), (CropPlacement{0, -75, 300, 450}));
  decodesHandedBack();
  EXPECT_EQ(crop.placement(), (CropPlacement{0, -75, 300, 450}));

  // Closed while decoding: nothing comes back into the closed screen.
  crop.open(QUrl::fromLocalFile(wide));
  crop.close();
  EXPECT_FALSE(crop.loading());
  decodesHandedBack();
  EXPECT_FALSE(crop.ready());
  EXPECT_FALSE(crop.failed());

  // A file that is not a picture, or none at all: nothing to crop, and the screen says so.
  for (const QString& path : {notPicture, QStringLiteral("/nonexistent/picture.png")}) {
    AvatarCropState bad;
    bad.open(QUrl::fromLocalFile(path));
    ASSERT_TRUE(waitUntil([&] { return bad.failed(); })) << path.toStdString();
    EXPECT_FALSE(bad.ready());
    EXPECT_FALSE(bad.loading());
    EXPECT_TRUE(bad.take().isEmpty());
  }
}

}  // namespace
