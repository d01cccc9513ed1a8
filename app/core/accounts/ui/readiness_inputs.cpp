/*
 * Turns what is known about this device into answers for the readiness check. One group of
 * functions works on an input snapshot or a test verdict and says what can be judged yet. A second
 * group ranks issues by severity, which both the sort order and the blocking count rest on. The
 * last group folds sign-in and HTTP errors into a small set of failure kinds and throws them as
 * one exception type. No state is kept between calls.
 */
#include "app/core/accounts/ui/readiness_inputs.h"
#include "app/platform/async/handled_failure.h"

#include "app/core/http/auth_exception.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonObject>

#include <algorithm>

namespace tarn::core {

using types::CheckId;
using types::ReadinessApiError;
using types::TestCallVerdict;

PushReadinessInputs PushReadinessInputs::withLine(bool registered, bool connecting) const {
  PushReadinessInputs copy = *this;
  // The condition tests whether a value is present, not whether it is true. A stored false is
  // therefore replaced too, while none (no signed-in user) stays none.
  if (copy.lineRegistered) copy.lineRegistered = registered;
  copy.lineConnecting = connecting;
  return copy;
}

types::ReadinessPlatform readinessPlatform() { return types::ReadinessPlatform::desktop; }

bool isCheckUnknown(CheckId check, const PushReadinessInputs& in) {
  switch (check) {
    case CheckId::network:
      return !in.networkUp.has_value();
    case CheckId::server:
      return in.serverReach == types::ServerReach::unknown;
    case CheckId::token:
      // Either source is enough to judge the token, so the check is unknown only when both are
      // absent.
      return !in.pushTokenPresent && !in.diagnostics;
    case CheckId::pbxPush:
      return !in.pushHealth && !in.lastTestVerdict;
    // An empty lineRegistered does not compare equal to false, so a signed-out device is not
    // reported as unknown here.
    case CheckId::line:
      // A line that is still connecting is not judged yet.
      return in.lineRegistered == false && in.lineConnecting;
    case CheckId::microphone:
      // Never passed unchecked: without an answer the microphone is not judged.
      return !in.diagnostics && !in.microphoneAllowed;
    case CheckId::speaker:
      return !in.speakerPresent;
    case CheckId::mediaPath:
      return !in.mediaPath;
    default:
      return false;
  }
}

std::optional<bool> verdictDelivered(std::optional<TestCallVerdict> verdict) {
  if (!verdict) return std::nullopt;
  switch (*verdict) {
    // These verdicts count as delivered even when the call went badly: notAnswered, for example,
    // gives true, because the question is only whether the push arrived.
    case TestCallVerdict::worked:
    case TestCallVerdict::succeeded:
    case TestCallVerdict::answeredNoAudioBack:
    case TestCallVerdict::answeredNoAudioSent:
    case TestCallVerdict::notAnswered:
      return true;
    case TestCallVerdict::notReceived:
    case TestCallVerdict::notSent:
      return false;
    default:
      return std::nullopt;
  }
}

void addPushIssue(IssuesByCheck& issues, types::ReadinessIssue issue) {
  // The index operator creates an empty list on first use. Issues keep the order in which they
  // were first added, and a repeated one is dropped.
  auto& list = issues[CheckId::pbxPush];
  if (!list.contains(issue)) list.append(issue);
}

types::Severity issueSeverity(types::ReadinessIssue issue) {
  using I = types::ReadinessIssue;
  using S = types::Severity;
  switch (issue) {
    case I::offline:
    case I::serverUnreachable:
    case I::lineNotRegistered:
    case I::noSession:
    case I::pushNotConfigured:
    case I::tokenMissing:
    case I::tokenInvalid:
    case I::tokenNotRegistered:
    case I::pbxPushUnavailable:
    case I::pushDeliveryFailing:
    case I::microphoneDenied:
    case I::noMediaPath:
    case I::noSpeaker:
      return S::blocking;
    case I::pushNotReceived:
    case I::notificationsDisabled:
    case I::callChannelDisabled:
    case I::fullScreenIntentDenied:
    case I::telecomUnavailable:
    case I::bluetoothDenied:
    case I::backgroundRestricted:
    case I::restrictedBucket:
    case I::batteryOptimized:
      return S::warning;
    case I::rareBucket:
    case I::dataSaver:
    case I::powerSaveMode:
      return S::advice;
  }
  // Reached by a value that has no case above; it ranks as a warning.
  return S::warning;
}

bool compareIssues(types::ReadinessIssue a, types::ReadinessIssue b) {
  // Issues of equal severity compare false both ways, so only a stable sort keeps their earlier
  // order.
  return static_cast<int>(issueSeverity(a)) < static_cast<int>(issueSeverity(b));
}

int blockingIssueCount(const std::optional<QList<types::ReadinessIssue>>& reportIssues) {
  if (!reportIssues) return 0;
  return static_cast<int>(std::count_if(reportIssues->begin(), reportIssues->end(), [](types::ReadinessIssue i) {
    return issueSeverity(i) == types::Severity::blocking;
  }));
}

namespace {
ReadinessApiFailure fromAuth(const auth::AuthException& e) {
  // Only an unreachable sign-in service stays unreachable; every other kind reads as a missing
  // session.
  return {e.kind == types::AuthFailureKind::unreachable ? ReadinessApiError::unreachable : ReadinessApiError::noSession,
          {}};
}
}  // namespace

ReadinessApiFailure toReadinessApiFailure(std::exception_ptr failure) {
  if (const auto* a = platform::errorAs<auth::AuthException>(failure)) return fromAuth(*a);
  const auto* e = platform::errorAs<platform::HttpException>(failure);
  if (!e) {
    if (failure) platform::noteHandledFailure("core.accounts.ui", "Anything else never reached the relay.");
    return {ReadinessApiError::unreachable, {}};
  }
  // Must come before the response test: a sign-in failure wrapped in an HTTP error without a
  // response would otherwise read as unreachable.
  if (const auto* a = e->causeAs<auth::AuthException>()) return fromAuth(*a);
  if (!e->response) return {ReadinessApiError::unreachable, {}};
  const int status = e->response->statusCode;
  if (status == 429) {
    bool ok = false;
    // A value of "120" gives 120 seconds. The HTTP date form does not parse as a number and leaves
    // the wait unset.
    const int seconds = e->response->headers.value(QStringLiteral("retry-after")).trimmed().toInt(&ok);
    return {ReadinessApiError::rateLimited, ok ? std::optional<int>(seconds) : std::nullopt};
  }
  if (status == 401) return {ReadinessApiError::noSession, {}};
  // Tested before the 403 and 404 rule, so that such a reply with this code asks for a session
  // instead of reading as refused.
  if (e->response->data.isObject() &&
      e->response->data.toObject().value(QStringLiteral("code")).toString() == u"VELK-SIP-SESSION-REQUIRED")
    return {ReadinessApiError::noSession, {}};
  if (status == 403 || status == 404) return {ReadinessApiError::refused, {}};
  // What is left below 500, such as 400 or 409, reads as server; 500 and above reads as
  // unreachable.
  if (status < 500) return {ReadinessApiError::server, {}};
  return {ReadinessApiError::unreachable, {}};
}

ReadinessApiException::ReadinessApiException(ReadinessApiFailure f)
    : std::runtime_error("readiness request failed: " + types::memberName(f.kind).toStdString()), failure(f) {}

void rethrowAsReadinessApiFailure(std::exception_ptr failure) {
  if (platform::errorAs<auth::AuthException>(failure) || platform::errorAs<platform::HttpException>(failure))
    throw ReadinessApiException(toReadinessApiFailure(failure));
  // The pointer must not be null here, since rethrowing a null one is undefined.
  std::rethrow_exception(failure);
}

}  // namespace tarn::core
