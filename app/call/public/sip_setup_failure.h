#pragma once
// SipSetupFailure: the one error of SIP set-up, a SipSetupFailureKind and the server's code.
//
// toSipSetupFailure is the only place where a failed set-up request becomes a kind (first match
// wins): the sign-in layer failed to authenticate the request (AuthException as cause:
// unreachable/server kinds -> unreachable, others -> sessionEnded; no code); no response ->
// unreachable; the body's text `code` "VELK-SIP-NO-EXTENSION" -> noExtension, "VELK-DEVICE-LIMIT"
// -> deviceLimit; 401 -> sessionEnded; below 500 (or no status) -> server; else unreachable. From
// the code step on, the failure keeps the body's code.
// runWithErrorTable awaits a REST call and rethrows every HttpException through that table;
// other errors (decoding errors among them) pass unchanged.

#include "app/core/http/api_failure.h"
#include "app/platform/http/http_types.h"
#include "app/types/enums/platform_call_enums.h"
#include "app/types/enums/value_record.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <optional>
#include <tuple>

namespace tarn::call {

using types::SipSetupFailureKind;

class SipSetupFailure : public std::exception {
 public:
  explicit SipSetupFailure(SipSetupFailureKind kind, std::optional<QString> code = std::nullopt);

  SipSetupFailureKind kind;
  std::optional<QString> code;

  QString toString() const;  // "SipSetupFailure(deviceLimit, VELK-DEVICE-LIMIT)"
  const char* what() const noexcept override { return what_.constData(); }
  auto fields() const { return std::tie(kind, code); }
  TARN_VALUE_RECORD(SipSetupFailure)

 private:
  QByteArray what_;
};

SipSetupFailure toSipSetupFailure(const platform::HttpException& failure);

template <typename T>
QCoro::Task<T> runWithErrorTable(std::function<QCoro::Task<T>()> action) {
  return core::detail::mapHttpFailures<T>(std::move(action),
                                          [](const platform::HttpException& e) { return toSipSetupFailure(e); });
}

// The server no longer knows the device: code "VELK-DEVICE-REVOKED" or "VELK-NOT-FOUND".
bool isDeviceGoneError(const SipSetupFailure& failure);

}  // namespace tarn::call
