#pragma once
// The secure store's key store on this device: the primary keychain is the OS key store (Secret
// Service on this host), the fallback keychain a store of this process only. So when the OS key
// store cannot be read, nothing is ever written to it, and values live for this run only.

#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"

#include <memory>

namespace tarn::core {

class PlatformVaultBackend : public KeyStoreBackend {
 public:
  PlatformVaultBackend(std::shared_ptr<KeyStoreBackend> primary, std::shared_ptr<KeyStoreBackend> fallback);
  QCoro::Task<std::optional<QString>> readItem(VaultAttributes attributes, QString key) override;
  QCoro::Task<void> writeItem(VaultAttributes attributes, QString key, QString value) override;
  QCoro::Task<void> removeItem(VaultAttributes attributes, QString key) override;

 private:
  std::shared_ptr<KeyStoreBackend> storeFor(const VaultAttributes& a) const;
  std::shared_ptr<KeyStoreBackend> primary_, fallback_;
};

// The device's secure store: Secret Service first, then memory.
std::unique_ptr<SecureStore> makeDeviceSecureStore();

}  // namespace tarn::core
