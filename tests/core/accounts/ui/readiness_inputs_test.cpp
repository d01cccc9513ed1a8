// The push-readiness inputs: which checks cannot be judged yet, the test call's verdicts, the
// pbx-push issue list, how the relay's failures read, and the readiness requests' failures.
#include "app/core/accounts/ui/readiness_inputs.h"
#include "app/core/http/auth_exception.h"
#include "app/platform/http/http_types.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarn::core;
using namespace tarn::types;

namespace {

std::exception_ptr reply(int status, tarn::platform::Headers headers = {}, QJsonObject body = {}) {
  tarn::platform::Response r;
  r.statusCode = status;
  r.headers = std::move(headers);
  r.data = body;
  return std::make_exception_ptr(tarn::platform::HttpException(tarn::platform::HttpFailureKind::badResponse, {},
                                                               std::move(r), QStringLiteral("bad")));
}

}  // namespace

TEST(ReadinessInputs, ChecksThatCannotBeJudgedYet) {
  PushReadinessInputs in;
  EXPECT_EQ(in.platform, ReadinessPlatform::desktop);
  EXPECT_EQ(readinessPlatform(), ReadinessPlatform::desktop);
  EXPECT_TRUE(isCheckUnknown(CheckId::network, in));
  EXPECT_TRUE(isCheckUnknown(CheckId::server, in));
  EXPECT_TRUE(isCheckUnknown(CheckId::token, in));
  EXPECT_TRUE(isCheckUnknown(CheckId::pbxPush, in));
  EXPECT_FALSE(isCheckUnknown(CheckId::line, in));       // not checked: not unknown either
  EXPECT_TRUE(isCheckUnknown(CheckId::microphone, in));  // never ok unchecked

  in.networkUp = false;
  in.serverReach = ServerReach::refused;
  in.pushTokenPresent = false;
  in.lastTestVerdict = TestCallVerdict::notSent;
  in.microphoneAllowed = false;
  EXPECT_FALSE(isCheckUnknown(CheckId::network, in));
  EXPECT_FALSE(isCheckUnknown(CheckId::server, in));
  EXPECT_FALSE(isCheckUnknown(CheckId::token, in));
  EXPECT_FALSE(isCheckUnknown(CheckId::pbxPush, in));
  EXPECT_FALSE(isCheckUnknown(CheckId::microphone, in));

  in.lineRegistered = false;
  EXPECT_FALSE(isCheckUnknown(CheckId::line, in));
  EXPECT_TRUE(isCheckUnknown(CheckId::line, in.withLine(false, true)));  // still connecting
  EXPECT_EQ(in.withLine(true, false).lineRegistered, true);
  PushReadinessInputs unchecked;
  EXPECT_FALSE(unchecked.withLine(true, true).lineRegistered.has_value());
  EXPECT_TRUE(unchecked.withLine(true, true).lineConnecting);
}

TEST(ReadinessInputs, VerdictsAndPushIssues) {
  for (auto v : {TestCallVerdict::worked, TestCallVerdict::succeeded, TestCallVerdict::answeredNoAudioBack,
                 TestCallVerdict::answeredNoAudioSent, TestCallVerdict::notAnswered})
    EXPECT_EQ(verdictDelivered(v), true) << memberName(v).toStdString();
  EXPECT_EQ(verdictDelivered(TestCallVerdict::notReceived), false);
  EXPECT_EQ(verdictDelivered(TestCallVerdict::notSent), false);
  EXPECT_EQ(verdictDelivered(std::nullopt), std::nullopt);

  IssuesByCheck issues;
  addPushIssue(issues, ReadinessIssue::pushNotReceived);
  addPushIssue(issues, ReadinessIssue::pbxPushUnavailable);
  addPushIssue(issues, ReadinessIssue::pushNotReceived);
  EXPECT_EQ(issues.value(CheckId::pbxPush),
            (QList<ReadinessIssue>{ReadinessIssue::pushNotReceived, ReadinessIssue::pbxPushUnavailable}));
}

TEST(ReadinessInputs, IssueSeverityOrderAndTheBlockingCount) {
  // The six push-delivery issues are blocking, so a push-only problem can be told apart.
  for (ReadinessIssue push :
       {ReadinessIssue::pushNotConfigured, ReadinessIssue::tokenMissing, ReadinessIssue::tokenNotRegistered,
        ReadinessIssue::tokenInvalid, ReadinessIssue::pbxPushUnavailable, ReadinessIssue::pushDeliveryFailing})
    EXPECT_EQ(issueSeverity(push), Severity::blocking) << toText(push).toStdString();
  EXPECT_EQ(issueSeverity(ReadinessIssue::offline), Severity::blocking);
  EXPECT_EQ(issueSeverity(ReadinessIssue::notificationsDisabled), Severity::warning);
  EXPECT_EQ(issueSeverity(ReadinessIssue::dataSaver), Severity::advice);

  QList<ReadinessIssue> issues{ReadinessIssue::dataSaver, ReadinessIssue::notificationsDisabled,
                               ReadinessIssue::lineNotRegistered, ReadinessIssue::rareBucket,
                               ReadinessIssue::microphoneDenied};
  std::stable_sort(issues.begin(), issues.end(), compareIssues);
  EXPECT_EQ(issues, (QList<ReadinessIssue>{ReadinessIssue::lineNotRegistered, ReadinessIssue::microphoneDenied,
                                           ReadinessIssue::notificationsDisabled, ReadinessIssue::dataSaver,
                                           ReadinessIssue::rareBucket}));
  EXPECT_FALSE(compareIssues(ReadinessIssue::offline, ReadinessIssue::noSession));  // equal severities
  EXPECT_EQ(blockingIssueCount(issues), 2);
  EXPECT_EQ(blockingIssueCount(QList<ReadinessIssue>{}), 0);
  EXPECT_EQ(blockingIssueCount(std::nullopt), 0);
}

TEST(ReadinessInputs, RelayFailures) {
  using tarn::auth::AuthException;
  struct Case {
    const char* what;
    std::exception_ptr failure;
    ReadinessApiFailure expected;
  };
  const Case cases[] = {
      {"sign-in unreachable",
       std::make_exception_ptr(AuthException(AuthFailureKind::unreachable)),
       {ReadinessApiError::unreachable, {}}},
      {"sign-in ended",
       std::make_exception_ptr(AuthException(AuthFailureKind::sessionEnded)),
       {ReadinessApiError::noSession, {}}},
      {"no reply",
       std::make_exception_ptr(tarn::platform::HttpException(tarn::platform::HttpFailureKind::connectionError, {})),
       {ReadinessApiError::unreachable, {}}},
      {"429 with a wait", reply(429, {{"Retry-After", "30"}}), {ReadinessApiError::rateLimited, 30}},
      {"429 with a date",
       reply(429, {{"retry-after", "Wed, 21 Oct 2015 07:28:00 GMT"}}),
       {ReadinessApiError::rateLimited, {}}},
      {"401", reply(401), {ReadinessApiError::noSession, {}}},
      {"SIP session required",
       reply(409, {}, {{"code", "VELK-SIP-SESSION-REQUIRED"}}),
       {ReadinessApiError::noSession, {}}},
      {"403", reply(403), {ReadinessApiError::refused, {}}},
      {"404", reply(404), {ReadinessApiError::refused, {}}},
      {"422", reply(422), {ReadinessApiError::server, {}}},
      {"503", reply(503), {ReadinessApiError::unreachable, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(toReadinessApiFailure(c.failure), c.expected) << c.what;
}

// A readiness request through runReadinessApiCall: its value passes, the HTTP client's failures
// come out as the readiness failure of their kind, and any other failure passes unchanged.
TEST(ReadinessInputs, RequestsThroughTheReadinessCall) {
  const auto failing = [](std::exception_ptr failure) {
    return [failure]() -> QCoro::Task<int> {
      std::rethrow_exception(failure);
      co_return 0;
    };
  };
  EXPECT_EQ(tarn::test::runTask(runReadinessApiCall<int>([]() -> QCoro::Task<int> { co_return 5; })), 5);
  struct Case {
    const char* what;
    std::exception_ptr failure;
    std::optional<ReadinessApiFailure> expected;  // none: the failure passes unchanged
  };
  const Case cases[] = {
      {"429 with retry-after 20", reply(429, {{"retry-after", "20"}}),
       ReadinessApiFailure{ReadinessApiError::rateLimited, 20}},
      {"429 without the header", reply(429), ReadinessApiFailure{ReadinessApiError::rateLimited, {}}},
      {"404", reply(404), ReadinessApiFailure{ReadinessApiError::refused, {}}},
      {"502", reply(502), ReadinessApiFailure{ReadinessApiError::unreachable, {}}},
      {"418", reply(418), ReadinessApiFailure{ReadinessApiError::server, {}}},
      {"the sign-in ended", std::make_exception_ptr(tarn::auth::AuthException(AuthFailureKind::sessionEnded)),
       ReadinessApiFailure{ReadinessApiError::noSession, {}}},
      {"an unreadable reply", std::make_exception_ptr(std::runtime_error("device_name missing")), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      tarn::test::runTask(runReadinessApiCall<int>(failing(c.failure)));
      ADD_FAILURE() << "no failure";
    } catch (const ReadinessApiException& e) {
      ASSERT_TRUE(c.expected.has_value());
      EXPECT_EQ(e.failure, *c.expected);
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(c.expected.has_value());
      EXPECT_STREQ(e.what(), "device_name missing");
    }
  }
}
