#include "app/core/http/my_devices_api.h"

namespace tarn::core {

namespace {
ApiPath devicePath(const QString& deviceId, const QString& action) {
  return ApiPath(QStringLiteral("me/devices")).id(deviceId).seg(action);
}
}  // namespace

QCoro::Task<QJsonObject> MyDevicesApi::getSipProfile() const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), ApiPath(QStringLiteral("me/sip-profile")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return objectOf(reply);
}

QCoro::Task<QJsonObject> MyDevicesApi::registerDevice(QJsonObject body) const {
  QCoro::Task<QJsonObject> posting = post(ApiPath(QStringLiteral("me/devices")), platform::RequestBody(body));
  co_return co_await std::move(posting);
}

QCoro::Task<QJsonObject> MyDevicesApi::issueCredentials(QString deviceId) const {
  QCoro::Task<QJsonObject> posting = post(devicePath(deviceId, QStringLiteral("credentials")));
  co_return co_await std::move(posting);
}

QCoro::Task<QJsonObject> MyDevicesApi::revokeDevice(QString deviceId) const {
  QCoro::Task<QJsonObject> posting = post(devicePath(deviceId, QStringLiteral("revoke")));
  co_return co_await std::move(posting);
}

QCoro::Task<QJsonObject> MyDevicesApi::post(ApiPath path, platform::RequestBody body) const {
  platform::RequestOptions request = compose(QStringLiteral("POST"), path, {}, std::move(body));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return objectOf(reply);
}

}  // namespace tarn::core
