/*
 * Derives each new phone state from a copy, so the current one stays untouched while a change
 * record or a call snapshot is applied. The remaining code judges a state or formats a time for
 * display.
 */
#include "app/call/phone/phone_state.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

namespace tarn::call {

PhoneState PhoneState::copyWith(const PhoneStateChange& c) const {
  PhoneState s = *this;
  if (c.lineProblem) s.lineProblem = c.lineProblem;
  if (c.lastAttemptAt) s.lastAttemptAt = c.lastAttemptAt;
  if (c.lineProblemDetail) s.lineProblemDetail = c.lineProblemDetail;
  if (c.phase) s.phase = *c.phase;
  if (c.setupFailure) s.setupFailure = c.setupFailure;
  if (c.registration) s.registration = *c.registration;
  if (c.calls) s.calls = *c.calls;
  if (c.lastEndedCall) s.lastEndedCall = c.lastEndedCall;
  if (c.error) s.error = c.error;
  // The clear flags are applied after the values, so a change carrying both leaves the field
  // empty.
  if (c.clearLineProblem) {
    s.lineProblem.reset();
    s.lineProblemDetail.reset();
  }
  if (c.clearSetupFailure) s.setupFailure.reset();
  if (c.clearError) s.error.reset();
  return s;
}

PhoneState PhoneState::withCall(const CallInfo& info) const {
  PhoneState s = *this;
  // Removing by id first prevents duplicates: updating A in [A, B] gives [B, A], and ending A
  // gives [B].
  s.calls.removeIf([&](const CallInfo& c) { return c.id == info.id; });
  if (info.state == CallState::ended)
    s.lastEndedCall = info;
  else
    s.calls.append(info);
  return s;
}

// Each phase consults its own evidence, so a leftover setupFailure does not count once the phone
// is ready.
bool PhoneState::needsNewCredentials() const {
  if (phase == PhoneSetup::error)
    return setupFailure == SipSetupFailureKind::deviceRevoked ||
           setupFailure == SipSetupFailureKind::credentialsInvalid;
  return phase == PhoneSetup::ready && registration.state == RegistrationState::failed &&
         (registration.error == RegistrationError::forbidden ||
          registration.error == RegistrationError::credentialsRejected);
}

QString formatLineTime(const QDateTime& at) {
  const QLocale locale;
  const QDateTime local = at.toLocalTime();
  return locale.toString(local.date(), QLocale::ShortFormat) + u' ' +
         locale.toString(local.time(), QLocale::ShortFormat);
}

}  // namespace tarn::call
