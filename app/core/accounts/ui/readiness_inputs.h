#pragma once
// The inputs of the push-readiness check and the rules the evaluation applies to them: the
// record of inputs, which checks cannot be judged yet, how the relay's failures read, and
// what this desktop host answers (platform "desktop", no native diagnostics; the token and
// push-delivery checks are skipped by the evaluation).

#include "app/platform/async/map_failures.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tarn::core {

// The host's device report (mobile hosts only; this desktop host gives none). Absent values
// are what the host did not say.
struct NativeDiagnostics {
  std::optional<bool> pushConfigured, notificationsEnabled, postNotificationsGranted, callChannelEnabled,
      canUseFullScreenIntent, telecomRegistered, bluetoothConnectGranted, backgroundRestricted,
      ignoringBatteryOptimizations, dataSaverRestricted, powerSaveMode, recordAudioGranted;
  std::optional<int> standbyBucket;
  QString manufacturer;
  bool operator==(const NativeDiagnostics&) const = default;
};

// The server's push record of this device.
struct DevicePushHealth {
  bool pushRegistered = false;
  QString health;
  int failedPushes7d = 0;
  int wakes7d = 0;
  std::optional<QDateTime> lastWokenAt, lastReceiptAt, lastFailureAt, lastAcceptedAt, lastPushAt;
  std::optional<QString> lastFailureReason;
  bool operator==(const DevicePushHealth&) const = default;
};

struct PushReadinessInputs {
  types::ReadinessPlatform platform = types::ReadinessPlatform::desktop;
  std::optional<bool> networkUp;       // none before the first network probe
  std::optional<bool> lineRegistered;  // none when no user is signed in
  bool lineConnecting = false;
  types::ServerReach serverReach = types::ServerReach::unknown;
  std::optional<NativeDiagnostics> diagnostics;  // never on this host
  std::optional<bool> notificationsAllowed;
  std::optional<bool> microphoneAllowed;  // none when it cannot be told
  std::optional<bool> speakerPresent;     // this computer's; none when it cannot be told
  // Whether a call's media connects from here (and through the account's relay, when it has
  // one); none when it was not tried.
  std::optional<bool> mediaPath;
  std::optional<bool> pushTokenPresent;
  std::optional<QDateTime> lastPushAt;
  std::optional<DevicePushHealth> pushHealth;
  std::optional<types::TestCallVerdict> lastTestVerdict;
  std::optional<QString> lastTestReason;
  bool operator==(const PushReadinessInputs&) const = default;

  // A copy with the line's values; an unchecked line stays unchecked.
  PushReadinessInputs withLine(bool registered, bool connecting) const;
};

// What this host answers.
types::ReadinessPlatform readinessPlatform();

bool isCheckUnknown(types::CheckId check, const PushReadinessInputs& inputs);
// True when the push arrived, false when it did not, none when the verdict says neither.
std::optional<bool> verdictDelivered(std::optional<types::TestCallVerdict> verdict);

using IssuesByCheck = QMap<types::CheckId, QList<types::ReadinessIssue>>;
void addPushIssue(IssuesByCheck& issues, types::ReadinessIssue issue);

// How much an issue matters. Blocking: calls cannot reach this device (no network, server,
// line or session; the microphone; the call's media; the six push-delivery issues). Warning:
// calls may arrive late or unseen. Advice: a setting that can slow delivery down.
types::Severity issueSeverity(types::ReadinessIssue issue);
// True when a sorts before b: by the declaration position of their severities.
bool compareIssues(types::ReadinessIssue a, types::ReadinessIssue b);
// The blocking issues of a report; 0 without a report.
int blockingIssueCount(const std::optional<QList<types::ReadinessIssue>>& reportIssues);

struct ReadinessApiFailure {
  types::ReadinessApiError kind = types::ReadinessApiError::server;
  std::optional<int> retryAfterSeconds;  // only for rateLimited
  bool operator==(const ReadinessApiFailure&) const = default;
};
// The failure of a relay call as the readiness screen reads it.
ReadinessApiFailure toReadinessApiFailure(std::exception_ptr failure);

// What a readiness request of the devices API throws when the HTTP client (or the sign-in
// under it) failed.
class ReadinessApiException : public std::runtime_error {
 public:
  explicit ReadinessApiException(ReadinessApiFailure failure);
  ReadinessApiFailure failure;
};
// Rethrows a failure of the HTTP client or the sign-in as ReadinessApiException, any other
// failure unchanged.
[[noreturn]] void rethrowAsReadinessApiFailure(std::exception_ptr failure);

// Runs one readiness request of the devices API (runReadinessApiCall).
template <typename T>
QCoro::Task<T> runReadinessApiCall(std::function<QCoro::Task<T>()> call) {
  return platform::mapAllFailures<T>(std::move(call), &rethrowAsReadinessApiFailure);
}

}  // namespace tarn::core
