/*
 * Judges whether calls can reach this device, from one set of inputs. Rules first collect issues
 * under the check they belong to; evaluateReadiness then drops the checks that do not apply, gives
 * each remaining one a status and gathers the distinct issues in sorted order. Many inputs are
 * optional, and the rules differ on purpose in whether an absent value counts as bad or as merely
 * unknown. The remaining functions map an issue to its fix and its text key. Nothing is kept
 * between runs.
 */
#include "app/notify/public/readiness_report.h"

#include <QtCore/QMap>

#include <algorithm>

namespace tarn::notify {

using types::CheckId;
using types::CheckStatus;
using types::ReadinessFix;
using types::ReadinessIssue;
using types::ReadinessPlatform;
using types::ServerReach;
using types::TestCallVerdict;

namespace {

// An empty optional also differs from true, so a value that was not reported counts as a denial.
// Rules that should stay silent on absent values compare with false or true directly instead.
bool notTrue(const std::optional<bool>& v) { return v != true; }

bool relayReason(const QString& reason) {
  static const QStringList relay{QStringLiteral("relay_unreachable"), QStringLiteral("not_enrolled"),
                                 QStringLiteral("RELAY-UNAVAILABLE"), QStringLiteral("RELAY-PLATFORM-UNAVAILABLE"),
                                 QStringLiteral("RELAY-QUOTA-DAILY"), QStringLiteral("RELAY-RATE-LIMITED")};
  return relay.contains(reason) || reason.startsWith(QStringLiteral("RELAY-AUTH-"));
}

// With nothing to compare against, the time counts as later; equal times do not.
bool laterThan(const QDateTime& t, const std::optional<QDateTime>& other) { return !other || t > *other; }

// Decides which checks appear in the report at all. An issue raised under a check that does not
// apply is dropped with it, so the rules need not repeat these conditions.
bool applies(CheckId check, const core::PushReadinessInputs& in) {
  const bool mobile = in.platform != ReadinessPlatform::desktop;
  switch (check) {
    case CheckId::network:
    case CheckId::server:
    case CheckId::microphone:
      return true;
    case CheckId::speaker:  // a phone always has one; the host reports none of it
      return !mobile;
    case CheckId::line:
    case CheckId::mediaPath:  // a call's needs, judged for a signed-in user's line
      return in.lineRegistered.has_value();
    case CheckId::token:
    case CheckId::pbxPush:
    case CheckId::lastPush:
    case CheckId::notifications:
      return mobile;
    // These two rest wholly on the device diagnostics, so without them there is no row, not even
    // an unknown one.
    case CheckId::fullScreen:
    case CheckId::battery:
      return mobile && in.diagnostics.has_value();
  }
  return false;
}

void raise(core::IssuesByCheck& issues, CheckId check, ReadinessIssue issue) {
  QList<ReadinessIssue>& list = issues[check];
  // Two rules can reach the same issue, for instance tokenInvalid from the push health and again
  // from the test's reason; it is kept once, at its first place.
  if (!list.contains(issue)) list.append(issue);
}

void raisePbxPush(core::IssuesByCheck& issues, const core::PushReadinessInputs& in) {
  if (in.serverReach == ServerReach::noSession) raise(issues, CheckId::pbxPush, ReadinessIssue::noSession);
  // A test that proved delivery overrides older failure records further down.
  const bool confirmed = core::verdictDelivered(in.lastTestVerdict) == true;
  if (const auto& h = in.pushHealth) {
    if (h->pushRegistered && h->health == u"invalid") raise(issues, CheckId::pbxPush, ReadinessIssue::tokenInvalid);
    // A token known to be missing, or push not configured, is already reported under the token
    // check; this condition keeps the same cause from being reported twice. An unknown token state
    // does not hold the issue back.
    if (!h->pushRegistered && in.pushTokenPresent != false &&
        (!in.diagnostics || in.diagnostics->pushConfigured == true))
      raise(issues, CheckId::pbxPush, ReadinessIssue::tokenNotRegistered);
    // An invalid token has its own issue above, so failures are weighed just for a token still
    // held to be good.
    if (h->pushRegistered && h->health != u"invalid" && h->failedPushes7d > 0 && h->lastFailureAt) {
      // The wake time is preferred and the receipt stands in when there is none; the later of the
      // two is not sought.
      const std::optional<QDateTime> good = h->lastWokenAt ? h->lastWokenAt : h->lastReceiptAt;
      // The failure must be newer than both the last good delivery and the last acceptance. With a
      // failure at 10:00, a wake at 09:00 and an acceptance at 09:30 the issue is raised; an
      // acceptance at 10:05 would clear it.
      if (laterThan(*h->lastFailureAt, good) && laterThan(*h->lastFailureAt, h->lastAcceptedAt) && !confirmed)
        raise(issues, CheckId::pbxPush,
              relayReason(h->lastFailureReason.value_or(QString())) ? ReadinessIssue::pbxPushUnavailable
                                                                    : ReadinessIssue::pushDeliveryFailing);
    }
  }
  // This works without any push health. A reason outside the table, or no reason, raises nothing
  // here.
  if (in.lastTestVerdict == TestCallVerdict::notSent) {
    static const QMap<QString, ReadinessIssue> byReason{
        {QStringLiteral("push_unavailable"), ReadinessIssue::pbxPushUnavailable},
        {QStringLiteral("push_invalid_token"), ReadinessIssue::tokenInvalid},
        {QStringLiteral("push_not_registered"), ReadinessIssue::tokenNotRegistered},
        {QStringLiteral("push_failed"), ReadinessIssue::pushDeliveryFailing}};
    const auto found = byReason.find(in.lastTestReason.value_or(QString()));
    if (found != byReason.end()) raise(issues, CheckId::pbxPush, *found);
  }
}

void raiseMobile(core::IssuesByCheck& issues, const core::PushReadinessInputs& in) {
  const auto& d = in.diagnostics;
  // Rule 4: the token.
  if (d && d->pushConfigured != true)
    raise(issues, CheckId::token, ReadinessIssue::pushNotConfigured);
  else if (in.pushTokenPresent == false)
    raise(issues, CheckId::token, ReadinessIssue::tokenMissing);
  // Rule 5.
  raisePbxPush(issues, in);
  // Rule 6: the last push.
  const bool confirmed = core::verdictDelivered(in.lastTestVerdict) == true;
  // A failed test is direct evidence. Otherwise the issue is inferred from a mismatch: the push
  // health counts recent wakes and a last push, yet this app has recorded none, and no test has
  // confirmed delivery.
  if (in.lastTestVerdict == TestCallVerdict::notReceived)
    raise(issues, CheckId::lastPush, ReadinessIssue::pushNotReceived);
  else if (!in.lastPushAt && in.pushHealth && in.pushHealth->pushRegistered && in.pushHealth->wakes7d > 0 &&
           in.pushHealth->lastPushAt && !confirmed)
    raise(issues, CheckId::lastPush, ReadinessIssue::pushNotReceived);
  // Rule 7: notifications.
  if (!d) {
    // Without diagnostics just a definite refusal counts; an unknown state raises nothing.
    if (in.notificationsAllowed == false) raise(issues, CheckId::notifications, ReadinessIssue::notificationsDisabled);
  } else if (notTrue(d->notificationsEnabled) || d->postNotificationsGranted == false) {
    raise(issues, CheckId::notifications, ReadinessIssue::notificationsDisabled);
  } else if (notTrue(d->callChannelEnabled)) {
    // Reached when notifications as a whole are on, so a blocked app is not also told about its
    // call channel.
    raise(issues, CheckId::notifications, ReadinessIssue::callChannelDisabled);
  }
  // Rule 8: full screen and battery.
  if (!d) return;
  if (notTrue(d->canUseFullScreenIntent)) raise(issues, CheckId::fullScreen, ReadinessIssue::fullScreenIntentDenied);
  const int bucket = d->standbyBucket.value_or(0);
  if (d->backgroundRestricted == true) raise(issues, CheckId::battery, ReadinessIssue::backgroundRestricted);
  // The higher limit is tested first, so one bucket gives at most one issue: 45 is restricted, 40
  // to 44 is rare, and 39 or less, or an absent value taken as 0, raises nothing.
  if (bucket > 44)
    raise(issues, CheckId::battery, ReadinessIssue::restrictedBucket);
  else if (bucket > 39)
    raise(issues, CheckId::battery, ReadinessIssue::rareBucket);
  if (notTrue(d->ignoringBatteryOptimizations)) raise(issues, CheckId::battery, ReadinessIssue::batteryOptimized);
  if (d->dataSaverRestricted == true) raise(issues, CheckId::battery, ReadinessIssue::dataSaver);
  if (d->powerSaveMode == true) raise(issues, CheckId::battery, ReadinessIssue::powerSaveMode);
  // Filed under the full screen check although it follows the battery rules; issues are grouped by
  // check, so the order matters just within one check.
  if (notTrue(d->telecomRegistered)) raise(issues, CheckId::fullScreen, ReadinessIssue::telecomUnavailable);
  if (notTrue(d->bluetoothConnectGranted)) raise(issues, CheckId::fullScreen, ReadinessIssue::bluetoothDenied);
}

}  // namespace

ReadinessReport evaluateReadiness(const core::PushReadinessInputs& in) {
  core::IssuesByCheck issues;
  if (in.networkUp == false) raise(issues, CheckId::network, ReadinessIssue::offline);
  // Offline already explains an unreachable server, so that issue is held back then. An unknown
  // network state does not hold it back.
  if (in.networkUp != false && in.serverReach == ServerReach::unreachable)
    raise(issues, CheckId::server, ReadinessIssue::serverUnreachable);
  // A line that is still connecting is not yet a fault, and neither is one without a network. An
  // absent lineRegistered raises nothing.
  if (in.lineRegistered == false && in.networkUp != false && !in.lineConnecting)
    raise(issues, CheckId::line, ReadinessIssue::lineNotRegistered);
  if (in.platform != ReadinessPlatform::desktop) raiseMobile(issues, in);
  // Diagnostics, when present, decide alone, and a grant they leave out counts as denied. Without
  // them an unknown microphone state is no issue.
  if (in.diagnostics ? notTrue(in.diagnostics->recordAudioGranted) : in.microphoneAllowed == false)
    raise(issues, CheckId::microphone, ReadinessIssue::microphoneDenied);
  if (in.speakerPresent == false) raise(issues, CheckId::speaker, ReadinessIssue::noSpeaker);
  if (in.mediaPath == false) raise(issues, CheckId::mediaPath, ReadinessIssue::noMediaPath);

  ReadinessReport report;
  for (CheckId check : types::allMembers<CheckId>()) {
    if (!applies(check, in)) continue;
    ReadinessCheckResult result{check, CheckStatus::ok, issues.value(check)};
    // One blocking issue fails the check; other issues make it a warning. Unknown is considered
    // last, so a check with a found issue is never shown as unknown.
    if (std::any_of(result.issues.begin(), result.issues.end(),
                    [](ReadinessIssue i) { return core::issueSeverity(i) == types::Severity::blocking; }))
      result.status = CheckStatus::fail;
    else if (!result.issues.isEmpty())
      result.status = CheckStatus::warning;
    else if (core::isCheckUnknown(check, in))
      result.status = CheckStatus::unknown;
    // An issue listed under two checks stays in both rows but appears once in the overall list.
    for (ReadinessIssue i : result.issues)
      if (!report.issues.contains(i)) report.issues.append(i);
    report.checks.append(std::move(result));
  }
  // Stable, so issues that compare equal keep the order of their checks.
  std::stable_sort(report.issues.begin(), report.issues.end(), core::compareIssues);
  return report;
}

// Separates failures on the way to the device from the rest. pushNotReceived is not among them, so
// it counts as an ordinary issue when the summary is toned.
bool isPushDeliveryIssue(ReadinessIssue issue) {
  switch (issue) {
    case ReadinessIssue::pushNotConfigured:
    case ReadinessIssue::tokenMissing:
    case ReadinessIssue::tokenNotRegistered:
    case ReadinessIssue::tokenInvalid:
    case ReadinessIssue::pbxPushUnavailable:
    case ReadinessIssue::pushDeliveryFailing:
      return true;
    default:
      return false;
  }
}

std::optional<ReadinessFix> issueFix(ReadinessIssue issue) {
  using I = ReadinessIssue;
  switch (issue) {
    case I::offline:
    case I::serverUnreachable:
    case I::lineNotRegistered:
    case I::tokenMissing:
    case I::tokenNotRegistered:
    case I::tokenInvalid:
    case I::pbxPushUnavailable:
    case I::pushDeliveryFailing:
    case I::noMediaPath:
      return ReadinessFix::recheck;
    case I::pushNotReceived:
      return ReadinessFix::testCall;
    case I::noSession:
      return ReadinessFix::signIn;
    case I::notificationsDisabled:
      return ReadinessFix::notifications;
    case I::callChannelDisabled:
      return ReadinessFix::callChannelSettings;
    case I::fullScreenIntentDenied:
      return ReadinessFix::fullScreenIntentSettings;
    case I::backgroundRestricted:
    case I::restrictedBucket:
    case I::rareBucket:
    case I::batteryOptimized:
    case I::powerSaveMode:
      return ReadinessFix::batterySettings;
    case I::dataSaver:
      return ReadinessFix::dataSaverSettings;
    case I::telecomUnavailable:
    case I::bluetoothDenied:
      return ReadinessFix::appSettings;
    case I::microphoneDenied:
    case I::noSpeaker:
      return ReadinessFix::microphone;
    // Nothing the user can do is offered here, so the empty result leaves the row without a fix.
    case I::pushNotConfigured:
      break;
  }
  return std::nullopt;
}

namespace {
// Puts an underscore before each capital and lowers it, so pushNotReceived becomes
// push_not_received. The text keys depend on the member names through this, so renaming a member
// changes its key.
QString snake(const QString& name) {
  QString out;
  for (QChar c : name) {
    if (c.isUpper()) {
      out += u'_';
      out += c.toLower();
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

QString issueTextKey(ReadinessIssue issue) {
  return QStringLiteral("readiness.issue.") + snake(types::memberName(issue));
}
QString checkSuffix(CheckId check) { return snake(types::memberName(check)); }
QString fixSuffix(ReadinessFix fix) { return snake(types::memberName(fix)); }

}  // namespace tarn::notify
