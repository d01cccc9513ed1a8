#pragma once
// The design system's vector shapes, painted with QPainter. Each function paints anew from its
// parameters; the QML painter items and the tests both call them.

#include "app/design/rules/tokens.h"

#include <QtCore/QList>
#include <QtCore/QSizeF>
#include <QtGui/QPainterPath>

class QPainter;

namespace tarn::design {

struct CornerRadii {
  double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
  static CornerRadii all(double r) { return {r, r, r, r}; }
};
QPainterPath roundedRectPath(const QRectF& r, const CornerRadii& radii);

// Presence ring: the arcs (start, sweep) drawn for a presence, in radians.
struct RingArc {
  double start, sweep;
};
QList<RingArc> presenceRingArcs(TarnPresence p);  // empty: a full circle
void paintPresenceRing(QPainter& p, QSizeF size, const QColor& colour, double strokeWidth, TarnPresence presence,
                       const QColor& outlineColour);

// Height of the sheen's top band: 0.45 h kept between 0 and 28.
double sheenBandHeight(double h);
void paintGlassSheen(QPainter& p, QSizeF size, const CornerRadii& radii, bool dark);

struct BrandMarkTransform {
  double dx, dy, scale;  // translate (dx, dy) then scale, in grid units from (0, 0)
};
BrandMarkTransform brandMarkTransform(double side, bool background);
QPainterPath brandMarkStrokePath();
void paintBrandMark(QPainter& p, QSizeF size, const QColor& stroke, const QColor& dot, std::optional<QColor> bg);

void paintScanFrame(QPainter& p, QSizeF size);
void paintCropMask(QPainter& p, QSizeF size);
void paintWaveform(QPainter& p, QSizeF size, const QList<int>& samples, double progress, const QColor& upcoming,
                   const QColor& played);

QPainterPath bubblePath(QSizeF size, bool hasTail, bool tailOnRight);
void paintBubble(QPainter& p, QSizeF size, bool hasTail, bool tailOnRight, const QColor& fill,
                 std::optional<QColor> border);

}  // namespace tarn::design
