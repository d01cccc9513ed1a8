#pragma once
// Services that follow the live calls and turn their changes into side effects: a haptic cue
// when an outgoing call connects or fails, the screen wake lock while a call shows video or a
// shared screen, the release of the screen-capture service when the last share ends, and the
// refresh of the platform's call log. Each lives from the first start of the call screens until
// the container goes (startCallServices).
//
// On this host there are no haptics, no call log of the platform and no capture service to
// release: those parts do nothing. The wake lock goes to the host's wake-lock channel (the
// desktop's screen saver is inhibited while it is held).
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::call {

struct PhoneState;
class BasicAudioRouteController;

inline constexpr const char* kWakeLockChannel = "com.quorvane.velk/plugins/wake_lock";

enum class CallOutcomeHaptic { success, error };

// The cue of an outgoing call's change from previous (none: first seen) to next, if any.
std::optional<CallOutcomeHaptic> outgoingCallCue(const std::optional<CallInfo>& previous, const CallInfo& next);
// Not ended, and the camera (the pending choice while one is pending), the far end's video or
// a shared screen on either side is on.
bool callNeedsScreen(const CallInfo& call);

// The platform's haptic feedback; none on this host.
struct Haptics {
  std::function<void()> impact;
  std::function<void()> vibrate;
};
extern const platform::Provider<std::shared_ptr<Haptics>> hapticsProvider;

class OutgoingCallCues {
 public:
  static constexpr platform::Millis kSuccessPause{90};
  OutgoingCallCues(std::shared_ptr<Haptics> haptics, platform::TimerService& timers);
  void onState(const QList<CallInfo>& calls, const std::optional<CallInfo>& lastEnded);

 private:
  void play(CallOutcomeHaptic cue);
  std::shared_ptr<Haptics> haptics_;
  platform::TimerService& timers_;
  QHash<QString, CallInfo> seen_;
  std::vector<platform::Timer> pauses_;
};

// The screen wake lock of the platform. Failures are the caller's to ignore.
class WakeLock {
 public:
  virtual ~WakeLock() = default;
  virtual QCoro::Task<void> enable() = 0;
  virtual QCoro::Task<void> disable() = 0;
};

// Through the host's wake-lock channel.
class HostWakeLock final : public WakeLock {
 public:
  explicit HostWakeLock(platform::ChannelHub& hub);
  QCoro::Task<void> enable() override;
  QCoro::Task<void> disable() override;

 private:
  platform::ChannelHub& hub_;
};

// The one screen wake lock, held while any holder wants it: the platform lock is switched on at
// the first take and off at the last release, so the end of one holder's use (a call, the
// wallboard) never ends another's.
class WakeLockHolds {
 public:
  explicit WakeLockHolds(std::shared_ptr<WakeLock> lock) : lock_(std::move(lock)) {}
  void take();
  void release();
  int count() const { return count_; }

 private:
  std::shared_ptr<WakeLock> lock_;
  int count_ = 0;
};

// One holder's switch: on and off repeat harmlessly; destruction releases a hold still taken.
class ScreenKeepAwake {
 public:
  explicit ScreenKeepAwake(std::shared_ptr<WakeLockHolds> holds) : holds_(std::move(holds)) {}
  ~ScreenKeepAwake() { off(); }
  ScreenKeepAwake(const ScreenKeepAwake&) = delete;
  ScreenKeepAwake& operator=(const ScreenKeepAwake&) = delete;
  void on();
  void off();
  bool held() const { return held_; }

 private:
  std::shared_ptr<WakeLockHolds> holds_;
  bool held_ = false;
};

// The call engine's hold: taken while a call needs the screen.
class CallWakeLock {
 public:
  explicit CallWakeLock(std::shared_ptr<WakeLockHolds> holds) : hold_(std::move(holds)) {}
  void apply(bool needed) { needed ? hold_.on() : hold_.off(); }
  bool held() const { return hold_.held(); }

 private:
  ScreenKeepAwake hold_;
};

// Releases what screen capture holds; nothing to release on this host.
class ScreenCaptureService {
 public:
  virtual ~ScreenCaptureService() = default;
  virtual void release() {}
};

class ScreenShareWatcher {
 public:
  explicit ScreenShareWatcher(std::shared_ptr<ScreenCaptureService> capture) : capture_(std::move(capture)) {}
  void onSharing(bool sharing);

 private:
  std::shared_ptr<ScreenCaptureService> capture_;
  bool sharing_ = false;
};

// The platform's call log; this host has none, so a refresh does nothing.
class CallLogSink {
 public:
  virtual ~CallLogSink() = default;
  virtual QCoro::Task<void> refresh() { co_return; }
};

class CallLogSync {
 public:
  explicit CallLogSync(std::shared_ptr<CallLogSink> sink) : sink_(std::move(sink)) {}
  void sync(const QList<CallInfo>& calls);

 private:
  void notify();
  std::shared_ptr<CallLogSink> sink_;
  QHash<QString, CallInfo> tracked_;
};

extern const platform::Provider<std::shared_ptr<OutgoingCallCues>> outgoingCallCuesProvider;
extern const platform::Provider<std::shared_ptr<WakeLock>> wakeLockProvider;
extern const platform::Provider<std::shared_ptr<WakeLockHolds>> wakeLockHoldsProvider;
extern const platform::Provider<std::shared_ptr<CallWakeLock>> callWakeLockProvider;
extern const platform::Provider<std::shared_ptr<ScreenCaptureService>> screenCaptureServiceProvider;
extern const platform::Provider<std::shared_ptr<ScreenShareWatcher>> screenShareWatcherProvider;
extern const platform::Provider<std::shared_ptr<CallLogSink>> callLogSinkProvider;
extern const platform::Provider<std::shared_ptr<CallLogSync>> callLogSyncProvider;
// The call screen's output routing: the basic form, as this host has no device source.
extern const platform::Provider<std::shared_ptr<BasicAudioRouteController>> audioRouteServiceProvider;

// Creates the four services (call log, cues, wake lock, screen share) in that order; they live
// until the container goes.
void startCallServices(platform::ProviderContainer& container);

}  // namespace tarn::call
