#pragma once
// PhoneController: the softphone of the active account. It turns a sign-in into a registered
// line (provisioning through the SIP set-up service, then the engine's start), keeps PhoneState
// from the engine's streams, and runs every call action through one guard that refuses actions
// while the line is not ready and turns engine failures into a PhoneActionError.
//
// Threading and ownership: event loop only. The controller owns the engine (attached on first
// use) and never holds a call: it acts on calls by Call-ID. A start generation makes the results
// of a superseded start, stop or retry fall away. On quit the engine stops within its 2 s
// budget: hang-ups and the un-REGISTER together.

#include "app/call/engine/multi_line_sip_engine.h"
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/call/phone/network_changes.h"
#include "app/call/phone/phone_state.h"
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
  using Action = std::function<QCoro::Task<void>(WebRtcSipEngine& engine)>;
  static constexpr platform::Millis kSetupRetry{30000};
  static constexpr platform::Millis kRefreshWait{3000};
  static constexpr platform::Millis kRefreshRetry{30000};
  // A registration still under way this long shows the line as unreachable.
  static constexpr platform::Millis kRegistrationWatchdog{25000};
  // Waits before the n-th repair of refused credentials; the last one repeats.
  static constexpr platform::Millis kReprovisionDelays[] = {platform::Millis(0), platform::Millis(15000),
                                                            platform::Millis(60000), platform::Millis(300000),
                                                            platform::Millis(900000)};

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
  // A line problem with its detail and the attempt's time; "unreachable" without any network
  // reads "offline". A registered line is never marked.
  void reportSetupProblem(LineProblem problem, const QString& detail);
  // The line-problem card's retry: a fresh attempt now (registering again when set up, else a
  // new start with the last start's sign-in kind), watched by the registration watchdog.
  QCoro::Task<void> retryLine();
  // The keypad's manual refresh: while set up, every line registers again (a failure reads as
  // failed/server) and the active line's outcome is awaited, at most 10 s while it registers;
  // otherwise the state's registration as it is.
  QCoro::Task<RegistrationStatus> refreshRegistration();
  static constexpr platform::Millis kRefreshOutcomeWait{10000};
  // Before a call: TURN credentials that expire within 30 s are refreshed (one refresh at a
  // time, shared), waiting for it at most 3 s.
  QCoro::Task<void> refreshIfExpiring();
  const QList<IceServerConfig>& iceServers() const { return iceServers_; }
  // A TURN credential refresh was asked for and has not been answered yet.
  bool refreshingTurnCredentials() const { return refreshing_.has_value(); }
  // The registrar refused the credentials, the identity or the user: repair and register again.
  QCoro::Task<void> reprovision(quint64 generation, RegistrationError error);
  QCoro::Task<void> reRegister(quint64 generation);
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

  // --- call actions
  QCoro::Task<void> guardedCallAction(Action action, bool skipReadyCheck = false);
  // The guard over the engine of the line that holds the call.
  QCoro::Task<void> guardedCallActionOn(QString callId, Action action, bool skipReadyCheck);
  QCoro::Task<void> runCallAction(QString callId, Action action);
  QCoro::Task<void> dial(QString number, bool video = false, std::optional<QString> accountCode = std::nullopt);
  QCoro::Task<void> answer(QString callId, bool video = false);
  QCoro::Task<void> decline(QString callId);
  QCoro::Task<void> hangUp(QString callId);
  QCoro::Task<void> setMuted(QString callId, bool muted);
  QCoro::Task<void> setHold(QString callId, bool hold);
  QCoro::Task<void> sendDtmf(QString callId, QString digits, std::optional<int> durationMs = std::nullopt);
  QCoro::Task<void> setVideo(QString callId, bool on);
  QCoro::Task<void> setScreenShare(QString callId, bool on, std::optional<QString> sourceId = std::nullopt);
  // A screen share that failed before it reached the engine.
  void markScreenShareFailed();

  static std::optional<PhoneActionError> actionErrorFor(SipEngineErrorKind kind);

 private:
  void update(const PhoneStateChange& change);
  void onAuthState(const auth::AuthState* previous, const auth::AuthState& next);
  void onSetupFailure(quint64 generation, const SipSetupFailure& failure, bool provisionedOnly, bool forceNewDevice);
  QCoro::Task<void> deviceRevoked(quint64 generation);
  QCoro::Task<void> refreshOnce(quint64 generation);
  // Arms the refresh before the TURN credentials run out (or after `delay`), for this start.
  void scheduleCredentialRefresh(quint64 generation, std::optional<platform::Millis> delay = std::nullopt);
  QCoro::Task<void> applyQualityThresholds(quint64 generation);
  void onRegistration(const RegistrationStatus& status);
  void scheduleReprovision(RegistrationError error);
  void startRegistrationWatchdog();
  void onNetworkChange();
  QCoro::Task<void> dialWith(WebRtcSipEngine& engine, QString number, bool video, std::optional<QString> accountCode,
                             std::shared_ptr<QString> placed);

  Parts parts_;
  bool partsGiven_ = false;
  std::unique_ptr<MultiLineSipEngine> engine_;
  std::optional<platform::Promise<void>> lastStop_;
  std::function<QCoro::Task<void>(QString accountId)> beforeStart_;
  QObject context_;  // owns the engine and quit connections
  quint64 generation_ = 0;
  bool provisionedOnly_ = false;
  QList<IceServerConfig> iceServers_;
  platform::Timer retryTimer_;
  std::optional<platform::Promise<void>> refreshing_;
  platform::Timer credentialRefreshTimer_;
  int reprovisionAttempts_ = 0;
  platform::Timer reprovisionTimer_;
  platform::Timer watchdog_;
  bool forceNewDevice_ = false;
  platform::Clock* clock_ = &platform::systemClock();
  platform::TimerService* timers_ = &platform::systemTimers();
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
