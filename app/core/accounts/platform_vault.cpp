#include "app/core/accounts/platform_vault.h"

#include "app/core/accounts/secret_service_store.h"

namespace tarn::core {

PlatformVaultBackend::PlatformVaultBackend(std::shared_ptr<KeyStoreBackend> primary,
                                           std::shared_ptr<KeyStoreBackend> fallback)
    : primary_(std::move(primary)), fallback_(std::move(fallback)) {}

std::shared_ptr<KeyStoreBackend> PlatformVaultBackend::storeFor(const VaultAttributes& a) const {
  return a == VaultAttributes::primary() ? primary_ : fallback_;
}

QCoro::Task<std::optional<QString>> PlatformVaultBackend::readItem(VaultAttributes attributes, QString key) {
  auto store = storeFor(attributes);
  co_return co_await store->readItem(std::move(attributes), std::move(key));
}

QCoro::Task<void> PlatformVaultBackend::writeItem(VaultAttributes attributes, QString key, QString value) {
  auto store = storeFor(attributes);
  co_await store->writeItem(std::move(attributes), std::move(key), std::move(value));
}

QCoro::Task<void> PlatformVaultBackend::removeItem(VaultAttributes attributes, QString key) {
  auto store = storeFor(attributes);
  co_await store->removeItem(std::move(attributes), std::move(key));
}

std::unique_ptr<SecureStore> makeDeviceSecureStore() {
  auto backend = std::make_shared<PlatformVaultBackend>(std::make_shared<SecretServiceKeyStore>(),
                                                        std::make_shared<MemoryKeyStore>());
  return std::make_unique<SecureStore>(std::move(backend));
}

}  // namespace tarn::core
