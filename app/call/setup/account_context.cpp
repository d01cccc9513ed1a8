#include "app/call/setup/account_context.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/support/random_uuid.h"
#include "app/platform/state/provider.h"

#include <QtCore/QCoreApplication>

namespace tarn::call {

SipSetupService accountContextFor(platform::ProviderContainer& reader, const QString& accountId) {
  core::AccountServices* services = reader.read(core::accountServicesProvider);
  const auto& devicesOf = core::accountMyDevicesApiProvider(accountId);
  // Members of the account family go when nobody listens; the service needs the clients for
  // its whole run.
  auto keep = std::make_shared<platform::Subscription>(
      reader.listen(devicesOf, [](const std::shared_ptr<core::MyDevicesApi>&) {}));
  SipSetupService::Parts parts;
  parts.store = core::AccountStore::forAccount(&services->secureStore(), accountId);
  parts.devices = reader.read(devicesOf);
  parts.owner = reader.read(core::accountServerUrlProvider(accountId));
  parts.overrides = core::sipDevOverrides();
  parts.newId = [] { return core::randomUuid(); };
  parts.appVersion = QCoreApplication::applicationVersion();
  parts.keepAlive = std::move(keep);
  return SipSetupService(std::move(parts));
}

QCoro::Task<void> unregisterAccountSipDevice(core::AccountServices& services, QString accountId) {
  platform::ProviderContainer reader({core::accountServicesProvider.overrideWithValue(&services)});
  std::optional<SipSetupService> service;
  service.emplace(accountContextFor(reader, accountId));
  QCoro::Task<void> forgetting = service->forgetThisDevice();
  service.reset();
  co_await std::move(forgetting);
}

}  // namespace tarn::call
