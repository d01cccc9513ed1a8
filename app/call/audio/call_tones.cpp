/*
 * Plays the ringtone and call tones that fit the phone's state, and provides the players and the
 * service. Each phone state reaches onPhoneState, which runs the ringer separately from the call
 * tones; liveTone_ remembers the tone under way and pending_ holds the one timer that ends or
 * repeats a tone. The stored speaker is loaded early but matched to a device at the first request
 * for an output, after which the players read it from toneOutputDeviceProvider.
 */
#include "app/call/audio/call_tones.h"

#include "app/call/media/audio_settings.h"
#include "app/call/phone/phone_controller.h"
#include "app/platform/async/detach.h"

#include <chrono>
#include <optional>

namespace tarn::call {

CallToneService::CallToneService(std::shared_ptr<TonePlayer> tones, std::shared_ptr<TonePlayer> ringer,
                                 ToneRegion region, platform::TimerService& timers, QObject* parent)
    : QObject(parent), tones_(std::move(tones)), ringer_(std::move(ringer)), region_(region), timers_(timers) {}

CallToneService::~CallToneService() { dispose(); }

// Runs from the provider's disposal and again from the destructor, so it has to stand being called
// twice.
void CallToneService::dispose() {
  pending_.cancel();
  tones_->stop();
  ringer_->stop();
}

void CallToneService::onPhoneState(const PhoneState* previous, const PhoneState& next) {
  // The ringtone follows the calls by itself: it rings while a call comes in alone.
  const bool ring = ringtoneWanted(next.calls);
  // The isPlaying test keeps a further phone state from restarting a ringtone already sounding.
  if (ring && !ringer_->isPlaying())
    ringer_->play(ringtoneAssetPath(region_), true);
  else if (!ring && ringer_->isPlaying())
    ringer_->stop();

  const std::optional<CallTone> live = liveToneFor(next.calls);
  // True once for each ended call: later states carry the same lastEndedCall and compare equal to
  // the previous one. Without a previous state, a call already ended counts as new.
  const bool newlyEnded =
      next.lastEndedCall && (!previous || !previous->lastEndedCall || *previous->lastEndedCall != *next.lastEndedCall);
  if (newlyEnded && !live) {
    // While another call remains there is no end tone, and the normal path below decides.
    const std::optional<CallTone> end = next.calls.isEmpty() ? endToneFor(*next.lastEndedCall) : std::nullopt;
    if (end) {
      // With this cleared, a following state without a live tone returns at the equality test and
      // lets the end tone play out, while a new live tone still counts as a change.
      liveTone_.reset();
      startTone(*end);
      // Set after startTone, which cancels pending_ and would remove this timer.
      pending_ = timers_.singleShot(std::chrono::milliseconds(kEndToneMs), [this] { stopTone(); });
      return;
    }
  }
  // An unchanged tone is left alone, so other phone state changes neither restart it nor reset the
  // waiting timer.
  if (live == liveTone_) return;
  liveTone_ = live;
  if (!live) {
    stopTone();
    return;
  }
  startTone(*live);
  // The repeat calls playTone and not startTone, which would cancel this very timer after one
  // repeat.
  if (*live == CallTone::waiting)
    pending_ = timers_.periodic(std::chrono::milliseconds(kWaitingRepeatMs), [this] { playTone(CallTone::waiting); });
}

void CallToneService::startTone(CallTone tone) {
  pending_.cancel();
  playTone(tone);
}

void CallToneService::playTone(CallTone tone) { tones_->play(toneAssetPath(region_, tone), toneLoops(tone)); }

void CallToneService::stopTone() {
  pending_.cancel();
  tones_->stop();
}

namespace {

// The stored speaker choice not yet matched to a device. Matching lists the devices, which
// starts the media framework, so it waits for the first tone.
struct StoredOutput {
  QString id;
  QString label;
  bool operator==(const StoredOutput&) const = default;
};

const platform::StateProvider<std::optional<StoredOutput>> storedToneOutputProvider(
    QStringLiteral("storedToneOutput"), [](platform::Ref&) { return std::optional<StoredOutput>(); });

// alive expires when the service is disposed. It is tested after the await and before container is
// used, so a late load writes nothing.
QCoro::Task<void> adoptStoredOutput(platform::ProviderContainer* container, std::shared_ptr<AudioSettingsStore> store,
                                    std::weak_ptr<bool> alive) {
  auto loading = store->load();
  const AudioSettings settings = co_await std::move(loading);
  if (alive.expired() || settings.outputId.isEmpty()) co_return;  // none: the system's speaker
  container->readNotifier(storedToneOutputProvider).setState(StoredOutput{settings.outputId, settings.outputLabel});
}

QString toneOutput(platform::ProviderContainer& container) {
  if (const std::optional<StoredOutput> stored = container.read(storedToneOutputProvider)) {
    // Cleared before the matching, so the devices are listed once for a stored choice and later
    // tones go straight to the provider's value.
    container.readNotifier(storedToneOutputProvider).setState(std::nullopt);
    const QString id = pickDevice(stored->id, stored->label, listMediaDevices().outputs);
    container.readNotifier(toneOutputDeviceProvider).setStateIfChanged(id);
  }
  return container.read(toneOutputDeviceProvider);
}

std::shared_ptr<TonePlayer> makePlayer(platform::Ref& ref, const QString& id) {
  platform::ProviderContainer* container = &ref.container();
  // The output is asked for through a callback, so a speaker chosen after the player was made is
  // still found.
  auto player = std::make_shared<TonePlayer>(id, [container] { return toneOutput(*container); });
  ref.onDispose([player] { player->stop(); });
  return player;
}

}  // namespace

const platform::StateProvider<QString> toneOutputDeviceProvider(QStringLiteral("toneOutputDevice"),
                                                                [](platform::Ref&) { return QString(); });

const platform::Provider<ToneRegion> toneRegionProvider(QStringLiteral("toneRegion"),
                                                        [](platform::Ref&) { return systemToneRegion(); });

const platform::Provider<std::shared_ptr<TonePlayer>> tonePlayerProvider(QStringLiteral("tonePlayer"),
                                                                         [](platform::Ref& ref) {
                                                                           return makePlayer(
                                                                               ref, QStringLiteral("velk-call-tones"));
                                                                         });

const platform::Provider<std::shared_ptr<TonePlayer>> ringtonePlayerProvider(
    QStringLiteral("ringtonePlayer"),
    [](platform::Ref& ref) { return makePlayer(ref, QStringLiteral("velk-ringtone")); });

const platform::Provider<KeypadTonePlayer> keypadTonePlayerProvider(
    QStringLiteral("keypadTonePlayer"), [](platform::Ref& ref) -> KeypadTonePlayer {
      auto player = makePlayer(ref, QStringLiteral("velk-keypad-tones"));
      // The returned function shares ownership of the player, which lives as long as either it or
      // the disposal handler does.
      return [player](int low, int high, int ms) { player->play(keypadToneAsset(low, high, ms), false); };
    });

const platform::Provider<std::shared_ptr<CallToneService>> callToneServiceProvider(
    QStringLiteral("callToneService"), [](platform::Ref& ref) {
      auto tones = ref.read(tonePlayerProvider);
      auto ringer = ref.read(ringtonePlayerProvider);
      auto service =
          std::make_shared<CallToneService>(tones, ringer, ref.read(toneRegionProvider), platform::systemTimers());
      auto alive = std::make_shared<bool>(true);
      // After this function returns, the handler holds the last strong reference to alive;
      // resetting it is what makes the weak pointer in adoptStoredOutput expire.
      ref.onDispose([service, alive]() mutable {
        service->dispose();
        alive.reset();
      });
      if (auto store = ref.read(audioSettingsStoreProvider))
        platform::detach(adoptStoredOutput(&ref.container(), store, alive), QStringLiteral("[tones] stored speaker"));
      // A speaker chosen in the settings replaces the stored choice not yet matched.
      ref.listen(toneOutputDeviceProvider, [container = &ref.container()](const QString&) {
        container->readNotifier(storedToneOutputProvider).setStateIfChanged(std::nullopt);
      });
      // The listener takes a plain pointer and so does not own the service; the disposal handler
      // above keeps it alive.
      CallToneService* raw = service.get();
      ref.listen(
          phoneControllerProvider,
          [raw](const PhoneState* previous, const PhoneState& next) { raw->onPhoneState(previous, next); },
          platform::ListenOptions{true});
      return service;
    });

}  // namespace tarn::call
