#include "app/design/qml/painter_items.h"

#include "app/design/rules/painters.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQuick/QQuickWindow>

#include <cmath>

namespace tarn::design {

PainterItem::PainterItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
  connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
  connect(this, &PainterItem::paramsChanged, this, [this] { update(); });
  connect(this, &QQuickItem::visibleChanged, this, [this] {
    if (isVisible()) update();
  });
}

QSGNode* PainterItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) {
  if (!oldNode && !isVisible()) return nullptr;
  return QQuickPaintedItem::updatePaintNode(oldNode, data);
}

void PresenceRingPainterItem::paint(QPainter* p) {
  paintPresenceRing(*p, size(), colour_, sw_, presenceFromString(presence_).value_or(TarnPresence::available),
                    outline_);
}

void GlassSheenPainterItem::paint(QPainter* p) { paintGlassSheen(*p, size(), CornerRadii::all(radius_), dark_); }

void BrandMarkPainterItem::paint(QPainter* p) {
  paintBrandMark(*p, size(), stroke_, dot_, bg_.isValid() ? std::optional<QColor>(bg_) : std::nullopt);
}

void ScanFramePainterItem::paint(QPainter* p) { paintScanFrame(*p, size()); }
void CropMaskPainterItem::paint(QPainter* p) { paintCropMask(*p, size()); }

void WaveformPainterItem::paint(QPainter* p) {
  QList<int> s;
  for (const QVariant& v : samples_) s << v.toInt();
  paintWaveform(*p, size(), s, progress_, upcoming_, played_);
}

void BubblePainterItem::paint(QPainter* p) {
  p->translate(tailRoom_, 0);
  paintBubble(*p, size() - QSizeF(2 * tailRoom_, 0), tail_, right_, fill_,
              border_.isValid() && border_.alpha() > 0 ? std::optional<QColor>(border_) : std::nullopt);
}

void TarnShadowItem::paint(QPainter* p) {
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(Qt::NoPen);
  const QRectF shape = QRectF(QPointF(0, 0), size()).adjusted(kOverhang, kOverhang, -kOverhang, -kOverhang);
  if (shape.width() <= 0 || shape.height() <= 0) return;
  for (const QVariant& v : shadows_) {
    const QVariantMap m = v.toMap();
    const QColor c = m.value("colour").value<QColor>();
    const double blur = std::min(m.value("blur").toDouble(), kOverhang - 8);
    const QRectF r = shape.translated(m.value("x").toDouble(), m.value("y").toDouble());
    // Layered rounded rectangles approximate the Gaussian falloff of the blur radius.
    const int steps = std::max(1, int(std::ceil(blur)));
    const double alphaPer = c.alphaF() / steps;
    for (int i = 0; i < steps; ++i) {
      const double grow = blur * (double(i) / steps) - blur / 2;
      QColor ci = c;
      ci.setAlphaF(std::clamp(alphaPer * 1.0, 0.0, 1.0));
      p->setBrush(ci);
      const QRectF ri = r.adjusted(-grow, -grow, grow, grow);
      const double rr = std::max(0.0, radius_ + grow);
      p->drawRoundedRect(ri, rr, rr);
    }
  }
}

AvatarPhotoPainterItem::AvatarPhotoPainterItem(QQuickItem* parent) : PainterItem(parent) {
  connect(this, &QQuickItem::widthChanged, this, &AvatarPhotoPainterItem::reload);
  connect(this, &QQuickItem::heightChanged, this, &AvatarPhotoPainterItem::reload);
  connect(this, &QQuickItem::windowChanged, this, &AvatarPhotoPainterItem::reload);
}

void AvatarPhotoPainterItem::setSource(const QUrl& source) {
  if (source == source_) return;
  source_ = source;
  loadedSide_ = 0;
  if (!image_.isNull()) {
    image_ = QImage();
    emit readyChanged();
    update();
  }
  emit sourceChanged();
  reload();
}

QByteArray AvatarPhotoPainterItem::bytesOf(const QUrl& source) {
  const QString scheme = source.scheme().toLower();
  if (scheme == u"data") {
    const QByteArray text = source.toString(QUrl::FullyEncoded).toLatin1();
    const qsizetype comma = text.indexOf(',');
    if (comma < 0 || !text.left(comma).endsWith(";base64")) return {};
    return QByteArray::fromBase64(text.mid(comma + 1));
  }
  QString path;
  if (scheme == u"file") path = source.toLocalFile();
  if (scheme == u"qrc") path = u':' + source.path();
  if (path.isEmpty()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QImage AvatarPhotoPainterItem::centreSquare(const QByteArray& bytes, int side) {
  if (bytes.isEmpty() || side <= 0) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
      qint64(size.width()) * size.height() > kMaxPicturePixels)
    return {};
  // Scaled so that the shorter side is the avatar's, never enlarged.
  const int shorter = std::min(size.width(), size.height());
  if (shorter > side) reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatioByExpanding).expandedTo({1, 1}));
  const QImage image = reader.read();
  if (image.isNull()) return {};
  const int square = std::min(image.width(), image.height());
  return image.copy((image.width() - square) / 2, (image.height() - square) / 2, square, square);
}

void AvatarPhotoPainterItem::reload() {
  const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const int side = int(std::ceil(std::max(width(), height()) * dpr));
  if (source_.isEmpty() || side <= 0 || side <= loadedSide_) return;
  loadedSide_ = side;
  const int generation = ++generation_;
  QPointer<AvatarPhotoPainterItem> self(this);
  QThreadPool::globalInstance()->start([self, source = source_, side, generation] {
    QImage image = centreSquare(bytesOf(source), side);
    QObject* target = self.data();
    if (!target) return;
    QMetaObject::invokeMethod(
        target,
        [self, image = std::move(image), generation]() mutable {
          if (!self || generation != self->generation_) return;
          const bool was = self->ready();
          self->image_ = std::move(image);
          if (was != self->ready()) emit self->readyChanged();
          self->update();
        },
        Qt::QueuedConnection);
  });
}

void AvatarPhotoPainterItem::paint(QPainter* p) {
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  p->setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath circle;
  circle.addEllipse(QRectF(0, 0, width(), height()));
  p->setClipPath(circle);
  p->drawImage(QRectF(0, 0, width(), height()), image_);
}

}  // namespace tarn::design
