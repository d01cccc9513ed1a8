#pragma once
// PhoneController: the softphone of the active account. It turns a sign-in into a registered
// line (provisioning through the SIP set-up service, then the engine's start) and keeps
// PhoneState from the engine's streams. Beside it, each on its own concern: the call actions
// and their guard (PhoneCallActions, actions()), the watch over the line's registration and its
// repairs (PhoneLineWatch, lineWatch()) and the ICE servers with their TURN credential refresh
// (PhoneTurnCredentials, turn()).
//
// Threading and ownership: event loop only. The controller owns the engine (attached on first
// use) and never holds a call: it acts on calls by Call-ID. A start generation makes the results
// of a superseded start, stop or retry fall away. On quit the engine stops within its 2 s
// budget: hang-ups and the un-REGISTER together.

#include "app/call/engine/multi_line_sip_engine.h"
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/call/phone/network_changes.h"
#include "app/call/phone/phone_call_actions.h"
#include "app/call/phone/phone_line_watch.h"
#include "app/call/phone/phone_state.h"
#include "app/call/phone/phone_turn_credentials.h"
#include "app/call/public/sip_setup_failure.h"
#include "app/call/public/sip_setup_service.h"
#include "app/core/accounts/auth_state.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::call {

// The caller ID an outgoing call presents: a number (none: the server's default) and whether
// the number is withheld.
struct CallerIdDecision {
  std::optional<QString> number;
  bool withheld = false;
};

// Chooses the caller ID of each outgoing call; the app's reads the account's caller-ID settings
// and the numbers the server offers.
class CallerIdSource {
 public:
  virtual ~CallerIdSource() = default;
  virtual CallerIdDecision decide(const QString& number) const = 0;
};

class PhoneController final : public platform::Notifier<PhoneState> {
 public:
  static constexpr platform::Millis kSetupRetry{30000};

  // What the controller is made of; the app's come from phoneControllerPartsProvider.
  struct Parts {
    std::shared_ptr<MediaSessionFactory> media;
    WebRtcSipEngine::PushParamsSource pushParams;
    sip::SipConnector connector;
    std::function<SipSetupService()> setupService;       // the active account's, made for each use
    std::function<QCoro::Task<void>()> onDeviceRevoked;  // hands the account to the sign-in side
    // Remembers the line's extension on the active saved account (the account list shows it).
    std::function<void(const QString& extension)> rememberExtension;
    // The line is set up: the device the store keeps now is the one it runs on.
    std::function<void()> lineReady;
    bool listenToSignIn = true;  // start and stop with the sign-in state
    // The active account's id (the primary line's).
    std::function<QString()> activeAccountId;
    // The caller ID of a dialled number (none: the server's default, not withheld).
    std::shared_ptr<const CallerIdSource> callerId;
    // The computer's network changes (none: the lines are not told of any).
    std::shared_ptr<NetworkChanges> networkChanges;
    // The server's grading limits for the calls (none: the engine keeps its own).
    std::function<QCoro::Task<std::optional<sip::QualityThresholds>>()> qualityThresholds;
  };

  PhoneController() = default;
  explicit PhoneController(Parts parts) : parts_(std::move(parts)), partsGiven_(true) {}
  ~PhoneController() override;

  PhoneState build(platform::Ref& ref) override;

  // --- start-up
  QCoro::Task<void> start(bool provisionedOnly, bool forceNewDevice = false);
  QCoro::Task<void> stop();
  quint64 generation() const { return generation_; }
  // Stops the line and waits for it on a local loop, at most the engine's stop budget.
  void stopForQuit();
  // The engine of every line; the active account's line is its primary.
  MultiLineSipEngine& attachEngine();
  MultiLineSipEngine* lines() const { return engine_.get(); }
  WebRtcSipEngine* engine() const { return engine_ ? &engine_->primary() : nullptr; }
  // The last stop, for those that must wait until it has finished (none before the first).
  QCoro::Task<void> stopped() const;
  // Run by every start for the account becoming active, before its line is set up (the other
  // accounts' lines give up that account's line there).
  void setBeforeStart(std::function<QCoro::Task<void>(QString accountId)> hook) { beforeStart_ = std::move(hook); }
  // Whether the call lies on another signed-in account's line.
  bool isOnExtraLine(const QString& callId) const { return engine_ && engine_->isOnExtraLine(callId); }

  PhoneCallActions& actions() { return actions_; }
  PhoneLineWatch& lineWatch() { return lineWatch_; }
  PhoneTurnCredentials& turn() { return turn_; }
  const PhoneTurnCredentials& turn() const { return turn_; }

 private:
  friend class PhoneCallActions;
  friend class PhoneLineWatch;
  friend class PhoneTurnCredentials;

  void update(const PhoneStateChange& change);
  void onAuthState(const auth::AuthState* previous, const auth::AuthState& next);
  void onSetupFailure(quint64 generation, const SipSetupFailure& failure, bool provisionedOnly, bool forceNewDevice);
  QCoro::Task<void> deviceRevoked(quint64 generation);
  QCoro::Task<void> applyQualityThresholds(quint64 generation);

  Parts parts_;
  bool partsGiven_ = false;
  std::unique_ptr<MultiLineSipEngine> engine_;
  std::optional<platform::Promise<void>> lastStop_;
  std::function<QCoro::Task<void>(QString accountId)> beforeStart_;
  QObject context_;  // owns the engine and quit connections
  quint64 generation_ = 0;
  bool provisionedOnly_ = false;
  platform::Timer retryTimer_;
  bool forceNewDevice_ = false;
  platform::Clock* clock_ = &platform::systemClock();
  platform::TimerService* timers_ = &platform::systemTimers();
  PhoneCallActions actions_{*this};
  PhoneLineWatch lineWatch_{*this};
  PhoneTurnCredentials turn_{*this};
};

// The app's parts: default media devices, no push parameters on the desktop, the active
// account's set-up service and the sign-in side's handling of a revoked device. keepAlive is
// held by every set-up task, so a provisioning still under way when the app goes finds its
// store alive.
PhoneController::Parts phoneControllerParts(platform::Ref& ref, std::shared_ptr<void> keepAlive = {});
extern const platform::Provider<PhoneController::Parts> phoneControllerPartsProvider;
extern const platform::NotifierProvider<PhoneController> phoneControllerProvider;
// Whether some call of the phone is not ended (the mandatory-update gate waits for it).
extern const platform::Provider<bool> phoneCallLiveProvider;

// Stores an extension on the active saved account of the container's account services, when it
// differs from the one stored.
std::function<void(const QString& extension)> extensionRecorder(platform::ProviderContainer& container);

}  // namespace tarn::call
