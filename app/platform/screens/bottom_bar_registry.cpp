#include "app/platform/screens/bottom_bar_registry.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <algorithm>

namespace tarn::platform {

BottomBarRegistry& BottomBarRegistry::instance() {
  static auto* r = new BottomBarRegistry();
  return *r;
}

BottomBarRegistry::BottomBarRegistry(QObject* parent) : QObject(parent) {}

Subscription BottomBarRegistry::join(const void* bar, TopEdge topEdge) {
  auto it = std::find_if(bars_.begin(), bars_.end(), [bar](const Bar& b) { return b.key == bar; });
  if (it == bars_.end())
    bars_.push_back({bar, std::move(topEdge)});
  else
    it->topEdge = std::move(topEdge);
  request();
  QPointer<BottomBarRegistry> self(this);
  return Subscription([self, bar] {
    if (self) self->leave(bar);
  });
}

void BottomBarRegistry::leave(const void* bar) {
  std::erase_if(bars_, [bar](const Bar& b) { return b.key == bar; });
  request();
}

void BottomBarRegistry::request() {
  if (pending_) return;
  pending_ = true;
  QPointer<BottomBarRegistry> self(this);
  auto notify = [self] {
    if (!self || !self->pending_) return;
    self->pending_ = false;
    ++self->notifications_;
    emit self->changed();
  };
  if (hook_)
    hook_(std::move(notify));
  else
    QTimer::singleShot(0, this, std::move(notify));
}

std::optional<double> BottomBarRegistry::topEdge() const {
  std::optional<double> top;
  for (const Bar& b : bars_) {
    if (!b.topEdge) continue;
    if (auto y = b.topEdge(); y && (!top || *y < *top)) top = y;
  }
  return top;
}

}  // namespace tarn::platform
