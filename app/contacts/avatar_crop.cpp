/*
 * Places a picture behind a square, lets it be panned and zoomed, and renders the square as a
 * JPEG. open() decodes on a pool thread and openImage() takes the result; the gestures then change
 * only zoom and pan. placement() derives the rectangle from these, and take() renders that same
 * rectangle, so the output matches the view.
 */
#include "app/contacts/avatar_crop.h"

#include "app/contacts/me_header.h"

#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <algorithm>

namespace tarn::contacts {

// At zoom 1 the shorter edge fills the square: 400 x 200 in a side of 300 gives 600 x 300 at
// (-150, 0).
CropPlacement cropPlacement(QSize image, double side, double zoom, double panX, double panY) {
  if (image.isEmpty() || side <= 0) return {};
  const double base = side / std::min(image.width(), image.height());
  const double w = image.width() * base * zoom, h = image.height() * base * zoom;
  return {(side - w) / 2 + panX, (side - h) / 2 + panY, w, h};
}

QImage renderCrop(const QImage& picture, const CropPlacement& p, double squareSide, int side) {
  if (picture.isNull() || squareSide <= 0 || side <= 0) return {};
  QImage out(side, side, QImage::Format_RGB32);
  // Shows wherever the picture is transparent or doesn't cover the square.
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.scale(side / squareSide, side / squareSide);
  painter.drawImage(QRectF(p.x, p.y, p.width, p.height), picture);
  painter.end();
  return out;
}

double cropSquareSide(double width, double height) {
  // The lower bound wins: 800 x 500 gives 340, but 300 x 300 gives 240 although only 140 is left.
  return std::max(240.0, std::min({420.0, width - 32, height - 160}));
}

QImage readCropPicture(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // Must be set before read(), so that large pictures are decoded smaller: 4096 x 3072 becomes
  // 2048 x 1536.
  if (size.isValid() && std::max(size.width(), size.height()) > 2048)
    reader.setScaledSize(size.scaled(2048, 2048, Qt::KeepAspectRatio));
  return reader.read();
}

AvatarCropState::AvatarCropState(QObject* parent) : QObject(parent) {}

void AvatarCropState::setSide(double side) {
  if (side <= 0 || qFuzzyCompare(side, side_)) return;
  // The pan is kept in square units, so the same part stays in view at another size.
  panX_ *= side / side_;
  // Going from 300 to 450 turns a pan of 20 into 30. side_ changes last because both ratios need
  // the old value.
  panY_ *= side / side_;
  side_ = side;
  emit changed();
}

CropPlacement AvatarCropState::placement() const { return cropPlacement(picture_.size(), side_, zoom_, panX_, panY_); }

void AvatarCropState::open(const QUrl& file) {
  source_ = file;
  // Numbers this pick; an earlier decode still runs to its end, but its result no longer matches
  // and is dropped.
  const quint64 pick = ++opening_;
  picture_ = QImage();
  failed_ = false;
  if (!file.isLocalFile()) {
    openImage(QImage());
    return;
  }
  loading_ = true;
  emit changed();
  // A large photo takes long to decode; the screen keeps drawing meanwhile.
  const QPointer<AvatarCropState> self(this);
  QThreadPool::globalInstance()->start([self, pick, path = file.toLocalFile()] {
    const QImage picture = readCropPicture(path);
    if (QObject* target = self.data())
      QMetaObject::invokeMethod(
          target,
          [self, pick, picture] {
            if (self && pick == self->opening_) self->openImage(picture);
          },
          Qt::QueuedConnection);
  });
}

void AvatarCropState::openImage(const QImage& picture) {
  loading_ = false;
  picture_ = picture;
  failed_ = picture.isNull();
  zoom_ = 1;
  panX_ = panY_ = 0;
  emit changed();
}

void AvatarCropState::close() {
  // Drops the result of a decode still under way.
  ++opening_;
  picture_ = QImage();
  loading_ = false;
  emit changed();
}

void AvatarCropState::pan(double dx, double dy) {
  if (!ready()) return;
  panX_ += dx;
  panY_ += dy;
  emit changed();
}

void AvatarCropState::zoomBy(double factor, double x, double y) {
  if (!ready() || factor <= 0) return;
  const double next = std::clamp(zoom_ * factor, kCropMinZoom, kCropMaxZoom);
  if (qFuzzyCompare(next, zoom_)) return;
  // The point under (x, y) stays there: the picture's top left moves towards or away from it.
  const CropPlacement before = placement();
  // Uses the clamped zoom, so the picture doesn't drift at the limits. A 300 x 300 picture in a
  // side of 300, doubled about (100, 100), gets left -100; centred it would be at -150, so the pan
  // becomes 50.
  const double ratio = next / zoom_;
  const double left = x - (x - before.x) * ratio, top = y - (y - before.y) * ratio;
  zoom_ = next;
  const CropPlacement centred = cropPlacement(picture_.size(), side_, zoom_, 0, 0);
  panX_ = left - centred.x;
  panY_ = top - centred.y;
  emit changed();
}

void AvatarCropState::reset() {
  zoom_ = 1;
  panX_ = panY_ = 0;
  emit changed();
}

QByteArray AvatarCropState::take() {
  const QByteArray jpeg =
      ready() ? encodeAvatarJpeg(renderCrop(picture_, placement(), side_, kAvatarSide)) : QByteArray();
  // Not being ready and a failed encoding both end here; the caller gets empty bytes.
  if (jpeg.isEmpty() && !failed_) {
    failed_ = true;
    emit changed();
  }
  return jpeg;
}

}  // namespace tarn::contacts
