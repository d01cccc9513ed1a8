// The renderer item paints the source's latest frame fitted, covering or mirrored, and a local
// track's self view delivers frames from the capture.

#include "app/platform/media/media_engine.h"
#include "app/platform/media/video_frame_source.h"
#include "app/platform/media/video_renderer_item.h"

#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

using namespace tarn::platform::media;
using tarn::test::waitUntil;
using namespace std::chrono_literals;

namespace {
// Left half red, right half blue, 40 x 20.
QImage halves() {
  QImage img(40, 20, QImage::Format_RGBX8888);
  QPainter p(&img);
  p.fillRect(0, 0, 20, 20, Qt::red);
  p.fillRect(20, 0, 20, 20, Qt::blue);
  return img;
}

QImage render(VideoRendererItem& item, QQuickWindow& window) {
  item.setParentItem(window.contentItem());
  item.setSize(QSizeF(100, 100));
  window.resize(100, 100);
  window.show();
  return window.grabWindow();
}
}  // namespace

TEST(VideoRenderer, FitsTheFrameAndMirrorsOnRequest) {
  VideoFrameSource source;
  source.deliverFrame(halves());
  QQuickWindow window;
  window.setColor(Qt::black);
  VideoRendererItem item;
  item.setSource(&source);
  EXPECT_EQ(item.frameSize(), QSize(40, 20));
  QImage shot = render(item, window).convertToFormat(QImage::Format_RGB32);
  // Fitted: 100 x 50 in the middle, black bars above and below.
  EXPECT_EQ(QColor(shot.pixel(10, 50)), QColor(Qt::red));
  EXPECT_EQ(QColor(shot.pixel(90, 50)), QColor(Qt::blue));
  EXPECT_EQ(QColor(shot.pixel(50, 5)), QColor(Qt::black));
  item.setMirrored(true);
  shot = window.grabWindow().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(QColor(shot.pixel(10, 50)), QColor(Qt::blue));
  item.setMirrored(false);
  item.setCover(true);
  shot = window.grabWindow().convertToFormat(QImage::Format_RGB32);
  EXPECT_NE(QColor(shot.pixel(50, 5)), QColor(Qt::black));  // covering: no bars
}

TEST(VideoRenderer, WithoutSourceOrFrameNothingIsPainted) {
  QQuickWindow window;
  window.setColor(Qt::black);
  VideoRendererItem item;
  const QImage shot = render(item, window).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(QColor(shot.pixel(50, 50)), QColor(Qt::black));
}

// A renderer waiting for its first frame (a viewer not yet playing) keeps no surface of its
// size; the frame that comes later is painted, and once the source is gone nothing is.
TEST(VideoRenderer, AFrameThatComesLaterIsPaintedAndNoSurfaceIsKeptBeforeIt) {
  VideoFrameSource source;
  QQuickWindow window;
  window.setColor(Qt::black);
  VideoRendererItem item;
  item.setSource(&source);
  QImage shot = render(item, window).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(QColor(shot.pixel(50, 50)), QColor(Qt::black));
  EXPECT_FALSE(item.flags() & QQuickItem::ItemHasContents);
  source.deliverFrame(halves());
  EXPECT_TRUE(waitUntil([&] {
    shot = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    return QColor(shot.pixel(10, 50)) == QColor(Qt::red) && QColor(shot.pixel(90, 50)) == QColor(Qt::blue);
  }));
  item.setSource(nullptr);
  EXPECT_TRUE(waitUntil([&] {
    shot = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    return QColor(shot.pixel(10, 50)) == QColor(Qt::black);
  }));
}

TEST(VideoRenderer, SelfViewOfALocalCameraTrackGetsFrames) {
  EngineOptions o;
  o.sources = EngineOptions::Sources::test;
  MediaEngine engine(o);
  MediaStream cam = engine.getUserMedia(std::nullopt, VideoConstraints{});
  ASSERT_EQ(cam.videoTracks().size(), 1);
  auto frames = engine.preview(cam.videoTracks().first());
  ASSERT_TRUE(frames);
  EXPECT_EQ(engine.preview(cam.videoTracks().first()), frames);  // one per track
  ASSERT_TRUE(waitUntil([&] { return frames->frames() > 3; }, 5s));
  EXPECT_EQ(frames->size(), QSize(320, 240));
  cam.videoTracks().first()->stop();
}
