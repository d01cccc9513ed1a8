#include "app/call/phone/phone_controller.h"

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

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

namespace tarn::call {

namespace {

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
                     if (alive) lineWatch_.onRegistration(status);
                   });
  if (parts_.networkChanges)
    parts_.networkChanges->subscribe(&context_, [this, alive] {
      if (alive) lineWatch_.onNetworkChange();
    });
  return *engine_;
}

QCoro::Task<void> PhoneController::stopped() const {
  if (!lastStop_) co_return;
  auto waiting = lastStop_->task();
  co_await std::move(waiting);
}

// --- start-up

QCoro::Task<void> PhoneController::start(bool provisionedOnly, bool forceNewDevice) {
  const quint64 generation = ++generation_;
  const platform::AliveGuard alive = this->alive();
  provisionedOnly_ = provisionedOnly;
  forceNewDevice_ = forceNewDevice;
  retryTimer_.cancel();
  lineWatch_.restart();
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
  turn_.begin(config.iceServers, generation);
  update(phoneChangeOf([&](PhoneStateChange& c) { c.phase = PhoneSetup::ready; }));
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
      update(phoneChangeOf([&](PhoneStateChange& c) {
        c.phase = PhoneSetup::error;
        c.setupFailure = failure.kind;
      }));
      lineWatch_.reportSetupProblem(LineProblem::refused, QStringLiteral("no stored credentials"));
      return;
    default:
      break;
  }
  update(phoneChangeOf([&](PhoneStateChange& c) {
    c.phase = PhoneSetup::error;
    c.setupFailure = failure.kind;
  }));
  if (failure.kind != SipSetupFailureKind::unreachable) return;
  lineWatch_.reportSetupProblem(LineProblem::unreachable, QStringLiteral("setup: unreachable"));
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
  update(phoneChangeOf([&](PhoneStateChange& c) {
    c.phase = PhoneSetup::error;
    c.setupFailure = SipSetupFailureKind::deviceRevoked;
  }));
  if (parts_.onDeviceRevoked) {
    auto handing = parts_.onDeviceRevoked();
    co_await std::move(handing);
  }
}

QCoro::Task<void> PhoneController::stop() {
  ++generation_;
  const platform::AliveGuard alive = this->alive();
  platform::Promise<void> done;
  lastStop_ = done;
  provisionedOnly_ = false;
  turn_.clear();
  retryTimer_.cancel();
  lineWatch_.cancel();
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

}  // namespace tarn::call
