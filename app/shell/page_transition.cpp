#include "app/shell/page_transition.h"

#include <algorithm>

namespace tarn::shell {

QPointF PageTransition::originIn(const QSizeF& size) const {
  return {(alignment.x() + 1) / 2 * size.width(), (alignment.y() + 1) / 2 * size.height()};
}

PageTransition pageGrowTransition(const std::optional<QPointF>& pressInView, const QSizeF& viewSize,
                                  bool disableAnimations) {
  PageTransition t;
  if (disableAnimations) {
    t.animate = false;
    return t;
  }
  // A view without a size has no spot to grow from (and would divide by zero).
  if (!pressInView || !(viewSize.width() > 0) || !(viewSize.height() > 0)) return t;
  const auto axis = [](double at, double extent) { return std::clamp(at / extent * 2 - 1, -1.0, 1.0); };
  t.fromPress = true;
  t.alignment = {axis(pressInView->x(), viewSize.width()), axis(pressInView->y(), viewSize.height())};
  return t;
}

}  // namespace tarn::shell
