/*
 * Turns phone setup failures, registration errors and line problems into text keys, and builds the
 * sentence shown after a refresh. The key functions are plain mappings with a general answer for
 * what they do not name. The text functions pass such a key to the given lookup, and
 * refreshResultText picks which of them supplies the reason.
 */
#include "app/call/public/line_refresh_texts.h"

#include "app/call/phone/phone_state.h"

namespace tarn::call {

QString setupFailureTextKey(std::optional<SipSetupFailureKind> kind) {
  // Without a known kind the general server text is used, the same as for kinds the switch does
  // not list.
  if (!kind) return QStringLiteral("app.phone.setup_error.server");
  switch (*kind) {
    case SipSetupFailureKind::noExtension:
      return QStringLiteral("app.phone.setup_error.no_extension");
    case SipSetupFailureKind::deviceLimit:
      return QStringLiteral("app.phone.setup_error.device_limit");
    case SipSetupFailureKind::unreachable:
      return QStringLiteral("app.phone.setup_error.unreachable");
    case SipSetupFailureKind::sessionEnded:
      // This key comes from the sign-in texts, not from app.phone.setup_error like its neighbours,
      // so renaming it there affects this message too.
      return QStringLiteral("app.auth.error.session_ended");
    case SipSetupFailureKind::noWebSocket:
      return QStringLiteral("app.phone.setup_error.no_websocket");
    case SipSetupFailureKind::deviceRevoked:
      return QStringLiteral("app.phone.setup_error.device_revoked");
    case SipSetupFailureKind::credentialsInvalid:
      return QStringLiteral("app.phone.setup_error.credentials_invalid");
    default:
      return QStringLiteral("app.phone.setup_error.server");
  }
}

QString regErrorTextKey(std::optional<RegistrationError> error) {
  if (!error) return QStringLiteral("app.phone.reg_error.server");
  switch (*error) {
    case RegistrationError::credentialsRejected:
      return QStringLiteral("app.phone.reg_error.credentials_rejected");
    case RegistrationError::forbidden:
      return QStringLiteral("app.phone.reg_error.forbidden");
    case RegistrationError::notFound:
      return QStringLiteral("app.phone.reg_error.not_found");
    // Catches errors without a text of their own; a newly added enumerator lands here silently
    // until it gets a case.
    default:
      return QStringLiteral("app.phone.reg_error.server");
  }
}

QString lineProblemTextKey(types::LineProblem problem) {
  switch (problem) {
    case types::LineProblem::unreachable:
      return QStringLiteral("app.phone.line_problem.unreachable");
    case types::LineProblem::refused:
      return QStringLiteral("app.phone.line_problem.refused");
    case types::LineProblem::nameNotFound:
      return QStringLiteral("app.phone.line_problem.name_not_found");
    case types::LineProblem::connectionRefused:
      return QStringLiteral("app.phone.line_problem.connection_refused");
    case types::LineProblem::certificateUntrusted:
      return QStringLiteral("app.phone.line_problem.certificate_untrusted");
    // Leaves the switch for the return below, which also serves a value outside the listed ones.
    case types::LineProblem::offline:
      break;
  }
  return QStringLiteral("app.phone.line_problem.offline");
}

QString setupFailureText(const TextLookup& texts, std::optional<SipSetupFailureKind> kind) {
  return texts(setupFailureTextKey(kind), {});
}

QString regErrorText(const TextLookup& texts, std::optional<RegistrationError> error) {
  return texts(regErrorTextKey(error), {});
}

QString refreshResultText(const TextLookup& texts, const PhoneState& phone, const RegistrationStatus& status) {
  // Checked before the phase: a registered line counts as success whatever the setup state says.
  if (status.state == RegistrationState::registered) return texts(QStringLiteral("app.refresh.registered"), {});
  QString reason;
  // The phase tells which error applies: a setup failure in the error phase, the registration
  // error once setup is ready, and a general text in other phases. For ready with forbidden, the
  // text of app.phone.reg_error.forbidden becomes the reason.
  if (phone.phase == PhoneSetup::error)
    reason = setupFailureText(texts, phone.setupFailure);
  else if (phone.phase == PhoneSetup::ready)
    reason = regErrorText(texts, status.error);
  else
    reason = texts(QStringLiteral("app.phone.error.not_ready"), {});
  // The reason is already looked up text, not a key; it fills the reason parameter of the outer
  // sentence.
  return texts(QStringLiteral("app.refresh.failed"), {{QStringLiteral("reason"), reason}});
}

}  // namespace tarn::call
