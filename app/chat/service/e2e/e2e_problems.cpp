/*
 * Holds refusals and the last save error, and calls listeners synchronously on a change.
 * Dismissing moves a per-room count and deletes nothing: with 3 refusals and 2 seen, 1 is unseen.
 */
#include "app/chat/service/e2e/e2e_problems.h"

#include <algorithm>

namespace tarn::chat {

platform::Subscription E2eProblems::onChange(std::function<void()> listener) {
  const int id = nextListener_++;
  listeners_->emplace(id, std::move(listener));
  // Weak, so a subscription cancelled after this object is gone does nothing.
  std::weak_ptr<Listeners> weak = listeners_;
  return platform::Subscription([weak, id] {
    if (const std::shared_ptr<Listeners> listeners = weak.lock()) listeners->erase(id);
  });
}

void E2eProblems::changed() {
  // A copy: a listener may subscribe or cancel while it is told.
  const Listeners listeners = *listeners_;
  // Asking the live map skips a listener that an earlier one cancelled in this round.
  for (const auto& entry : listeners)
    if (listeners_->count(entry.first)) entry.second();
}

void E2eProblems::addRefusal(E2eRefusal refusal) {
  refusals_.append(std::move(refusal));
  changed();
}

void E2eProblems::setSaveError(std::optional<QString> error) {
  // Only none-to-error or error-to-none counts; a new text replacing an old one is stored
  // silently.
  const bool came = error.has_value() != saveError_.has_value();
  saveError_ = std::move(error);
  if (came) changed();
}

int E2eProblems::unseenRefusals(const QString& roomId) const {
  const auto count =
      std::count_if(refusals_.begin(), refusals_.end(), [&](const E2eRefusal& r) { return r.roomId == roomId; });
  return std::max(0, static_cast<int>(count) - seenRefusals_.value(roomId));
}

void E2eProblems::dismissRefusals(const QString& roomId) {
  if (unseenRefusals(roomId) == 0) return;
  seenRefusals_[roomId] += unseenRefusals(roomId);
  changed();
}

}  // namespace tarn::chat
