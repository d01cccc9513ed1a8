#include "app/call/public/sip_setup_failure.h"

#include "app/core/http/auth_exception.h"
#include "app/types/enums/text_form.h"

namespace tarn::call {

using types::AuthFailureKind;

SipSetupFailure::SipSetupFailure(SipSetupFailureKind k, std::optional<QString> c)
    : kind(k), code(std::move(c)), what_(toString().toUtf8()) {}

QString SipSetupFailure::toString() const { return types::TextForm(u"SipSetupFailure").add(kind).add(code).str(); }

SipSetupFailure toSipSetupFailure(const platform::HttpException& failure) {
  if (const auto* auth = failure.causeAs<auth::AuthException>()) {
    const bool network = auth->kind == AuthFailureKind::unreachable || auth->kind == AuthFailureKind::server;
    return SipSetupFailure(network ? SipSetupFailureKind::unreachable : SipSetupFailureKind::sessionEnded);
  }
  if (!failure.response) return SipSetupFailure(SipSetupFailureKind::unreachable);
  const std::optional<QString> code = core::problemCode(failure.response->data);
  if (code == u"VELK-SIP-NO-EXTENSION") return SipSetupFailure(SipSetupFailureKind::noExtension, code);
  if (code == u"VELK-DEVICE-LIMIT") return SipSetupFailure(SipSetupFailureKind::deviceLimit, code);
  const int status = failure.response->statusCode;
  if (status == 401) return SipSetupFailure(SipSetupFailureKind::sessionEnded, code);
  return SipSetupFailure(status < 500 ? SipSetupFailureKind::server : SipSetupFailureKind::unreachable, code);
}

bool isDeviceGoneError(const SipSetupFailure& failure) {
  return failure.code == u"VELK-DEVICE-REVOKED" || failure.code == u"VELK-NOT-FOUND";
}

}  // namespace tarn::call
