#include "app/platform/async/cancel.h"

namespace tarn::platform {

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& o) noexcept {
  if (this != &o) {
    reset();
    state_ = std::move(o.state_);
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

void CancelRegistration::reset() {
  if (auto s = state_.lock(); s && id_ != 0) s->callbacks.erase(id_);
  state_.reset();
  id_ = 0;
}

CancelRegistration CancelToken::onCancel(std::function<void()> fn) const {
  if (!state_) return {};
  if (state_->cancelled) {
    fn();
    return {};
  }
  auto id = state_->nextId++;
  state_->callbacks.emplace(id, std::move(fn));
  return CancelRegistration(state_, id);
}

void CancelSource::cancel() {
  auto s = state_;  // a callback may drop the source
  if (s->cancelled) return;
  s->cancelled = true;
  // A callback may unregister a later one; look each up afresh.
  while (!s->callbacks.empty()) {
    auto it = s->callbacks.begin();
    auto fn = std::move(it->second);
    s->callbacks.erase(it);
    fn();
  }
}

}  // namespace tarn::platform
