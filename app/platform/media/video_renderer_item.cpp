#include "app/platform/media/video_renderer_item.h"

#include "app/platform/media/video_frame_source.h"

#include <QtGui/QPainter>

namespace tarn::platform::media {

VideoRendererItem::VideoRendererItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  // Without a frame the item draws nothing: no surface of its size is kept until one comes.
  setFlag(ItemHasContents, false);
}

QObject* VideoRendererItem::source() const { return source_.data(); }

void VideoRendererItem::setSource(QObject* source) {
  auto* s = qobject_cast<VideoFrameSource*>(source);
  if (s == source_) return;
  disconnect(connection_);
  source_ = s;
  if (s) connection_ = connect(s, &VideoFrameSource::frameChanged, this, &VideoRendererItem::onFrame);
  onFrame();
  emit sourceChanged();
}

void VideoRendererItem::setMirrored(bool on) {
  if (on == mirrored_) return;
  mirrored_ = on;
  update();
  emit mirroredChanged();
}

void VideoRendererItem::setCover(bool on) {
  if (on == cover_) return;
  cover_ = on;
  update();
  emit coverChanged();
}

void VideoRendererItem::onFrame() {
  const QSize size = source_ ? source_->size() : QSize();
  if (size != frameSize_) {
    frameSize_ = size;
    emit frameSizeChanged();
  }
  // Kept once set, so that a frame gone is painted over rather than left standing.
  if (!size.isEmpty()) setFlag(ItemHasContents);
  update();
}

void VideoRendererItem::paint(QPainter* painter) {
  if (!source_) return;
  const QImage frame = source_->frame();
  if (frame.isNull() || width() <= 0 || height() <= 0) return;
  const QSizeF box(width(), height());
  QSizeF target = QSizeF(frame.size()).scaled(box, cover_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  const QRectF rect((box.width() - target.width()) / 2, (box.height() - target.height()) / 2, target.width(),
                    target.height());
  painter->save();
  painter->setClipRect(QRectF(QPointF(0, 0), box));
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  if (mirrored_) {
    painter->translate(box.width(), 0);
    painter->scale(-1, 1);
  }
  painter->drawImage(rect, frame);
  painter->restore();
}

}  // namespace tarn::platform::media
