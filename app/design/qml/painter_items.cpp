#include "app/design/qml/painter_items.h"

#include "app/design/rules/painters.h"

#include <QtGui/QPainter>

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
  paintBubble(*p, size(), tail_, right_, fill_, border_.isValid() ? std::optional<QColor>(border_) : std::nullopt);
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

}  // namespace tarn::design
