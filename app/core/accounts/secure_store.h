#pragma once
// SecureStore: every small value the client keeps between runs, as one JSON object of text
// values in a single key-store item "velk.vault.v1", read once per run and written whole on
// every change. AccountStore is a cheap view with an account prefix.
//
// Operations run one after another in call order (serialize), each after the first load; a
// failed operation never blocks later ones. Every key-store access is bounded (5 s).
//
// Loading falls back from the primary keychain to the fallback one, and when both fail the
// store runs in memory only. In that state nothing is ever written to the key store: writing
// the whole map would replace the stored item, which we could not read, by a nearly empty one.
// Values written then live for this run only, and the log says so. A stored item that is not a
// JSON object is treated the same way: it is kept as it is for a later look, never replaced.
// With keepForRunOnWriteFailure set (the app's own store), a write the key store refuses or
// does not answer also turns the store memory-only: the change is kept in memory instead of
// being lost.
// A store that could not be read or written (not a damaged one) asks the key store again in the
// background, at growing intervals up to a minute, for as long as the run lasts (a keyring may
// be waiting for the user to answer its password prompt). Once it answers, the stored values
// are read, this run's changes are put over them, and the whole is written: the store is no
// longer memory-only and onStored is called. Only the first failure and the recovery are logged.
// Whoever shows the user the state follows onMemoryOnly and onStored.
// Threading: event loop only.

#include "app/core/accounts/key_store.h"
#include "app/platform/async/cancel.h"
#include "app/platform/async/promise.h"

#include <QtCore/QMap>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tarn::platform {
class TimerService;
}

namespace tarn::core {

inline constexpr const char* kVaultItemKey = "velk.vault.v1";

class SecureStore {
 public:
  using Entries = QMap<QString, QString>;
  enum class LoadState { notLoaded, primary, fallback, memoryOnly };
  // Why the store runs in memory only.
  enum class MemoryOnlyCause { none, unreadable, damaged, writeFailed };

  SecureStore(std::shared_ptr<KeyStoreBackend> backend, platform::TimerService& timers,
              std::chrono::milliseconds limit = std::chrono::seconds(5));
  // With the real timers.
  explicit SecureStore(std::shared_ptr<KeyStoreBackend> backend);
  ~SecureStore();
  SecureStore(const SecureStore&) = delete;
  SecureStore& operator=(const SecureStore&) = delete;

  // The one process-wide instance; installShared() is called once by the start sequence.
  static SecureStore& shared();
  static void installShared(std::unique_ptr<SecureStore> store);
  static bool hasShared();

  QCoro::Task<std::optional<QString>> read(QString key);
  QCoro::Task<bool> containsKey(QString key);
  QCoro::Task<Entries> readAll();
  // An absent value removes the key. Throws KeyStoreError / TimeoutError when persisting fails;
  // the previous value is then back in place.
  QCoro::Task<void> write(QString key, std::optional<QString> value);
  QCoro::Task<void> remove(QString key);  // "delete"

  // Queues `operation` behind every earlier one and runs it with the entries after the load.
  QCoro::Task<void> serialize(std::function<QCoro::Task<void>(Entries&)> operation);
  // Runs `action` on the loaded entries once the first load is done (started at most once for
  // all callers), without queueing behind other operations; its result is the action's.
  template <typename Action>
  auto afterLoad(Action action) -> QCoro::Task<std::invoke_result_t<Action&, const Entries&>> {
    co_await ensureLoaded();
    co_return action(std::as_const(entries_));
  }

  LoadState loadState() const { return state_; }
  MemoryOnlyCause memoryOnlyCause() const { return cause_; }
  void setKeepForRunOnWriteFailure(bool keep) { keepForRun_ = keep; }
  // Called once, when the store turns memory-only (at load or on a failed write).
  void setOnMemoryOnly(std::function<void(MemoryOnlyCause)> callback) { onMemoryOnly_ = std::move(callback); }
  // Called when a memory-only store has been written to the key store after all.
  void setOnStored(std::function<void()> callback) { onStored_ = std::move(callback); }

 private:
  QCoro::Task<void> ensureLoaded();
  QCoro::Task<void> load();
  QCoro::Task<void> persist();
  QCoro::Task<void> writeLocked(const QString& key, const std::optional<QString>& value);
  void takeLoaded(const std::optional<QString>& text);
  void enterMemoryOnly(MemoryOnlyCause cause);
  QCoro::Task<void> recover(std::shared_ptr<bool> alive);
  QCoro::Task<bool> tryToStore();

  std::shared_ptr<KeyStoreBackend> backend_;
  platform::TimerService& timers_;
  std::chrono::milliseconds limit_;
  LoadState state_ = LoadState::notLoaded;
  std::optional<VaultAttributes> attributes_;
  Entries entries_;
  std::optional<platform::Promise<void>> pendingLoad_;
  platform::Promise<void> tail_;
  bool memoryOnlyNoted_ = false;
  MemoryOnlyCause cause_ = MemoryOnlyCause::none;
  bool keepForRun_ = false;
  std::function<void(MemoryOnlyCause)> onMemoryOnly_;
  std::function<void()> onStored_;
  // This run's changes while the stored values are unknown (none: removed).
  QMap<QString, std::optional<QString>> unreadChanges_;
  bool recovering_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  platform::CancelSource stopRecovery_;
};

// A view of the store: prefix "velk.acct.<id>." for a saved account, none for the device-wide
// key space (whose per-account names read "velk." + name).
class AccountStore {
 public:
  AccountStore() = default;
  AccountStore(SecureStore* store, std::optional<QString> prefix) : store_(store), prefix_(std::move(prefix)) {}
  static AccountStore forAccount(SecureStore* store, const std::optional<QString>& accountId);

  SecureStore* store() const { return store_; }
  const std::optional<QString>& prefix() const { return prefix_; }
  QString key(const QString& name) const;  // prefix + name, or "velk." + name

  QCoro::Task<std::optional<QString>> read(QString fullKey) const { return store_->read(std::move(fullKey)); }
  QCoro::Task<void> write(QString fullKey, std::optional<QString> v) const {
    return store_->write(std::move(fullKey), std::move(v));
  }
  QCoro::Task<void> remove(QString fullKey) const { return store_->remove(std::move(fullKey)); }
  QCoro::Task<bool> containsKey(QString fullKey) const { return store_->containsKey(std::move(fullKey)); }
  bool operator==(const AccountStore&) const = default;

 private:
  SecureStore* store_ = nullptr;
  std::optional<QString> prefix_;
};

}  // namespace tarn::core
