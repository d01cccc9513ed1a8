#include "app/core/http/my_devices_api.h"

namespace tarn::core {

QCoro::Task<QJsonObject> MyDevicesApi::getSipProfile() const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), ApiPath(QStringLiteral("me/sip-profile")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return objectOf(reply);
}

QCoro::Task<QJsonObject> MyDevicesApi::revokeDevice(QString deviceId) const {
  const ApiPath path = ApiPath(QStringLiteral("me/devices")).id(deviceId).seg(QStringLiteral("revoke"));
  platform::RequestOptions request = compose(QStringLiteral("POST"), path);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return objectOf(reply);
}

}  // namespace tarn::core
