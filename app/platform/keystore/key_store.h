#pragma once
// KeyStore: the operating system's store of secrets, one text item per (service, key).
//
// Every call answers within limit() (5 s unless set): a store that does not answer in time gives
// status timedOut, one that reports an error gives failed (with a text that never holds the
// value). A missing item is absent, which is not a failure. Calls never throw.
// A timed-out call may still complete inside the store later; its result is dropped.
//
// Implementations: InMemoryKeyStore (this process only; tests inject faults) and
// SecretServiceKeyStore (the freedesktop Secret Service through qtkeychain).
// Threading: event loop only.

#include "app/platform/async/clock.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <vector>

namespace tarn::platform {

enum class KeyStoreStatus { ok, absent, failed, timedOut };
QString toString(KeyStoreStatus status);  // "KeyStoreStatus.timedOut"

struct KeyStoreResult {
  KeyStoreStatus status = KeyStoreStatus::ok;
  QString value;  // a read's text when ok
  QString error;  // why, when failed or timedOut

  bool isOk() const { return status == KeyStoreStatus::ok; }
  bool isAbsent() const { return status == KeyStoreStatus::absent; }
  bool isFailure() const { return status == KeyStoreStatus::failed || status == KeyStoreStatus::timedOut; }

  static KeyStoreResult ok(const QString& value = {}) { return {KeyStoreStatus::ok, value, {}}; }
  static KeyStoreResult absent() { return {KeyStoreStatus::absent, {}, {}}; }
  static KeyStoreResult failed(const QString& error) { return {KeyStoreStatus::failed, {}, error}; }
  static KeyStoreResult timedOut() { return {KeyStoreStatus::timedOut, {}, QStringLiteral("no answer in time")}; }
};

inline constexpr Millis kDefaultKeyStoreLimit{5000};

class KeyStore {
 public:
  // timers: nullptr for the real ones.
  explicit KeyStore(TimerService* timers = nullptr, Millis limit = kDefaultKeyStoreLimit);
  virtual ~KeyStore();
  KeyStore(const KeyStore&) = delete;
  KeyStore& operator=(const KeyStore&) = delete;

  // ok with the text, absent, failed or timedOut.
  QCoro::Task<KeyStoreResult> read(QString service, QString key);
  // ok, failed or timedOut; replaces an existing item.
  QCoro::Task<KeyStoreResult> write(QString service, QString key, QString value);
  // ok (removed), absent (there was none), failed or timedOut.
  QCoro::Task<KeyStoreResult> remove(QString service, QString key);

  Millis limit() const { return limit_; }
  void setLimit(Millis limit) { limit_ = limit; }

 protected:
  // The unbounded operations; they may also throw, which reads as failed.
  virtual QCoro::Task<KeyStoreResult> readItem(QString service, QString key) = 0;
  virtual QCoro::Task<KeyStoreResult> writeItem(QString service, QString key, QString value) = 0;
  virtual QCoro::Task<KeyStoreResult> removeItem(QString service, QString key) = 0;

 private:
  QCoro::Task<KeyStoreResult> bounded(QCoro::Task<KeyStoreResult> operation);

  TimerService& timers_;
  Millis limit_;
};

class InMemoryKeyStore : public KeyStore {
 public:
  enum class Fault { none, fail, hang };
  using KeyStore::KeyStore;
  ~InMemoryKeyStore() override;

  void setReadFault(Fault f) { readFault_ = f; }
  void setWriteFault(Fault f) { writeFault_ = f; }
  void setRemoveFault(Fault f) { removeFault_ = f; }
  int writes() const { return writes_; }
  std::optional<QString> item(const QString& service, const QString& key) const;

 protected:
  QCoro::Task<KeyStoreResult> readItem(QString service, QString key) override;
  QCoro::Task<KeyStoreResult> writeItem(QString service, QString key, QString value) override;
  QCoro::Task<KeyStoreResult> removeItem(QString service, QString key) override;

 private:
  struct Hang;
  QCoro::Task<KeyStoreResult> faulted(Fault f);

  QHash<QString, QString> items_;
  Fault readFault_ = Fault::none, writeFault_ = Fault::none, removeFault_ = Fault::none;
  int writes_ = 0;
  std::shared_ptr<std::vector<std::shared_ptr<Hang>>> hangs_;
};

// The Secret Service (gnome-keyring, KWallet's bridge, ...) through qtkeychain. Items are
// stored under the service name with the key as the item's key; no insecure file fallback.
class SecretServiceKeyStore : public KeyStore {
 public:
  using KeyStore::KeyStore;

 protected:
  QCoro::Task<KeyStoreResult> readItem(QString service, QString key) override;
  QCoro::Task<KeyStoreResult> writeItem(QString service, QString key, QString value) override;
  QCoro::Task<KeyStoreResult> removeItem(QString service, QString key) override;
};

}  // namespace tarn::platform
