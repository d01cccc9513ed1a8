// The readiness evaluation: which checks apply, the issues each rule raises, the status of a
// check and the order of the report's issues.
#include "app/notify/public/readiness_report.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarn::notify;
using namespace tarn::types;
using tarn::core::DevicePushHealth;
using tarn::core::NativeDiagnostics;
using tarn::core::PushReadinessInputs;

namespace {

// Android with a healthy host report and push record: nothing to say.
PushReadinessInputs healthyPhone() {
  // Every input a rule looks at must be good here. The rule table alters a field or two of this
  // phone and expects exactly the listed issues, so a baseline that raised something itself would
  // upset unrelated rows.
  PushReadinessInputs in;
  in.platform = ReadinessPlatform::android;
  in.networkUp = true;
  in.lineRegistered = true;
  in.mediaPath = true;
  in.serverReach = ServerReach::ok;
  NativeDiagnostics d;
  d.pushConfigured = d.notificationsEnabled = d.postNotificationsGranted = d.callChannelEnabled = true;
  d.canUseFullScreenIntent = d.telecomRegistered = d.bluetoothConnectGranted = true;
  d.ignoringBatteryOptimizations = d.recordAudioGranted = true;
  in.diagnostics = d;
  in.pushTokenPresent = true;
  DevicePushHealth h;
  h.pushRegistered = true;
  h.health = QStringLiteral("ok");
  in.pushHealth = h;
  return in;
}

// A fixed instant keeps the rows independent of the clock. The push rows depend on which event
// came later, expressed as offsets in seconds from here.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

// A phone whose last push failed after it was last woken: woken at t0, failed at t0 + 60 s. The
// reason decides which issue follows, a relay reason giving pbxPushUnavailable and apns_410 giving
// pushDeliveryFailing.
PushReadinessInputs failedPush(const QString& reason) {
  PushReadinessInputs in = healthyPhone();
  in.pushHealth->failedPushes7d = 2;
  in.pushHealth->lastWokenAt = t0;
  in.pushHealth->lastFailureAt = t0.addSecs(60);
  in.pushHealth->lastFailureReason = reason;
  return in;
}

// An empty list comes back both for a check without issues and for one the report does not
// contain. Use statusOf where that difference matters.
QList<ReadinessIssue> issuesOf(const ReadinessReport& r, CheckId check) {
  for (const ReadinessCheckResult& c : r.checks)
    if (c.check == check) return c.issues;
  return {};
}

// No value means the check is absent from the report, which is not the same as a check present
// with the status unknown.
std::optional<CheckStatus> statusOf(const ReadinessReport& r, CheckId check) {
  for (const ReadinessCheckResult& c : r.checks)
    if (c.check == check) return c.status;
  return std::nullopt;
}

}  // namespace

TEST(ReadinessReport, RulesRaiseTheirIssues) {
  using I = ReadinessIssue;
  struct Case {
    const char* what;
    // Receives a fresh healthy phone by reference, so a row may adjust single fields or replace
    // the whole input, as the failedPush rows do.
    std::function<void(PushReadinessInputs&)> change;
    // Only this check's issues are compared, so a change may raise issues under other checks
    // without failing its row.
    CheckId check;
    QList<I> expected;
  };
  const Case cases[] = {
      {"1 offline", [](auto& in) { in.networkUp = false; }, CheckId::network, {I::offline}},
      {"2 server gone",
       [](auto& in) { in.serverReach = ServerReach::unreachable; },
       CheckId::server,
       {I::serverUnreachable}},
      {"2 offline hides the server",
       [](auto& in) {
         // Without a network an unreachable server is a consequence, so the server check stays
         // empty and the offline issue belongs to the network check.
         in.networkUp = false;
         in.serverReach = ServerReach::unreachable;
       },
       CheckId::server,
       {}},
      {"3 line down", [](auto& in) { in.lineRegistered = false; }, CheckId::line, {I::lineNotRegistered}},
      {"3 line connecting",
       [](auto& in) {
         in.lineRegistered = false;
         in.lineConnecting = true;
       },
       CheckId::line,
       {}},
      {"4 push not configured",
       [](auto& in) { in.diagnostics->pushConfigured = false; },
       CheckId::token,
       {I::pushNotConfigured}},
      {"4 no token",
       [](auto& in) {
         // The host's report is removed along with the token, so here the result rests on
         // pushTokenPresent and not on pushConfigured.
         in.diagnostics.reset();
         in.pushTokenPresent = false;
       },
       CheckId::token,
       {I::tokenMissing}},
      {"5.1 no session", [](auto& in) { in.serverReach = ServerReach::noSession; }, CheckId::pbxPush, {I::noSession}},
      {"5.2 invalid token",
       [](auto& in) { in.pushHealth->health = QStringLiteral("invalid"); },
       CheckId::pbxPush,
       {I::tokenInvalid}},
      {"5.3 not registered",
       [](auto& in) { in.pushHealth->pushRegistered = false; },
       CheckId::pbxPush,
       {I::tokenNotRegistered}},
      {"5.4 relay reason",
       [](auto& in) { in = failedPush(QStringLiteral("RELAY-AUTH-EXPIRED")); },
       CheckId::pbxPush,
       {I::pbxPushUnavailable}},
      {"5.4 other reason",
       [](auto& in) { in = failedPush(QStringLiteral("apns_410")); },
       CheckId::pbxPush,
       {I::pushDeliveryFailing}},
      {"5.4 woken since",
       [](auto& in) {
         in = failedPush(QStringLiteral("apns_410"));
         // The wake at t0 + 120 s is later than the failure at t0 + 60 s, so the failure no longer
         // counts.
         in.pushHealth->lastWokenAt = t0.addSecs(120);
       },
       CheckId::pbxPush,
       {}},
      {"5.4 a test call confirmed",
       [](auto& in) {
         in = failedPush(QStringLiteral("apns_410"));
         // A test call that nobody answered did reach the phone, which proves delivery. The
         // verdict clears the issue although the recorded failure is still later than the last
         // wake.
         in.lastTestVerdict = TestCallVerdict::notAnswered;
       },
       CheckId::pbxPush,
       {}},
      {"5.5 test not sent",
       [](auto& in) {
         // The verdict alone raises nothing under this check: push_not_registered maps to
         // tokenNotRegistered, while the unrecognised reason in the next row leaves the list
         // empty.
         in.lastTestVerdict = TestCallVerdict::notSent;
         in.lastTestReason = QStringLiteral("push_not_registered");
       },
       CheckId::pbxPush,
       {I::tokenNotRegistered}},
      {"5.5 unknown reason",
       [](auto& in) {
         in.lastTestVerdict = TestCallVerdict::notSent;
         in.lastTestReason = QStringLiteral("other");
       },
       CheckId::pbxPush,
       {}},
      {"6 not received",
       [](auto& in) { in.lastTestVerdict = TestCallVerdict::notReceived; },
       CheckId::lastPush,
       {I::pushNotReceived}},
      {"6 woken but never here",
       [](auto& in) {
         // The push record counts three wakes and a last push at t0, but nothing in these inputs
         // says that one arrived on the phone.
         in.pushHealth->wakes7d = 3;
         in.pushHealth->lastPushAt = t0;
       },
       CheckId::lastPush,
       {I::pushNotReceived}},
      {"7 notifications off",
       [](auto& in) { in.diagnostics->notificationsEnabled = false; },
       CheckId::notifications,
       {I::notificationsDisabled}},
      {"7 call channel off",
       [](auto& in) { in.diagnostics->callChannelEnabled.reset(); },
       CheckId::notifications,
       {I::callChannelDisabled}},
      {"8 full screen and telecom",
       [](auto& in) {
         // One check can carry several issues. List equality also compares order, so the
         // full-screen issue must be raised before the telecom one.
         in.diagnostics->canUseFullScreenIntent = false;
         in.diagnostics->telecomRegistered = false;
       },
       CheckId::fullScreen,
       {I::fullScreenIntentDenied, I::telecomUnavailable}},
      {"8 restricted bucket",
       [](auto& in) { in.diagnostics->standbyBucket = 45; },
       CheckId::battery,
       {I::restrictedBucket}},
      {"8 rare bucket and more",
       [](auto& in) {
         // Bucket 40 gives rareBucket where 45 in the row above gives restrictedBucket. The other
         // two battery issues follow it in a fixed order.
         in.diagnostics->standbyBucket = 40;
         in.diagnostics->dataSaverRestricted = true;
         in.diagnostics->powerSaveMode = true;
       },
       CheckId::battery,
       {I::rareBucket, I::dataSaver, I::powerSaveMode}},
      {"9 microphone from the host",
       [](auto& in) { in.diagnostics->recordAudioGranted.reset(); },
       CheckId::microphone,
       {I::microphoneDenied}},
      {"9 no microphone here",
       [](auto& in) {
         // A desktop has no host report, so microphoneAllowed decides; the Android row above is
         // decided by recordAudioGranted, where even an absent value counts as denied.
         in.platform = ReadinessPlatform::desktop;
         in.diagnostics.reset();
         in.microphoneAllowed = false;
       },
       CheckId::microphone,
       {I::microphoneDenied}},
      {"no speaker here",
       [](auto& in) {
         in.platform = ReadinessPlatform::desktop;
         in.diagnostics.reset();
         in.speakerPresent = false;
       },
       CheckId::speaker,
       {I::noSpeaker}},
  };
  EXPECT_TRUE(evaluateReadiness(healthyPhone()).issues.isEmpty());
  for (const Case& c : cases) {
    // Starting again from the healthy phone keeps one row's change out of the next.
    PushReadinessInputs in = healthyPhone();
    c.change(in);
    EXPECT_EQ(issuesOf(evaluateReadiness(in), c.check), c.expected) << c.what;
  }
}

TEST(ReadinessReport, TheDesktopJudgesOnlyWhatItKnowsAndASignedInLineAlsoItsMedia) {
  PushReadinessInputs in;  // desktop, nothing known, nobody signed in
  ReadinessReport r = evaluateReadiness(in);
  QList<CheckId> checks;
  for (const auto& c : r.checks) checks << c.check;
  // The order of the checks is part of the expectation. The line and media path checks are missing
  // because no registration state is known yet.
  EXPECT_EQ(checks, (QList<CheckId>{CheckId::network, CheckId::server, CheckId::microphone, CheckId::speaker}));
  // An input that was never determined gives unknown, neither a pass nor a failure.
  for (const auto& c : r.checks) EXPECT_EQ(c.status, CheckStatus::unknown) << memberName(c.check).toStdString();

  in.networkUp = true;
  in.serverReach = ServerReach::ok;
  in.lineRegistered = true;
  in.microphoneAllowed = true;
  in.speakerPresent = true;
  in.mediaPath = true;
  r = evaluateReadiness(in);
  checks.clear();
  for (const auto& c : r.checks) checks << c.check;
  EXPECT_EQ(checks, (QList<CheckId>{CheckId::network, CheckId::server, CheckId::line, CheckId::microphone,
                                    CheckId::speaker, CheckId::mediaPath}));
  for (const auto& c : r.checks) EXPECT_EQ(c.status, CheckStatus::ok) << memberName(c.check).toStdString();

  // A registered line whose calls' media cannot connect is no line ready for calls.
  struct Case {
    std::optional<bool> mediaPath;
    CheckStatus status;
    QList<ReadinessIssue> issues;
  } const media[] = {
      {true, CheckStatus::ok, {}},
      {false, CheckStatus::fail, {ReadinessIssue::noMediaPath}},
      {std::nullopt, CheckStatus::unknown, {}},
  };
  for (const Case& c : media) {
    in.mediaPath = c.mediaPath;
    r = evaluateReadiness(in);
    EXPECT_EQ(statusOf(r, CheckId::mediaPath), c.status) << c.mediaPath.value_or(-1);
    // The whole report is compared here, which works because every other input was made good
    // above.
    EXPECT_EQ(r.issues, c.issues) << c.mediaPath.value_or(-1);
  }
  EXPECT_EQ(issueFix(ReadinessIssue::noMediaPath), ReadinessFix::recheck);
  EXPECT_EQ(issueTextKey(ReadinessIssue::noMediaPath), QStringLiteral("readiness.issue.no_media_path"));
  EXPECT_EQ(checkSuffix(CheckId::mediaPath), QStringLiteral("media_path"));
  // The last row left the media path unknown; put it back so that only the line changes below.
  in.mediaPath = true;

  in.lineRegistered = false;
  in.lineConnecting = true;
  EXPECT_EQ(statusOf(evaluateReadiness(in), CheckId::line), CheckStatus::unknown);
}

// Issues are sorted by severity, then by the order in which they were raised. The inputs are set
// in a different order on purpose of the check: the blocking server issue still comes first, the
// warning second, and of the two advices rareBucket precedes dataSaver.
TEST(ReadinessReport, StatusesAndTheOrderOfIssues) {
  PushReadinessInputs in = healthyPhone();
  in.diagnostics->dataSaverRestricted = true;    // advice
  in.diagnostics->notificationsEnabled = false;  // warning
  in.serverReach = ServerReach::unreachable;     // blocking
  in.diagnostics->standbyBucket = 40;            // advice, raised before the data saver
  const ReadinessReport r = evaluateReadiness(in);
  EXPECT_EQ(statusOf(r, CheckId::server), CheckStatus::fail);
  EXPECT_EQ(statusOf(r, CheckId::notifications), CheckStatus::warning);
  // Battery holds nothing but advice, yet its status is a warning, the same as for notifications.
  // A check's status is coarser than the severity of its issues.
  EXPECT_EQ(statusOf(r, CheckId::battery), CheckStatus::warning);
  EXPECT_EQ(statusOf(r, CheckId::network), CheckStatus::ok);
  EXPECT_EQ(r.issues, (QList<ReadinessIssue>{ReadinessIssue::serverUnreachable, ReadinessIssue::notificationsDisabled,
                                             ReadinessIssue::rareBucket, ReadinessIssue::dataSaver}));

  in = healthyPhone();
  // Without a push record there is nothing to judge, so the check stays in the report as unknown
  // instead of failing.
  in.pushHealth.reset();
  EXPECT_EQ(statusOf(evaluateReadiness(in), CheckId::pbxPush), CheckStatus::unknown);
}

// Keys are the snake_case form of the member names, so renaming a member can break the lookup of
// its text.
TEST(ReadinessReport, TextKeys) {
  EXPECT_EQ(issueTextKey(ReadinessIssue::pbxPushUnavailable), u"readiness.issue.pbx_push_unavailable");
  EXPECT_EQ(checkSuffix(CheckId::fullScreen), u"full_screen");
  EXPECT_EQ(fixSuffix(ReadinessFix::fullScreenIntentSettings), u"full_screen_intent_settings");
  EXPECT_TRUE(isPushDeliveryIssue(ReadinessIssue::tokenMissing));
  // noSession is raised under the pbxPush check and still is not a delivery issue, so this
  // grouping does not follow the checks.
  EXPECT_FALSE(isPushDeliveryIssue(ReadinessIssue::noSession));
}
