/*
 * Decides, from its arguments alone, whether a new offer restarts ICE and which CallEndReason a
 * failed INVITE or an ended session gets. The order of the checks matters: the earlier, more
 * specific ones take cases that the later ones would put elsewhere.
 */
#include "app/call/engine/sip_call_rules.h"

#include "app/sip/dialog/invite_session.h"

#include <QtCore/QRegularExpression>

namespace tarn::call {

namespace {

// Lower case makes fingerprints that differ only in the case of their hex digits compare equal.
std::optional<QString> firstMatch(const QString& sdp, const QRegularExpression& re) {
  const auto m = re.match(sdp);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toLower();
}

bool isLocalFailurePhrase(const QString& reason) {
  return reason == u"Flow Failed" || reason == u"Service Unavailable";
}

}  // namespace

// A changed fingerprint or a changed user fragment counts as a restart. Without a previous
// description, or with a value missing on either side, there is nothing to compare and the answer
// is false.
bool iceRestarted(const std::optional<QString>& previous, const QString& offer) {
  if (!previous) return false;
  static const QRegularExpression print(QStringLiteral("^a=fingerprint:(\\S+ \\S+)"),
                                        QRegularExpression::MultilineOption);
  static const QRegularExpression ufrag(QStringLiteral("^a=ice-ufrag:(\\S+)"), QRegularExpression::MultilineOption);
  const auto p0 = firstMatch(*previous, print), p1 = firstMatch(offer, print);
  if (p0 && p1 && *p0 != *p1) return true;
  // ICE user fragments are case-sensitive.
  const auto u0 = ufrag.match(*previous), u1 = ufrag.match(offer);
  return u0.hasMatch() && u1.hasMatch() && u0.captured(1) != u1.captured(1);
}

CallEndReason inviteFailureReason(bool cancelRequested, bool provisionalSeen, int status, const QString& reason) {
  if (cancelRequested) return CallEndReason::cancelled;
  const bool localFailure = status == 503 && isLocalFailurePhrase(reason);
  // Without a provisional response nothing shows that the server was reached: 408 then means
  // serverUnreachable, but noAnswer after a 180. A 503 "Flow Failed" gives serverUnreachable or
  // networkLost in the same way, and a 503 with another phrase ends as failed.
  if (!provisionalSeen && (status == 408 || localFailure)) return CallEndReason::serverUnreachable;
  if (localFailure) return CallEndReason::networkLost;
  switch (status) {
    case 401:
    case 403:
    case 407:
      return CallEndReason::forbidden;
    case 404:
    case 484:
    case 604:
      return CallEndReason::notFound;
    case 408:
    case 480:
    case 487:
      return CallEndReason::noAnswer;
    case 486:
    case 600:
      return CallEndReason::busy;
    case 603:
      return CallEndReason::declined;
    default:
      return CallEndReason::failed;
  }
}

CallEndReason sessionEndReason(const QString& reason, bool remote, CallDirection direction, bool answering) {
  if (reason == QLatin1String(sip::end_reason::kAnsweredElsewhere)) return CallEndReason::answeredElsewhere;
  if (reason == QLatin1String(sip::end_reason::kDialogGone)) return CallEndReason::networkLost;
  if (reason == QLatin1String(sip::end_reason::kCancelled)) {
    if (direction == CallDirection::outgoing) return CallEndReason::cancelled;
    // A caller who gives up while the phone rings leaves a missed call; once the user has
    // accepted, the answer came too late.
    return answering ? CallEndReason::answerTooLate : CallEndReason::missed;
  }
  // Hung up before our answer was acknowledged: the answer did not get through in time.
  if (answering && remote && direction == CallDirection::incoming) return CallEndReason::answerTooLate;
  return remote ? CallEndReason::remoteHangup : CallEndReason::localHangup;
}

}  // namespace tarn::call
