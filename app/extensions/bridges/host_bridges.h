#pragma once
// The mobile host bridges this desktop host does not have: the watch ("com.quorvane.velk/watch"),
// the home-screen widgets ("com.quorvane.velk/widgets"), the native call bridge
// ("com.quorvane.velk/voip"), focus mirroring ("com.quorvane.velk/device_dnd") and the car screen.
// Each service hangs on a provider that is none here, so none is created; what is kept is the
// pure part of their messages, which a host that has them would use. Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::extensions {

inline constexpr char kWatchChannel[] = "com.quorvane.velk/watch";
inline constexpr char kWidgetsChannel[] = "com.quorvane.velk/widgets";
inline constexpr char kVoipChannel[] = "com.quorvane.velk/voip";

struct WatchStatus {
  bool supported = false;
  bool paired = false;
  bool installed = false;
  bool operator==(const WatchStatus&) const = default;
};

// The "status" reply: a map whose values count only when they are the boolean true.
WatchStatus watchStatusOf(const QVariant& reply);
// The host's watch status; a host without the channel gives all false.
QCoro::Task<WatchStatus> readWatchStatus(platform::ChannelHub& hub);
extern const platform::FutureProvider<WatchStatus> watchStatusProvider;
// Why no hand-off can start for this status, or none when a watch app is there.
std::optional<QString> watchUnavailableDetail(const WatchStatus& status);

enum class WatchPairResult { sent, noWatch, failed, deviceLimit, sendFailed };
struct WatchSendOutcome {
  WatchPairResult result = WatchPairResult::sendFailed;
  QString detail;
  bool handed = false;  // the session counts as handed to the watch
  bool operator==(const WatchSendOutcome&) const = default;
};
// The "send" reply: {"ok", "detail", "step"} or the boolean true; anything else refuses.
WatchSendOutcome watchSendOutcomeOf(const QVariant& reply);
// The "send" arguments for an onboarding link; none for a link the server should not have sent.
std::optional<QVariantMap> watchSendArguments(const QString& onboardingLink);

// Widget texts: controls become spaces, trimmed, at most 64 characters; none when empty.
std::optional<QString> sanitizeWidgetText(const std::optional<QString>& text);
QString cutWidgetText(const QString& text);

// The services of the bridges: none on this host.
class WatchLink;
class WidgetSync;
class CarScreenService;
class NativeCallBridge;
extern const platform::Provider<std::shared_ptr<WatchLink>> watchLinkProvider;
extern const platform::Provider<std::shared_ptr<WidgetSync>> widgetSyncServiceProvider;
extern const platform::Provider<std::shared_ptr<CarScreenService>> carScreenServiceProvider;
extern const platform::Provider<std::shared_ptr<NativeCallBridge>> nativeCallBridgeProvider;

}  // namespace tarn::extensions
