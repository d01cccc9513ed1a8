#include "app/design/rules/painters.h"

#include "app/design/rules/controls.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace tarn::design {

namespace {
constexpr double kPi = 3.14159265358979323846;
double deg(double rad) { return rad * 180.0 / kPi; }

// Arc along rect, clockwise from angle a (radians from +x, y down) sweeping s.
void arcPath(QPainterPath& path, const QRectF& r, double a, double s) {
  // QPainterPath angles run counter-clockwise in degrees with y up.
  path.arcMoveTo(r, -deg(a));
  path.arcTo(r, -deg(a), -deg(s));
}
}  // namespace

QPainterPath roundedRectPath(const QRectF& r, const CornerRadii& c) {
  QPainterPath p;
  const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
  auto cl = [&](double v) { return std::clamp(v, 0.0, std::min(w, h) / 2); };
  const double tl = cl(c.topLeft), tr = cl(c.topRight), br = cl(c.bottomRight), bl = cl(c.bottomLeft);
  p.moveTo(x + tl, y);
  p.lineTo(x + w - tr, y);
  if (tr > 0) p.arcTo(QRectF(x + w - 2 * tr, y, 2 * tr, 2 * tr), 90, -90);
  p.lineTo(x + w, y + h - br);
  if (br > 0) p.arcTo(QRectF(x + w - 2 * br, y + h - 2 * br, 2 * br, 2 * br), 0, -90);
  p.lineTo(x + bl, y + h);
  if (bl > 0) p.arcTo(QRectF(x, y + h - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  p.lineTo(x, y + tl);
  if (tl > 0) p.arcTo(QRectF(x, y, 2 * tl, 2 * tl), 180, -90);
  p.closeSubpath();
  return p;
}

QList<RingArc> presenceRingArcs(TarnPresence p) {
  QList<RingArc> arcs;
  if (p == TarnPresence::away) arcs << RingArc{-1.2, 5.54};
  if (p == TarnPresence::busy)
    for (int j = 0; j < 12; ++j) arcs << RingArc{j * 0.5236, 0.3};
  return arcs;
}

void paintPresenceRing(QPainter& p, QSizeF size, const QColor& colour, double sw, TarnPresence presence,
                       const QColor& outline) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(QPointF(0, 0), size).adjusted(sw / 2, sw / 2, -sw / 2, -sw / 2);
  QPen pen(presence == TarnPresence::offline ? withAlpha(colour, 0.6) : colour, sw);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const auto arcs = presenceRingArcs(presence);
  if (arcs.isEmpty()) {
    p.drawEllipse(r);
  } else {
    for (const RingArc& a : arcs) {
      QPainterPath path;
      arcPath(path, r, a.start, a.sweep);
      p.drawPath(path);
    }
  }
  if (presence == TarnPresence::dnd) {
    const double w = size.width(), h = size.height();
    const QRectF pill(0.85 * w - 0.16 * w, 0.85 * h - 0.09 * w, 0.32 * w, 0.18 * w);
    p.setPen(Qt::NoPen);
    p.setBrush(outline);
    p.drawRoundedRect(pill.adjusted(-1.5, -1.5, 1.5, 1.5), 0.09 * w + 1.5, 0.09 * w + 1.5);
    p.setBrush(colour);
    p.drawRoundedRect(pill, 0.09 * w, 0.09 * w);
  }
  p.restore();
}

double sheenBandHeight(double h) { return std::clamp(0.45 * h, 0.0, 28.0); }

void paintGlassSheen(QPainter& p, QSizeF size, const CornerRadii& radii, bool dark) {
  const double w = size.width(), h = size.height();
  if (!(w > 0) || !(h > 0)) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF R(0, 0, w, h);
  const QPainterPath rp = roundedRectPath(R, radii);
  CornerRadii inner{std::max(0.0, radii.topLeft - 0.5), std::max(0.0, radii.topRight - 0.5),
                    std::max(0.0, radii.bottomRight - 0.5), std::max(0.0, radii.bottomLeft - 0.5)};
  const QPainterPath rp2 = roundedRectPath(R.adjusted(0.5, 0.5, -0.5, -0.5), inner);
  const double a = dark ? 0.42 : 0.95;
  QLinearGradient g(QPointF(0, 0), QPointF(w, h));
  g.setColorAt(0, withAlpha(Qt::white, a));
  g.setColorAt(0.38, withAlpha(Qt::white, 0.18 * a));
  g.setColorAt(0.62, withAlpha(Qt::white, 0.12 * a));
  g.setColorAt(1.0, withAlpha(Qt::white, 0.55 * a));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QBrush(g), 1));
  p.drawPath(rp2);
  p.setPen(QPen(QColor(0, 0, 0, dark ? 64 : 20), 0.5));
  p.drawPath(rp);
  const double s = sheenBandHeight(h);
  if (s > 0) {
    p.setClipPath(rp);
    QLinearGradient band(QPointF(0, 0), QPointF(0, s));
    band.setColorAt(0, withAlpha(Qt::white, dark ? 0.07 : 0.28));
    band.setColorAt(1, withAlpha(Qt::white, 0));
    p.fillRect(QRectF(0, 0, w, s), band);
  }
  p.restore();
}

BrandMarkTransform brandMarkTransform(double a, bool background) {
  if (background) return {0, 0, a / 1024.0};
  const double k = a / 684.0;
  // translate (0, (a - 436 k) / 2), scale k, translate (-172, -296)
  return {-172 * k, (a - 436 * k) / 2 - 296 * k, k};
}

QPainterPath brandMarkStrokePath() {
  QPainterPath path;
  path.moveTo(224, 732);
  path.lineTo(224, 448);
  path.arcTo(QRectF(224, 348, 200, 200), 180, -180);
  path.lineTo(424, 732);
  path.moveTo(424, 448);
  path.arcTo(QRectF(424, 348, 200, 200), 180, -180);
  path.lineTo(624, 732);
  return path;
}

void paintBrandMark(QPainter& p, QSizeF size, const QColor& stroke, const QColor& dot, std::optional<QColor> bg) {
  const double a = std::min(size.width(), size.height());
  if (!(a > 0)) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (bg) {
    p.setPen(Qt::NoPen);
    p.setBrush(*bg);
    p.drawRoundedRect(QRectF(0, 0, a, a), 0.225 * a, 0.225 * a);
  }
  const BrandMarkTransform t = brandMarkTransform(a, bg.has_value());
  p.translate(t.dx, t.dy);
  p.scale(t.scale, t.scale);
  QPen pen(stroke, 104);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(brandMarkStrokePath());
  p.setPen(Qt::NoPen);
  p.setBrush(dot);
  p.drawEllipse(QPointF(792, 668), 64, 64);
  p.restore();
}

void paintScanFrame(QPainter& p, QSizeF size) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(Qt::white, 4);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  const double w = size.width(), h = size.height(), L = 36;
  p.drawLine(QPointF(0, 0), QPointF(L, 0));
  p.drawLine(QPointF(0, 0), QPointF(0, L));
  p.drawLine(QPointF(w, 0), QPointF(w - L, 0));
  p.drawLine(QPointF(w, 0), QPointF(w, L));
  p.drawLine(QPointF(0, h), QPointF(L, h));
  p.drawLine(QPointF(0, h), QPointF(0, h - L));
  p.drawLine(QPointF(w, h), QPointF(w - L, h));
  p.drawLine(QPointF(w, h), QPointF(w, h - L));
  p.restore();
}

void paintCropMask(QPainter& p, QSizeF size) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(QPointF(0, 0), size);
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  path.addRect(r);
  path.addEllipse(r);
  p.fillPath(path, QColor(0, 0, 0, int(std::lround(0.6 * 255))));
  p.setPen(QPen(withAlpha(Qt::white, 0.8), 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
  p.restore();
}

void paintWaveform(QPainter& p, QSizeF size, const QList<int>& samples, double progress, const QColor& upcoming,
                   const QColor& played) {
  double sw = 1;
  const auto bars = waveformBars(samples, progress, size.width(), size.height(), &sw);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  for (const WaveBar& b : bars) {
    QPen pen(b.played ? played : upcoming, sw);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(b.x, b.y1), QPointF(b.x, b.y2));
  }
  p.restore();
}

QPainterPath bubblePath(QSizeF size, bool hasTail, bool tailOnRight) {
  const double w = size.width(), h = size.height();
  CornerRadii r{16, 16, 16, 16};
  if (hasTail && !tailOnRight) r.topLeft = 3;
  if (hasTail && tailOnRight) r.topRight = 3;
  QPainterPath body = roundedRectPath(QRectF(0, 0, w, h), r);
  if (!hasTail) return body;
  QPainterPath tail;
  if (tailOnRight) {
    tail.moveTo(w - 3, 0);
    tail.lineTo(w + 7, 0);
    tail.quadTo(w + 1, 4, w, 10);
  } else {
    tail.moveTo(3, 0);
    tail.lineTo(-7, 0);
    tail.quadTo(-1, 4, 0, 10);
  }
  tail.closeSubpath();
  return body.united(tail);
}

void paintBubble(QPainter& p, QSizeF size, bool hasTail, bool tailOnRight, const QColor& fill,
                 std::optional<QColor> border) {
  const QPainterPath path = bubblePath(size, hasTail, tailOnRight);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(path, fill);
  if (border) p.strokePath(path, QPen(*border, 0.5));
  p.restore();
}

}  // namespace tarn::design
