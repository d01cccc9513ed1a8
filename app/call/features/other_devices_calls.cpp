#include "app/call/public/other_devices_calls.h"

#include "app/call/public/call_features_service.h"
#include "app/core/http/api_client.h"

namespace tarn::call {

CallDevicesError::CallDevicesError(std::optional<QString> code)
    : std::runtime_error(("CallDevicesError(" + code.value_or(QStringLiteral("null")) + ")").toStdString()),
      code_(std::move(code)) {}

CallDevicesError CallDevicesError::from(const platform::HttpException& e) {
  std::optional<QString> code;
  if (e.response && e.response->data.isObject() && e.response->data.toObject().value(u"code").isString())
    code = e.response->data.toObject().value(u"code").toString();
  return CallDevicesError(code);
}

OtherDevicesCalls toOtherDevicesCalls(const MyLiveCalls& live) {
  OtherDevicesCalls out;
  for (const LiveCallOnDevice& c : live.calls)
    out.calls << OtherDeviceCall{c.deviceId, c.deviceName, c.otherName, c.otherNumber, c.movable, c.callId};
  out.devices = live.devices;
  return out;
}

QCoro::Task<OtherDevicesCalls> fetchCallsOnOtherDevices(std::shared_ptr<core::ApiClient> api) {
  auto guarded = guardDevicesCall<MyLiveCalls>([api] { return api->group<LiveCallsApi>().myLiveCalls(); });
  const MyLiveCalls live = co_await std::move(guarded);
  OtherDevicesCalls out = toOtherDevicesCalls(live);
  co_return out;
}

}  // namespace tarn::call
