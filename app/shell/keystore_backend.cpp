#include "app/shell/keystore_backend.h"

#include "app/platform/keystore/key_store.h"

namespace tarn::shell {

PlatformKeyStoreBackend::PlatformKeyStoreBackend(std::shared_ptr<platform::KeyStore> store) : store_(std::move(store)) {}

QCoro::Task<std::optional<QString>> PlatformKeyStoreBackend::readItem(core::VaultAttributes attributes, QString key) {
  auto store = store_;
  const platform::KeyStoreResult r = co_await store->read(attributes.service, key);
  if (r.isAbsent()) co_return std::nullopt;
  if (!r.isOk()) throw core::KeyStoreError(("key store read failed: " + r.error).toStdString());
  co_return r.value;
}

QCoro::Task<void> PlatformKeyStoreBackend::writeItem(core::VaultAttributes attributes, QString key, QString value) {
  auto store = store_;
  const platform::KeyStoreResult r = co_await store->write(attributes.service, key, value);
  if (!r.isOk()) throw core::KeyStoreError(("key store write failed: " + r.error).toStdString());
}

std::shared_ptr<core::KeyStoreBackend> makeSecretServiceBackend() {
  return std::make_shared<PlatformKeyStoreBackend>(std::make_shared<platform::SecretServiceKeyStore>());
}

}  // namespace tarn::shell
