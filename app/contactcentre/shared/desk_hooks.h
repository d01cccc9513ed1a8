#pragma once
// Small hooks other areas call, inert where the desktop host has no counterpart:
//   isFlowNotice       the tag test that tells call-flow notices and approvals apart
//   sendHandoff        the one call on the host's hand-off channel; every failure is dropped
//   WidgetSyncRunner   at most one home-screen widget sync at a time, and exactly one more
//                      after any number of requests made during a run
//   widgetTokensToRevoke  the distinct tokens a sign-out revokes, the stored one first
// The desktop host installs no widgets bridge: widgetSyncProvider gives none and nothing syncs.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::contactcentre {

inline constexpr const char* kHandoffChannel = "com.quorvane.velk/handoff";
inline constexpr const char* kWidgetsChannel = "com.quorvane.velk/widgets";

// True when the tag begins with "flow-notice-" or "flow-approval-" (letter case counts).
bool isFlowNotice(const std::optional<QString>& tag);

// Invokes `method` on the hand-off channel and waits for the host; never fails.
QCoro::Task<void> sendHandoff(platform::ChannelHub& hub, QString method, std::optional<QVariantMap> arguments = {});

class WidgetSyncRunner {
 public:
  using SyncOnce = std::function<QCoro::Task<void>()>;
  explicit WidgetSyncRunner(SyncOnce syncOnce) : syncOnce_(std::move(syncOnce)) {}
  // Completes when the run it started has ended with its reruns; at once when one is running
  // (that run then goes once more). A failing sync clears `running` and fails the call.
  QCoro::Task<void> schedule();
  bool running() const { return running_; }
  bool rerunWanted() const { return rerunWanted_; }

 private:
  SyncOnce syncOnce_;
  bool running_ = false;
  bool rerunWanted_ = false;
};

QStringList widgetTokensToRevoke(const std::optional<QString>& stored, const std::optional<QString>& bridge);

// None on the desktop: no widgets bridge is installed.
extern const platform::Provider<std::shared_ptr<WidgetSyncRunner>> widgetSyncProvider;

}  // namespace tarn::contactcentre
