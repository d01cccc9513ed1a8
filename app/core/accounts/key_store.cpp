#include "app/core/accounts/key_store.h"

#include <utility>

namespace tarn::core {

MemoryKeyStore::~MemoryKeyStore() { endHungCalls(); }

void MemoryKeyStore::endHungCalls() {
  // Later hangs wait on a fresh promise.
  platform::Promise<void> hung = std::exchange(hung_, platform::Promise<void>());
  hung.reject(std::make_exception_ptr(KeyStoreError("the key store was closed")));
}

VaultAttributes VaultAttributes::primary() {
  return VaultAttributes{QStringLiteral("velk_settings"), QStringLiteral("K4W8N2R6HD.com.quorvane.velk"), true, false,
                         QStringLiteral("whenUnlocked")};
}

VaultAttributes VaultAttributes::fallback() {
  return VaultAttributes{QStringLiteral("velk_settings"), QString(), false, false, QStringLiteral("whenUnlocked")};
}

VaultAttributes VaultAttributes::ofService(const QString& service) {
  VaultAttributes a;
  a.service = service;
  return a;
}

QString VaultAttributes::slot() const {
  return service + u'/' + accessGroup + (dataProtection ? QStringLiteral("/dp") : QStringLiteral("/legacy"));
}

QCoro::Task<std::optional<QString>> MemoryKeyStore::readItem(VaultAttributes a, QString key) {
  ++reads_;
  const Fault f = readFaults_.value(a.slot(), Fault::none);
  if (f == Fault::fail) throw KeyStoreError("the key store refused the read");
  if (f == Fault::hang) {
    platform::Promise<void> hung = hung_;  // settled only when the store goes
    co_await hung;
  }
  co_return item(a, key);
}

QCoro::Task<void> MemoryKeyStore::writeItem(VaultAttributes a, QString key, QString value) {
  const Fault f = writeFaults_.value(a.slot(), Fault::none);
  if (f == Fault::fail) throw KeyStoreError("the key store refused the write");
  if (f == Fault::hang) {
    platform::Promise<void> hung = hung_;
    co_await hung;
  }
  ++writes_;
  items_[a.slot() + u'|' + key] = value;
}

QCoro::Task<void> MemoryKeyStore::removeItem(VaultAttributes a, QString key) {
  const Fault f = writeFaults_.value(a.slot(), Fault::none);
  if (f == Fault::fail) throw KeyStoreError("the key store refused the removal");
  if (f == Fault::hang) {
    platform::Promise<void> hung = hung_;
    co_await hung;
  }
  items_.remove(a.slot() + u'|' + key);
}

std::optional<QString> MemoryKeyStore::item(const VaultAttributes& a, const QString& key) const {
  const auto it = items_.constFind(a.slot() + u'|' + key);
  if (it == items_.cend()) return std::nullopt;
  return *it;
}

}  // namespace tarn::core
