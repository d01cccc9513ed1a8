#pragma once
// The freedesktop Secret Service (gnome-keyring, KWallet's bridge, ...) through qtkeychain, as a
// KeyStoreBackend. Items are stored under the attributes' service name with the key as the
// item's key (Linux has no access groups: every attribute set of one service names the same
// keyring items); no insecure file fallback.
//
// Every call ends within limit() (5 s unless set): one that does not throws
// platform::TimeoutError, and may still complete inside the store later (its result is
// dropped). Threading: event loop only.

#include "app/core/accounts/key_store.h"
#include "app/platform/async/clock.h"

namespace tarn::core {

inline constexpr platform::Millis kDefaultKeyStoreLimit{5000};

class SecretServiceKeyStore : public KeyStoreBackend {
 public:
  // timers: nullptr for the real ones.
  explicit SecretServiceKeyStore(platform::TimerService* timers = nullptr,
                                 platform::Millis limit = kDefaultKeyStoreLimit);
  QCoro::Task<std::optional<QString>> readItem(VaultAttributes attributes, QString key) override;
  QCoro::Task<void> writeItem(VaultAttributes attributes, QString key, QString value) override;
  QCoro::Task<void> removeItem(VaultAttributes attributes, QString key) override;
  // Reads the item `firstKey` of `attributes`' service on the store's thread, ahead of the first
  // job: straight over the bus once the application object exists (secret_service_direct.h),
  // else through the Secret Service's library, its session opened first. The start's first read
  // of the item (asked some milliseconds later) takes that answer. A write or removal of the item
  // before that read drops it. May be called before the application object exists.
  static void warmUp(const VaultAttributes& attributes, const QString& firstKey);

 private:
  platform::TimerService& timers_;
  platform::Millis limit_;
};

}  // namespace tarn::core
