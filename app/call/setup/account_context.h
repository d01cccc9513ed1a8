#pragma once
// The SIP set-up service of any saved account, active or not, and the account removal's
// unregistering of that account's device.

#include "app/call/public/sip_setup_service.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::core {
class AccountServices;
}
namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::call {

// The service of account `accountId`: its slice of the secure store (the account prefix), its
// MyDevicesApi (accountMyDevicesApiProvider), its saved server URL as owner, the overrides of
// this build and randomUuid. The service keeps that account's REST family alive; `reader` must
// outlive it and its tasks.
SipSetupService accountContextFor(platform::ProviderContainer& reader, const QString& accountId);

// Forgets the account's SIP device here and revokes it on its server (a failure of the revoke
// is ignored), through a container of its own over `services`.
QCoro::Task<void> unregisterAccountSipDevice(core::AccountServices& services, QString accountId);

}  // namespace tarn::call
