#include "app/call/lines/account_lines_controller.h"

#include "app/call/phone/phone_controller.h"
#include "app/call/setup/account_context.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/session_store.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QMetaObject>

namespace tarn::call {

namespace {
// One failed job never stops the chain: its failure gets a warning line.
template <typename F>
QCoro::Task<void> warnedJob(F job, const char* what) {
  QCoro::Task<bool> running = platform::stepOrTell(std::move(job), [what](const std::exception_ptr& e) {
    qWarning("account lines: %s: %s", what, qPrintable(platform::describeError(e)));
  });
  co_await std::move(running);
}

void cancelTimer(std::map<QString, platform::Timer>& timers, const QString& id) {
  const auto it = timers.find(id);
  if (it == timers.end()) return;
  it->second.cancel();
  timers.erase(it);
}
}  // namespace

AccountLinesController::~AccountLinesController() {
  for (const auto& c : std::as_const(subscriptions_)) QObject::disconnect(c);
  QObject::disconnect(&context_, nullptr, nullptr, nullptr);
}

AccountLinesState AccountLinesController::build(platform::Ref& ref) {
  if (!partsGiven_) parts_ = accountLinesParts(ref.container());
  if (!parts_.clock) parts_.clock = &platform::systemClock();
  if (!parts_.timers) parts_.timers = &platform::systemTimers();
  if (parts_.networkChanges) {
    const platform::AliveGuard alive = this->alive();
    QObject::disconnect(parts_.networkChanges.get(), nullptr, &context_, nullptr);  // a second build
    parts_.networkChanges->subscribe(&context_, [this, alive] {
      if (alive) networkChanged();
    });
  }
  if (!partsGiven_) {
    // A change of the list or of the active account runs a sync (a turn later: no state may be
    // set during a build).
    const platform::AliveGuard alive = this->alive();
    const auto later = [this, alive] {
      QMetaObject::invokeMethod(
          &context_,
          [this, alive] {
            if (alive) scheduleSync();
          },
          Qt::QueuedConnection);
    };
    ref.listen(
        core::accountListProvider, [later](const core::AccountList*, const core::AccountList&) { later(); },
        platform::ListenOptions{true});
    PhoneController& phone = ref.container().readNotifier(phoneControllerProvider);
    phone.setBeforeStart([this, alive](QString accountId) -> QCoro::Task<void> {
      if (!alive) co_return;
      auto detaching = detachFor(std::move(accountId));
      co_await std::move(detaching);
    });
    ref.listen(core::activeAccountIdProvider,
               [later](const std::optional<QString>*, const std::optional<QString>&) { later(); });
  }
  return AccountLinesState{};
}

void AccountLinesController::scheduleSync() { platform::detach(syncLines(), QStringLiteral("account lines sync")); }

QCoro::Task<void> AccountLinesController::syncLines() {
  const platform::AliveGuard alive = this->alive();
  auto job = jobs_.run([this, alive]() -> QCoro::Task<void> {
    if (!alive) co_return;
    QCoro::Task<void> syncing = warnedJob([this] { return syncNow(); }, "sync failed");
    co_await std::move(syncing);
  });
  co_await std::move(job);
}

QCoro::Task<void> AccountLinesController::detachFor(QString accountId) {
  const platform::AliveGuard alive = this->alive();
  auto job = jobs_.run([this, alive, accountId]() -> QCoro::Task<void> {
    if (!alive) co_return;
    QCoro::Task<void> detaching = warnedJob([&] { return detachAccount(accountId); }, "detach failed");
    co_await std::move(detaching);
  });
  co_await std::move(job);
}

void AccountLinesController::setDetachedByUser(const QString& accountId, bool detached) {
  if (detached)
    detachedByUser_.insert(accountId);
  else
    detachedByUser_.remove(accountId);
  scheduleSync();
}

QStringList AccountLinesController::wanted() {
  const QStringList ids = parts_.accountIds ? parts_.accountIds() : QStringList();
  const std::optional<QString> active = parts_.activeId ? parts_.activeId() : std::nullopt;
  for (auto it = detachedByUser_.begin(); it != detachedByUser_.end();) {
    if (ids.contains(*it))
      ++it;
    else
      it = detachedByUser_.erase(it);
  }
  QStringList out;
  for (const QString& id : ids)
    if (id != active && !detachedByUser_.contains(id)) out << id;
  return out;
}

QCoro::Task<void> AccountLinesController::syncNow() {
  MultiLineSipEngine* engine = parts_.engine ? parts_.engine() : nullptr;
  if (!engine) co_return;
  const platform::AliveGuard alive = this->alive();
  const QStringList want = wanted();
  for (const QString& id : engine->lineIds()) {
    if (want.contains(id)) continue;
    auto detaching = detachAccount(id);
    co_await std::move(detaching);
    if (!alive) co_return;
  }
  // Entries of accounts that left without a line (a failed attach) go as well.
  for (const QString& id : state().lines.keys())
    if (!want.contains(id) && !engine->hasLine(id)) {
      forgetLine(id);
      setEntry(id, std::nullopt);
    }
  for (const QString& id : want) {
    if (engine->hasLine(id) || attaching_.contains(id)) continue;
    auto attaching = attachLine(engine, id);
    co_await std::move(attaching);
    if (!alive) co_return;
  }
}

void AccountLinesController::forgetLine(const QString& accountId) {
  cancelTimer(refreshTimers_, accountId);
  cancelTimer(retryTimers_, accountId);
  iceServers_.remove(accountId);
  online_.remove(accountId);
}

QCoro::Task<void> AccountLinesController::detachAccount(QString accountId) {
  forgetLine(accountId);
  if (const auto c = subscriptions_.take(accountId)) QObject::disconnect(c);
  MultiLineSipEngine* engine = parts_.engine ? parts_.engine() : nullptr;
  const platform::AliveGuard alive = this->alive();
  if (engine) {
    auto removing = engine->removeLine(accountId);
    co_await std::move(removing);
  }
  if (alive) setEntry(accountId, std::nullopt);
}

void AccountLinesController::setEntry(const QString& accountId, std::optional<RegistrationStatus> status,
                                      std::optional<SipSetupFailureKind> failure) {
  AccountLinesState next = state();
  if (status)
    next.lines.insert(accountId, *status);
  else
    next.lines.remove(accountId);
  if (failure)
    next.setupFailures.insert(accountId, *failure);
  else
    next.setupFailures.remove(accountId);
  next.online = online_;
  setStateIfChanged(std::move(next));
}

QCoro::Task<void> AccountLinesController::attachLine(MultiLineSipEngine* engine, QString accountId) {
  const platform::AliveGuard alive = this->alive();
  attaching_.insert(accountId);
  cancelTimer(retryTimers_, accountId);
  struct Unmark {
    AccountLinesController* self;
    platform::AliveGuard alive;
    QString id;
    ~Unmark() {
      if (alive) self->attaching_.remove(id);
    }
  } unmark{this, alive, accountId};

  if (parts_.phoneStopped) {
    auto waiting = parts_.phoneStopped();
    co_await std::move(waiting);
    if (!alive) co_return;
  }
  if (!wanted().contains(accountId) || engine->hasLine(accountId)) co_return;
  bool lineAdded = false;
  try {
    auto loading = parts_.storedDevice(accountId);
    const std::optional<StoredSipDevice> device = co_await std::move(loading);
    if (!alive || !device) co_return;  // no device: nothing to show
    auto asking = parts_.hasSignInTokens(accountId);
    const bool signedIn = co_await std::move(asking);
    if (!alive) co_return;
    const SipSetupService service = parts_.setupService(accountId);
    auto configuring = signedIn ? service.provision() : service.fromStoredDevice();
    const SipAccountConfig config = co_await std::move(configuring);
    if (!alive || !wanted().contains(accountId) || engine->hasLine(accountId)) co_return;
    if (parts_.attachEngine) engine = &parts_.attachEngine();
    std::unique_ptr<WebRtcSipEngine> line = engine->makeLine();
    WebRtcSipEngine* raw = line.get();
    if (const auto c = subscriptions_.take(accountId)) QObject::disconnect(c);
    subscriptions_.insert(accountId, QObject::connect(raw, &WebRtcSipEngine::registrationChanged, &context_,
                                                      [this, alive, accountId](const RegistrationStatus& status) {
                                                        if (alive) setEntry(accountId, status);
                                                      }));
    setEntry(accountId, RegistrationStatus{RegistrationState::registering, std::nullopt, std::nullopt});
    lineAdded = true;
    auto adding = engine->addLine(accountId, std::move(line), config);
    co_await std::move(adding);
    if (!alive) co_return;
    if (signedIn) {
      online_.insert(accountId);
      iceServers_.insert(accountId, config.iceServers);
    }
    if (WebRtcSipEngine* added = engine->line(accountId)) setEntry(accountId, added->registration().status());
    if (signedIn) scheduleRefresh(accountId);
  } catch (const SipSetupFailure& failure) {
    if (!alive) co_return;
    if (const auto c = subscriptions_.take(accountId)) QObject::disconnect(c);
    if (lineAdded) platform::detach(engine->removeLine(accountId), QStringLiteral("account line removal"));
    if (failure.kind == SipSetupFailureKind::unreachable || failure.kind == SipSetupFailureKind::server) {
      retryTimers_[accountId] = parts_.timers->singleShot(kRetry, [this, alive] {
        if (alive) scheduleSync();
      });
    }
    qInfo("account lines: the line of an account could not be set up: %s", failure.what());
    setEntry(accountId, RegistrationStatus{RegistrationState::failed, RegistrationError::server, std::nullopt},
             failure.kind);
  } catch (const LineStateError&) {
    // Another attach or the limit got there first.
    if (alive && !engine->hasLine(accountId)) {
      if (const auto c = subscriptions_.take(accountId)) QObject::disconnect(c);
      setEntry(accountId, std::nullopt);
    }
  }
}

void AccountLinesController::scheduleRefresh(const QString& accountId, std::optional<platform::Millis> delay) {
  cancelTimer(refreshTimers_, accountId);
  if (!iceServers_.contains(accountId)) return;
  if (!delay) delay = credentialRefreshDelay(iceServers_.value(accountId), parts_.clock->now());
  if (!delay) return;
  const platform::AliveGuard alive = this->alive();
  refreshTimers_[accountId] = parts_.timers->singleShot(*delay, [this, alive, accountId] {
    if (alive) platform::detach(refreshLineCredentials(accountId), QStringLiteral("account line refresh"));
  });
}

QCoro::Task<void> AccountLinesController::refreshLineCredentials(QString accountId) {
  MultiLineSipEngine* engine = parts_.engine ? parts_.engine() : nullptr;
  WebRtcSipEngine* line = engine ? engine->line(accountId) : nullptr;
  if (!line || !iceServers_.contains(accountId) || refreshing_.contains(accountId)) co_return;
  const platform::AliveGuard alive = this->alive();
  refreshing_.insert(accountId);
  QCoro::Task<std::optional<QList<IceServerConfig>>> fetching = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<QList<IceServerConfig>>> {
        const SipSetupService service = parts_.setupService(accountId);
        QCoro::Task<QList<IceServerConfig>> servers = service.fetchIceServers();
        co_return co_await std::move(servers);
      },
      std::optional<QList<IceServerConfig>>(), "call.lines", "the TURN refresh failed; it is tried again soon");
  const std::optional<QList<IceServerConfig>> fresh = co_await std::move(fetching);
  if (!alive) co_return;
  refreshing_.remove(accountId);
  // Only for the same line, still kept.
  if (engine->line(accountId) != line || !iceServers_.contains(accountId)) co_return;
  if (!fresh) {
    scheduleRefresh(accountId, kRetry);
    co_return;
  }
  iceServers_.insert(accountId, *fresh);
  line->setIceServers(*fresh);
  scheduleRefresh(accountId);
}

void AccountLinesController::networkChanged() {
  if (!retryTimers_.empty()) {
    for (auto& [id, t] : retryTimers_) t.cancel();
    retryTimers_.clear();
    scheduleSync();
  }
  const QDateTime now = parts_.clock->now();
  for (auto it = iceServers_.cbegin(); it != iceServers_.cend(); ++it) {
    if (turnExpiringSoon(it.value(), now))
      platform::detach(refreshLineCredentials(it.key()), QStringLiteral("account line refresh"));
  }
}

// --- the app's parts

AccountLinesController::Parts accountLinesParts(platform::ProviderContainer& reader) {
  platform::ProviderContainer* container = &reader;
  AccountLinesController::Parts parts;
  parts.networkChanges = container->read(networkChangesProvider);
  parts.engine = [container]() -> MultiLineSipEngine* {
    return container->readNotifier(phoneControllerProvider).lines();
  };
  parts.attachEngine = [container]() -> MultiLineSipEngine& {
    return container->readNotifier(phoneControllerProvider).attachEngine();
  };
  parts.phoneStopped = [container] { return container->readNotifier(phoneControllerProvider).stopped(); };
  parts.accountIds = [container] {
    QStringList ids;
    if (core::AccountServices* services = container->read(core::accountServicesProvider))
      for (const core::SavedAccount& a : services->accountList().accounts) ids << a.id;
    return ids;
  };
  parts.activeId = [container]() -> std::optional<QString> {
    core::AccountServices* services = container->read(core::accountServicesProvider);
    return services ? services->activeAccountId() : std::nullopt;
  };
  parts.storedDevice = [container](QString id) -> QCoro::Task<std::optional<StoredSipDevice>> {
    core::AccountServices* services = container->read(core::accountServicesProvider);
    if (!services) co_return std::nullopt;
    auto loading = loadSipDevice(core::AccountStore::forAccount(&services->secureStore(), id));
    co_return co_await std::move(loading);
  };
  parts.hasSignInTokens = [container](QString id) -> QCoro::Task<bool> {
    core::AccountServices* services = container->read(core::accountServicesProvider);
    if (!services) co_return false;
    auto loading = auth::SessionStore::load(core::AccountStore::forAccount(&services->secureStore(), id));
    const auto tokens = co_await std::move(loading);
    co_return tokens.has_value();
  };
  parts.setupService = [container](QString id) { return accountContextFor(*container, id); };
  return parts;
}

const platform::NotifierProvider<AccountLinesController> accountLinesControllerProvider(
    QStringLiteral("accountLinesController"));

}  // namespace tarn::call
