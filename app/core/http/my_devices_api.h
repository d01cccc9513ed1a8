#pragma once
// MyDevicesApi: the REST group of the signed-in user's own telephony devices. Replies are
// handed on as JSON objects; the SIP set-up code decodes them into its own records.
//   getSipProfile()        GET  /api/v1/me/sip-profile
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
  QCoro::Task<QJsonObject> revokeDevice(QString deviceId) const;
};

}  // namespace tarn::core
