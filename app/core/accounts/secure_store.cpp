/*
 * Keeps all secrets of the program as one JSON object in a single key store item: it is loaded on
 * first use and written back whole on each change. The operations queue in serialize(), which lets
 * one run at a time and loads the entries before it. When the store cannot be read, or a write
 * fails and keepForRun_ is set, the entries live in memory and recover() keeps offering them to
 * the store in the background. An item that does not parse is never overwritten. AccountStore only
 * puts a prefix before the names it uses here.
 */
#include "app/core/accounts/secure_store.h"

#include "app/core/accounts/saved_accounts.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/timeout.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>

namespace tarn::core {

namespace {

Q_LOGGING_CATEGORY(lcVault, "tarn.vault")

std::unique_ptr<SecureStore>& sharedSlot() {
  static std::unique_ptr<SecureStore> slot;
  return slot;
}

// Runs `task` with a time limit; on time-out the task is left to finish on its own and the
// caller sees the key store's own time-out.
template <typename T>
QCoro::Task<T> bounded(QCoro::Task<T> task, platform::TimerService& timers, std::chrono::milliseconds limit) {
  // Only a time-out gets the new text; any other exception of the task passes through unchanged.
  auto guarded = platform::withTimeout(std::move(task), limit, timers);
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(guarded);
    } else {
      co_return co_await std::move(guarded);
    }
  } catch (const platform::TimeoutError&) {
    throw platform::TimeoutError("the key store did not answer in time");
  }
}

QString describe(std::exception_ptr e) { return platform::describeError(e); }

// None when the item is not a JSON object.
std::optional<SecureStore::Entries> decode(const std::optional<QString>& text) {
  SecureStore::Entries entries;
  // No item is an empty vault, not a damaged one: nullopt gives an empty map, while a text such as
  // [1] gives nullopt.
  if (!text) return entries;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  // Only string values are taken: {"a":"x","b":3} gives the single entry a.
  for (auto it = o.begin(); it != o.end(); ++it)
    if (it.value().isString()) entries.insert(it.key(), it.value().toString());
  return entries;
}

QString encode(const SecureStore::Entries& entries) {
  QJsonObject o;
  for (auto it = entries.begin(); it != entries.end(); ++it) o.insert(it.key(), it.value());
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

SecureStore::SecureStore(std::shared_ptr<KeyStoreBackend> backend, platform::TimerService& timers,
                         std::chrono::milliseconds limit)
    : backend_(std::move(backend)), timers_(timers), limit_(limit) {
  // The queue starts with a settled promise, or the first operation would wait for a predecessor
  // that does not exist.
  tail_.resolve();
}

SecureStore::SecureStore(std::shared_ptr<KeyStoreBackend> backend)
    : SecureStore(std::move(backend), platform::systemTimers()) {}

// recover() holds its own copy of the alive_ pointer, so it can still look at the flag after this
// object is gone.
SecureStore::~SecureStore() {
  *alive_ = false;
  stopRecovery_.cancel();  // a waiting recovery ends without touching the store
}

SecureStore& SecureStore::shared() {
  if (!sharedSlot()) throw std::logic_error("SecureStore::shared() before installShared()");
  return *sharedSlot();
}

// Destroys the store installed before, so references taken from shared() must not outlive this
// call. A null pointer leaves none installed.
void SecureStore::installShared(std::unique_ptr<SecureStore> store) { sharedSlot() = std::move(store); }

bool SecureStore::hasShared() { return sharedSlot() != nullptr; }

// The first caller runs load() and the others wait on its promise. After a success the promise
// stays, so later calls pass straight through. Failed reads of the backend do not end up here as
// errors, because load() turns them into a state of their own.
QCoro::Task<void> SecureStore::ensureLoaded() {
  if (!pendingLoad_) {
    platform::Promise<void> p;
    pendingLoad_ = p;
    QCoro::Task<platform::Outcome<void>> loading = platform::outcomeOf([this] { return load(); });
    const platform::Outcome<void> loaded = co_await std::move(loading);
    if (!loaded) {
      // Reset before the rejection, so that a woken waiter that tries again starts a new load and
      // does not join the failed one.
      pendingLoad_.reset();  // the next operation loads again
      p.reject(loaded.failure());
      std::rethrow_exception(loaded.failure());
    }
    p.resolve();
    co_return;
  }
  // A copy, because pendingLoad_ may be reset during the wait.
  auto pending = *pendingLoad_;
  co_await pending;
}

// The fallback is asked only when reading the primary fails. A missing item is a successful read
// and gives an empty vault in the primary. Each read has its own limit, so with 5 s a load can
// take about 10 s.
QCoro::Task<void> SecureStore::load() {
  const QString key = QLatin1String(kVaultItemKey);
  const auto readFrom = [this, &key](const VaultAttributes& attributes) {
    return platform::outcomeOf([this, &key, attributes] {
      auto read = backend_->readItem(attributes, key);
      return bounded(std::move(read), timers_, limit_);
    });
  };
  QCoro::Task<platform::Outcome<std::optional<QString>>> readingPrimary = readFrom(VaultAttributes::primary());
  const platform::Outcome<std::optional<QString>> primary = co_await std::move(readingPrimary);
  if (primary) {
    attributes_ = VaultAttributes::primary();
    state_ = LoadState::primary;
    takeLoaded(primary.value());
    co_return;
  }
  qCWarning(lcVault).noquote() << "[vault] primary keychain unusable (" + describe(primary.failure()) +
                                      "); using the fallback keychain";
  QCoro::Task<platform::Outcome<std::optional<QString>>> readingFallback = readFrom(VaultAttributes::fallback());
  const platform::Outcome<std::optional<QString>> fallback = co_await std::move(readingFallback);
  // Set even when this read failed as well; tryToStore() ignores it for an unreadable store and
  // begins at the primary again.
  attributes_ = VaultAttributes::fallback();
  if (!fallback) {
    qCWarning(lcVault).noquote() << "[vault] fallback keychain unusable too (" + describe(fallback.failure()) +
                                        "); in-memory only";
    entries_.clear();
    enterMemoryOnly(MemoryOnlyCause::unreadable);
    co_return;
  }
  state_ = LoadState::fallback;
  takeLoaded(fallback.value());
}

// The caller sets state_ first: for a damaged item enterMemoryOnly() replaces it, and setting it
// afterwards would let the next write go over the stored item.
void SecureStore::takeLoaded(const std::optional<QString>& text) {
  if (auto entries = decode(text)) {
    entries_ = std::move(*entries);
    return;
  }
  qCWarning(lcVault).noquote() << "[vault] the stored vault item is not a JSON object; it is kept as it is and this "
                                  "run keeps its values in memory only";
  entries_.clear();
  enterMemoryOnly(MemoryOnlyCause::damaged);
}

void SecureStore::enterMemoryOnly(MemoryOnlyCause cause) {
  // The first cause stays, and a second failure neither calls the listener again nor changes what
  // recovery does.
  if (state_ == LoadState::memoryOnly) return;
  state_ = LoadState::memoryOnly;
  cause_ = cause;
  if (onMemoryOnly_) onMemoryOnly_(cause);
  // A damaged item gets no retries, since storing would destroy it. recovering_ keeps it to one
  // loop at a time.
  if (cause != MemoryOnlyCause::damaged && !recovering_) {
    recovering_ = true;
    platform::detach(recover(alive_), QStringLiteral("[vault] asking the key store again"));
  }
}

// Waits 2, 4, 8, 16 and 32 s between attempts, then 60 s each time (64 is cut to 60).
QCoro::Task<void> SecureStore::recover(std::shared_ptr<bool> alive) {
  using namespace std::chrono_literals;
  std::chrono::milliseconds wait = 2s;
  for (;;) {
    if (!co_await timers_.wait(wait, stopRecovery_.token()) || !*alive) co_return;
    wait = std::min<std::chrono::milliseconds>(wait * 2, 60s);
    bool stored = false;
    // The attempt queues like any other operation, so no read or write sees the entries halfway
    // through the merge.
    std::function<QCoro::Task<void>(Entries&)> attempt = [this, &stored](Entries&) -> QCoro::Task<void> {
      stored = co_await tryToStore();
    };
    co_await serialize(std::move(attempt));
    // The store may have been destroyed during the attempt; no member may be touched before this
    // check.
    if (!*alive) co_return;
    if (stored || state_ != LoadState::memoryOnly || cause_ == MemoryOnlyCause::damaged) break;
  }
  // Cleared so that a later failed write can start a new loop.
  recovering_ = false;
  if (state_ != LoadState::memoryOnly) {
    qCInfo(lcVault).noquote() << "[vault] the key store answered; the values of this run are saved in it";
    if (onStored_) onStored_();
  }
}

// Runs only inside serialize(), as it uses entries_ and the state across several waits. True means
// that the item was written and the store is in normal use again.
QCoro::Task<bool> SecureStore::tryToStore() {
  if (state_ != LoadState::memoryOnly || cause_ == MemoryOnlyCause::damaged) co_return false;
  const QString key = QLatin1String(kVaultItemKey);
  // A store never read is asked where a first load asks first.
  const VaultAttributes attributes =
      cause_ == MemoryOnlyCause::unreadable || !attributes_ ? VaultAttributes::primary() : *attributes_;
  QCoro::Task<platform::Outcome<bool>> storing = platform::outcomeOf([this, &key, &attributes]() -> QCoro::Task<bool> {
    // An unreadable store may hold values this run has never seen, so it is read and merged before
    // the write: stored {a:1, b:2} with the changes "b removed, c:3" becomes {a:1, c:3}. After a
    // failed write entries_ is already complete and is written as it is.
    if (cause_ == MemoryOnlyCause::unreadable) {
      auto read = backend_->readItem(attributes, key);
      const std::optional<QString> text = co_await bounded(std::move(read), timers_, limit_);
      std::optional<Entries> stored = decode(text);
      if (!stored) {
        qCWarning(lcVault).noquote() << "[vault] the stored vault item is not a JSON object; it is kept as it is";
        // Set directly, because enterMemoryOnly() returns at once when the state is already memory
        // only.
        cause_ = MemoryOnlyCause::damaged;
        if (onMemoryOnly_) onMemoryOnly_(cause_);
        co_return false;
      }
      // This run's changes go over what the store held; nothing else of this run was known.
      for (auto it = unreadChanges_.cbegin(); it != unreadChanges_.cend(); ++it) {
        if (it.value())
          stored->insert(it.key(), *it.value());
        else
          stored->remove(it.key());
      }
      auto write = backend_->writeItem(attributes, key, encode(*stored));
      co_await bounded(std::move(write), timers_, limit_);
      // Only after the write succeeded: if it throws, the recorded changes are still there for the
      // next attempt.
      entries_ = std::move(*stored);
      unreadChanges_.clear();
    } else {
      auto write = backend_->writeItem(attributes, key, encode(entries_));
      co_await bounded(std::move(write), timers_, limit_);
    }
    co_return true;
  });
  const platform::Outcome<bool> stored = co_await std::move(storing);
  if (!stored) {
    qCDebug(lcVault).noquote() << "[vault] the key store did not take the values yet (" << describe(stored.failure())
                               << ")";
    co_return false;
  }
  if (!stored.value()) co_return false;
  attributes_ = attributes;
  state_ = attributes == VaultAttributes::fallback() ? LoadState::fallback : LoadState::primary;
  cause_ = MemoryOnlyCause::none;
  // Lets a later loss of the store be logged again.
  memoryOnlyNoted_ = false;
  co_return true;
}

// Each call takes the current tail to wait on and leaves its own promise as the new one, so
// operations run in the order of the calls. An operation must not call read(), write() or another
// serialized method: it would wait for its own end. That is why writeLocked() exists apart from
// write().
QCoro::Task<void> SecureStore::serialize(std::function<QCoro::Task<void>(Entries&)> operation) {
  platform::Promise<void> previous = tail_;
  platform::Promise<void> mine;
  tail_ = mine;
  co_await previous;  // never rejected: every step resolves its promise
  // The failure is caught so that the promise is resolved in any case; otherwise one failed
  // operation would block every later one.
  QCoro::Task<platform::Outcome<void>> running = platform::outcomeOf([this, &operation]() -> QCoro::Task<void> {
    co_await ensureLoaded();
    co_await operation(entries_);
  });
  const platform::Outcome<void> ran = co_await std::move(running);
  mine.resolve();
  if (!ran) std::rethrow_exception(ran.failure());
}

// While the store is unreadable this answers from the values of this run alone, so nullopt does
// not prove that the key is not stored.
QCoro::Task<std::optional<QString>> SecureStore::read(QString key) {
  std::optional<QString> out;
  std::function<QCoro::Task<void>(Entries&)> op = [&out, key](Entries& e) -> QCoro::Task<void> {
    const auto it = e.constFind(key);
    if (it != e.cend()) out = *it;
    co_return;
  };
  co_await serialize(std::move(op));
  co_return out;
}

QCoro::Task<bool> SecureStore::containsKey(QString key) {
  bool out = false;
  std::function<QCoro::Task<void>(Entries&)> op = [&out, key](Entries& e) -> QCoro::Task<void> {
    out = e.contains(key);
    co_return;
  };
  co_await serialize(std::move(op));
  co_return out;
}

QCoro::Task<SecureStore::Entries> SecureStore::readAll() {
  Entries out;
  std::function<QCoro::Task<void>(Entries&)> op = [&out](Entries& e) -> QCoro::Task<void> {
    out = e;
    co_return;
  };
  co_await serialize(std::move(op));
  co_return out;
}

// In memory only this succeeds without writing, so writeLocked() keeps the change. Otherwise
// attributes_ is set, because serialize() has loaded before any operation runs.
QCoro::Task<void> SecureStore::persist() {
  if (state_ == LoadState::memoryOnly) {
    if (!memoryOnlyNoted_) {
      memoryOnlyNoted_ = true;
      qCWarning(lcVault).noquote() << "[vault] memory only: changes are kept in memory until the key store answers";
    }
    co_return;
  }
  auto write = backend_->writeItem(*attributes_, QLatin1String(kVaultItemKey), encode(entries_));
  co_await bounded(std::move(write), timers_, limit_);
}

// Call only from within a serialized operation. The entry is changed first, because persist()
// writes the whole map, and put back if that fails and keepForRun_ is not set.
QCoro::Task<void> SecureStore::writeLocked(const QString& key, const std::optional<QString>& value) {
  const auto it = entries_.constFind(key);
  const std::optional<QString> old = it != entries_.cend() ? std::optional<QString>(*it) : std::nullopt;
  // Also covers removing an absent key; the store is not touched.
  if (old == value) co_return;
  if (value)
    entries_.insert(key, *value);
  else
    entries_.remove(key);
  // Kept apart from entries_ so that tryToStore() can tell this run's changes, removals included,
  // from keys it merely does not know.
  if (state_ == LoadState::memoryOnly && cause_ == MemoryOnlyCause::unreadable) unreadChanges_.insert(key, value);
  QCoro::Task<platform::Outcome<void>> persisting = platform::outcomeOf([this] { return persist(); });
  const platform::Outcome<void> persisted = co_await std::move(persisting);
  if (persisted) co_return;
  const std::exception_ptr& failure = persisted.failure();
  // The caller sees success here: the new value stays in entries_, and recover() writes it later.
  if (keepForRun_) {
    qCWarning(lcVault).noquote() << "[vault] writing the vault item failed (" + describe(failure) +
                                        "); this run keeps its values in memory only";
    enterMemoryOnly(MemoryOnlyCause::writeFailed);
    memoryOnlyNoted_ = true;
    co_return;
  }
  if (old)
    entries_.insert(key, *old);
  else
    entries_.remove(key);
  qCWarning(lcVault).noquote() << "[vault] writing the vault item failed (" + describe(failure) +
                                      "); value not changed";
  std::rethrow_exception(failure);
}

QCoro::Task<void> SecureStore::write(QString key, std::optional<QString> value) {
  std::function<QCoro::Task<void>(Entries&)> op = [this, key, value](Entries&) -> QCoro::Task<void> {
    co_await writeLocked(key, value);
  };
  co_await serialize(std::move(op));
}

QCoro::Task<void> SecureStore::remove(QString key) {
  std::function<QCoro::Task<void>(Entries&)> op = [this, key](Entries& e) -> QCoro::Task<void> {
    // Not read yet is not absent: the removal waits for the stored values.
    if (state_ == LoadState::memoryOnly && cause_ == MemoryOnlyCause::unreadable)
      unreadChanges_.insert(key, std::nullopt);
    if (!e.contains(key)) co_return;
    QCoro::Task<platform::Outcome<void>> removing = platform::outcomeOf([this, &key]() -> QCoro::Task<void> {
      const std::optional<QString> none;
      co_await writeLocked(key, none);
    });
    const platform::Outcome<void> removed = co_await std::move(removing);
    // A platform failure is swallowed when the key is gone anyway.
    if (!removed && e.contains(key)) std::rethrow_exception(removed.failure());
  };
  co_await serialize(std::move(op));
}

AccountStore AccountStore::forAccount(SecureStore* store, const std::optional<QString>& accountId) {
  if (!accountId) return AccountStore(store, std::nullopt);
  return AccountStore(store, accountKeyPrefix(accountId));
}

// Without an account the name "x" becomes "velk.x"; with one, the account's prefix takes that
// place.
QString AccountStore::key(const QString& name) const { return (prefix_ ? *prefix_ : QStringLiteral("velk.")) + name; }

}  // namespace tarn::core
