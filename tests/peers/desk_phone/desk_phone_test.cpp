// The call engine and a plain desk phone (baresip over UDP, plain RTP) through Kamailio with
// rtpengine bridging WebRTC (ICE, DTLS-SRTP, Opus) to plain RTP, all on loopback. Each side sends
// a tone and measures the other's; the phone either has Opus or only PCMU (the relay transcodes, or,
// for a number dialled with an "8" in front, hands the engine the phone's own codecs).
// The SDP each side ended with is kept under the build folder (artefacts/desk_phone/).
#include "tests/call/audio/pulse_sinks.h"
#include "tests/peers/call_engine/engine_line.h"
#include "tests/peers/desk_phone/desk_phone_peers.h"
#include "tests/peers/sip_calls/call_peers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <iostream>

using namespace tarn::call;
using namespace std::chrono_literals;
using tarn::test::DeskPhone;
using tarn::test::Line;
using tarn::test::RelayProxy;
using tarn::test::RtpEngineProcess;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

constexpr double kEngineTone = 440;
constexpr double kPhoneTone = 1000;

QString attribute(const QString& sdp, const QString& name) {
  const QRegularExpression re(QStringLiteral("^a=%1:([^\\r\\n]+)").arg(QRegularExpression::escape(name)),
                              QRegularExpression::MultilineOption);
  return re.match(sdp).captured(1).trimmed();
}

QString direction(const QString& sdp) {
  static const QRegularExpression re(QStringLiteral("^a=(sendrecv|sendonly|recvonly|inactive)\\s*$"),
                                     QRegularExpression::MultilineOption);
  const auto m = re.match(sdp);
  return m.hasMatch() ? m.captured(1) : QStringLiteral("sendrecv");
}

// The audio section's port and its first (chosen) payload format's codec name.
QString audioPort(const QString& sdp) {
  static const QRegularExpression re(QStringLiteral("^m=audio (\\d+) "), QRegularExpression::MultilineOption);
  return re.match(sdp).captured(1);
}
QString firstCodec(const QString& sdp) {
  static const QRegularExpression mline(QStringLiteral("^m=audio \\d+ \\S+ (\\d+)"),
                                        QRegularExpression::MultilineOption);
  const QString pt = mline.match(sdp).captured(1);
  const QRegularExpression rtpmap(QStringLiteral("^a=rtpmap:%1 ([^/\\s]+)").arg(pt),
                                  QRegularExpression::MultilineOption);
  return rtpmap.match(sdp).captured(1).toUpper();
}

class DeskPhoneBehindRelay : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sinks.ready()) << sinks.why();
    ASSERT_TRUE(rtpengine.isRunning()) << rtpengine.error().toStdString();
    proxy = std::make_unique<RelayProxy>(rtpengine.ngPort());
    ASSERT_TRUE(proxy->isRunning()) << proxy->error().toStdString();
    engine = std::make_unique<Line>(*proxy, QStringLiteral("1001"), kEngineTone);
    ASSERT_TRUE(engine->start()) << proxy->log().right(4000).toStdString();
    phone = std::make_unique<DeskPhone>(
        DeskPhone::Options{QStringLiteral("2001"), proxy->password(), proxy->udpPort(), kPhoneTone, pcmuOnly()});
    ASSERT_TRUE(phone->isRunning()) << phone->error().toStdString();
    ASSERT_TRUE(phone->registered()) << phone->log().right(4000).toStdString();
  }
  void TearDown() override {
    // The logs of the parts go next to the descriptions.
    for (const auto& [part, text] :
         {std::pair{"kamailio", proxy ? proxy->log() : QString()}, std::pair{"rtpengine", rtpengine.log()},
          std::pair{"baresip", phone ? phone->log() : QString()}}) {
      QFile f(artefact(QString::fromLatin1(part)) + QStringLiteral(".log"));
      if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    }
    if (HasFailure()) {
      std::cerr << "--- kamailio\n" << proxy->log().right(6000).toStdString() << std::endl;
      std::cerr << "--- rtpengine\n" << rtpengine.log().right(6000).toStdString() << std::endl;
      if (phone) std::cerr << "--- baresip\n" << phone->log().right(6000).toStdString() << std::endl;
    }
    phone.reset();
    engine.reset();
    proxy.reset();
  }
  bool pcmuOnly() const { return GetParam(); }
  QString codecName() const { return pcmuOnly() ? QStringLiteral("pcmu") : QStringLiteral("opus"); }

  // Where this case keeps what it saw at `step`.
  QString artefact(const QString& step) const {
    const QString dir = QStringLiteral(TARN_BINARY_DIR "/artefacts/desk_phone");
    QDir().mkpath(dir);
    const QString test =
        QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).section(u'/', 0, 0);
    return QStringLiteral("%1/%2-%3-%4").arg(dir, test, codecName(), step);
  }
  // The engine's descriptions of the call as they stand, kept as `step` of this case.
  std::pair<QString, QString> descriptions(const QString& id, const QString& step) {
    auto* session = engine->engine.mediaSession(id);
    if (!session) return {};
    const QString local = session->lastLocalDescription();
    const auto remote = session->peerConnection()->descriptions().remoteDescription();
    const QString name = artefact(step);
    const QString theirs = remote ? remote->sdp : QString();
    for (const auto& [suffix, text] : {std::pair{"engine", local}, std::pair{"relay", theirs}}) {
      QFile f(name + u'-' + QLatin1String(suffix) + QStringLiteral(".sdp"));
      if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    }
    return {local, theirs};
  }
  // The engine's last answer or offer is its own: its own origin, ICE and DTLS identity (an
  // answer's setup active or passive), a port, and the address of its default candidate.
  void expectOwnDescription(const std::pair<QString, QString>& d, bool answer = true) {
    const auto& [local, remote] = d;
    static const QRegularExpression origin(QStringLiteral("^o=\\S+ (\\S+) "), QRegularExpression::MultilineOption);
    EXPECT_NE(origin.match(local).captured(1), origin.match(remote).captured(1)) << local.toStdString();
    EXPECT_NE(attribute(local, QStringLiteral("ice-ufrag")), attribute(remote, QStringLiteral("ice-ufrag")));
    EXPECT_NE(attribute(local, QStringLiteral("fingerprint")), attribute(remote, QStringLiteral("fingerprint")));
    if (answer) {
      EXPECT_NE(attribute(local, QStringLiteral("setup")), QStringLiteral("actpass")) << local.toStdString();
    }
    EXPECT_NE(audioPort(local), QStringLiteral("0")) << local.toStdString();
    EXPECT_FALSE(local.contains(QStringLiteral("c=IN IP4 0.0.0.0"))) << local.toStdString();
  }

  bool bothHear(const QString& id) {
    // The phone's tone may take a moment through the relay's transcoder after a change.
    const bool engineHears = waitUntil([&] { return engine->hears(id, kPhoneTone); }, 8s);
    const bool phoneHears = waitUntil([&] { return phone->hears(kEngineTone); }, 8s);
    EXPECT_TRUE(engineHears) << "the engine does not hear the phone";
    EXPECT_TRUE(phoneHears) << "the phone does not hear the engine";
    return engineHears && phoneHears;
  }

  // The phone holds and resumes the call: the engine answers each offer from its own state.
  void holdFromThePhone(const QString& id) {
    qsizetype seen = phone->events().size();
    ASSERT_TRUE(phone->command(QStringLiteral("hold")));
    ASSERT_TRUE(waitUntil([&] { return engine->info(id)->remoteHeld; }, 10s));
    ASSERT_GE(phone->waitForEvent(QStringLiteral("CALL_REMOTE_SDP"), seen), 0);
    auto held = descriptions(id, QStringLiteral("phone-holds"));
    EXPECT_EQ(direction(held.first), QStringLiteral("recvonly")) << held.first.toStdString();
    expectOwnDescription(held);
    EXPECT_EQ(engine->info(id)->state, CallState::active);
    tarn::test::spin(300ms);  // a rate is measured: what was already on its way goes first
    EXPECT_LT(engine->packetsSentOver(id, 1s), 5) << "the engine goes on sending to a phone that holds";

    seen = phone->events().size();
    ASSERT_TRUE(phone->command(QStringLiteral("resume")));
    ASSERT_TRUE(waitUntil([&] { return !engine->info(id)->remoteHeld; }, 10s));
    ASSERT_GE(phone->waitForEvent(QStringLiteral("CALL_REMOTE_SDP"), seen), 0);
    auto resumed = descriptions(id, QStringLiteral("phone-resumes"));
    EXPECT_EQ(direction(resumed.first), QStringLiteral("sendrecv")) << resumed.first.toStdString();
    expectOwnDescription(resumed);
    EXPECT_TRUE(engine->sendsAgain(id)) << "the engine does not send after the phone resumed";
    EXPECT_TRUE(waitUntil([&] { return engine->hears(id, kPhoneTone); }, 8s));
  }

  // The engine holds and resumes: the phone stops sending while held; after the resume each
  // side sends again (baresip records nothing it hears once a call was held, though the relay
  // hands it the packets: Line::packetsSentOver tells what the engine sends).
  void holdFromTheEngine(const QString& id) {
    runTask(engine->engine.setHold(id, true), 15s);
    EXPECT_EQ(engine->info(id)->state, CallState::held);
    descriptions(id, QStringLiteral("engine-holds"));
    EXPECT_TRUE(engine->hearsNo(id, kPhoneTone));
    runTask(engine->engine.setHold(id, false), 15s);
    EXPECT_EQ(engine->info(id)->state, CallState::active);
    expectOwnDescription(descriptions(id, QStringLiteral("engine-resumes")), false);
    EXPECT_TRUE(waitUntil([&] { return engine->hears(id, kPhoneTone); }, 8s));
    EXPECT_TRUE(engine->sendsAgain(id)) << "the engine does not send after its resume";
  }

  // RFC 4733 keys from the engine reach the phone through the relay.
  void keysReachThePhone(const QString& id) {
    const qsizetype seen = phone->events().size();
    runTask(engine->engine.sendDtmf(id, QStringLiteral("5")), 10s);
    const qsizetype at = phone->waitForEvent(QStringLiteral("CALL_DTMF_START"), seen);
    ASSERT_GE(at, 0) << "no key reached the phone";
    EXPECT_EQ(phone->events()[at].value(QStringLiteral("param")).toString(), QStringLiteral("5"));
  }

  void thePhoneHangsUp(const QString& id) {
    ASSERT_TRUE(phone->command(QStringLiteral("hangup")));
    EXPECT_EQ(engine->endOf(id), CallEndReason::remoteHangup);
    EXPECT_TRUE(waitUntil([&] { return engine->engine.currentCalls().isEmpty(); }, 5s));
  }

  tarn::test::PulseSinks sinks;
  RtpEngineProcess rtpengine;
  std::unique_ptr<RelayProxy> proxy;
  std::unique_ptr<Line> engine;
  std::unique_ptr<DeskPhone> phone;
};

TEST_P(DeskPhoneBehindRelay, TheEngineCallsThePhone) {
  const QString id = runTask(engine->engine.call(QStringLiteral("2001")), 15s);
  ASSERT_GE(phone->waitForEvent(QStringLiteral("CALL_INCOMING")), 0) << proxy->log().right(4000).toStdString();
  ASSERT_TRUE(phone->command(QStringLiteral("accept")));
  ASSERT_TRUE(engine->reaches(id, CallState::active, 15s));
  const auto offered = descriptions(id, QStringLiteral("answered"));
  EXPECT_FALSE(offered.first.contains(QStringLiteral("c=IN IP4 0.0.0.0"))) << offered.first.toStdString();
  ASSERT_TRUE(bothHear(id));

  // baresip takes RFC 4733 events at 8 kHz only: the engine's own are at the Opus clock.
  if (pcmuOnly()) keysReachThePhone(id);
  // Towards a phone without Opus the relay numbers Opus anew in the phone's later offers; our
  // own offers after them go on in the session's first number.
  holdFromThePhone(id);
  holdFromTheEngine(id);
  thePhoneHangsUp(id);
}

TEST_P(DeskPhoneBehindRelay, ThePhoneCallsTheEngine) {
  ASSERT_TRUE(phone->command(QStringLiteral("dial"), QStringLiteral("sip:1001@example.test")));
  const QString id = engine->waitForCall();
  ASSERT_FALSE(id.isEmpty()) << proxy->log().right(4000).toStdString();
  ASSERT_TRUE(engine->reaches(id, CallState::incoming));
  runTask(engine->engine.answer(id), 15s);
  ASSERT_TRUE(engine->reaches(id, CallState::active, 15s));
  ASSERT_GE(phone->waitForEvent(QStringLiteral("CALL_ESTABLISHED")), 0);
  const auto answered = descriptions(id, QStringLiteral("answered"));
  // The relay offers Opus beside PCMU (transcoding for a phone without it): Opus is taken.
  EXPECT_EQ(direction(answered.first), QStringLiteral("sendrecv")) << answered.first.toStdString();
  EXPECT_EQ(firstCodec(answered.first), QStringLiteral("OPUS")) << answered.first.toStdString();
  expectOwnDescription(answered);
  ASSERT_TRUE(bothHear(id));

  // A new offer from the phone with nothing changed keeps the call as it is.
  const qsizetype seen = phone->events().size();
  ASSERT_TRUE(phone->command(QStringLiteral("reinvite")));
  ASSERT_GE(phone->waitForEvent(QStringLiteral("CALL_REMOTE_SDP"), seen), 0);
  expectOwnDescription(descriptions(id, QStringLiteral("phone-reinvites")));
  bothHear(id);

  keysReachThePhone(id);
  holdFromThePhone(id);
  thePhoneHangsUp(id);
}

// Through a relay that does not transcode the engine answers in the phone's own codec: Opus
// where the phone offers it, PCMU (with its 8 kHz keys) where that is all it has.
TEST_P(DeskPhoneBehindRelay, WithoutTranscodingThePhonesOwnCodecIsAnswered) {
  ASSERT_TRUE(phone->command(QStringLiteral("dial"), QStringLiteral("sip:81001@example.test")));
  const QString id = engine->waitForCall();
  ASSERT_FALSE(id.isEmpty()) << proxy->log().right(4000).toStdString();
  ASSERT_TRUE(engine->reaches(id, CallState::incoming));
  runTask(engine->engine.answer(id), 15s);
  ASSERT_TRUE(engine->reaches(id, CallState::active, 15s)) << proxy->log().right(4000).toStdString();
  ASSERT_GE(phone->waitForEvent(QStringLiteral("CALL_ESTABLISHED")), 0);
  const auto answered = descriptions(id, QStringLiteral("untranscoded"));
  const QString codec = pcmuOnly() ? QStringLiteral("PCMU") : QStringLiteral("OPUS");
  EXPECT_EQ(firstCodec(answered.second), codec) << answered.second.toStdString();
  EXPECT_EQ(firstCodec(answered.first), codec) << answered.first.toStdString();
  EXPECT_EQ(direction(answered.first), QStringLiteral("sendrecv")) << answered.first.toStdString();
  expectOwnDescription(answered);
  ASSERT_TRUE(bothHear(id));
  keysReachThePhone(id);
  thePhoneHangsUp(id);
}

TEST_P(DeskPhoneBehindRelay, TheEngineHoldsAndResumes) {
  const QString id = runTask(engine->engine.call(QStringLiteral("2001")), 15s);
  ASSERT_GE(phone->waitForEvent(QStringLiteral("CALL_INCOMING")), 0);
  ASSERT_TRUE(phone->command(QStringLiteral("accept")));
  ASSERT_TRUE(engine->reaches(id, CallState::active, 15s));
  ASSERT_TRUE(bothHear(id));
  holdFromTheEngine(id);
  thePhoneHangsUp(id);
}

INSTANTIATE_TEST_SUITE_P(Codecs, DeskPhoneBehindRelay, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PcmuOnlyPhone" : "OpusPhone"; });

}  // namespace

namespace {

// SIPp (UDP, through the same proxy, but with hand-written SDP the relay leaves alone) calls the
// engine with offers the engine never makes itself; the scenario checks each answer.
class OffersOfOtherKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rtpengine.isRunning()) << rtpengine.error().toStdString();
    proxy = std::make_unique<RelayProxy>(rtpengine.ngPort());
    ASSERT_TRUE(proxy->isRunning()) << proxy->error().toStdString();
    engine = std::make_unique<Line>(*proxy, QStringLiteral("1001"), kEngineTone);
    ASSERT_TRUE(engine->start()) << proxy->log().right(4000).toStdString();
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << proxy->log().right(6000).toStdString() << std::endl;
    engine.reset();
    proxy.reset();
  }
  // SIPp calls the engine with `scenario`, which checks each answer; the engine answers and SIPp
  // hangs up. As a desk phone does, SIPp answers an INFO (the engine's media state) whenever it
  // comes, outside the scenario's steps.
  void answerSipp(const QString& scenario) {
    tarn::test::SippProcess sipp(scenario, tarn::test::freeUdpPort(),
                                 QStringLiteral("127.0.0.1:%1").arg(proxy->udpPort()), QStringLiteral("1001"),
                                 {QStringLiteral("-aa")});
    ASSERT_TRUE(sipp.started());
    const QString id = engine->waitForCall();
    ASSERT_FALSE(id.isEmpty()) << sipp.log().toStdString();
    ASSERT_TRUE(engine->reaches(id, CallState::incoming));
    runTask(engine->engine.answer(id), 15s);
    EXPECT_TRUE(sipp.succeeded(30s)) << sipp.log().toStdString();
    EXPECT_EQ(engine->endOf(id), CallEndReason::remoteHangup);
  }
  RtpEngineProcess rtpengine;
  std::unique_ptr<RelayProxy> proxy;
  std::unique_ptr<Line> engine;
};

TEST_F(OffersOfOtherKinds, NoBundleSendonlyRejectedVideoInactiveAndPortZeroAreAnsweredAsRfc3264Says) {
  answerSipp(QStringLiteral("uac_plain_offers.xml"));
}

}  // namespace

namespace {

// A plain phone that holds the RFC 2543 way (c=0.0.0.0) through the relay: SIPp with its own
// user name, so the relay handles its offers as a phone's.
TEST_F(OffersOfOtherKinds, APhonesZeroAddressHoldThroughTheRelayKeepsTheCall) {
  bool heldSeen = false, resumed = false;
  QString holdAnswer;
  QList<CallState> states;
  QObject::connect(&engine->engine, &WebRtcSipEngine::callUpdated, [&](const CallInfo& info) {
    if (!info.remoteHeld && heldSeen && !resumed) {
      resumed = true;
      // As the resume arrives the session still holds the relay's hold offer and the engine's
      // answer: kept beside the other cases' descriptions.
      const QString dir = QStringLiteral(TARN_BINARY_DIR "/artefacts/desk_phone");
      QDir().mkpath(dir);
      if (auto* session = engine->engine.mediaSession(info.id)) {
        const auto remote = session->peerConnection()->descriptions().remoteDescription();
        holdAnswer = session->lastLocalDescription();
        for (const auto& [suffix, text] : {std::pair{"engine", session->lastLocalDescription()},
                                           std::pair{"relay", remote ? remote->sdp : QString()}}) {
          QFile f(QStringLiteral("%1/ZeroAddressHold-pcmu-phone-holds-%2.sdp").arg(dir, QLatin1String(suffix)));
          if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
        }
      }
    }
    heldSeen = heldSeen || info.remoteHeld;
    if (states.isEmpty() || states.last() != info.state) states << info.state;
  });
  ASSERT_NO_FATAL_FAILURE(answerSipp(QStringLiteral("uac_relay_zero_hold.xml")));
  EXPECT_TRUE(heldSeen) << "the engine never took the zero address as hold";
  EXPECT_TRUE(resumed) << "the engine never took the resume";
  EXPECT_EQ(direction(holdAnswer), QStringLiteral("recvonly")) << holdAnswer.toStdString();
  // Held by the far end, the call stays up; it ends only with the phone's BYE.
  ASSERT_FALSE(states.isEmpty());
  EXPECT_EQ(states.indexOf(CallState::ended), states.size() - 1);
}

}  // namespace
