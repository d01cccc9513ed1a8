#include "app/call/public/sip_profile.h"

#include "app/core/records/record_io.h"

namespace tarn::call {

TARN_RECORD_DEFINE(SipServerInfo)
TARN_RECORD_DEFINE_JSON(ProvisionedIceServer)
TARN_RECORD_DEFINE(SipProfileDevice)
TARN_RECORD_DEFINE(SipProfile)
TARN_RECORD_DEFINE(DeviceProvisioning)
TARN_RECORD_DEFINE_JSON(DeviceCredentials)
TARN_RECORD_DEFINE(NewDeviceRequest)

IceServerConfig ProvisionedIceServer::toIceServerConfig() const {
  IceServerConfig c;
  c.urls = urls;
  c.username = username;
  if (credential) c.credential = credential->reveal();
  return c;
}

QString ProvisionedIceServer::toString() const {
  return types::TextForm(u"ProvisionedIceServer").add(urls.join(u' ')).str();
}

QList<IceServerConfig> toIceServerConfigs(const QList<ProvisionedIceServer>& servers) {
  QList<IceServerConfig> out;
  for (const ProvisionedIceServer& s : servers) out.append(s.toIceServerConfig());
  return out;
}

QString DeviceCredentials::toString() const {
  return types::TextForm(u"DeviceCredentials").add(settings.deviceId).redacted().str();
}

}  // namespace tarn::call
