#pragma once
// The call tones of the running app: CallToneService follows the phone state and plays the
// progress tones (ringback, waiting, busy, congestion, ended) and the ringtone of an incoming
// call through two TonePlayers, to the speaker the user chose.
// Threading: event loop only.

#include "app/call/audio/tone_plan.h"
#include "app/call/audio/tone_player.h"
#include "app/call/phone/deferred_dialer.h"
#include "app/call/phone/phone_state.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>

#include <memory>
#include <optional>

namespace tarn::call {

class CallToneService : public QObject {
  Q_OBJECT

 public:
  // The players are shared: the service may outlive the providers that made them.
  CallToneService(std::shared_ptr<TonePlayer> tones, std::shared_ptr<TonePlayer> ringer, ToneRegion region,
                  platform::TimerService& timers, QObject* parent = nullptr);
  ~CallToneService() override;

  // previous is none for the first state.
  void onPhoneState(const PhoneState* previous, const PhoneState& next);
  std::optional<CallTone> liveTone() const { return liveTone_; }
  ToneRegion region() const { return region_; }
  void dispose();

 private:
  void startTone(CallTone tone);
  void playTone(CallTone tone);
  void stopTone();

  std::shared_ptr<TonePlayer> tones_;
  std::shared_ptr<TonePlayer> ringer_;
  ToneRegion region_;
  platform::TimerService& timers_;
  std::optional<CallTone> liveTone_;
  platform::Timer pending_;  // the end tone's stop or the waiting repeat
};

inline constexpr int kEndToneMs = 4000;
inline constexpr int kWaitingRepeatMs = 10000;

// The output device id the tones play to ("" for the system default); the devices settings
// set it, and it starts from the stored speaker choice.
extern const platform::StateProvider<QString> toneOutputDeviceProvider;
extern const platform::Provider<ToneRegion> toneRegionProvider;
extern const platform::Provider<std::shared_ptr<TonePlayer>> tonePlayerProvider;
extern const platform::Provider<std::shared_ptr<TonePlayer>> ringtonePlayerProvider;
// The keypads' local key tones: one short dual tone at a time on the tones' speaker (a new
// key cuts the one before).
extern const platform::Provider<KeypadTonePlayer> keypadTonePlayerProvider;
// Read once at start-up: the service then lives as long as the container.
extern const platform::Provider<std::shared_ptr<CallToneService>> callToneServiceProvider;

}  // namespace tarn::call
