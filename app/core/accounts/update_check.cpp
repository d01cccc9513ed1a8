/*
 * Decides whether to offer the user a newer version, and keeps that offer in a notifier's state. A
 * run loads the remembered state, asks the store when that is due, fetches the versions the server
 * names, and combines them all into one offer. Runs start after build, on sign-in, on return to
 * the foreground and by hand, and at most one is active at a time. The coroutines outlive single
 * event loop turns, so they test an alive guard after a wait before they touch the notifier again.
 */
#include "app/core/accounts/update_check.h"
#include "app/platform/async/outcome.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/accounts/me_profile.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/cancel.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/channels/updater_bridge.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QLocale>

namespace tarn::core {

#ifndef TARN_BUILD_VERSION
// Used when the build passes no version of its own.
#define TARN_BUILD_VERSION "0.0.0"
#endif

// When this is false, build() schedules nothing, run() returns at once and foregrounded() is
// ignored.
const platform::Provider<bool> updateChecksEnabledProvider(QStringLiteral("updateChecksEnabledProvider"),
                                                           [](platform::Ref&) { return true; });

const platform::Provider<QString> appVersionProvider(QStringLiteral("appVersionProvider"),
                                                     [](platform::Ref&) { return QStringLiteral(TARN_BUILD_VERSION); });

const platform::Provider<ServerVersionsFetch> serverVersionsProvider(
    QStringLiteral("serverVersionsProvider"), [](platform::Ref& ref) -> ServerVersionsFetch {
      // The selection narrows the sign-in state to one bool, so other changes of that state do not
      // rebuild the fetch function.
      const bool session = ref.watch(
          platform::select(auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); }));
      // Without a session the fetch completes at once with none and no request is sent. The inner
      // lambda captures nothing, so its coroutine does not depend on the temporary closure.
      if (!session)
        return [] { return []() -> QCoro::Task<std::optional<ServerVersions>> { co_return std::nullopt; }(); };
      std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
      auto cancel = std::make_shared<platform::CancelSource>();
      // Cancels a request still under way when this provider is disposed. The returned function
      // holds the API client itself, so the client lives as long as the function does.
      ref.onDispose([cancel] { cancel->cancel(); });
      return [api, token = cancel->token()]() -> QCoro::Task<std::optional<ServerVersions>> {
        // A failed request gives none instead of an error, so an unreachable server does not fail
        // the whole update check.
        QCoro::Task<std::optional<ServerVersions>> reading = platform::valueOr(
            [api, token]() -> QCoro::Task<std::optional<ServerVersions>> {
              QCoro::Task<MeProfile> fetching = api->group<MeApi>().fetchMe(token);
              const MeProfile me = co_await std::move(fetching);
              // One of the two versions is enough for a result; only when both are absent is there
              // nothing to report.
              if (!me.appMinVersion && !me.appRecommendedVersion) co_return std::nullopt;
              co_return ServerVersions{me.appMinVersion, me.appRecommendedVersion};
            },
            std::optional<ServerVersions>(), "core.accounts", "no server versions");
        co_return co_await std::move(reading);
      };
    });

const platform::Provider<InstallSource> installSourceProvider(QStringLiteral("installSourceProvider"),
                                                              [](platform::Ref&) {
                                                                // Judged from the path of the running executable.
                                                                return installSourceOf(
                                                                    QCoreApplication::applicationFilePath());
                                                              });

const platform::Provider<bool> isStoreBuildProvider(QStringLiteral("isStoreBuildProvider"), [](platform::Ref& ref) {
  return ref.watch(installSourceProvider) == InstallSource::store;
});

QCoro::Task<std::optional<StoreRelease>> lookupStoreRelease(QString lookupUrl, QString bundleId, QString country) {
  auto options = std::make_shared<platform::BaseOptions>();
  options->connectTimeout = std::chrono::seconds(10);
  options->receiveTimeout = std::chrono::seconds(10);
  // The client lives in the coroutine's frame, so it stays alive until the reply has arrived.
  platform::HttpClient client(options);
  platform::QueryParameters query;
  query.add(QStringLiteral("bundleId"), bundleId);
  query.add(QStringLiteral("country"), country);
  query.add(QStringLiteral("entity"), QStringLiteral("macSoftware"));
  QCoro::Task<platform::Response> asking = client.request(QStringLiteral("GET"), lookupUrl, {}, std::move(query));
  const platform::Response reply = co_await std::move(asking);
  // A reply that is not a JSON object is passed on as an empty object.
  co_return storeReleaseFromLookup(reply.data.toObject());
}

const platform::Provider<StoreLookup> storeLookupProvider(QStringLiteral("storeLookupProvider"), [](platform::Ref&) {
  return StoreLookup([] {
    // The territory is read at each lookup, not when the provider is built, so a changed system
    // region counts from the next lookup on.
    const QString country = storeCountry(QLocale::territoryToCode(QLocale::system().territory()));
    return lookupStoreRelease(QStringLiteral("https://itunes.apple.com/lookup"), QStringLiteral("com.quorvane.velk"),
                              country);
  });
});

// The pointer is not owning: the store belongs to the account services.
const platform::Provider<SecureStore*> updateStateStoreProvider(
    QStringLiteral("updateStateStoreProvider"),
    [](platform::Ref& ref) { return &ref.watch(accountServicesProvider)->secureStore(); });

namespace {

QCoro::Task<UpdateState> loadUpdateState(SecureStore* store) {
  // A read error is noted and gives a default state, so the check goes on without what was
  // remembered.
  QCoro::Task<UpdateState> reading = platform::valueOr(
      [store]() -> QCoro::Task<UpdateState> {
        QCoro::Task<std::optional<QString>> asking = store->read(QString::fromLatin1(kUpdateStateKey));
        const std::optional<QString> text = co_await std::move(asking);
        co_return updateStateFromText(text);
      },
      UpdateState{}, "core.accounts", "the update state was not read");
  co_return co_await std::move(reading);
}

QCoro::Task<void> saveUpdateState(SecureStore* store, UpdateState state) {
  // A failed write is noted and swallowed; callers go on as if it had been saved.
  QCoro::Task<bool> writing = platform::stepOrNote(
      [store, state] { return store->write(QString::fromLatin1(kUpdateStateKey), updateStateText(state)); },
      "core.accounts", "Only costs an earlier store question or a snooze; the check goes on.");
  co_await std::move(writing);
}

// 43200 seconds. The limit covers only the question to the store; the server's versions are
// fetched in every run.
constexpr qint64 kStoreCheckEverySecs = 12 * 3600;
// 30 seconds, measured from the start of the last run.
constexpr platform::Millis kForegroundQuiet{30000};

}  // namespace

UpdateCheckState AppUpdateCheck::build(platform::Ref& ref) {
  // Read once and not watched, so a later change of the provider does not rebuild the notifier.
  enabled_ = ref.read(updateChecksEnabledProvider);
  if (!enabled_) return {};
  const platform::AliveGuard alive = this->alive();
  // The guard is tested because the callback uses this object, and the pointer test skips a call
  // that has no earlier state to compare with. The sign-in run asks for a rerun, since a check
  // already in progress may have begun without the session.
  ref.listen(auth::authStateProvider, [this, alive](const auth::AuthState* previous, const auth::AuthState& next) {
    // On the next turn: the holders that depend on the sign-in state have followed it by then.
    if (alive && previous && auth::isSignInTransition(*previous, next))
      platform::deferred(alive, [this] { platform::detach(run(true, false), QStringLiteral("update check")); });
  });
  // Deferred so that build() returns its initial state before the run reads and changes it.
  platform::deferred(alive, [this] { platform::detach(run(), QStringLiteral("update check")); });
  return {};
}

// Lets one check run at a time. A plain call made during a run shares its result. With rerun or
// force the call waits for that run to end and then needs a fresh one. Only force is passed on to
// the check, where it skips the 12 hour limit.
QCoro::Task<UpdateCheckOutcome> AppUpdateCheck::run(bool rerun, bool force) {
  if (!enabled_) co_return UpdateCheckOutcome::notStoreBuild;
  const platform::AliveGuard alive = this->alive();
  if (running_) {
    // A copy, because the member is reset when the run ends, while this coroutine is still waiting
    // on it.
    platform::Promise<UpdateCheckOutcome> current = *running_;
    if (!rerun && !force) co_return co_await current;
    // Only the end of the running check matters here; its outcome is not used, and an error is
    // noted.
    QCoro::Task<bool> waiting = platform::stepOrNote([current]() -> QCoro::Task<void> { co_await current; },
                                                     "core.accounts", "the running check failed; a new one starts");
    co_await std::move(waiting);
    if (!alive) co_return UpdateCheckOutcome::failed;
    // With two callers waiting on run 1, the first to resume starts run 2, and the second finds it
    // here and joins it.
    if (running_) {  // another waiter started the next run first: share it
      platform::Promise<UpdateCheckOutcome> next = *running_;
      co_return co_await next;
    }
  }
  platform::Promise<UpdateCheckOutcome> mine;
  // Set before the first wait below, so that a call arriving during the check finds this run.
  running_ = mine;
  // Monotonic time, so changing the system clock does not stretch or shorten the quiet period.
  lastStart_ = ref().read(clockProvider)->monotonic();
  QCoro::Task<UpdateCheckOutcome> checking = once(force);
  const UpdateCheckOutcome outcome = co_await std::move(checking);
  // Must come before resolve(): callers woken by it look at this member and would otherwise take
  // the finished run for an active one.
  if (alive) running_.reset();
  mine.resolve(outcome);
  co_return outcome;
}

// One check from start to end. Errors inside the wrapped part become the outcome failed, so run()
// can resolve its promise and clear the running mark.
QCoro::Task<UpdateCheckOutcome> AppUpdateCheck::once(bool force) {
  const platform::AliveGuard alive = this->alive();
  // Starts from a copy of the current state, so an offer already shown stays visible during the
  // check.
  UpdateCheckState s = state();
  s.checking = true;
  setStateIfChanged(s);
  QCoro::Task<platform::Outcome<UpdateCheckOutcome>> checking =
      platform::outcomeOf([this, force, alive]() -> QCoro::Task<UpdateCheckOutcome> {
        // These are read before the first wait, while the notifier is certain to exist. The locals
        // stay usable afterwards without going through it.
        const QString installed = ref().read(appVersionProvider);
        const ServerVersionsFetch fetch = ref().read(serverVersionsProvider);
        const InstallSource source = ref().read(installSourceProvider);
        SecureStore* store = ref().read(updateStateStoreProvider);
        platform::Clock* clock = ref().read(clockProvider);
        QCoro::Task<UpdateState> loading = loadUpdateState(store);
        UpdateState remembered = co_await std::move(loading);
        if (!alive) co_return UpdateCheckOutcome::failed;

        bool storeFailed = false;
        const QDateTime now = clock->now();
        // A check 11 hours ago is 39600 seconds and not due; at 12 hours, 43200 seconds, it is. A
        // forced run, or one with no remembered check, asks regardless.
        const bool due = force || !remembered.lastCheck || remembered.lastCheck->secsTo(now) >= kStoreCheckEverySecs;
        if (source == InstallSource::store && due) {
          const StoreLookup lookup = ref().read(storeLookupProvider);
          // Wrapped on its own, so that a store error does not end the check: the server's
          // versions can still lead to an offer.
          QCoro::Task<platform::Outcome<std::optional<StoreRelease>>> asking = platform::outcomeOf(lookup);
          const platform::Outcome<std::optional<StoreRelease>> release = co_await std::move(asking);
          if (!release) {
            platform::noteHandledFailure("core.accounts", "the store was not asked; the stored release still counts",
                                         release.failure());
            storeFailed = true;  // the stored release still counts below
          }
          if (!alive) co_return UpdateCheckOutcome::failed;
          // After a failure the time of the last check stays as it was, so the next run asks again
          // instead of waiting 12 hours. After a success the remembered release is replaced, even
          // by none.
          if (!storeFailed) {
            remembered.lastCheck = now;
            remembered.release = release.value();
            // Saved before the server is asked, so the store's answer is kept whatever happens in
            // the rest of the run.
            QCoro::Task<void> saving = saveUpdateState(store, remembered);
            co_await std::move(saving);
            if (!alive) co_return UpdateCheckOutcome::failed;
          }
        }

        QCoro::Task<std::optional<ServerVersions>> fetching = fetch();
        const std::optional<ServerVersions> server = co_await std::move(fetching);
        if (!alive) co_return UpdateCheckOutcome::failed;
        // The remembered release is used whether or not the store was asked in this run, so an
        // offer can persist between store checks. A missing server answer counts as one without
        // versions.
        const std::optional<AppUpdate> offer =
            decideUpdate(installed, std::nullopt, clock->now(), std::nullopt, server.value_or(ServerVersions{}),
                         remembered.snooze, source, remembered.release);
        // Read again, because the state may have changed during the waits. The offer is
        // overwritten even with none, which removes one that no longer applies.
        UpdateCheckState done = state();
        done.offer = offer;
        done.checking = false;
        setStateIfChanged(done);
        // An offer wins over a failed store question. Without one, that failure must be reported
        // before the last line could claim the app is up to date.
        if (offer) co_return UpdateCheckOutcome::available;
        if (storeFailed) co_return UpdateCheckOutcome::failed;
        co_return source == InstallSource::store ? UpdateCheckOutcome::upToDate : UpdateCheckOutcome::notStoreBuild;
      });
  const platform::Outcome<UpdateCheckOutcome> checked = co_await std::move(checking);
  if (checked) co_return checked.value();
  platform::noteHandledFailure("core.accounts", "the update check failed; the state shows it", checked.failure());
  // Only the checking mark is cleared; an offer from an earlier run stays.
  if (alive) {
    UpdateCheckState failed = state();
    failed.checking = false;
    setStateIfChanged(failed);
  }
  co_return UpdateCheckOutcome::failed;
}

// Hides the current offer and remembers until when. A mandatory offer cannot be hidden, and
// without an offer nothing happens.
QCoro::Task<void> AppUpdateCheck::snooze() {
  const platform::AliveGuard alive = this->alive();
  // A copy, since the offer is cleared from the state below while its version is still needed for
  // the saved snooze.
  const std::optional<AppUpdate> offer = state().offer;
  if (!offer || offer->mandatory) co_return;
  UpdateCheckState hidden = state();
  hidden.offer.reset();
  // Done before the store is read, so the offer disappears without waiting for it.
  setStateIfChanged(hidden);
  SecureStore* store = ref().read(updateStateStoreProvider);
  const QDateTime until = ref().read(clockProvider)->now().addDays(kSnoozeDays);
  // The whole state is written back, so it is loaded first to keep the last check time and the
  // remembered release.
  QCoro::Task<UpdateState> loading = loadUpdateState(store);
  UpdateState remembered = co_await std::move(loading);
  if (!alive) co_return;
  // An offer without a version is remembered under the fixed name "play".
  remembered.snooze = UpdateSnooze{offer->version.value_or(QStringLiteral("play")), until};
  QCoro::Task<void> saving = saveUpdateState(store, remembered);
  co_await std::move(saving);
}

std::optional<QUrl> AppUpdateCheck::updateLink() const {
  const std::optional<AppUpdate>& offer = state().offer;
  if (!offer) return std::nullopt;
  return updateLinkToOpen(*offer);
}

void AppUpdateCheck::foregrounded() {
  if (!enabled_) return;
  const platform::Millis now = ref().read(clockProvider)->monotonic();
  // A return 20 seconds after the last start is ignored; at exactly 30 seconds a run starts.
  // Before the first run there is no start time, and the check goes ahead.
  if (lastStart_ && now - *lastStart_ < kForegroundQuiet) return;
  platform::detach(run(), QStringLiteral("update check"));
}

const platform::NotifierProvider<AppUpdateCheck> updateCheckProvider(QStringLiteral("updateCheckProvider"));

// Gives a message key, not display text. It is empty for an available update, because the offer in
// the state already shows it.
QString manualCheckNotice(types::UpdateCheckOutcome outcome) {
  switch (outcome) {
    case types::UpdateCheckOutcome::upToDate:
      return QStringLiteral("app.appupdate.up_to_date");
    case types::UpdateCheckOutcome::failed:
      return QStringLiteral("app.appupdate.check_failed");
    case types::UpdateCheckOutcome::notStoreBuild:
      return QStringLiteral("app.appupdate.not_store_build");
    case types::UpdateCheckOutcome::available:
      return {};
  }
  return {};
}

// A check asked for by hand. The host's updater goes first: if it takes the request, the result is
// empty and no own check runs. If it declines or fails, a forced check follows and its outcome
// becomes the notice.
QCoro::Task<QString> checkForAppUpdates(platform::ProviderContainer& container) {
  // The container is not kept alive by this pointer, so it must outlive the coroutine.
  platform::ProviderContainer* c = &container;
  // The provider is read inside the wrapped call, so an error while creating the updater also
  // leads to the own check.
  QCoro::Task<platform::Outcome<bool>> asking = platform::outcomeOf([c] {
    const std::shared_ptr<const platform::UpdaterBridge> updater = c->read(platform::updaterBridgeProvider);
    return updater->checkForUpdates();
  });
  const platform::Outcome<bool> hostChecked = co_await std::move(asking);
  if (!hostChecked)
    qInfo().noquote() << "[update] host updater failed:" << platform::describeError(hostChecked.failure());
  if (hostChecked && hostChecked.value()) co_return QString();
  // Forced, so it asks the store again within the 12 hours. It waits for a check in progress
  // instead of taking over its result.
  QCoro::Task<types::UpdateCheckOutcome> running = c->readNotifier(updateCheckProvider).run(false, true);
  co_return manualCheckNotice(co_await std::move(running));
}

}  // namespace tarn::core
