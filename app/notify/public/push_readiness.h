#pragma once
// Whether this computer is ready to ring: the readiness report with the facts it was judged on,
// refreshed on demand and judged again when the line's registration changes. Refreshes may
// overlap: only the newest publishes, and a registration change that came in while one ran
// is replayed once by the one that publishes. A refresh that fails publishes `checking` false
// and keeps the last report, so refresh and fix can run again.
// On this desktop host no server request is made: the server's reach is the network state's
// opinion of it, else follows the line.
// Threading: event loop only.

#include "app/notify/public/readiness_report.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QDateTime>

#include <functional>

namespace tarn::notify {

struct PushReadiness {
  std::optional<ReadinessReport> report;
  std::optional<core::PushReadinessInputs> inputs;
  bool checking = false;
  std::optional<QDateTime> checkedAt;
  std::optional<QString> manufacturer;
  types::TestStage testStage = types::TestStage::idle;
  std::optional<types::TestCallVerdict> testVerdict;
  std::optional<QString> testReason;
  std::optional<qint64> testPushDelayMs;
  std::optional<bool> testReceiptConfirmed;
  std::optional<types::ReadinessApiError> testError;
  std::optional<int> testRetryAfterSeconds;
  std::optional<QDateTime> testFinishedAt;
  bool operator==(const PushReadiness&) const = default;
};

// Blocking issues of the report; 0 without one.
int blockingIssueCount(const PushReadiness& state);

// What the probe finds on this computer.
struct ReadinessSignals {
  std::optional<bool> networkUp;
  std::optional<bool> microphoneAllowed;
  // Whether the account's server answers, as the client's network state last found it (no
  // request of its own); none without that state.
  std::optional<bool> serverAnswers;
  // Whether a call's media connects (media_path_probe.h); none when not tried (no line).
  std::optional<bool> mediaPath;
  std::optional<bool> speakerPresent;
};

// The computer's facts: the network as the connectivity watcher last reported it, an audio
// input device and an output one as the media framework lists them, the server as the network state found it,
// and, while the line is registered, whether a call's media connects with its ICE servers.
struct ReadinessProbe {
  std::function<QCoro::Task<ReadinessSignals>()> gather;
};
extern const platform::Provider<ReadinessProbe> readinessProbeProvider;

// True with a connection of any kind, false with none, none before a report.
std::optional<bool> networkUpOf(const std::optional<QStringList>& kinds);
// An input device: true; devices but no input: false; no device at all (nothing listed the
// computer's devices): none.
std::optional<bool> microphoneOf(const QStringList& deviceKinds);
// Whether the computer has a speaker or headset to play a call's sound; none without a list.
std::optional<bool> speakerOf(const QStringList& deviceKinds);

// Whether the running shell's network state finds the server answering; none without a shell.
std::optional<bool> serverAnswersNow();

class PushReadinessNotifier final : public platform::Notifier<PushReadiness> {
 public:
  PushReadiness build(platform::Ref& ref) override;
  QCoro::Task<void> refresh();
  void onRegistrationChanged(types::RegistrationState state);
  // After the keypad's line refresh: the checks run again when they have run before (a report
  // is held); a failure only ends `checking`.
  void afterLineRefresh();
  // The test call runs on the mobile hosts only: on this desktop host (and while a test runs)
  // it changes nothing.
  void runTestCall();

 private:
  QCoro::Task<void> runRefresh();
  int generation_ = 0;
  bool recheckPending_ = false;
};

extern const platform::NotifierProvider<PushReadinessNotifier> pushReadinessProvider;

}  // namespace tarn::notify
