// The end-to-end session's providers: the sealed state store, the device id, the session and its tick.
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/e2e/e2e_session_parts.h"

#include "app/chat/model/account_purgers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/identity/device_identity.h"
#include "app/core/offline/blob_store.h"
#include "app/core/support/clock_providers.h"

namespace tarn::chat {

using namespace detail;

// --- providers -----------------------------------------------------------------------------

QCoro::Task<std::optional<QJsonObject>> SealedE2eStateStore::loadState() {
  // A local copy of the pointer keeps the files alive while the read is awaited, even if the store
  // itself is let go meanwhile. The methods below do the same.
  auto files = files_;
  QCoro::Task<std::optional<QJsonValue>> reading = files->getRecord(QStringLiteral("state"));
  const std::optional<QJsonValue> value = co_await std::move(reading);
  // No record and a record that is not a JSON object both read as no saved state.
  if (!value || !value->isObject()) co_return std::nullopt;
  co_return value->toObject();
}

QCoro::Task<void> SealedE2eStateStore::saveState(QJsonObject state) {
  auto files = files_;
  // putRecord gives no result, so the count of writes is compared around it: 4 before and still 4
  // after throws, 5 passes. This needs writes through the same files to come one at a time, as the
  // session's saves do.
  const int before = files->writes();
  QCoro::Task<void> writing = files->putRecord(QStringLiteral("state"), state);
  co_await std::move(writing);
  if (files->writes() == before) throw std::runtime_error("the encryption state was not written");
}

QCoro::Task<QMap<QString, QString>> SealedE2eStateStore::loadPlaintexts(QString roomId) {
  auto files = files_;
  QCoro::Task<QMap<QString, QString>> reading = files->getTextMap(roomId);
  co_return co_await std::move(reading);
}

QCoro::Task<void> SealedE2eStateStore::savePlaintexts(QString roomId, QMap<QString, QString> texts) {
  auto files = files_;
  // The same check as in saveState, around the write of one room's texts.
  const int before = files->writes();
  QCoro::Task<void> writing = files->putTextMap(roomId, texts);
  co_await std::move(writing);
  if (files->writes() == before) throw std::runtime_error("the room's plaintexts were not written");
}

void SealedE2eStateStore::wipe() {
  // A false result is turned into an exception, which becomes the failure of the wipeE2eState
  // task.
  if (!files_->wipe()) throw std::runtime_error("the encryption state's folder was not deleted");
}

namespace {
QCoro::Task<void> wipeE2eState(std::weak_ptr<E2eStateStore> weak) {
  // The purger holds the store weakly, so being registered does not keep it alive; once the store
  // is gone there is nothing to do.
  if (std::shared_ptr<E2eStateStore> store = weak.lock()) store->wipe();
  co_return;
}
}  // namespace

const platform::Provider<std::shared_ptr<E2eStateStore>> e2eStateStoreProvider(
    QStringLiteral("e2eStateStoreProvider"), [](platform::Ref& ref) -> std::shared_ptr<E2eStateStore> {
      // Both are watched before the branch, so signing in, signing out or changing account builds
      // a new store. The purger list below is only read: a change there must not replace a store
      // in use.
      core::AccountServices* services = ref.watch(core::accountServicesProvider);
      const std::optional<QString> account = ref.watch(core::activeAccountIdProvider);
      std::shared_ptr<E2eStateStore> store;
      if (!services || !account)
        store = std::make_shared<MemoryE2eStateStore>();
      else
        store = std::make_shared<SealedE2eStateStore>(std::make_shared<core::EncryptionStateStore>(
            *account, core::defaultEncryptionStateRoot(), services->secureStore()));
      // Registered for the memory store too. The subscription is shared with the dispose callback,
      // which ends it when the provider is rebuilt or dropped, so purgers of former stores do not
      // pile up.
      auto step = std::make_shared<platform::Subscription>(
          ref.read(accountDataPurgersProvider)->add([weak = std::weak_ptr<E2eStateStore>(store)] {
            return wipeE2eState(weak);
          }));
      ref.onDispose([step] { step->cancel(); });
      return store;
    });

const platform::FutureProvider<QString> e2eDeviceIdProvider(
    QStringLiteral("e2eDeviceIdProvider"), [](platform::Ref& ref) -> QCoro::Task<QString> {
      const core::AccountStore store = ref.watch(core::accountStoreProvider);
      const core::DeviceSipIdReader read = ref.watch(core::deviceSipIdProvider);
      QCoro::Task<std::optional<QString>> loading = read(store);
      const std::optional<QString> deviceId = co_await std::move(loading);
      // An empty id counts as no device. The exception makes this provider and e2eSessionProvider
      // fail, which tickSession takes as having no session.
      if (!deviceId || deviceId->isEmpty())
        throw std::logic_error("e2eSessionProvider read before a SIP device is registered");
      co_return *deviceId;
    });

const platform::FutureProvider<std::shared_ptr<E2eSession>> e2eSessionProvider(
    QStringLiteral("e2eSessionProvider"), [](platform::Ref& ref) -> QCoro::Task<std::shared_ptr<E2eSession>> {
      // Relay, store and device id are watched, so a change of any of them makes a new session;
      // the timers are only read. The watches come before the first wait, so the dependencies are
      // known from the start.
      std::shared_ptr<E2eRelayService> relay = ref.watch(e2eRelayServiceProvider);
      std::shared_ptr<E2eStateStore> store = ref.watch(e2eStateStoreProvider);
      platform::TimerService* timers = ref.read(core::timersProvider);
      QCoro::Task<QString> reading = ref.watchFuture(e2eDeviceIdProvider);
      const QString deviceId = co_await std::move(reading);
      std::shared_ptr<E2eSession> session = E2eSession::create(relay, deviceId, store);
      session->useTimers(timers);
      co_return session;
    });

namespace {
QCoro::Task<void> tickSession(platform::ProviderContainer* c) {
  QCoro::Task<std::shared_ptr<E2eSession>> sessionTask =
      platform::valueOr([c] { return c->future(e2eSessionProvider); }, std::shared_ptr<E2eSession>(), "chat.e2e",
                        "no registered device yet, or signed out");
  // After this wait only the session is used, not the container, and the shared pointer held here
  // and in the step keeps it alive through its tick.
  const std::shared_ptr<E2eSession> session = co_await std::move(sessionTask);
  if (!session) co_return;
  QCoro::Task<bool> ticking = stepDone([session] { return session->tick(); }, "end-to-end tick failed:");
  co_await std::move(ticking);
}
}  // namespace

std::function<void()> e2eTickUpkeep(platform::Ref& ref) {
  platform::ProviderContainer* c = &ref.container();
  ref.watch(e2eRelayServiceProvider);
  // The returned function may be called after the owner of ref is disposed; the guard then stops
  // it from touching the container pointer.
  const platform::AliveGuard alive = ref.alive();
  std::function<void()> tick = [c, alive] {
    if (alive) platform::detach(tickSession(c), QStringLiteral("end-to-end tick"));
  };
  // The device's set-up is start-up work: each session ticks once as soon as it can be had
  // (the SIP device known), not only at the room list's next poll.
  ref.listen(e2eSessionProvider,
             [tick](const platform::AsyncValue<std::shared_ptr<E2eSession>>*,
                    const platform::AsyncValue<std::shared_ptr<E2eSession>>& next) {
               // Loading and failed states are passed over. fireImmediately covers a session that
               // was ready before the listening began.
               if (next.isData() && next.value()) tick();
             },
             {.fireImmediately = true});
  return tick;
}

}  // namespace tarn::chat
