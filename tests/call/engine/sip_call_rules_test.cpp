// The call's own rules: how a failed INVITE and an ended dialog become a CallEndReason, when a
// re-offer is an ICE restart, how dial targets are normalised and registration is mapped.
#include "app/call/engine/sip_call.h"
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/sip/message/sip_message.h"

#include <gtest/gtest.h>

using namespace tarn::call;
using tarn::sip::RegFailure;
using tarn::sip::RegState;
using tarn::sip::RegStatus;

namespace {

TEST(SipCallRules, InviteFailureReasons) {
  struct Case {
    bool cancel, provisional;
    int status;
    const char* phrase;
    CallEndReason reason;
  };
  const Case cases[] = {
      {true, true, 487, "Request Terminated", CallEndReason::cancelled},
      {false, true, 487, "Request Terminated", CallEndReason::noAnswer},
      {false, false, 503, "Flow Failed", CallEndReason::serverUnreachable},
      {false, true, 503, "Flow Failed", CallEndReason::networkLost},
      {false, false, 503, "Service Unavailable", CallEndReason::serverUnreachable},
      {false, false, 503, "Overloaded", CallEndReason::failed},
      {false, false, 408, "Request Timeout", CallEndReason::serverUnreachable},
      {false, true, 408, "Request Timeout", CallEndReason::noAnswer},
      {false, true, 407, "Proxy Authentication Required", CallEndReason::forbidden},
      {false, true, 484, "Address Incomplete", CallEndReason::notFound},
      {false, true, 480, "Temporarily Unavailable", CallEndReason::noAnswer},
      {false, true, 600, "Busy Everywhere", CallEndReason::busy},
      {false, true, 486, "Busy Here", CallEndReason::busy},
      {false, true, 603, "Decline", CallEndReason::declined},
      {false, true, 500, "Server Internal Error", CallEndReason::failed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inviteFailureReason(c.cancel, c.provisional, c.status, QString::fromLatin1(c.phrase)), c.reason)
        << c.status << " " << c.phrase << " cancel " << c.cancel << " provisional " << c.provisional;
}

TEST(SipCallRules, SessionEndReasons) {
  using D = CallDirection;
  EXPECT_EQ(sessionEndReason("answered elsewhere", true, D::incoming), CallEndReason::answeredElsewhere);
  EXPECT_EQ(sessionEndReason("dialog gone", false, D::outgoing), CallEndReason::networkLost);
  EXPECT_EQ(sessionEndReason("cancelled", true, D::incoming), CallEndReason::missed);
  // Cancelled while the user's answer was on its way: not a missed call, and the user is told.
  EXPECT_EQ(sessionEndReason("cancelled", true, D::incoming, true), CallEndReason::answerTooLate);
  EXPECT_EQ(sessionEndReason("cancelled", false, D::outgoing), CallEndReason::cancelled);
  // Hung up on before the answer's media came: not a missed call either.
  EXPECT_EQ(sessionEndReason("remote hangup", true, D::incoming, true), CallEndReason::answerTooLate);
  EXPECT_EQ(sessionEndReason("local hangup", false, D::incoming, true), CallEndReason::localHangup);
  EXPECT_EQ(sessionEndReason("remote hangup", true, D::outgoing, true), CallEndReason::remoteHangup);
  EXPECT_EQ(sessionEndReason("remote hangup", true, D::outgoing), CallEndReason::remoteHangup);
  EXPECT_EQ(sessionEndReason("local hangup", false, D::incoming), CallEndReason::localHangup);
}

TEST(SipCallRules, AMediaPathReportCountsWhatWasTriedWithoutAddressesOrSecrets) {
  const QString local = QStringLiteral(
      "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
      "a=candidate:1 1 UDP 2130706431 192.0.2.10 50000 typ host\r\n"
      "a=candidate:2 1 UDP 2130706431 10.1.2.3 50002 typ host\r\n"
      "a=candidate:3 1 UDP 1694498815 198.51.100.7 40000 typ srflx raddr 192.0.2.10 rport 50000\r\n");
  const QString remote =
      QStringLiteral("v=0\r\na=candidate:9 1 UDP 16777215 203.0.113.5 3478 typ relay raddr 0.0.0.0\r\n");
  IceServerConfig turn{{QStringLiteral("turn:turn.example.test:3478"), QStringLiteral("turns:turn.example.test:5349")},
                       QStringLiteral("user-name"),
                       QStringLiteral("turn-secret")};
  IceServerConfig stun{{QStringLiteral("stun:stun.example.test")}, std::nullopt, std::nullopt};
  const QString report = SipCallRecovery::mediaPathReport(local, remote, {turn, stun}, 3);
  EXPECT_EQ(report, QStringLiteral("local candidates: host 2, srflx 1, relay 0; remote candidates: host 0, srflx 0, "
                                   "relay 1; ICE servers: stun 1, turn 2; ICE restarts: 3"));
  EXPECT_EQ(SipCallRecovery::mediaPathReport(QString(), std::nullopt, {}, 0),
            QStringLiteral("local candidates: host 0, srflx 0, relay 0; remote candidates: none; ICE servers: stun 0, "
                           "turn 0; ICE restarts: 0"));
}

TEST(SipCallRules, IceRestartIsANewFingerprintOrUserFragment) {
  const QString base = QStringLiteral("v=0\r\na=fingerprint:sha-256 AA:BB\r\na=ice-ufrag:abcd\r\n");
  EXPECT_FALSE(iceRestarted(std::nullopt, base));
  EXPECT_FALSE(iceRestarted(base, base));
  // Fingerprints compare without case; user fragments with it.
  EXPECT_FALSE(iceRestarted(base, QStringLiteral("a=fingerprint:SHA-256 aa:bb\r\na=ice-ufrag:abcd\r\n")));
  EXPECT_TRUE(iceRestarted(base, QStringLiteral("a=fingerprint:sha-256 AA:CC\r\na=ice-ufrag:abcd\r\n")));
  EXPECT_TRUE(iceRestarted(base, QStringLiteral("a=fingerprint:sha-256 AA:BB\r\na=ice-ufrag:ABCD\r\n")));
  EXPECT_FALSE(iceRestarted(base, QStringLiteral("v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n")));
}

TEST(SipCallRules, DialTargets) {
  const QString d = QStringLiteral("pbx.example");
  EXPECT_EQ(WebRtcSipEngine::normalizeTarget(QStringLiteral("201"), d), QStringLiteral("sip:201@pbx.example"));
  EXPECT_EQ(WebRtcSipEngine::normalizeTarget(QStringLiteral(" sip:bob@other.example "), d),
            QStringLiteral("sip:bob@other.example"));
  EXPECT_EQ(WebRtcSipEngine::normalizeTarget(QStringLiteral("bob@other.example"), d),
            QStringLiteral("sip:bob@other.example"));
  EXPECT_EQ(WebRtcSipEngine::normalizeTarget(QStringLiteral("+4930123"), d),
            QStringLiteral("sip:+4930123@pbx.example"));
  for (const char* bad : {"two words", "", "sip:bob@host>evil", "<sip:x@y>", "a\r\nVia: x"})
    EXPECT_THROW(WebRtcSipEngine::normalizeTarget(QString::fromLatin1(bad), d), tarn::sip::SipFormatError) << bad;
}

TEST(SipCallRules, RegistrationAsThePhoneSeesIt) {
  const QDateTime retry = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
  struct Case {
    RegStatus in;
    RegistrationState state;
    std::optional<RegistrationError> error;
  };
  const Case cases[] = {
      {RegStatus{RegState::registered}, RegistrationState::registered, std::nullopt},
      {RegStatus{RegState::registering}, RegistrationState::registering, std::nullopt},
      {RegStatus{RegState::failed, RegFailure::authRejected}, RegistrationState::failed,
       RegistrationError::credentialsRejected},
      {RegStatus{RegState::failed, RegFailure::forbidden}, RegistrationState::failed, RegistrationError::forbidden},
      {RegStatus{RegState::failed, RegFailure::notFound}, RegistrationState::failed, RegistrationError::notFound},
      {RegStatus{RegState::failed, RegFailure::timeout, std::nullopt, std::nullopt, retry}, RegistrationState::failed,
       RegistrationError::server},
  };
  for (const Case& c : cases) {
    const RegistrationStatus out = SipLineRegistration::toRegistrationStatus(c.in);
    EXPECT_EQ(out.state, c.state) << c.in.toString().toStdString();
    EXPECT_EQ(out.error, c.error) << c.in.toString().toStdString();
    EXPECT_EQ(out.retryAt, c.in.retryAt);
  }
}

}  // namespace

TEST(VideoStallDetector, FrozenVideoAsksForKeyFramesAndIsStalledOnlyAfterItMoved) {
  using tarn::call::VideoStallDetector;
  struct Step {
    qint64 at;
    std::optional<qint64> frames;
    bool expected;
    bool keyFrame;
    bool stalled;
  };
  const Step steps[] = {
      {0, 0, true, false, false},      // the first count
      {2600, 0, true, true, false},    // never moved: a key frame, but not stalled
      {3000, 0, true, false, false},   // asked less than 3 s ago
      {5600, 0, true, true, false},    // asked again
      {6000, 30, true, false, false},  // it moves
      {7000, 60, true, false, false},
      {9000, 60, true, false, false},   // 2 s without progress
      {9600, 60, true, true, true},     // 2.6 s: frozen
      {10600, 60, true, false, true},   // still frozen, the request is recent
      {12600, 60, true, true, true},    // 3 s after the last request
      {13000, 5, true, false, true},    // a new counter keeps the mark until it moves
      {14000, 9, true, false, false},   // moving again
      {20000, 9, false, false, false},  // not expected (held, say): nothing, and forgotten
      {21000, 9, true, false, false},
      {24000, 9, true, true, false},  // the run since the reset never moved
      {25000, std::nullopt, true, false, false},
  };
  VideoStallDetector d;
  for (const Step& s : steps) {
    const VideoStallDetector::Verdict v = d.update(s.at, s.frames, s.expected);
    EXPECT_EQ(v.requestKeyFrame, s.keyFrame) << s.at;
    EXPECT_EQ(v.stalled, s.stalled) << s.at;
  }
}
