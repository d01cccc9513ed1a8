#pragma once
// The key store: the device's store of secrets, one text item per (attributes, key).
// readItem gives none when there is no item; removeItem of a missing item does nothing. A key
// store that fails throws KeyStoreError (whose text never holds a value), one that does not
// answer in time throws platform::TimeoutError.
// Implementations: MemoryKeyStore (this process only, with faults for tests) and
// SecretServiceKeyStore (app/core/accounts/secret_service_store.h). Threading: event loop only.

#include "app/platform/async/promise.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace tarn::core {

struct KeyStoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct VaultAttributes {
  QString service;
  QString accessGroup;  // empty: none
  bool dataProtection = true;
  bool synchronizable = false;
  QString accessibility = QStringLiteral("whenUnlocked");

  static VaultAttributes primary();                          // "velk_settings", access group, data-protection keychain
  static VaultAttributes fallback();                         // "velk_settings", no access group, legacy keychain
  static VaultAttributes ofService(const QString& service);  // no access group, defaults otherwise
  QString slot() const;                                      // identifies the keychain the attributes select
  bool operator==(const VaultAttributes&) const = default;
};

class KeyStoreBackend {
 public:
  virtual ~KeyStoreBackend() = default;
  virtual QCoro::Task<std::optional<QString>> readItem(VaultAttributes attributes, QString key) = 0;
  virtual QCoro::Task<void> writeItem(VaultAttributes attributes, QString key, QString value) = 0;
  virtual QCoro::Task<void> removeItem(VaultAttributes attributes, QString key) = 0;
};

class MemoryKeyStore : public KeyStoreBackend {
 public:
  enum class Fault { none, fail, hang };
  MemoryKeyStore() = default;
  // Calls that hang end with KeyStoreError here, so that no waiting call outlives the store.
  ~MemoryKeyStore() override;
  // Ends the calls hanging now with KeyStoreError. A caller that keeps the store alive for the
  // length of its call (PlatformVaultBackend) keeps the destructor from ever running while one
  // hangs, so its owner ends them here.
  void endHungCalls();
  QCoro::Task<std::optional<QString>> readItem(VaultAttributes attributes, QString key) override;
  QCoro::Task<void> writeItem(VaultAttributes attributes, QString key, QString value) override;
  QCoro::Task<void> removeItem(VaultAttributes attributes, QString key) override;  // fails with the write fault

  // Faults per keychain slot (VaultAttributes::slot()).
  void setReadFault(const VaultAttributes& a, Fault f) { readFaults_[a.slot()] = f; }
  void setWriteFault(const VaultAttributes& a, Fault f) { writeFaults_[a.slot()] = f; }
  void put(const VaultAttributes& a, const QString& key, const QString& value) {
    items_[a.slot() + u'|' + key] = value;
  }
  std::optional<QString> item(const VaultAttributes& a, const QString& key) const;
  int writes() const { return writes_; }
  int reads() const { return reads_; }

 private:
  QHash<QString, QString> items_;
  QHash<QString, Fault> readFaults_, writeFaults_;
  platform::Promise<void> hung_;
  int writes_ = 0;
  int reads_ = 0;
};

}  // namespace tarn::core
