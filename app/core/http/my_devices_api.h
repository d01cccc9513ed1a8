#pragma once
// MyDevicesApi: the REST group of the signed-in user's own telephony devices. Replies are
// handed on as JSON objects; the SIP set-up code decodes them into its own records.
//   getSipProfile()        GET  /api/v1/me/sip-profile
//   registerDevice(body)   POST /api/v1/me/devices               {name, transport_policy} -> credentials
//   issueCredentials(id)   POST /api/v1/me/devices/{id}/credentials (no body) -> new credentials
//   revokeDevice(id)       POST /api/v1/me/devices/{id}/revoke   (no body) -> the revoked device
// A reply that is not a JSON object throws DecodeError; HTTP failures pass unchanged.

#include "app/core/http/api_client.h"

#include <QtCore/QJsonObject>

#include <QCoro/QCoroTask>

namespace tarn::core {

class MyDevicesApi : public RestGroup {
 public:
  using RestGroup::RestGroup;

  QCoro::Task<QJsonObject> getSipProfile() const;
  QCoro::Task<QJsonObject> registerDevice(QJsonObject body) const;
  QCoro::Task<QJsonObject> issueCredentials(QString deviceId) const;
  QCoro::Task<QJsonObject> revokeDevice(QString deviceId) const;

 private:
  QCoro::Task<QJsonObject> post(ApiPath path, platform::RequestBody body = {}) const;
};

}  // namespace tarn::core
