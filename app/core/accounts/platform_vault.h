#pragma once
// The secure store's key-store seam over the platform key stores: the primary keychain is the
// OS key store (Secret Service on this host), the fallback keychain an in-memory store of this
// process. So when the OS key store cannot be read, nothing is ever written to it, and values
// live for this run only.

#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"

#include <memory>

namespace tarn::platform {
class KeyStore;
}

namespace tarn::core {

class PlatformVaultBackend : public KeyStoreBackend {
 public:
  PlatformVaultBackend(std::shared_ptr<platform::KeyStore> primary, std::shared_ptr<platform::KeyStore> fallback);
  QCoro::Task<std::optional<QString>> readItem(VaultAttributes attributes, QString key) override;
  QCoro::Task<void> writeItem(VaultAttributes attributes, QString key, QString value) override;

 private:
  std::shared_ptr<platform::KeyStore> storeFor(const VaultAttributes& a) const;
  std::shared_ptr<platform::KeyStore> primary_, fallback_;
};

// The device's secure store: Secret Service first, then memory.
std::unique_ptr<SecureStore> makeDeviceSecureStore();

}  // namespace tarn::core
