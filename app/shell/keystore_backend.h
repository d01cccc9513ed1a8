#pragma once
// The secure store's key-store seam on this host: the freedesktop Secret Service (through the
// platform key store), one item per vault key under the vault's service name. Both vault
// attribute sets name the same keyring here, since Linux has no access groups.

#include "app/core/accounts/key_store.h"

#include <memory>

namespace tarn::platform {
class KeyStore;
}

namespace tarn::shell {

class PlatformKeyStoreBackend : public core::KeyStoreBackend {
 public:
  explicit PlatformKeyStoreBackend(std::shared_ptr<platform::KeyStore> store);
  QCoro::Task<std::optional<QString>> readItem(core::VaultAttributes attributes, QString key) override;
  QCoro::Task<void> writeItem(core::VaultAttributes attributes, QString key, QString value) override;

 private:
  std::shared_ptr<platform::KeyStore> store_;
};

std::shared_ptr<core::KeyStoreBackend> makeSecretServiceBackend();

}  // namespace tarn::shell
