#pragma once
// The headset's button and the desktop's media keys act on calls. The host's channel
// "velk/headset" offers them (MPRIS on Linux): App starts it, tells it whether a call runs (only
// when that changes, so the desktop routes the button here while one does) and takes its
// "button" calls: "hook" answers the ringing call, else hangs up the current live call; "mute"
// toggles the current live call's microphone. The current live call is the newest call that is
// neither ringing for us nor ended. A host without the channel answers "not implemented", and
// the buttons simply never come. The desktop options' headset switch starts and stops it
// (follow): until started and once stopped the host hears nothing of the calls and its buttons
// do nothing.
// Threading: event loop only. The object removes its handler when it goes.

#include "app/call/media/call_info.h"
#include "app/platform/async/alive.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::desktop {

inline constexpr const char* kHeadsetChannelName = "velk/headset";

// What a button does to these calls: the call to answer, hang up or (un)mute, if any.
struct HeadsetAction {
  enum class Kind { answer, hangUp, mute, unmute };
  Kind kind;
  QString callId;
  bool operator==(const HeadsetAction&) const = default;
};
std::optional<HeadsetAction> headsetActionFor(const QString& button, const QList<call::CallInfo>& calls);

class HeadsetCalls {
 public:
  struct Parts {
    std::function<QList<call::CallInfo>()> calls;
    std::function<QCoro::Task<void>(HeadsetAction)> act;
  };
  HeadsetCalls(Parts parts, platform::ChannelHub& hub);
  ~HeadsetCalls();
  HeadsetCalls(const HeadsetCalls&) = delete;
  HeadsetCalls& operator=(const HeadsetCalls&) = delete;

  // Asks the host to start; false when it cannot (logged, never thrown).
  QCoro::Task<bool> start();
  // Asks the host to stop; a failure is logged, and the calls are not followed either way.
  QCoro::Task<void> stop();
  // The switch (off until the first call): starts or stops to match `on`, one request at a
  // time; a switch flipped while a request runs is applied when it ends. A start the host
  // refused is not retried until the switch goes off and on again.
  void follow(bool on);
  bool started() const { return started_; }
  // The call list changed: the host hears whether one runs, only when that changed.
  void callsChanged();
  // A button as the host sends it (tests call it directly).
  QCoro::Task<void> press(QString button);

 private:
  Parts parts_;
  platform::ChannelHub& hub_;
  QCoro::Task<void> applySwitch();

  std::optional<bool> toldActive_;
  bool started_ = false;
  bool wanted_ = false;
  bool following_ = false;
  platform::Lifetime alive_;
};

}  // namespace tarn::desktop
