#include "app/design/rules/layout.h"

#include <algorithm>
#include <array>

namespace tarn::design {

SplitLayout splitLayout(QSizeF window, double w, double L, bool listOnlyInPortrait) {
  SplitLayout r;
  r.largeWindow = std::min(window.width(), window.height()) >= 600;
  r.breakpoint = r.largeWindow ? 520 : 680;
  if (w < r.breakpoint) return r;
  if (listOnlyInPortrait && r.largeWindow && window.height() > window.width()) return r;
  const double m = w >= 680 ? L : (L - 220) * (w - 520) / 160 + 220;
  r.split = true;
  r.listWidth = std::clamp(0.4 * w, m, std::max(m, L + 80));
  return r;
}

namespace {
constexpr std::array<const char*, 4> kCorners = {"topLeft", "topRight", "bottomLeft", "bottomRight"};
}

std::optional<TileCorner> tileCornerFromString(const QString& s) {
  for (int i = 0; i < 4; ++i)
    if (s == QLatin1String(kCorners[i])) return TileCorner(i);
  return std::nullopt;
}
QString tileCornerName(TileCorner c) { return QLatin1String(kCorners[int(c)]); }

PipBounds pipBounds(QSizeF area, QSizeF tile, Insets in) {
  PipBounds b;
  b.minX = in.left + kPipMargin;
  b.maxX = std::max(b.minX, area.width() - in.right - kPipMargin - tile.width());
  b.minY = in.top + kPipMargin;
  b.maxY = std::max(b.minY, area.height() - in.bottom - kPipMargin - tile.height());
  return b;
}

QPointF PipBounds::corner(TileCorner c) const {
  switch (c) {
    case TileCorner::topLeft:
      return {minX, minY};
    case TileCorner::topRight:
      return {maxX, minY};
    case TileCorner::bottomLeft:
      return {minX, maxY};
    case TileCorner::bottomRight:
      return {maxX, maxY};
  }
  return {minX, minY};
}

QPointF PipBounds::clamp(QPointF p) const { return {std::clamp(p.x(), minX, maxX), std::clamp(p.y(), minY, maxY)}; }

TileCorner PipBounds::snap(QPointF p) const {
  const bool left = p.x() <= (minX + maxX) / 2;
  const bool bottom = p.y() > (minY + maxY) / 2;
  if (bottom) return left ? TileCorner::bottomLeft : TileCorner::bottomRight;
  return left ? TileCorner::topLeft : TileCorner::topRight;
}

types::TarnWidthClass layoutSizeForWidth(double width) {
  // Comparisons with NaN are false, so a width that is not a number falls through to compact.
  if (width >= 840) return types::TarnWidthClass::expanded;
  if (width >= 600) return types::TarnWidthClass::medium;
  return types::TarnWidthClass::compact;
}

}  // namespace tarn::design
