#pragma once
// Layout rules of the split list/detail view and the picture-in-picture tile.

#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <optional>

namespace tarn::design {

struct SplitLayout {
  bool split = false;    // false: the list alone, no scope
  double listWidth = 0;  // list pane width when split
  double breakpoint = 0;
  bool largeWindow = false;
};
SplitLayout splitLayout(QSizeF window, double available, double listWidth, bool listOnlyInPortrait);

// The width class a view lays out for, from its window's width in logical pixels: expanded from
// 840, medium from 600, else compact (also for a width that is not a number).
types::TarnWidthClass layoutSizeForWidth(double width);

enum class TileCorner { topLeft, topRight, bottomLeft, bottomRight };
std::optional<TileCorner> tileCornerFromString(const QString& s);
QString tileCornerName(TileCorner c);

struct Insets {
  double left = 0, top = 0, right = 0, bottom = 0;
};

struct PipBounds {
  double minX, maxX, minY, maxY;
  QPointF corner(TileCorner c) const;
  QPointF clamp(QPointF p) const;
  TileCorner snap(QPointF p) const;
};
inline constexpr double kPipMargin = 12;
inline constexpr int kPipSettleMs = 180;
PipBounds pipBounds(QSizeF area, QSizeF tile, Insets insets);

}  // namespace tarn::design
