#pragma once
// The flow that follows each ended call: it counts good calls in the stored record and, when the
// rating question is due, asks the platform's in-app review service, waits 2 s, and puts the
// question only while no call runs and a screen is up. One question at a time (the asking flag).
// The platform's parts come in as ReviewHooks; this Linux host has no review service, so its
// hooks answer "not available" and the flow only keeps the count (reviewHooksFor).
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/status/review_prompt.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::status {

struct ReviewHooks {
  std::function<QCoro::Task<std::optional<QByteArray>>()> load;  // the stored record's text, none when absent
  std::function<QCoro::Task<void>(QByteArray)> save;
  std::function<QDateTime()> now;
  std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait;
  std::function<bool()> callInProgress;
  std::function<bool()> screenShown;  // the window's root view has a context on screen
  // The platform's review service: whether it can ask now (a failure counts as no), the
  // question (true: the user said yes) and the store's review request.
  std::function<QCoro::Task<bool>()> reviewAvailable;
  std::function<QCoro::Task<bool>()> askQuestion;
  std::function<QCoro::Task<void>()> requestReview;
};

class ReviewWatcher {
 public:
  static constexpr std::chrono::milliseconds kAskAfter{2000};
  explicit ReviewWatcher(ReviewHooks hooks);
  ~ReviewWatcher();

  // The phone state's last ended call changed to another, non-empty call.
  QCoro::Task<void> onCallEndedForReview(call::CallInfo ended);
  // Once, at the app's start: the first start is remembered.
  QCoro::Task<void> noteFirstSeen();
  bool asking() const { return asking_; }

 private:
  QCoro::Task<ReviewState> loadState();
  QCoro::Task<void> saveState(const ReviewState& state);

  ReviewHooks hooks_;
  bool asking_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The hooks of this host over the run's container: the device-wide secure store, its clock and
// timers, the phone state, the registered root view; no review service.
ReviewHooks reviewHooksFor(platform::ProviderContainer& container);

}  // namespace tarn::status
