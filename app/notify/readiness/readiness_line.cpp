/*
 * Turns a snapshot of the phone's state into text keys and tones for display. The status line
 * takes the first answer it finds, from the line problem, then the setup phase, then the
 * registration. The card reuses that status as its headline when it has nothing more specific to
 * show.
 */
#include "app/notify/public/readiness_line.h"

#include "app/call/public/line_refresh_texts.h"

namespace tarn::notify {

using call::PhoneState;
using types::LineProblem;
using types::PhoneSetup;
using types::RegistrationState;

namespace {

QString problemKey(LineProblem problem) { return call::lineProblemTextKey(problem); }

// A problem left over from an earlier attempt must not hide a working line, so being registered
// outranks it in the status.
bool shownProblem(const PhoneState& phone) {
  return phone.lineProblem && phone.registration.state != RegistrationState::registered;
}

}  // namespace

LineStatus lineStatusText(const PhoneState& phone) {
  if (shownProblem(phone)) return {problemKey(*phone.lineProblem), LineTone::error};
  switch (phone.phase) {
    case PhoneSetup::idle:
      return {QStringLiteral("app.phone.status.unregistered"), LineTone::muted};
    case PhoneSetup::provisioning:
      return {QStringLiteral("app.phone.status.provisioning"), LineTone::muted};
    case PhoneSetup::error:
      return {call::setupFailureTextKey(phone.setupFailure), LineTone::error};
    case PhoneSetup::ready:
      break;
  }
  switch (phone.registration.state) {
    case RegistrationState::registered:
      return {QStringLiteral("app.phone.status.registered"), LineTone::success};
    case RegistrationState::registering:
      return {QStringLiteral("app.phone.status.registering"), LineTone::muted};
    case RegistrationState::failed:
      return {call::regErrorTextKey(phone.registration.error), LineTone::error};
    case RegistrationState::unregistered:
      break;
  }
  return {QStringLiteral("app.phone.status.unregistered"), LineTone::muted};
}

LineCard lineCardOf(const PhoneState& phone) {
  LineCard card;
  card.needsReenrol = phone.needsNewCredentials();
  // Unlike the status line, the card also opens for a line problem while the phone is registered,
  // so the two can differ.
  card.shown = phone.lineProblem.has_value() || phone.phase == PhoneSetup::error || card.needsReenrol;
  if (!card.shown) return card;
  // A line problem outranks the device limit here and in the headline, so the two fields cannot
  // contradict each other.
  card.deviceLimit = !phone.lineProblem && phone.phase == PhoneSetup::error &&
                     phone.setupFailure == types::SipSetupFailureKind::deviceLimit;
  if (phone.lineProblem)
    card.headlineKey = problemKey(*phone.lineProblem);
  else if (card.deviceLimit)
    card.headlineKey = QStringLiteral("app.devices.limit_title");
  else
    card.headlineKey = lineStatusText(phone).key;
  // An absent and an empty detail both become a dash, so a shown card has no blank field.
  card.lastError =
      phone.lineProblemDetail && !phone.lineProblemDetail->isEmpty() ? *phone.lineProblemDetail : QStringLiteral("-");
  card.lastAttempt = phone.lastAttemptAt ? call::formatLineTime(*phone.lastAttemptAt) : QStringLiteral("-");
  return card;
}

}  // namespace tarn::notify
