#include "app/call/phone/phone_controller.h"
#include "app/platform/async/handled_failure.h"

#include "app/call/phone/call_quality_settings.h"

#include "app/auth/auth_providers.h"
#include "app/call/media/audio_settings.h"
#include "app/call/public/caller_id.h"
#include "app/call/public/stored_sip_device.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_storage.h"
#include "app/core/identity/device_identity.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <algorithm>
#include <iterator>

namespace tarn::call {

namespace {

// One change built field by field.
template <typename F>
PhoneStateChange changeOf(F fill) {
  PhoneStateChange c;
  fill(c);
  return c;
}

QCoro::Task<void> holdAction(WebRtcSipEngine& engine, QString callId, bool hold, std::shared_ptr<bool> refused) {
  try {
    auto holding = engine.setHold(callId, hold);
    co_await std::move(holding);
  } catch (const SipEngineException& e) {
    if (e.kind() != SipEngineErrorKind::holdFailed) throw;
    *refused = true;
  }
}

// The caller ID the account's settings choose for a number, among the numbers the server offers
// (while they load, the settings' own choice stands).
class SettingsCallerId final : public CallerIdSource {
 public:
  explicit SettingsCallerId(platform::ProviderContainer& container) : container_(container) {}

  CallerIdDecision decide(const QString& number) const override {
    CallerIdController& controller = container_.readNotifier(callerIdControllerProvider);
    const auto options = container_.read(callerIdOptionsProvider);
    std::optional<QList<CallerIdOption>> known;
    if (options.hasValue()) known = options.value();
    return CallerIdDecision{chooseCallerId(controller, number, known), controller.state().withheld};
  }

 private:
  platform::ProviderContainer& container_;
};

}  // namespace

PhoneController::Parts phoneControllerParts(platform::Ref& ref, std::shared_ptr<void> keepAlive) {
  PhoneController::Parts parts;
  // Calls open the microphone and speaker the user chose in the devices settings.
  parts.media = std::make_shared<MediaSessionFactory>(ref.read(audioSettingsStoreProvider));
  platform::ProviderContainer* container = &ref.container();
  parts.setupService = [container, keepAlive] {
    const SipSetupService service = SipSetupService::create(*container);
    if (!keepAlive) return service;
    SipSetupService::Parts p = service.parts();
    p.keepAlive = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(keepAlive, p.keepAlive);
    return SipSetupService(std::move(p));
  };
  parts.onDeviceRevoked = [container]() -> QCoro::Task<void> {
    auth::AuthController* auth = container->read(auth::authControllerProvider);
    if (auth) {
      auto handing = auth->handleDeviceRevoked();
      co_await std::move(handing);
    }
  };
  parts.rememberExtension = extensionRecorder(*container);
  // A first set-up stores the device after the sign-in: this device's id is read again.
  parts.lineReady = [container] {
    container->invalidate(storedSipDeviceId);
    core::deviceSipIdChanged(*container);
  };
  parts.networkChanges = ref.read(networkChangesProvider);
  parts.activeAccountId = [container] {
    core::AccountServices* services = container->read(core::accountServicesProvider);
    return services ? services->activeAccountId().value_or(QString()) : QString();
  };
  // The fetch answers its own failures; only the client's read is left to fail here.
  parts.qualityThresholds = [container]() -> QCoro::Task<std::optional<sip::QualityThresholds>> {
    QCoro::Task<std::optional<sip::QualityThresholds>> fetching = platform::valueOr(
        [container] { return fetchQualityThresholds(container->read(core::apiClientProvider)); },
        std::optional<sip::QualityThresholds>(), "call.phone", "no API client: the phone runs without server features");
    co_return co_await std::move(fetching);
  };
  parts.callerId = std::make_shared<SettingsCallerId>(*container);
  return parts;
}

const platform::Provider<PhoneController::Parts> phoneControllerPartsProvider(QStringLiteral("phoneControllerParts"),
                                                                              [](platform::Ref& ref) {
                                                                                return phoneControllerParts(ref);
                                                                              });

std::function<void(const QString&)> extensionRecorder(platform::ProviderContainer& reader) {
  platform::ProviderContainer* container = &reader;
  return [container](const QString& extension) {
    core::AccountServices* services = container->read(core::accountServicesProvider);
    if (!services) return;
    const auto account = services->accountList().find(services->activeAccountId());
    if (!account || account->extension == extension) return;
    const core::AccountList list =
        services->accountList().upsert(account->withFields(std::nullopt, std::nullopt, extension));
    services->setAccountList(list);
    platform::detach(core::saveAccountList(services->deviceStore(), list), QStringLiteral("phone extension"));
  };
}

const platform::NotifierProvider<PhoneController> phoneControllerProvider(QStringLiteral("phoneController"));

const platform::Provider<bool> phoneCallLiveProvider(QStringLiteral("phoneCallLiveProvider"), [](platform::Ref& ref) {
  return ref.watch(platform::select(phoneControllerProvider, [](const PhoneState& s) { return anyCallLive(s.calls); }));
});

PhoneController::~PhoneController() {
  ++generation_;
  QObject::disconnect(&context_, nullptr, nullptr, nullptr);
}

PhoneState PhoneController::build(platform::Ref& ref) {
  if (!partsGiven_) parts_ = ref.read(phoneControllerPartsProvider);
  if (!parts_.media) parts_.media = std::make_shared<MediaSessionFactory>();
  clock_ = &parts_.media->clock();
  timers_ = &parts_.media->timers();
  if (parts_.listenToSignIn) {
    const platform::AliveGuard alive = this->alive();
    // The first call comes during this build, where no state may be set yet: act a turn later.
    ref.listen(
        auth::authStateProvider,
        [this, alive](const auth::AuthState* previous, const auth::AuthState& next) {
          const auth::AuthState before = previous ? *previous : auth::AuthState{auth::AuthUnknown{}};
          QMetaObject::invokeMethod(
              &context_,
              [this, alive, before, next] {
                if (alive) onAuthState(&before, next);
              },
              Qt::QueuedConnection);
        },
        platform::ListenOptions{true});
  }
  if (QCoreApplication* app = QCoreApplication::instance())
    QObject::connect(app, &QCoreApplication::aboutToQuit, &context_, [this] { stopForQuit(); });
  return PhoneState{};
}

void PhoneController::onAuthState(const auth::AuthState* previous, const auth::AuthState& next) {
  if (auth::isSignInTransition(*previous, next)) {
    const auto& in = std::get<auth::AuthSignedIn>(next);
    platform::detach(start(in.deviceOnly, in.freshSignIn), QStringLiteral("phone start"));
  } else if (auth::isSignOutTransition(*previous, next)) {
    platform::detach(stop(), QStringLiteral("phone stop"));
  }
}

void PhoneController::update(const PhoneStateChange& change) { setState(state().copyWith(change)); }

MultiLineSipEngine& PhoneController::attachEngine() {
  if (engine_) return *engine_;
  if (!parts_.media) parts_.media = std::make_shared<MediaSessionFactory>();
  engine_ = std::make_unique<MultiLineSipEngine>(*parts_.media, parts_.pushParams, parts_.connector);
  const platform::AliveGuard alive = this->alive();
  QObject::connect(engine_.get(), &MultiLineSipEngine::callUpdated, &context_, [this, alive](const CallInfo& info) {
    if (alive) setState(state().withCall(info));
  });
  QObject::connect(engine_.get(), &MultiLineSipEngine::registrationChanged, &context_,
                   [this, alive](const RegistrationStatus& status) {
                     if (alive) onRegistration(status);
                   });
  if (parts_.networkChanges)
    parts_.networkChanges->subscribe(&context_, [this, alive] {
      if (alive) onNetworkChange();
    });
  return *engine_;
}

QCoro::Task<void> PhoneController::stopped() const {
  if (!lastStop_) co_return;
  auto waiting = lastStop_->task();
  co_await std::move(waiting);
}

void PhoneController::onRegistration(const RegistrationStatus& status) {
  PhoneStateChange c;
  c.registration = status;
  // A registered line has no line problem.
  c.clearLineProblem = status.state == RegistrationState::registered;
  update(c);
  switch (status.state) {
    case RegistrationState::registered:
      reprovisionAttempts_ = 0;
      reprovisionTimer_.cancel();
      watchdog_.cancel();
      return;
    case RegistrationState::registering:
      // A server whose name does not resolve, that refuses or whose certificate is not
      // trusted says so at once; the user agent keeps trying.
      if (status.connectProblem) {
        reportSetupProblem(*status.connectProblem,
                           QStringLiteral("connect: ") + types::memberName(*status.connectProblem));
        return;
      }
      if (!watchdog_.isActive() && !state().lineProblem) startRegistrationWatchdog();
      return;
    case RegistrationState::unregistered:
      return;
    case RegistrationState::failed:
      break;
  }
  if (!status.error || *status.error == RegistrationError::server) {
    // The user agent retries the registration itself.
    reportSetupProblem(LineProblem::unreachable, QStringLiteral("server not answering"));
    return;
  }
  switch (*status.error) {
    case RegistrationError::forbidden:
      reportSetupProblem(LineProblem::refused, QStringLiteral("SIP 403"));
      break;
    case RegistrationError::notFound:
      reportSetupProblem(LineProblem::refused, QStringLiteral("SIP 404"));
      break;
    case RegistrationError::credentialsRejected:
      // The first rejection only renews the credentials; the problem shows if that did not help.
      if (reprovisionAttempts_ > 0) reportSetupProblem(LineProblem::refused, QStringLiteral("SIP 401"));
      break;
    case RegistrationError::server:
      break;
  }
  scheduleReprovision(*status.error);
}

void PhoneController::scheduleReprovision(RegistrationError error) {
  if (reprovisionTimer_.isActive()) return;
  constexpr int last = int(std::size(kReprovisionDelays)) - 1;
  const platform::Millis delay = kReprovisionDelays[std::min(reprovisionAttempts_, last)];
  ++reprovisionAttempts_;
  const platform::AliveGuard alive = this->alive();
  const quint64 generation = generation_;
  reprovisionTimer_ = timers_->singleShot(delay, [this, alive, generation, error] {
    if (alive) platform::detach(reprovision(generation, error), QStringLiteral("phone reprovision"));
  });
}

void PhoneController::startRegistrationWatchdog() {
  const platform::AliveGuard alive = this->alive();
  const quint64 generation = generation_;
  watchdog_ = timers_->singleShot(kRegistrationWatchdog, [this, alive, generation] {
    if (!alive || generation != generation_) return;
    // A set-up that failed already says why; a phone that stopped has no line to watch.
    if (state().phase == PhoneSetup::idle || state().phase == PhoneSetup::error) return;
    if (state().registration.state != RegistrationState::registered)
      reportSetupProblem(LineProblem::unreachable, QStringLiteral("timeout"));
  });
}

QCoro::Task<void> PhoneController::retryLine() {
  update(changeOf([&](PhoneStateChange& c) { c.lastAttemptAt = clock_->now(); }));
  retryTimer_.cancel();
  reprovisionTimer_.cancel();
  reprovisionAttempts_ = 0;
  startRegistrationWatchdog();
  if (state().phase == PhoneSetup::ready && engine_) {
    auto reconnecting = engine_->networkChanged();
    co_await std::move(reconnecting);
    co_return;
  }
  auto starting = start(provisionedOnly_, forceNewDevice_);
  co_await std::move(starting);
}

QCoro::Task<RegistrationStatus> PhoneController::refreshRegistration() {
  if (!engine_ || state().phase != PhoneSetup::ready) {
    const RegistrationStatus current = state().registration;
    co_return current;
  }
  const platform::AliveGuard alive = this->alive();
  MultiLineSipEngine* engine = engine_.get();
  bool failed = false;
  try {
    auto again = engine->reRegister();
    co_await std::move(again);
  } catch (const SipEngineException&) {
    failed = true;
  }
  if (failed || !alive || engine_.get() != engine) {
    RegistrationStatus refused;
    refused.state = RegistrationState::failed;
    refused.error = RegistrationError::server;
    co_return refused;
  }
  if (engine->registration().state == RegistrationState::registering) {
    // Whichever comes first: an outcome of the active line or the wait's end.
    platform::Promise<void> settled;
    const QMetaObject::Connection watching = QObject::connect(
        engine, &MultiLineSipEngine::registrationChanged, &context_, [settled](const RegistrationStatus& s) mutable {
          if (s.state != RegistrationState::registering) settled.resolve();
        });
    platform::Timer limit = timers_->singleShot(kRefreshOutcomeWait, [settled]() mutable { settled.resolve(); });
    co_await settled;
    QObject::disconnect(watching);
    if (!alive || engine_.get() != engine) {
      const RegistrationStatus gone = RegistrationStatus{};
      co_return gone;
    }
  }
  const RegistrationStatus outcome = engine->registration();
  co_return outcome;
}

void PhoneController::onNetworkChange() {
  if (!engine_) return;
  // Neither is waited for: the transport reconnects, live calls restart ICE, and TURN
  // credentials close to expiry are fetched again.
  platform::detach(engine_->networkChanged(), QStringLiteral("phone network change"));
  platform::detach(refreshIfExpiring(), QStringLiteral("phone network refresh"));
}

QCoro::Task<void> PhoneController::reprovision(quint64 generation, RegistrationError error) {
  if (generation != generation_) co_return;
  const platform::AliveGuard alive = this->alive();
  update(changeOf([&](PhoneStateChange& c) { c.lastAttemptAt = clock_->now(); }));
  bool registerAgain = provisionedOnly_;
  if (!registerAgain && error != RegistrationError::credentialsRejected) {
    // An identity or user refused with a device the server still lists: the registrar had
    // a passing problem, not our credentials.
    try {
      const SipSetupService service = parts_.setupService();
      auto asking = service.deviceStanding();
      registerAgain = co_await std::move(asking) == DeviceStanding::usable;
    } catch (const SipSetupFailure&) {
      registerAgain = true;
    }
    if (!alive || generation != generation_) co_return;
  }
  if (registerAgain) {
    auto again = reRegister(generation);
    co_await std::move(again);
    co_return;
  }
  std::optional<SipSetupFailure> failure;
  std::optional<SipAccountConfig> config;
  try {
    const SipSetupService service = parts_.setupService();
    auto fetching = service.fetchCredentials();
    config = co_await std::move(fetching);
  } catch (const SipSetupFailure& f) {
    failure = f;
  }
  if (!alive || generation != generation_) co_return;
  if (config && engine_) {
    try {
      auto again = engine_->reRegister(config->authUser, config->password.reveal());
      co_await std::move(again);
    } catch (const SipEngineException&) {
    }
    co_return;
  }
  if (!failure) co_return;
  if (failure->kind == SipSetupFailureKind::deviceRevoked) {
    platform::detach(deviceRevoked(generation), QStringLiteral("phone device revoked"));
    co_return;
  }
  reportSetupProblem(
      failure->kind == SipSetupFailureKind::unreachable ? LineProblem::unreachable : LineProblem::refused,
      QStringLiteral("credentials: ") + failure->code.value_or(types::memberName(failure->kind)));
  scheduleReprovision(error);
}

QCoro::Task<void> PhoneController::reRegister(quint64 generation) {
  if (generation != generation_ || !engine_) co_return;
  try {
    auto again = engine_->reRegister();
    co_await std::move(again);
  } catch (const SipEngineException&) {
  }
}

// --- start-up

QCoro::Task<void> PhoneController::start(bool provisionedOnly, bool forceNewDevice) {
  const quint64 generation = ++generation_;
  const platform::AliveGuard alive = this->alive();
  provisionedOnly_ = provisionedOnly;
  forceNewDevice_ = forceNewDevice;
  retryTimer_.cancel();
  reprovisionTimer_.cancel();
  reprovisionAttempts_ = 0;
  startRegistrationWatchdog();
  {
    PhoneStateChange c;
    c.phase = PhoneSetup::provisioning;
    c.lastAttemptAt = clock_->now();
    c.clearSetupFailure = true;
    update(c);
  }
  const QString activeId = parts_.activeAccountId ? parts_.activeAccountId() : QString();
  if (beforeStart_ && !activeId.isEmpty()) {
    auto detaching = beforeStart_(activeId);
    co_await std::move(detaching);
    if (!alive || generation != generation_) co_return;
  }
  MultiLineSipEngine& engine = attachEngine();
  engine.setPrimaryAccountId(activeId);
  std::optional<SipSetupFailure> failure;
  SipAccountConfig config;
  try {
    const SipSetupService service = parts_.setupService();
    auto getting = provisionedOnly ? service.fromStoredDevice() : service.provision(forceNewDevice);
    config = co_await std::move(getting);
  } catch (const SipSetupFailure& f) {
    failure = f;
  }
  if (!alive || generation != generation_) co_return;
  if (!failure) {
    auto starting = engine.start(config);
    co_await std::move(starting);
    if (!alive || generation != generation_) co_return;
  }
  if (failure) {
    onSetupFailure(generation, *failure, provisionedOnly, forceNewDevice);
    co_return;
  }
  iceServers_ = config.iceServers;
  scheduleCredentialRefresh(generation);
  update(changeOf([&](PhoneStateChange& c) { c.phase = PhoneSetup::ready; }));
  if (parts_.rememberExtension) parts_.rememberExtension(config.user);
  if (parts_.lineReady) parts_.lineReady();
  if (!provisionedOnly) platform::detach(applyQualityThresholds(generation), QStringLiteral("phone quality limits"));
}

QCoro::Task<void> PhoneController::applyQualityThresholds(quint64 generation) {
  if (!parts_.qualityThresholds) co_return;
  const platform::AliveGuard alive = this->alive();
  QCoro::Task<std::optional<sip::QualityThresholds>> fetching = parts_.qualityThresholds();
  const std::optional<sip::QualityThresholds> limits = co_await std::move(fetching);
  if (!alive || !limits || generation != generation_ || !engine_) co_return;
  engine_->setQualityThresholds(*limits);
}

void PhoneController::onSetupFailure(quint64 generation, const SipSetupFailure& failure, bool provisionedOnly,
                                     bool forceNewDevice) {
  switch (failure.kind) {
    case SipSetupFailureKind::deviceRevoked:
      platform::detach(deviceRevoked(generation), QStringLiteral("phone device revoked"));
      return;
    case SipSetupFailureKind::credentialsInvalid:
      update(changeOf([&](PhoneStateChange& c) {
        c.phase = PhoneSetup::error;
        c.setupFailure = failure.kind;
      }));
      reportSetupProblem(LineProblem::refused, QStringLiteral("no stored credentials"));
      return;
    default:
      break;
  }
  update(changeOf([&](PhoneStateChange& c) {
    c.phase = PhoneSetup::error;
    c.setupFailure = failure.kind;
  }));
  if (failure.kind != SipSetupFailureKind::unreachable) return;
  reportSetupProblem(LineProblem::unreachable, QStringLiteral("setup: unreachable"));
  const platform::AliveGuard alive = this->alive();
  retryTimer_ = timers_->singleShot(kSetupRetry, [this, alive, generation, provisionedOnly, forceNewDevice] {
    if (alive && generation == generation_)
      platform::detach(start(provisionedOnly, forceNewDevice), QStringLiteral("phone start retry"));
  });
}

QCoro::Task<void> PhoneController::deviceRevoked(quint64 generation) {
  if (generation != generation_) co_return;
  const platform::AliveGuard alive = this->alive();
  auto stopping = stop();
  co_await std::move(stopping);
  if (!alive) co_return;
  update(changeOf([&](PhoneStateChange& c) {
    c.phase = PhoneSetup::error;
    c.setupFailure = SipSetupFailureKind::deviceRevoked;
  }));
  if (parts_.onDeviceRevoked) {
    auto handing = parts_.onDeviceRevoked();
    co_await std::move(handing);
  }
}

void PhoneController::reportSetupProblem(LineProblem problem, const QString& detail) {
  if (state().registration.state == RegistrationState::registered) return;  // a registered line is never marked
  const bool offline =
      problem == LineProblem::unreachable && parts_.networkChanges && parts_.networkChanges->knownOffline();
  PhoneStateChange c;
  c.lineProblem = offline ? LineProblem::offline : problem;
  c.lineProblemDetail = offline ? QStringLiteral("offline") : detail;
  c.lastAttemptAt = clock_->now();
  update(c);
}

QCoro::Task<void> PhoneController::refreshIfExpiring() {
  if (provisionedOnly_) co_return;
  if (!turnExpiringSoon(iceServers_, clock_->now())) co_return;
  if (!refreshing_) {
    refreshing_ = platform::Promise<void>();
    platform::detach(refreshOnce(generation_), QStringLiteral("turn refresh"));
  }
  if (!refreshing_) co_return;  // already done
  // Whichever comes first: the refresh or the wait's end.
  platform::Promise<void> enough;
  platform::Timer limit = timers_->singleShot(kRefreshWait, [enough]() mutable { enough.resolve(); });
  [](platform::Promise<void> refresh, platform::Promise<void> out) -> QCoro::Task<void> {
    co_await refresh;
    out.resolve();
  }(*refreshing_, enough);
  co_await enough;
}

QCoro::Task<void> PhoneController::refreshOnce(quint64 generation) {
  const platform::AliveGuard alive = this->alive();
  QCoro::Task<platform::Outcome<QList<IceServerConfig>>> fetching =
      platform::outcomeOf([&]() -> QCoro::Task<QList<IceServerConfig>> {
        const SipSetupService service = parts_.setupService();
        QCoro::Task<QList<IceServerConfig>> asking = service.fetchIceServers();
        co_return co_await std::move(asking);
      });
  const platform::Outcome<QList<IceServerConfig>> servers = co_await std::move(fetching);
  const bool setupFailed = !servers && platform::errorAs<SipSetupFailure>(servers.failure());
  if (!alive) co_return;
  platform::Promise<void> done = refreshing_.value_or(platform::Promise<void>());
  refreshing_.reset();
  if (generation == generation_) {
    if (servers) {
      iceServers_ = servers.value();
      if (engine_) engine_->setIceServers(servers.value());
      scheduleCredentialRefresh(generation);
      platform::detach(applyQualityThresholds(generation), QStringLiteral("phone quality limits"));
    } else if (setupFailed) {
      scheduleCredentialRefresh(generation, kRefreshRetry);  // the old servers stay meanwhile
    }
  }
  done.resolve();
  if (!servers && !setupFailed) std::rethrow_exception(servers.failure());
}

void PhoneController::scheduleCredentialRefresh(quint64 generation, std::optional<platform::Millis> delay) {
  credentialRefreshTimer_.cancel();
  if (provisionedOnly_) return;  // without the user's tokens nothing can be asked again
  if (!delay) delay = credentialRefreshDelay(iceServers_, clock_->now());
  if (!delay || generation != generation_) return;
  const platform::AliveGuard alive = this->alive();
  credentialRefreshTimer_ = timers_->singleShot(*delay, [this, alive, generation] {
    if (!alive || generation != generation_ || refreshing_) return;  // a refresh under way arms the next
    refreshing_ = platform::Promise<void>();
    platform::detach(refreshOnce(generation), QStringLiteral("turn refresh"));
  });
}

QCoro::Task<void> PhoneController::stop() {
  ++generation_;
  const platform::AliveGuard alive = this->alive();
  platform::Promise<void> done;
  lastStop_ = done;
  provisionedOnly_ = false;
  iceServers_.clear();
  retryTimer_.cancel();
  credentialRefreshTimer_.cancel();
  reprovisionTimer_.cancel();
  watchdog_.cancel();
  if (engine_) {
    QCoro::Task<platform::Outcome<void>> stopping = platform::outcomeOf([&] { return engine_->stop(); });
    const platform::Outcome<void> stopped = co_await std::move(stopping);
    if (!stopped) {
      done.resolve();
      std::rethrow_exception(stopped.failure());
    }
  }
  done.resolve();
  if (!alive) co_return;
  PhoneState idle;
  idle.lastEndedCall = state().lastEndedCall;
  // The other accounts' lines ring on.
  for (const CallInfo& c : state().calls)
    if (c.lineId) idle.calls << c;
  setState(idle);
}

void PhoneController::stopForQuit() {
  if (!engine_ || (!engine_->isStarted() && engine_->lineIds().isEmpty())) return;
  ++generation_;
  struct Waiting {
    bool done = false;
    QEventLoop loop;
  };
  auto waiting = std::make_shared<Waiting>();
  [](MultiLineSipEngine* engine, std::shared_ptr<Waiting> w) -> QCoro::Task<void> {
    QCoro::Task<bool> stopping = platform::stepOrNote([engine] { return engine->stopAll(); }, "call.phone",
                                                      "the lines did not stop cleanly; the app goes on closing");
    co_await std::move(stopping);
    w->done = true;
    w->loop.quit();
  }(engine_.get(), waiting);
  if (waiting->done) return;
  // The engine bounds its own stop; this only keeps a stuck one from holding the quit.
  QTimer::singleShot(WebRtcSipEngine::kStopBudget + platform::Millis(250), &waiting->loop, &QEventLoop::quit);
  waiting->loop.exec();
}

// --- call actions

std::optional<PhoneActionError> PhoneController::actionErrorFor(SipEngineErrorKind kind) {
  switch (kind) {
    case SipEngineErrorKind::microphoneUnavailable:
      return PhoneActionError::microphone;
    case SipEngineErrorKind::invalidTarget:
      return PhoneActionError::invalidNumber;
    case SipEngineErrorKind::cameraUnavailable:
      return PhoneActionError::camera;
    case SipEngineErrorKind::screenShareUnavailable:
      return PhoneActionError::screenShare;
    case SipEngineErrorKind::videoFailed:
      return PhoneActionError::video;
    default:
      return std::nullopt;
  }
}

QCoro::Task<void> PhoneController::guardedCallAction(Action action, bool skipReadyCheck) {
  auto guarded = guardedCallActionOn(QString(), std::move(action), skipReadyCheck);
  co_await std::move(guarded);
}

QCoro::Task<void> PhoneController::guardedCallActionOn(QString callId, Action action, bool skipReadyCheck) {
  if (!engine_ || (!skipReadyCheck && state().phase != PhoneSetup::ready)) {
    update(changeOf([&](PhoneStateChange& c) { c.error = PhoneActionError::notReady; }));
    co_return;
  }
  const platform::AliveGuard alive = this->alive();
  update(changeOf([&](PhoneStateChange& c) { c.clearError = true; }));
  std::optional<PhoneActionError> error;
  try {
    WebRtcSipEngine& line = callId.isEmpty() ? engine_->primary() : engine_->engineFor(callId);
    auto running = action(line);
    co_await std::move(running);
  } catch (const SipEngineException& e) {
    error = actionErrorFor(e.kind());
  }
  if (error && alive) update(changeOf([&](PhoneStateChange& c) { c.error = error; }));
}

QCoro::Task<void> PhoneController::runCallAction(QString callId, Action action) {
  // A call on another signed-in account's line is handled while our own line is not ready.
  const bool otherLine = isOnExtraLine(callId);
  auto guarded = guardedCallActionOn(callId, std::move(action), otherLine);
  co_await std::move(guarded);
}

QCoro::Task<void> PhoneController::dial(QString number, bool video, std::optional<QString> accountCode) {
  const platform::AliveGuard alive = this->alive();
  auto placed = std::make_shared<QString>();
  const Action action = [this, number, video, accountCode, placed](WebRtcSipEngine& e) {
    return dialWith(e, number, video, accountCode, placed);
  };
  auto guarded = guardedCallAction(action, false);
  co_await std::move(guarded);
  if (!alive || !video || placed->isEmpty() || !engine_) co_return;
  for (const CallInfo& c : engine_->primary().currentCalls())
    if (c.id == *placed && c.video) co_return;
  update(
      changeOf([&](PhoneStateChange& c) { c.error = PhoneActionError::camera; }));  // the call goes on as an audio call
}

QCoro::Task<void> PhoneController::dialWith(WebRtcSipEngine& engine, QString number, bool video,
                                            std::optional<QString> accountCode, std::shared_ptr<QString> placed) {
  auto refreshing = refreshIfExpiring();
  co_await std::move(refreshing);
  const CallerIdDecision cli = parts_.callerId ? parts_.callerId->decide(number) : CallerIdDecision{};
  auto calling = engine.call(number, cli.number, video, cli.withheld, accountCode);
  *placed = co_await std::move(calling);
}

QCoro::Task<void> PhoneController::answer(QString callId, bool video) {
  const Action action = [callId, video](WebRtcSipEngine& e) { return e.answer(callId, video); };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

QCoro::Task<void> PhoneController::decline(QString callId) {
  const Action action = [callId](WebRtcSipEngine& e) { return e.reject(callId, true); };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

QCoro::Task<void> PhoneController::hangUp(QString callId) {
  const Action action = [callId](WebRtcSipEngine& e) { return e.hangUp(callId); };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

QCoro::Task<void> PhoneController::setMuted(QString callId, bool muted) {
  const Action action = [callId, muted](WebRtcSipEngine& e) -> QCoro::Task<void> {
    e.setMuted(callId, muted);
    return []() -> QCoro::Task<void> { co_return; }();
  };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

QCoro::Task<void> PhoneController::setHold(QString callId, bool hold) {
  const platform::AliveGuard alive = this->alive();
  auto refused = std::make_shared<bool>(false);
  const Action action = [callId, hold, refused](WebRtcSipEngine& e) { return holdAction(e, callId, hold, refused); };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
  if (alive && *refused)
    update(changeOf([&](PhoneStateChange& c) { c.error = hold ? PhoneActionError::hold : PhoneActionError::resume; }));
}

QCoro::Task<void> PhoneController::setVideo(QString callId, bool on) {
  const Action action = [callId, on](WebRtcSipEngine& e) { return e.video().setCamera(callId, on); };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

QCoro::Task<void> PhoneController::setScreenShare(QString callId, bool on, std::optional<QString> sourceId) {
  const Action action = [callId, on, sourceId](WebRtcSipEngine& e) {
    return e.video().shareScreen(callId, on, sourceId);
  };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

void PhoneController::markScreenShareFailed() {
  update(changeOf([](PhoneStateChange& c) { c.error = PhoneActionError::screenShare; }));
}

QCoro::Task<void> PhoneController::sendDtmf(QString callId, QString digits, std::optional<int> durationMs) {
  const Action action = [callId, digits, durationMs](WebRtcSipEngine& e) {
    return e.sendDtmf(callId, digits, durationMs);
  };
  auto running = runCallAction(callId, action);
  co_await std::move(running);
}

}  // namespace tarn::call
