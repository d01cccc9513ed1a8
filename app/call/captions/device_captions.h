#pragma once
// The host's speech recogniser for live captions, over the method channel
// "com.quorvane.velk/captions" (start, stop, setLocalPaused, supports) and its events on
// "com.quorvane.velk/captions/events". The desktop host has no recogniser: the bridge the app
// is built with is not available, answers "unavailable" to start and false to supports without
// asking the host, and does nothing for the others.
// Threading: event loop only.

#include "app/call/public/captions.h"
#include "app/platform/async/subscription.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <variant>

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::call::captions {

inline const QString kDeviceCaptionsChannel = QStringLiteral("com.quorvane.velk/captions");
inline const QString kDeviceCaptionEventsChannel = QStringLiteral("com.quorvane.velk/captions/events");

class DeviceCaptionsBridge {
 public:
  // `hub`: the process's own by default.
  explicit DeviceCaptionsBridge(bool available = false, platform::ChannelHub* hub = nullptr)
      : available_(available), hub_(hub) {}
  bool available() const { return available_; }
  // None when the recogniser runs; "ok" is none, "permission", "language" and "unavailable" are
  // theirs, any other answer or an error "failed".
  QCoro::Task<std::optional<types::CaptionProblem>> start(QString language) const;
  // Errors are swallowed.
  QCoro::Task<void> stop() const;
  QCoro::Task<void> setLocalPaused(bool paused) const;
  // False for null or an error.
  QCoro::Task<bool> supports(QString language) const;
  // The recogniser's events, raw; nothing without a recogniser.
  [[nodiscard]] platform::Subscription listen(std::function<void(const QVariant&)> onEvent) const;

 private:
  platform::ChannelHub& hub() const;
  bool available_;
  platform::ChannelHub* hub_;
};

// One event of the recogniser: a map with a text "error" is a problem (its word, else
// "failed"); a map with a text "side", an integer "seq" and a text "text" is a line (the user's
// for side "you", final when "final" is true, language from "detectedLanguage"); anything else
// is nothing.
using DeviceCaptionEvent = std::variant<std::monostate, CaptionLine, types::CaptionProblem>;
DeviceCaptionEvent deviceCaptionEvent(const QVariant& event);

}  // namespace tarn::call::captions
