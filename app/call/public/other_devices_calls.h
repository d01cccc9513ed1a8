#pragma once
// The user's calls on their other devices, in the form the screens use, and the error guard of
// the requests that list or move such calls.
//   guardDevicesCall         an HttpException becomes CallDevicesError with the body's text
//                            `code` (none otherwise); other errors pass unchanged
//   toOtherDevicesCalls      the live-calls reply reduced to what the screens show, in reply order
//   fetchCallsOnOtherDevices GET me/live-calls inside guardDevicesCall
// Threading: event loop only.

#include "app/call/public/call_feature_records.h"
#include "app/core/http/api_failure.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tarn::core {
class ApiClient;
}

namespace tarn::call {

class CallDevicesError : public std::runtime_error {
 public:
  explicit CallDevicesError(std::optional<QString> code = std::nullopt);
  static CallDevicesError from(const platform::HttpException& e);
  const std::optional<QString>& code() const { return code_; }

 private:
  std::optional<QString> code_;
};

template <typename T>
QCoro::Task<T> guardDevicesCall(std::function<QCoro::Task<T>()> action) {
  return core::detail::mapHttpFailures<T>(std::move(action),
                                          [](const platform::HttpException& e) { return CallDevicesError::from(e); });
}

struct OtherDeviceCall {
  std::optional<QString> deviceId;
  std::optional<QString> deviceName;
  std::optional<QString> otherName;
  std::optional<QString> otherNumber;
  bool movable = false;
  // The server's call id: kept so that a row can pull exactly this call here.
  QString callId;
  bool operator==(const OtherDeviceCall&) const = default;
};

struct OtherDevicesCalls {
  QList<OtherDeviceCall> calls;
  QList<MyDevice> devices;
  bool operator==(const OtherDevicesCalls&) const = default;
};

OtherDevicesCalls toOtherDevicesCalls(const MyLiveCalls& live);
QCoro::Task<OtherDevicesCalls> fetchCallsOnOtherDevices(std::shared_ptr<core::ApiClient> api);

}  // namespace tarn::call
