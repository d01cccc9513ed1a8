#pragma once
// Where push-to-talk and the Google integration view hook into the app's return to the front.
// Each owner installs its hook while it lives (the subscription ends it):
//   installPttResumeHook     on resumed, a service marked as in the background is marked in the
//                            front and, with an active channel whose labels it holds, tells the
//                            host's push-to-talk bridge that channel's state again
//   GoogleStatusRecheck      on resumed, once the view's connect action opened the Google
//                            authorization page in the browser, the integration status is asked
//                            again, so a connection made there shows at once
// Other lifecycle states do nothing here. Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/platform/screens/app_lifecycle.h"

#include <functional>

namespace tarn::platform {

struct PttResumeTarget {
  std::function<bool()> inBackground;
  std::function<void()> markForeground;
  std::function<bool()> hasActiveChannelWithLabels;
  std::function<void()> announceChannel;
};
[[nodiscard]] Subscription installPttResumeHook(AppLifecycleHub& hub, PttResumeTarget target);

class GoogleStatusRecheck {
 public:
  GoogleStatusRecheck(AppLifecycleHub& hub, std::function<void()> invalidateStatus);
  // The connect action opened the authorization page.
  void markOpened() { opened_ = true; }
  bool opened() const { return opened_; }

 private:
  std::function<void()> invalidate_;
  bool opened_ = false;
  Subscription subscription_;
};

}  // namespace tarn::platform
