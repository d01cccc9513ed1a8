#pragma once
// The test call's rules as pure functions: the server's reply, the verdict over what the watcher
// saw of the call, how an echo test's outgoing call ended, recording a result into the readiness
// state, and the card's result text. The test itself runs only on the mobile hosts: on this
// desktop host runTestCall does nothing (push_readiness.h), so nothing here is driven by a call.
// Threading: any (pure).

#include "app/core/accounts/ui/readiness_inputs.h"
#include "app/core/records/record.h"
#include "app/notify/public/push_readiness.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

namespace tarn::notify {

// The reply of POST /api/v1/me/devices/{id}/test-call.
#define TARN_TEST_CALL_REPLY(F)                \
  F(std::optional<QString>, callId, "call_id") \
  F(QString, callUuid, "call_uuid")            \
  F(std::optional<QString>, reason, "reason")  \
  F(bool, sent, "sent")                        \
  F(int, windowSecs, "window_secs")
struct TestCallReply {
  TARN_RECORD(TestCallReply, TARN_TEST_CALL_REPLY)
  TARN_RECORD_JSON(TestCallReply)
};

inline constexpr int kTestPushGraceSecs = 6;
inline constexpr int kTestAnswerWaitSecs = 120;
inline constexpr int kEchoCallEndSecs = 15;
inline constexpr int kEchoCallBackSecs = 36;
inline constexpr int kAudioPacketsNeeded = 150;  // more than 149 counts as audio

// What the watcher saw of the test's incoming call.
struct WatchedTestCall {
  bool seen = false;                   // an accepted incoming call came within the wait
  bool answered = false;               // it connected (or was connecting, active or held)
  std::optional<int> packetsSent;      // none until a statistics sample came
  std::optional<int> packetsReceived;  // none until a statistics sample came
};
types::TestCallVerdict testCallVerdict(const WatchedTestCall& call);

// One test's result, as recordTestResult publishes it.
struct TestCallResult {
  std::optional<types::TestCallVerdict> verdict;
  std::optional<QString> reason;
  std::optional<qint64> pushDelayMs;
  std::optional<bool> receiptConfirmed;
  std::optional<types::ReadinessApiError> error;
  std::optional<int> retryAfterSeconds;
  bool operator==(const TestCallResult&) const = default;
};

// The result of a reply that says nothing was sent: notSent with its reason, "push_failed" when
// it gives none.
TestCallResult notSentResult(const TestCallReply& reply);

// How the echo test ends by the way its outgoing call ended; none for remoteHangup, after which
// the call back is awaited. `reason` none: no ended call within 15 s.
std::optional<TestCallResult> echoCallOutcome(std::optional<types::CallEndReason> reason, bool phoneHasActionError);

// A reset of the test fields, then stage done, the finishing time and the result.
PushReadiness withTestResult(PushReadiness state, const TestCallResult& result, const QDateTime& now);
// The state as a new test starts: the previous result gone, stage sending. None while a test runs.
std::optional<PushReadiness> startedTest(PushReadiness state);
bool testRunning(types::TestStage stage);

// A success: worked or succeeded, with the receipt not known to be missing.
bool testSucceeded(const PushReadiness& state);

// The card's line under the button: a text key (looked up with "app.") and its values; empty key
// for none. `time` formats the finishing time of day in the locale's format.
struct TestResultText {
  QString key;
  QVariantMap args;
  bool error = false;  // shown in the error colour
  bool operator==(const TestResultText&) const = default;
};
TestResultText testResultText(const PushReadiness& state, const std::function<QString(const QDateTime&)>& time);

}  // namespace tarn::notify
