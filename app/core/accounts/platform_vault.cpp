#include "app/core/accounts/platform_vault.h"

#include "app/platform/async/timeout_error.h"
#include "app/platform/keystore/key_store.h"

namespace tarn::core {

namespace {

void throwOnFailure(const platform::KeyStoreResult& r) {
  if (r.status == platform::KeyStoreStatus::timedOut) throw platform::TimeoutError(r.error.toStdString());
  if (r.status == platform::KeyStoreStatus::failed) throw KeyStoreError(r.error.toStdString());
}

}  // namespace

PlatformVaultBackend::PlatformVaultBackend(std::shared_ptr<platform::KeyStore> primary,
                                           std::shared_ptr<platform::KeyStore> fallback)
    : primary_(std::move(primary)), fallback_(std::move(fallback)) {}

std::shared_ptr<platform::KeyStore> PlatformVaultBackend::storeFor(const VaultAttributes& a) const {
  return a == VaultAttributes::primary() ? primary_ : fallback_;
}

QCoro::Task<std::optional<QString>> PlatformVaultBackend::readItem(VaultAttributes attributes, QString key) {
  auto store = storeFor(attributes);
  QString service = attributes.service;
  const platform::KeyStoreResult r = co_await store->read(std::move(service), std::move(key));
  throwOnFailure(r);
  if (r.isAbsent()) co_return std::nullopt;
  co_return r.value;
}

QCoro::Task<void> PlatformVaultBackend::writeItem(VaultAttributes attributes, QString key, QString value) {
  auto store = storeFor(attributes);
  QString service = attributes.service;
  const platform::KeyStoreResult r = co_await store->write(std::move(service), std::move(key), std::move(value));
  throwOnFailure(r);
}

std::unique_ptr<SecureStore> makeDeviceSecureStore() {
  auto backend = std::make_shared<PlatformVaultBackend>(std::make_shared<platform::SecretServiceKeyStore>(),
                                                        std::make_shared<platform::InMemoryKeyStore>());
  return std::make_unique<SecureStore>(std::move(backend));
}

}  // namespace tarn::core
