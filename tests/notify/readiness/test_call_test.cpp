/*
 * Checks the steps of a test call that need neither phone nor network: the verdict drawn from what
 * was watched, the result drawn from how the echo call ended, and the text shown for it. A
 * TestCallResult carries either outcome; withTestResult folds it into a PushReadiness, and
 * testResultText reads that state back as a key, arguments and an error flag. startedTest closes
 * the circle by turning a finished state into a fresh one. The expectations sit mainly in tables,
 * so a new case is usually one more row.
 */
#include "app/notify/readiness/test_call.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include "tests/types/enums/qstring_printer.h"

using namespace tarn::notify;
using tarn::types::CallEndReason;
using tarn::types::ReadinessApiError;
using tarn::types::TestCallVerdict;
using tarn::types::TestStage;

namespace {
const QDateTime kNow = QDateTime::fromString("2031-05-01T09:03:04Z", Qt::ISODate);
// Ignores its argument, so the expected time text depends on neither the time zone nor the locale.
QString hhmm(const QDateTime&) { return QStringLiteral("09:03"); }
// Leaves the verdict unset, as verdict() below leaves the error unset; the tests compare whole
// results, so a stray extra field would fail them.
TestCallResult failure(ReadinessApiError kind, std::optional<int> retryAfter = std::nullopt) {
  TestCallResult r;
  r.error = kind;
  r.retryAfterSeconds = retryAfter;
  return r;
}
TestCallResult verdict(TestCallVerdict v, std::optional<QString> reason = std::nullopt,
                       std::optional<qint64> delayMs = std::nullopt, std::optional<bool> receipt = std::nullopt) {
  TestCallResult r;
  r.verdict = v;
  r.reason = std::move(reason);
  r.pushDelayMs = delayMs;
  r.receiptConfirmed = receipt;
  return r;
}
}  // namespace

// The two numbers are packets sent and packets received. 150 each way is enough, while 149
// received means no audio back and 100 sent means no audio out. One missing count is treated as
// too low, but with both missing an answered call still counts as worked, as does a call that was
// never seen.
TEST(TestCall, VerdictOverWhatTheWatcherSaw) {
  const struct {
    WatchedTestCall call;
    TestCallVerdict verdict;
  } cases[] = {
      {{false, false, std::nullopt, std::nullopt}, TestCallVerdict::worked},
      {{true, false, std::nullopt, std::nullopt}, TestCallVerdict::notAnswered},
      {{true, true, std::nullopt, std::nullopt}, TestCallVerdict::worked},
      {{true, true, 150, 150}, TestCallVerdict::succeeded},
      {{true, true, 100, 200}, TestCallVerdict::answeredNoAudioSent},
      {{true, true, std::nullopt, 200}, TestCallVerdict::answeredNoAudioSent},
      {{true, true, 400, 149}, TestCallVerdict::answeredNoAudioBack},
      {{true, true, 400, std::nullopt}, TestCallVerdict::answeredNoAudioBack},
  };
  for (const auto& c : cases) EXPECT_EQ(testCallVerdict(c.call), c.verdict);
}

// A remote hangup gives no result yet, because the call back is still to come. An end reason
// outweighs the action error: failed with the error set stays a server failure. Without a reason
// the error decides, unreachable when set and server when not.
TEST(TestCall, HowTheEchoCallEnded) {
  const struct {
    std::optional<CallEndReason> reason;
    bool actionError;
    std::optional<TestCallResult> result;
  } cases[] = {
      {CallEndReason::remoteHangup, false, std::nullopt},
      {CallEndReason::busy, false, failure(ReadinessApiError::rateLimited, 20)},
      {CallEndReason::declined, false, verdict(TestCallVerdict::notSent, QStringLiteral("dnd"))},
      {CallEndReason::notFound, false, failure(ReadinessApiError::refused)},
      {CallEndReason::forbidden, false, failure(ReadinessApiError::refused)},
      {CallEndReason::networkLost, false, failure(ReadinessApiError::unreachable)},
      {CallEndReason::serverUnreachable, false, failure(ReadinessApiError::unreachable)},
      {CallEndReason::failed, true, failure(ReadinessApiError::server)},
      {std::nullopt, false, failure(ReadinessApiError::server)},
      {std::nullopt, true, failure(ReadinessApiError::unreachable)},
  };
  for (const auto& c : cases) EXPECT_EQ(echoCallOutcome(c.reason, c.actionError), c.result);
}

TEST(TestCall, TheReplyAndANewTestAfterARunningOne) {
  const TestCallReply reply = TestCallReply::fromJson(
      QJsonDocument::fromJson(R"({"call_uuid": "ABC", "sent": false, "window_secs": 20})").object());
  // The reply carries no reason, so the result falls back to push_failed.
  EXPECT_EQ(notSentResult(reply), verdict(TestCallVerdict::notSent, QStringLiteral("push_failed")));
  // Absent optional fields are left out rather than written as null, and QJsonObject puts its keys
  // in sorted order.
  EXPECT_EQ(QJsonDocument(reply.toJson()).toJson(QJsonDocument::Compact),
            R"({"call_uuid":"ABC","sent":false,"window_secs":20})");
  // window_secs is required, so a reply without it throws instead of getting a default.
  EXPECT_THROW(TestCallReply::fromJson(QJsonDocument::fromJson(R"({"call_uuid": "A", "sent": true})").object()),
               std::exception);

  PushReadiness done = withTestResult({}, verdict(TestCallVerdict::notReceived), kNow);
  EXPECT_EQ(done.testStage, TestStage::done);
  // A finished test may start again, and the old verdict must be gone or the card would show it
  // during the new run.
  const std::optional<PushReadiness> again = startedTest(done);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->testStage, TestStage::sending);
  EXPECT_EQ(again->testVerdict, std::nullopt);
  // While a test is in any of these stages a second start yields no state at all, so two runs
  // cannot overlap.
  for (const TestStage running : {TestStage::sending, TestStage::waiting, TestStage::inCall}) {
    PushReadiness s;
    s.testStage = running;
    EXPECT_EQ(startedTest(s), std::nullopt);
  }
}

TEST(TestCall, TheCardsResultText) {
  auto result = [](TestCallResult r) { return withTestResult({}, r, kNow); };
  // The finished texts nest: result_at takes the inner key with its own arguments as "result",
  // next to the time.
  auto wrapped = [](const char* key, QVariantMap args = {}) {
    return QVariantMap{{"result", QVariantMap{{"key", QString::fromUtf8(key)}, {"args", args}}}, {"time", "09:03"}};
  };
  PushReadiness waiting;
  waiting.testStage = TestStage::waiting;
  // The error flag does not follow the verdict alone: worked with a missing receipt is still
  // marked as an error and drops the delay. 1234 ms becomes the string "1.2", whereas the retry
  // time stays an integer.
  const struct {
    const char* what;
    PushReadiness state;
    TestResultText text;
  } cases[] = {
      {"idle", PushReadiness{}, {}},
      {"waiting", waiting, {"readiness.test.waiting", {}, false}},
      {"not sent without a reason",
       result(notSentResult(TestCallReply{std::nullopt, "u", std::nullopt, false, 20})),
       {"readiness.test.reason.push_failed", {}, true}},
      {"worked after 1234 ms, receipt seen",
       result(verdict(TestCallVerdict::worked, {}, 1234, true)),
       {"readiness.test.result_at", wrapped("readiness.test.worked", {{"seconds", "1.2"}}), false}},
      {"worked, receipt missing",
       result(verdict(TestCallVerdict::worked, {}, 800, false)),
       {"readiness.test.result_at", wrapped("readiness.test.worked_not_seen"), true}},
      {"no audio sent",
       result(verdict(TestCallVerdict::answeredNoAudioSent)),
       {"readiness.test.result_at", wrapped("readiness.test.no_audio_sent"), true}},
      {"rate limited by the echo code",
       result(failure(ReadinessApiError::rateLimited, 20)),
       {"readiness.test.error.rate_limited", {{"seconds", 20}}, true}},
      {"a 429 without retry-after",
       result(failure(ReadinessApiError::rateLimited)),
       {"readiness.test.error.rate_limited", {{"seconds", 10}}, true}},
  };
  for (const auto& c : cases) {
    const TestResultText t = testResultText(c.state, hhmm);
    EXPECT_EQ(t.key, c.text.key) << c.what;
    EXPECT_EQ(t.args, c.text.args) << c.what;
    EXPECT_EQ(t.error, c.text.error) << c.what;
  }
}
