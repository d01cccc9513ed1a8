/*
 * Follows a test call from start to displayed result. One group of functions turns what was seen,
 * a reply that says nothing was sent, or the reason a call ended into a verdict or an error;
 * another writes that into a copy of the readiness state; the last turns the state into a text key
 * with arguments. The functions take their input by argument and return new values, so the caller
 * must store what comes back.
 */
#include "app/notify/readiness/test_call.h"

#include "app/core/records/record_io.h"

namespace tarn::notify {

using types::CallEndReason;
using types::ReadinessApiError;
using types::TestCallVerdict;
using types::TestStage;

TARN_RECORD_DEFINE(TestCallReply)

TestCallVerdict testCallVerdict(const WatchedTestCall& call) {
  // No call within the wait: the push came, which is what the test asked.
  if (!call.seen) return TestCallVerdict::worked;
  // From here a call was seen, so not answering it is a result of its own and no longer says
  // anything about the push.
  if (!call.answered) return TestCallVerdict::notAnswered;
  // Without either count the audio cannot be judged, and the answered call passes as worked. If
  // just one is absent it counts as 0 below and can fail the test.
  if (!call.packetsSent && !call.packetsReceived) return TestCallVerdict::worked;
  const int received = call.packetsReceived.value_or(0);
  const int sent = call.packetsSent.value_or(0);
  // Received audio is judged first, so a call short in both directions is reported as having no
  // audio back.
  if (received < kAudioPacketsNeeded) return TestCallVerdict::answeredNoAudioBack;
  return sent >= kAudioPacketsNeeded ? TestCallVerdict::succeeded : TestCallVerdict::answeredNoAudioSent;
}

TestCallResult notSentResult(const TestCallReply& reply) {
  TestCallResult r;
  r.verdict = TestCallVerdict::notSent;
  // The reason later becomes the end of a text key, so it must not be left empty.
  r.reason = reply.reason.value_or(QStringLiteral("push_failed"));
  return r;
}

// An empty result means the call ended normally and this function found no failure; the caller has
// to take the verdict from elsewhere. Otherwise either the error or the verdict is set, not both.
std::optional<TestCallResult> echoCallOutcome(std::optional<CallEndReason> reason, bool phoneHasActionError) {
  TestCallResult r;
  // With no end reason, a recorded action error on the phone is what tells an unreachable service
  // from a server fault.
  if (!reason) {
    r.error = phoneHasActionError ? ReadinessApiError::unreachable : ReadinessApiError::server;
    return r;
  }
  switch (*reason) {
    case CallEndReason::remoteHangup:
      return std::nullopt;
    case CallEndReason::busy:
      r.error = ReadinessApiError::rateLimited;
      r.retryAfterSeconds = 20;
      return r;
    // Declined is a verdict, not an error, and its reason leads testResultText to
    // readiness.test.reason.dnd.
    case CallEndReason::declined:
      r.verdict = TestCallVerdict::notSent;
      r.reason = QStringLiteral("dnd");
      return r;
    case CallEndReason::notFound:
    case CallEndReason::forbidden:
      r.error = ReadinessApiError::refused;
      return r;
    case CallEndReason::networkLost:
    case CallEndReason::serverUnreachable:
      r.error = ReadinessApiError::unreachable;
      return r;
    default:
      r.error = ReadinessApiError::server;
      return r;
  }
}

namespace {
// Clears each field of the test shown here and leaves the rest of the readiness state alone. A new
// test field has to be cleared here too, or an old value would survive into the next run.
PushReadiness resetTest(PushReadiness s) {
  s.testStage = TestStage::idle;
  s.testVerdict.reset();
  s.testReason.reset();
  s.testPushDelayMs.reset();
  s.testReceiptConfirmed.reset();
  s.testError.reset();
  s.testRetryAfterSeconds.reset();
  s.testFinishedAt.reset();
  return s;
}
}  // namespace

bool testRunning(TestStage stage) {
  return stage == TestStage::sending || stage == TestStage::waiting || stage == TestStage::inCall;
}

std::optional<PushReadiness> startedTest(PushReadiness state) {
  // Refuses to start over a running test; on an empty result the caller must keep its present
  // state. Idle and done may both start anew.
  if (testRunning(state.testStage)) return std::nullopt;
  PushReadiness s = resetTest(std::move(state));
  s.testStage = TestStage::sending;
  return s;
}

PushReadiness withTestResult(PushReadiness state, const TestCallResult& result, const QDateTime& now) {
  // All fields are written again, absent ones included, so nothing of an earlier result is mixed
  // into this one.
  PushReadiness s = resetTest(std::move(state));
  s.testStage = TestStage::done;
  s.testFinishedAt = now;
  s.testVerdict = result.verdict;
  s.testReason = result.reason;
  s.testPushDelayMs = result.pushDelayMs;
  s.testReceiptConfirmed = result.receiptConfirmed;
  s.testError = result.error;
  s.testRetryAfterSeconds = result.retryAfterSeconds;
  return s;
}

bool testSucceeded(const PushReadiness& s) {
  return (s.testVerdict == TestCallVerdict::worked || s.testVerdict == TestCallVerdict::succeeded) &&
         s.testReceiptConfirmed != false;
}

TestResultText testResultText(const PushReadiness& s, const std::function<QString(const QDateTime&)>& time) {
  switch (s.testStage) {
    case TestStage::idle:
      return {};
    case TestStage::sending:
      return {QStringLiteral("readiness.test.sending"), {}, false};
    case TestStage::waiting:
      return {QStringLiteral("readiness.test.waiting"), {}, false};
    case TestStage::inCall:
      return {QStringLiteral("readiness.test.in_call"), {}, false};
    case TestStage::done:
      break;
  }
  // Worked out once for every finished result. An error without a verdict is not a success, so it
  // is flagged as well.
  const bool error = !testSucceeded(s);
  // An error is looked at before the verdict and returns without the finish time.
  if (s.testError) {
    switch (*s.testError) {
      case ReadinessApiError::unreachable:
        return {QStringLiteral("readiness.test.error.unreachable"), {}, error};
      case ReadinessApiError::noSession:
        return {QStringLiteral("readiness.test.error.no_session"), {}, error};
      case ReadinessApiError::refused:
        return {QStringLiteral("readiness.test.error.refused"), {}, error};
      case ReadinessApiError::rateLimited:
        // The wait from the result is used, such as the 20 seconds set for a busy line; 10 stands
        // in when none was given.
        return {QStringLiteral("readiness.test.error.rate_limited"),
                {{QStringLiteral("seconds"), s.testRetryAfterSeconds.value_or(10)}},
                error};
      case ReadinessApiError::server:
        return {QStringLiteral("readiness.test.error.server"), {}, error};
    }
  }
  if (!s.testVerdict) return {};
  TestResultText t{{}, {}, error};
  switch (*s.testVerdict) {
    case TestCallVerdict::worked:
      // The same verdict with a receipt known to be missing gets its own text, and testSucceeded
      // has already flagged it as an error.
      if (s.testReceiptConfirmed == false) {
        t.key = QStringLiteral("readiness.test.worked_not_seen");
      } else {
        t.key = QStringLiteral("readiness.test.worked");
        // Shown in seconds with one decimal: 2340 ms becomes "2.3", and an absent delay becomes
        // "0.0".
        t.args.insert(QStringLiteral("seconds"),
                      QString::number(static_cast<double>(s.testPushDelayMs.value_or(0)) / 1000.0, 'f', 1));
      }
      break;
    case TestCallVerdict::succeeded:
      t.key = QStringLiteral("readiness.test.succeeded");
      break;
    case TestCallVerdict::answeredNoAudioBack:
      t.key = QStringLiteral("readiness.test.no_audio_back");
      break;
    case TestCallVerdict::answeredNoAudioSent:
      t.key = QStringLiteral("readiness.test.no_audio_sent");
      break;
    case TestCallVerdict::notAnswered:
      t.key = QStringLiteral("readiness.test.not_answered");
      break;
    case TestCallVerdict::notReceived:
      t.key = QStringLiteral("readiness.test.not_received");
      break;
    case TestCallVerdict::notSent:
      t.key = QStringLiteral("readiness.test.reason.") + s.testReason.value_or(QStringLiteral("push_failed"));
      return t;  // not wrapped with the time
  }
  // Without a finish time the plain text is returned. Otherwise a succeeded test at 10:00 becomes
  // result_at, with the succeeded key inside "result" and the formatted time beside it.
  if (s.testFinishedAt) {
    // The inner text is looked up by the caller too: its key and values travel as "result".
    t.args = {{QStringLiteral("result"), QVariantMap{{QStringLiteral("key"), t.key}, {QStringLiteral("args"), t.args}}},
              {QStringLiteral("time"), time(*s.testFinishedAt)}};
    // Replaced last, after the map above has copied the inner key; the other order would make the
    // text refer to itself.
    t.key = QStringLiteral("readiness.test.result_at");
  }
  return t;
}

}  // namespace tarn::notify
