#include "app/contacts/contact_sync.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <chrono>

namespace tarn::contacts {

namespace {

constexpr std::chrono::seconds kDebounce{5};
constexpr std::chrono::hours kPeriod{6};

core::SecureStore* deviceStoreOf(platform::Ref& ref) {
  try {
    if (core::AccountServices* services = ref.read(core::accountServicesProvider)) return &services->secureStore();
  } catch (const std::exception&) {
    platform::noteHandledFailure("contacts", "no account services: nothing to clean up");
  }
  return nullptr;
}

bool signedInWithUser(const auth::AuthState& state) {
  const auto* in = std::get_if<auth::AuthSignedIn>(&state);
  return in && !in->deviceOnly;
}

// A store step whose failure is ignored.
QCoro::Task<void> removeKey(core::SecureStore* store, QString key) {
  if (!store) co_return;
  QCoro::Task<bool> removing =
      platform::stepOrNote([&] { return store->remove(key); }, "contacts", "a contact-sync key could not be removed");
  co_await std::move(removing);
}

QCoro::Task<std::optional<QString>> readKey(core::SecureStore* store, QString key) {
  if (!store) co_return std::nullopt;
  QCoro::Task<std::optional<QString>> reading = platform::valueOr(
      [&] { return store->read(key); }, std::optional<QString>(), "contacts", "a contact-sync key could not be read");
  co_return co_await std::move(reading);
}

}  // namespace

bool contactSyncAllowed(platform::Ref&) { return false; }
bool androidContactSyncAllowed(platform::Ref&) { return false; }

SyncRecord parseSyncRecord(const std::optional<QString>& text) {
  SyncRecord record;
  if (!text || text->isEmpty()) return record;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject()) return record;
  const QJsonObject o = doc.object();
  if (const QJsonValue g = o.value(QStringLiteral("g")); g.isString() && !g.toString().isEmpty())
    record.groupId = g.toString();
  const QJsonObject people = o.value(QStringLiteral("p")).toObject();
  for (auto it = people.begin(); it != people.end(); ++it) {
    if (!it.value().isObject()) continue;
    const QJsonObject e = it.value().toObject();
    const QJsonValue c = e.value(QStringLiteral("c"));
    const QJsonValue f = e.value(QStringLiteral("f"));
    if (!c.isString() || c.toString().isEmpty() || !f.isString()) continue;
    SyncRecordEntry entry{c.toString(), f.toString(), std::nullopt};
    if (const QJsonValue etag = e.value(QStringLiteral("e")); etag.isString() && !etag.toString().isEmpty())
      entry.photoEtag = etag.toString();
    record.entries.insert(it.key(), entry);
  }
  return record;
}

QString syncRecordJson(const SyncRecord& record) {
  QJsonObject people;
  for (auto it = record.entries.cbegin(); it != record.entries.cend(); ++it) {
    QJsonObject e{{QStringLiteral("c"), it->contactId}, {QStringLiteral("f"), it->fingerprint}};
    if (it->photoEtag) e.insert(QStringLiteral("e"), *it->photoEtag);
    people.insert(it.key(), e);
  }
  QJsonObject o{{QStringLiteral("p"), people}};
  if (record.groupId) o.insert(QStringLiteral("g"), *record.groupId);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QCoro::Task<DeviceContactsAccess> ContactSyncBook::accessStatus() { co_return DeviceContactsAccess::unsupported; }
QCoro::Task<DeviceContactsAccess> ContactSyncBook::requestAccess() { co_return DeviceContactsAccess::unsupported; }

ContactSyncState ContactSyncController::build(platform::Ref& ref) {
  store_ = deviceStoreOf(ref);
  timers_ = ref.read(core::timersProvider);
  ref.onDispose([this] {
    debounce_.cancel();
    periodic_.cancel();
  });
  ref.listen(auth::authStateProvider, [this](const auth::AuthState& state) {
    if (std::holds_alternative<auth::AuthSignedOut>(state)) {
      debounce_.cancel();
      periodic_.cancel();
      platform::detach(setEnabled(false), QStringLiteral("[contacts] contact sync"));
    } else if (signedInWithUser(state)) {
      schedule();
    }
  });
  ref.listen(core::accountEpochProvider, [this](int) { schedule(); });
  platform::detach(startUpCheck(), QStringLiteral("[contacts] contact sync"));
  return {};
}

QCoro::Task<void> ContactSyncController::startUpCheck() {
  const platform::AliveGuard alive = this->alive();
  // Never inside the build, which cannot set the state.
  co_await platform::nextTurn();
  if (!alive) co_return;
  QCoro::Task<std::optional<QString>> readingOn = readKey(store_, QString::fromLatin1(kContactSyncEnabledKey));
  const std::optional<QString> on = co_await std::move(readingOn);
  const bool enabled = on == u"1";
  QCoro::Task<std::optional<QString>> readingRecord = readKey(store_, QString::fromLatin1(kContactSyncStateKey));
  const std::optional<QString> stored = co_await std::move(readingRecord);
  const SyncRecord record = parseSyncRecord(stored);
  if (!alive) co_return;
  ContactSyncState state;
  state.enabled = enabled;
  if (enabled) state.count = int(record.entries.size());
  setState(state);
  if (contactSyncAllowed(ref())) {
    if (enabled)
      schedule();
    else if (!record.entries.isEmpty()) {
      QCoro::Task<bool> clearing = queue_->run([this] { return removeAll(); });
      co_await std::move(clearing);
    }
  } else if (enabled || !record.entries.isEmpty()) {
    QCoro::Task<bool> off = setEnabled(false);
    co_await std::move(off);
  }
}

// Without access to the book the record and the contacts it names stay for a later run.
QCoro::Task<bool> ContactSyncController::removeAll() {
  QCoro::Task<std::optional<QString>> reading = readKey(store_, QString::fromLatin1(kContactSyncStateKey));
  const std::optional<QString> stored = co_await std::move(reading);
  const SyncRecord record = parseSyncRecord(stored);
  if (record.empty()) {
    const bool nothing = true;
    co_return nothing;
  }
  QCoro::Task<DeviceContactsAccess> asking = book_.accessStatus();
  const DeviceContactsAccess access = co_await std::move(asking);
  // This desktop has no write access to any address book, so a granted access cannot occur.
  const bool removed = false;
  (void)access;
  co_return removed;
}

QCoro::Task<bool> ContactSyncController::setEnabled(bool on) {
  const platform::AliveGuard alive = this->alive();
  if (on) {
    // The gate: this desktop never turns the sync on.
    const bool allowed = alive && contactSyncAllowed(ref());
    co_return allowed;
  }
  debounce_.cancel();
  periodic_.cancel();
  QCoro::Task<void> removing = removeKey(store_, QString::fromLatin1(kContactSyncEnabledKey));
  co_await std::move(removing);
  if (!alive) co_return true;
  setState(ContactSyncState{});
  const std::shared_ptr<platform::SerialQueue> queue = queue_;
  QCoro::Task<bool> clearing = platform::stepOrNote([&] { return queue->run([this] { return removeAll(); }); },
                                                    "contacts", "the synced contacts were not removed");
  co_await std::move(clearing);
  co_return true;
}

QCoro::Task<void> ContactSyncController::sync() {
  periodic_.cancel();
  if (!contactSyncAllowed(ref()) || !state().enabled || !signedInWithUser(ref().read(auth::authStateProvider)))
    co_return;
  // Never reached on this desktop: the gate above is closed.
  if (state().enabled)
    periodic_ =
        timers_->singleShot(kPeriod, [this] { platform::detach(sync(), QStringLiteral("[contacts] contact sync")); });
}

void ContactSyncController::schedule() {
  if (!timers_) return;
  debounce_ =
      timers_->singleShot(kDebounce, [this] { platform::detach(sync(), QStringLiteral("[contacts] contact sync")); });
}

ContactSyncState AndroidContactSyncController::build(platform::Ref& ref) {
  store_ = deviceStoreOf(ref);
  timers_ = ref.read(core::timersProvider);
  ref.onDispose([this] { debounce_.cancel(); });
  const auto restart = [this] {
    // Its scheduled step asks the gate, which is closed here, and does nothing more.
    debounce_ = timers_->singleShot(kDebounce, [this] { (void)androidContactSyncAllowed(this->ref()); });
  };
  ref.listen(auth::authStateProvider, [this, restart](const auth::AuthState& state) {
    if (std::holds_alternative<auth::AuthSignedOut>(state)) {
      debounce_.cancel();
      platform::detach(setEnabled(false), QStringLiteral("[contacts] channel contact sync"));
    } else if (signedInWithUser(state)) {
      restart();
    }
  });
  ref.listen(core::accountEpochProvider, [restart](int) { restart(); });
  return {};
}

QCoro::Task<bool> AndroidContactSyncController::setEnabled(bool on) {
  const platform::AliveGuard alive = this->alive();
  if (on) {
    const bool allowed = alive && androidContactSyncAllowed(ref());
    co_return allowed;
  }
  debounce_.cancel();
  core::SecureStore* store = store_;
  QCoro::Task<void> removing = removeKey(store, QString::fromLatin1(kChannelSyncEnabledKey));
  co_await std::move(removing);
  if (alive) setState(ContactSyncState{});
  const std::shared_ptr<platform::SerialQueue> queue = queue_;
  QCoro::Task<bool> asking = platform::stepOrNote(
      [&] {
        return queue->run([]() -> QCoro::Task<QVariant> {
          const platform::MethodChannel channel(QString::fromLatin1(kContactSyncChannel));
          QCoro::Task<QVariant> calling = channel.invoke(QStringLiteral("remove"));
          co_return co_await std::move(calling);
        });
      },
      "contacts", "the host did not remove the synced contacts");
  const bool removed = co_await std::move(asking);
  if (removed) {
    QCoro::Task<void> clearing = removeKey(store, QString::fromLatin1(kChannelSyncWrittenKey));
    co_await std::move(clearing);
  }
  co_return true;
}

const platform::NotifierProvider<ContactSyncController> contactSyncControllerProvider(
    QStringLiteral("contactSyncControllerProvider"));
const platform::NotifierProvider<AndroidContactSyncController> androidContactSyncControllerProvider(
    QStringLiteral("androidContactSyncControllerProvider"));

}  // namespace tarn::contacts
