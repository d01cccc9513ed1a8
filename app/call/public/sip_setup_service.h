#pragma once
// SipSetupService: the SIP provisioning of one account. It registers this installation as a SIP
// device of the user, renews the device's credentials, decides whether the stored device is
// still the one the server knows, keeps the SIP instance id, and builds the SipAccountConfig the
// call engine starts with.
//
// A service is a cheap value made afresh for each use (SipSetupService::create for the active
// account, accountContextFor for any saved one), never cached. Every REST call runs through the
// error table (runWithErrorTable), so it fails with a SipSetupFailure; decoding errors of a
// reply and store errors pass unchanged. The tasks keep what they need alive themselves, so the
// service value may go while they run; the provider container it was read from must stay.
// A device the server issued is never lost to a store failure (saveIssuedDevice), so a later
// provisioning finds it and registers no second one.
// Threading: event loop only.

#include "app/call/engine/sip_account_config.h"
#include "app/call/public/sip_profile.h"
#include "app/call/public/sip_setup_failure.h"
#include "app/call/public/stored_sip_device.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/http/my_devices_api.h"
#include "app/core/support/flavor.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::call {

using types::DeviceStanding;

// The stored device is current when the profile lists a device with its id that is not
// revoked, has credentials and has its SIP user name (the first device with that id decides).
bool isStoredDeviceCurrent(const SipProfile& profile, const StoredSipDevice& device);

class SipSetupService {
 public:
  struct Parts {
    core::AccountStore store;  // the account's slice of the secure store
    std::shared_ptr<core::MyDevicesApi> devices;
    QString owner;  // the account's server URL: whose stored device
    core::SipDevOverrides overrides;
    std::function<QString()> newId;   // a new random UUID
    QString appVersion;               // device name and User-Agent
    std::shared_ptr<void> keepAlive;  // what must live as long as the service
  };

  explicit SipSetupService(Parts parts);
  // The active account's service: accountStoreProvider, myDevicesApiProvider, the server base
  // URL, the overrides of this build and randomUuid.
  static SipSetupService create(platform::ProviderContainer& reader);

  const Parts& parts() const { return *parts_; }
  // This client's device name, as the registration sends it.
  QString deviceName() const;

  QCoro::Task<SipProfile> fetchSipProfile() const;
  QCoro::Task<DeviceCredentials> registerMyDevice(QString name) const;
  QCoro::Task<DeviceCredentials> renewDeviceCredentials(QString deviceId) const;
  QCoro::Task<QList<IceServerConfig>> fetchIceServers() const;

  // The stored device when it is this owner's, else none.
  QCoro::Task<std::optional<StoredSipDevice>> storedDevice() const;
  // The stored instance id, or a new UUID that is stored before it is answered.
  QCoro::Task<QString> instanceId() const;

  // A current stored device is reused (a device-only record is confirmed once); a stale one gets
  // new credentials, or with forceNewDevice is dropped for a new device; without one a device
  // is registered. A stored device of another owner is deleted first.
  QCoro::Task<SipAccountConfig> provision(bool forceNewDevice = false) const;
  // New credentials for the stored device; `server` without one, `deviceRevoked` (same code)
  // when the server no longer knows it.
  QCoro::Task<SipAccountConfig> fetchCredentials() const;
  // The stored device with its own URL and ICE servers, no request; `credentialsInvalid` without one.
  QCoro::Task<SipAccountConfig> fromStoredDevice() const;
  // `stale` without a stored device; else asks the profile (its failure propagates).
  QCoro::Task<DeviceStanding> deviceStanding() const;
  // Replaces the stored device by the one of a device reply and answers it. A store that refuses
  // it does not fail this: the device is kept in memory for the run and saved again.
  QCoro::Task<StoredSipDevice> saveIssuedDevice(DeviceCredentials reply) const;
  // Account removal and sign-out with forgetting: deletes the stored device, then revokes it on
  // the server when it was this owner's; a SipSetupFailure of the revoke is ignored.
  QCoro::Task<void> forgetThisDevice() const;

  // The override URL (any scheme) or the provisioned one, which must be a "wss" URL with a
  // host; otherwise `noWebSocket`.
  SipAccountConfig buildAccountConfig(const StoredSipDevice& device, const std::optional<QString>& wssUrl,
                                      const QList<ProvisionedIceServer>& iceServers, const QString& instanceId) const;

 private:
  std::shared_ptr<const Parts> parts_;
};

}  // namespace tarn::call
