#pragma once
// The router's page transition: a new page grows (scale 0.82 to 1.0, fading in) out of the spot
// of the last pointer press when that press is recent, else out of the bottom centre; none when
// the platform asks to reduce motion.

#include <QtCore/QPointF>
#include <QtCore/QSizeF>

#include <optional>

namespace tarn::shell {

inline constexpr double kPageGrowFromScale = 0.82;
inline constexpr int kPageGrowMs = 320;

struct PageTransition {
  bool animate = true;
  bool fromPress = false;
  QPointF alignment{0, 1};  // each coordinate in -1..1 of the view; (0, 1) is the bottom centre
  bool operator==(const PageTransition&) const = default;
  // The alignment as a point of a view of that size.
  QPointF originIn(const QSizeF& size) const;
};

// pressInView: the last press in the view's coordinates when it was at most 4 s ago, else none.
PageTransition pageGrowTransition(const std::optional<QPointF>& pressInView, const QSizeF& viewSize,
                                  bool disableAnimations);

}  // namespace tarn::shell
