#include "app/call/public/sip_setup_service.h"

#include "app/auth/ui/external_sign_in.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/unsaved_values.h"
#include "app/core/support/random_uuid.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>

namespace tarn::call {

using PartsPtr = std::shared_ptr<const SipSetupService::Parts>;

namespace {

QCoro::Task<QJsonObject> devicesCall(std::function<QCoro::Task<QJsonObject>()> call) {
  QCoro::Task<QJsonObject> guarded = runWithErrorTable<QJsonObject>(std::move(call));
  co_return co_await std::move(guarded);
}

QCoro::Task<SipProfile> profileOf(PartsPtr p) {
  auto devices = p->devices;
  QCoro::Task<QJsonObject> fetching = devicesCall([devices] { return devices->getSipProfile(); });
  const QJsonObject body = co_await std::move(fetching);
  co_return SipProfile::fromJson(body);
}

QCoro::Task<DeviceCredentials> registerDevice(PartsPtr p, QString name) {
  auto devices = p->devices;
  const QJsonObject request = NewDeviceRequest{name}.toJson();
  QCoro::Task<QJsonObject> posting = devicesCall([devices, request] { return devices->registerDevice(request); });
  const QJsonObject body = co_await std::move(posting);
  co_return DeviceCredentials::fromJson(body);
}

QCoro::Task<DeviceCredentials> renewCredentials(PartsPtr p, QString deviceId) {
  auto devices = p->devices;
  QCoro::Task<QJsonObject> posting = devicesCall([devices, deviceId] { return devices->issueCredentials(deviceId); });
  const QJsonObject body = co_await std::move(posting);
  co_return DeviceCredentials::fromJson(body);
}

QCoro::Task<std::optional<StoredSipDevice>> ownDevice(PartsPtr p) {
  QCoro::Task<std::optional<StoredSipDevice>> loading = loadSipDevice(p->store);
  std::optional<StoredSipDevice> device = co_await std::move(loading);
  if (device && device->owner != p->owner) device.reset();
  co_return device;
}

QCoro::Task<QString> instanceIdOf(PartsPtr p) {
  QCoro::Task<std::optional<QString>> loading = loadSipInstanceId(p->store);
  const std::optional<QString> stored = co_await std::move(loading);
  if (stored && !stored->isEmpty()) co_return *stored;
  const QString id = p->newId();
  QCoro::Task<void> saving = saveSipInstanceId(p->store, id);
  co_await std::move(saving);
  co_return id;
}

QCoro::Task<StoredSipDevice> saveIssued(PartsPtr p, DeviceCredentials reply) {
  const DeviceProvisioning& s = reply.settings;
  const StoredSipDevice device{p->owner, s.deviceId, s.extensionNumber, s.domain, s.sipUsername, reply.password, {}, {},
                               false,    {}};
  // The server has issued the device (or its new password): losing it to a store failure would
  // leave an orphan against the user's device limit, so it is kept in memory and saved again.
  QCoro::Task<void> saving =
      auth::writeOrKeep(p->store, sipDeviceKey(p->store), device.toJsonText(), QStringLiteral("sip"));
  co_await std::move(saving);
  co_return device;
}

// The stored device of this owner, else the failure of the given kind.
QCoro::Task<StoredSipDevice> requireOwnDevice(PartsPtr p, SipSetupFailureKind missing) {
  QCoro::Task<std::optional<StoredSipDevice>> loading = ownDevice(p);
  const std::optional<StoredSipDevice> stored = co_await std::move(loading);
  if (!stored) throw SipSetupFailure(missing);
  co_return *stored;
}

// A device reply replaces the stored device; the configuration uses the reply's URL and ICE servers.
QCoro::Task<SipAccountConfig> configFromReply(SipSetupService self, PartsPtr p, DeviceCredentials reply, QString id) {
  QCoro::Task<StoredSipDevice> saving = saveIssued(p, reply);
  const StoredSipDevice device = co_await std::move(saving);
  co_return self.buildAccountConfig(device, reply.settings.server.wssUrl, reply.settings.iceServers, id);
}

}  // namespace

bool isStoredDeviceCurrent(const SipProfile& profile, const StoredSipDevice& device) {
  for (const SipProfileDevice& listed : profile.devices) {
    if (listed.id != device.deviceId) continue;
    return !listed.revokedAt && listed.hasCredentials && listed.sipUsername == device.sipUsername;
  }
  return false;
}

SipSetupService::SipSetupService(Parts parts) : parts_(std::make_shared<const Parts>(std::move(parts))) {}

SipSetupService SipSetupService::create(platform::ProviderContainer& reader) {
  Parts parts;
  parts.store = reader.read(core::accountStoreProvider);
  parts.devices = reader.read(core::myDevicesApiProvider);
  parts.owner = reader.read(core::serverBaseUrlProvider);
  parts.overrides = core::sipDevOverrides();
  parts.newId = [] { return core::randomUuid(); };
  parts.appVersion = QCoreApplication::applicationVersion();
  return SipSetupService(std::move(parts));
}

QString SipSetupService::deviceName() const { return auth::clientString(parts_->appVersion); }

QCoro::Task<SipProfile> SipSetupService::fetchSipProfile() const { return profileOf(parts_); }

QCoro::Task<DeviceCredentials> SipSetupService::registerMyDevice(QString name) const {
  return registerDevice(parts_, std::move(name));
}

QCoro::Task<DeviceCredentials> SipSetupService::renewDeviceCredentials(QString deviceId) const {
  return renewCredentials(parts_, std::move(deviceId));
}

QCoro::Task<QList<IceServerConfig>> SipSetupService::fetchIceServers() const {
  const PartsPtr p = parts_;
  QCoro::Task<SipProfile> fetching = profileOf(p);
  const SipProfile profile = co_await std::move(fetching);
  co_return toIceServerConfigs(profile.iceServers);
}

QCoro::Task<std::optional<StoredSipDevice>> SipSetupService::storedDevice() const { return ownDevice(parts_); }

QCoro::Task<QString> SipSetupService::instanceId() const { return instanceIdOf(parts_); }

QCoro::Task<StoredSipDevice> SipSetupService::saveIssuedDevice(DeviceCredentials reply) const {
  return saveIssued(parts_, std::move(reply));
}

QCoro::Task<SipAccountConfig> SipSetupService::provision(bool forceNewDevice) const {
  const SipSetupService self = *this;
  const PartsPtr p = parts_;
  QCoro::Task<QString> gettingId = instanceIdOf(p);
  const QString id = co_await std::move(gettingId);

  QCoro::Task<std::optional<StoredSipDevice>> loading = loadSipDevice(p->store);
  std::optional<StoredSipDevice> stored = co_await std::move(loading);
  if (stored && stored->owner != p->owner) {
    QCoro::Task<void> deleting = deleteSipDevice(p->store);
    co_await std::move(deleting);
    stored.reset();
  }

  if (stored) {
    QCoro::Task<SipProfile> fetching = profileOf(p);
    const SipProfile profile = co_await std::move(fetching);
    if (isStoredDeviceCurrent(profile, *stored)) {
      if (stored->deviceOnly) {
        StoredSipDevice confirmed = *stored;
        confirmed.deviceOnly = false;
        QCoro::Task<void> saving = saveSipDevice(p->store, confirmed);
        co_await std::move(saving);
      }
      co_return self.buildAccountConfig(*stored, profile.server.wssUrl, profile.iceServers, id);
    }
    if (!forceNewDevice) {
      QCoro::Task<SipAccountConfig> renewing = self.fetchCredentials();
      co_return co_await std::move(renewing);
    }
    QCoro::Task<void> deleting = deleteSipDevice(p->store);
    co_await std::move(deleting);
  }

  QCoro::Task<DeviceCredentials> registering = registerDevice(p, self.deviceName());
  const DeviceCredentials reply = co_await std::move(registering);
  QCoro::Task<SipAccountConfig> configuring = configFromReply(self, p, reply, id);
  co_return co_await std::move(configuring);
}

QCoro::Task<SipAccountConfig> SipSetupService::fetchCredentials() const {
  const SipSetupService self = *this;
  const PartsPtr p = parts_;
  QCoro::Task<StoredSipDevice> loading = requireOwnDevice(p, SipSetupFailureKind::server);
  const StoredSipDevice stored = co_await std::move(loading);

  std::optional<DeviceCredentials> reply;
  std::optional<SipSetupFailure> gone;
  try {
    QCoro::Task<DeviceCredentials> renewing = renewCredentials(p, stored.deviceId);
    reply = co_await std::move(renewing);
  } catch (const SipSetupFailure& failure) {
    if (!isDeviceGoneError(failure)) throw;
    gone.emplace(SipSetupFailureKind::deviceRevoked, failure.code);
  }
  if (gone) throw *gone;

  QCoro::Task<QString> gettingId = instanceIdOf(p);
  const QString id = co_await std::move(gettingId);
  QCoro::Task<SipAccountConfig> configuring = configFromReply(self, p, *reply, id);
  co_return co_await std::move(configuring);
}

QCoro::Task<SipAccountConfig> SipSetupService::fromStoredDevice() const {
  const SipSetupService self = *this;
  const PartsPtr p = parts_;
  QCoro::Task<StoredSipDevice> loading = requireOwnDevice(p, SipSetupFailureKind::credentialsInvalid);
  const StoredSipDevice stored = co_await std::move(loading);
  QCoro::Task<QString> gettingId = instanceIdOf(p);
  const QString id = co_await std::move(gettingId);
  co_return self.buildAccountConfig(stored, stored.wssUrl, stored.iceServers, id);
}

QCoro::Task<DeviceStanding> SipSetupService::deviceStanding() const {
  const PartsPtr p = parts_;
  QCoro::Task<std::optional<StoredSipDevice>> loading = ownDevice(p);
  const std::optional<StoredSipDevice> stored = co_await std::move(loading);
  if (!stored) co_return DeviceStanding::stale;
  QCoro::Task<SipProfile> fetching = profileOf(p);
  const SipProfile profile = co_await std::move(fetching);
  co_return isStoredDeviceCurrent(profile, *stored) ? DeviceStanding::usable : DeviceStanding::stale;
}

QCoro::Task<void> SipSetupService::forgetThisDevice() const {
  const PartsPtr p = parts_;
  QCoro::Task<std::optional<StoredSipDevice>> loading = loadSipDevice(p->store);
  const std::optional<StoredSipDevice> stored = co_await std::move(loading);
  if (!stored) co_return;
  QCoro::Task<void> deleting = deleteSipDevice(p->store);
  co_await std::move(deleting);
  if (stored->owner != p->owner) co_return;
  auto devices = p->devices;
  const QString deviceId = stored->deviceId;
  try {
    QCoro::Task<QJsonObject> revoking = devicesCall([devices, deviceId] { return devices->revokeDevice(deviceId); });
    co_await std::move(revoking);
  } catch (const SipSetupFailure& failure) {
    qInfo().noquote() << "[sip] device revoke failed:" << failure.toString();
  }
}

SipAccountConfig SipSetupService::buildAccountConfig(const StoredSipDevice& device,
                                                     const std::optional<QString>& wssUrl,
                                                     const QList<ProvisionedIceServer>& iceServers,
                                                     const QString& instanceId) const {
  const Parts& p = *parts_;
#ifdef NDEBUG
  // A release build never takes a developer's server address (of any scheme) or an extra
  // trusted certificate, whatever its flavour or parts say.
  const core::SipDevOverrides overrides;
#else
  const core::SipDevOverrides& overrides = p.overrides;
#endif
  QUrl uri;
  if (overrides.webSocketUrl && !overrides.webSocketUrl->isEmpty()) {
    uri = *overrides.webSocketUrl;
  } else {
    if (wssUrl) uri = QUrl(*wssUrl, QUrl::StrictMode);
    if (!uri.isValid() || uri.scheme() != u"wss" || uri.host().isEmpty())
      throw SipSetupFailure(SipSetupFailureKind::noWebSocket);
  }
  SipAccountConfig config;
  config.wsUri = uri;
  config.domain = device.domain;
  config.user = device.extensionNumber;
  config.authUser = device.sipUsername;
  config.password = device.password;
  config.instanceId = instanceId;
  config.iceServers = toIceServerConfigs(iceServers);
  config.expires = 600;
  config.userAgentText = sipUserAgentText(p.appVersion);
  config.trustedCertificate = overrides.extraTrustedCertificate;
  return config;
}

}  // namespace tarn::call
