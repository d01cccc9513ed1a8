#include "app/core/http/console_errors.h"

#include <array>
#include <utility>

namespace tarn::core {

namespace {

// Server codes with a text of their own, under "app.admin.".
constexpr std::array<std::pair<const char*, const char*>, 16> kCodeKeys{{
    {"VELK-ACCOUNT-OUTRANKS", "err_outranks"},
    {"VELK-ACCOUNT-SYSTEM", "err_system"},
    {"VELK-USER-SELF", "err_self"},
    {"VELK-RBAC-LAST-OWNER", "err_last_owner"},
    {"VELK-RBAC-ESCALATION", "err_escalation"},
    {"VELK-USER-EMAIL-TAKEN", "err_email_taken"},
    {"VELK-EXTENSION-NUMBER-TAKEN", "err_number_taken"},
    {"VELK-EXTENSION-EMERGENCY-NUMBER", "err_number_emergency"},
    {"VELK-EMAIL-NOT-CONFIGURED", "err_mail_not_configured"},
    {"VELK-EMAIL-REJECTED", "err_mail_failed"},
    {"VELK-EMAIL-UNAVAILABLE", "err_mail_failed"},
    {"VELK-AUTH-INVITE-ONBOARDED", "err_onboarded"},
    {"VELK-AUTH-INVITE-HOST", "err_invite_host"},
    {"VELK-DEVICE-REVOKED", "err_revoked"},
    {"VELK-PRECONDITION-FAILED", "err_changed"},
    {"VELK-INVALID-ARGUMENT", "err_invalid"},
}};

QString adminKey(const char* name) { return QStringLiteral("app.admin.") + QLatin1String(name); }

}  // namespace

bool isOutdatedServerError(const ApiError& error) {
  return error.code == u"VELK-ROUTE-NOT-FOUND" || error.code == u"VELK-METHOD-NOT-ALLOWED" || error.status == 405;
}

QString consoleErrorKey(const ApiError& error) {
  for (const auto& [code, key] : kCodeKeys)
    if (error.code == QLatin1String(code)) return adminKey(key);
  if (isOutdatedServerError(error)) return QStringLiteral("app.compat.needs_update");
  if (error.status == 403) return adminKey("err_forbidden");
  if (error.status == 404) return adminKey("err_gone");
  if (!error.status && error.unreachable) return adminKey("err_offline");
  return adminKey("err_generic");
}

}  // namespace tarn::core
