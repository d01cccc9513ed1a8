// Two call media sessions in one process, connected over loopback with test sources (no sound
// card): audio with a tone detected at the far end, hold and resume, ICE restart through a new
// peer connection, DTMF, rollback and statistics.

#include "app/call/media/media_session.h"
#include "app/platform/media/video_frame_source.h"

#include "tests/call/media/session_pair.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <functional>

#include <cmath>

using namespace tarn::call;
namespace pm = tarn::platform::media;
using tarn::test::hears;
using tarn::test::listen;
using tarn::test::received;
using tarn::test::runTask;
using tarn::test::spin;
using tarn::test::toneShare;
using tarn::test::waitUntil;
using namespace std::chrono_literals;

namespace {

class MediaSessionPair : public ::testing::Test, protected tarn::test::SessionPair {
 protected:
  QList<MediaConnectionState> statesA;

  void SetUp() override {
    QObject::connect(a.get(), &WebRtcMediaSession::connectionStateChanged,
                     [this](MediaConnectionState s) { statesA << s; });
  }
};

}  // namespace

TEST_F(MediaSessionPair, ConnectsAndEachSideHearsTheOthersTone) {
  call();
  ASSERT_TRUE(connected());
  EXPECT_TRUE(statesA.contains(MediaConnectionState::connected));
  ASSERT_TRUE(waitUntil([&] { return received(*b) > 20 && received(*a) > 20; }, 5s));
  EXPECT_TRUE(hears(*b, 440));
  EXPECT_LT(toneShare(listen(*b), 1000), 0.05);  // not its own tone
  EXPECT_TRUE(hears(*a, 1000));
}

TEST_F(MediaSessionPair, LocalOfferCarriesCandidatesAndRewrittenOpus) {
  const QString offer = runTask(a->createOffer(), 10s);
  EXPECT_TRUE(offer.contains(QStringLiteral("a=candidate:")));
  EXPECT_TRUE(offer.contains(QStringLiteral(" typ host")));
  EXPECT_TRUE(offer.contains(QStringLiteral("useinbandfec=1")));
  EXPECT_TRUE(offer.contains(QStringLiteral("maxaveragebitrate=32000")));
  EXPECT_TRUE(offer.contains(QStringLiteral("telephone-event/48000")));
  EXPECT_TRUE(offer.contains(QStringLiteral("\r\na=sendrecv")));
}

TEST_F(MediaSessionPair, HoldStopsTheHeldSideSendingAndResumeRestoresIt) {
  call();
  ASSERT_TRUE(connected());
  ASSERT_TRUE(waitUntil([&] { return received(*a) > 20; }, 5s));
  call(/*hold=*/true);
  EXPECT_TRUE(a->peerConnection()->descriptions().localDescription()->sdp.contains(QStringLiteral("a=sendonly")));
  EXPECT_TRUE(b->peerConnection()->descriptions().localDescription()->sdp.contains(QStringLiteral("a=recvonly")));
  // A rate is what is checked: once what was on its way is in, B sends next to nothing in 0.6 s.
  spin(300ms);
  const qint64 before = received(*a);
  spin(600ms);
  EXPECT_LE(received(*a) - before, 2);  // B no longer sends to the holding side
  EXPECT_TRUE(hears(*b, 440));          // the holding side still sends
  call(/*hold=*/false);
  EXPECT_TRUE(a->peerConnection()->descriptions().localDescription()->sdp.contains(QStringLiteral("a=sendrecv")));
  EXPECT_TRUE(waitUntil([&] { return received(*a) > before + 20; }, 5s));
  EXPECT_TRUE(hears(*a, 1000));
}

TEST_F(MediaSessionPair, IceRestartBuildsNewConnectionsAndAudioContinues) {
  call();
  ASSERT_TRUE(connected());
  pm::PeerConnection* oldA = a->peerConnection();
  const QString offer = runTask(a->createOffer(false, /*restartIce=*/true), 10s);
  ASSERT_TRUE(a->hasPendingPeerConnection());
  EXPECT_EQ(a->peerConnection(), oldA);  // the old one carries media until the answer
  const QString answer = runTask(b->answerOffer(offer), 10s);
  runTask(a->applyAnswer(answer), 10s);
  EXPECT_FALSE(a->hasPendingPeerConnection());
  EXPECT_NE(a->peerConnection(), oldA);
  ASSERT_TRUE(connected());
  ASSERT_TRUE(waitUntil([&] { return received(*b) > 20; }, 5s));
  EXPECT_TRUE(hears(*b, 440));
  EXPECT_TRUE(hears(*a, 1000));
}

TEST_F(MediaSessionPair, ProvisionalAnswerDoesNotPromoteThePendingConnection) {
  call();
  ASSERT_TRUE(connected());
  pm::PeerConnection* oldA = a->peerConnection();
  const QString offer = runTask(a->createOffer(false, true), 10s);
  const QString answer = runTask(b->answerOffer(offer), 10s);
  runTask(a->applyAnswer(answer, /*provisional=*/true), 10s);
  EXPECT_TRUE(a->hasPendingPeerConnection());
  EXPECT_EQ(a->peerConnection(), oldA);
  runTask(a->applyAnswer(answer), 10s);
  EXPECT_FALSE(a->hasPendingPeerConnection());
  EXPECT_NE(a->peerConnection(), oldA);
}

TEST_F(MediaSessionPair, DtmfDigitsArriveAtTheFarEnd) {
  call();
  ASSERT_TRUE(connected());
  // Digits go out once, as the packets of their tones: they are sent once A's audio reaches B.
  ASSERT_TRUE(waitUntil([&] { return received(*b) > 20; }, 5s));
  runTask(a->audio().sendDtmf(QStringLiteral("1#9"), 160), 10s);
  ASSERT_TRUE(waitUntil([&] { return b->peerConnection()->dtmf().receivedTelephoneEvents().size() >= 3; }, 3s));
  EXPECT_EQ(b->peerConnection()->dtmf().receivedTelephoneEvents(), (QList<int>{1, 11, 9}));
}

TEST_F(MediaSessionPair, RollbackOfALocalOfferLetsTheNextOfferSucceed) {
  call();
  ASSERT_TRUE(connected());
  runTask(a->createOffer(true), 10s);
  runTask(a->rollback(), 5s);
  // After the rollback the connection is stable again: a fresh renegotiation goes through.
  call(false);
  EXPECT_TRUE(a->peerConnection()->descriptions().localDescription()->sdp.contains(QStringLiteral("a=sendrecv")));
  ASSERT_TRUE(waitUntil([&] { return received(*a) > 20; }, 5s));
}

TEST_F(MediaSessionPair, RollbackDropsAPendingRestart) {
  call();
  ASSERT_TRUE(connected());
  pm::PeerConnection* current = a->peerConnection();
  runTask(a->createOffer(false, true), 10s);
  ASSERT_TRUE(a->hasPendingPeerConnection());
  runTask(a->rollback(), 5s);
  EXPECT_FALSE(a->hasPendingPeerConnection());
  EXPECT_EQ(a->peerConnection(), current);
  EXPECT_TRUE(hears(*b, 440));
}

TEST_F(MediaSessionPair, StatisticsFillTheSampleFields) {
  call();
  ASSERT_TRUE(connected());
  if (qEnvironmentVariableIsSet("TARN_DUMP_STATS"))
    for (const auto& e : runTask(a->peerConnection()->getStats())) qDebug().noquote() << e.type << e.id << e.values;
  // The fields fill as packets flow and the first reports come back.
  ASSERT_TRUE(waitUntil(
      [&] {
        const MediaStats s = runTask(a->stats());
        return s.packetsReceived > 50 && s.packetsSent > 50 && s.roundTripTime.has_value() &&
               s.remotePacketsReceived.has_value() && s.audioLevel.value_or(0) > 0.05 && s.jitter.has_value() &&
               s.selectedPairId.has_value();
      },
      12s))
      << runTask(a->stats()).toString().toStdString();
  const MediaStats s = runTask(a->stats());
  qDebug().noquote() << s.toString();
  if (qEnvironmentVariableIsSet("TARN_DUMP_STATS"))
    for (const auto& e : runTask(a->peerConnection()->getStats())) qDebug().noquote() << e.type << e.id << e.values;
  EXPECT_GT(s.packetsSent, 50);
  EXPECT_EQ(s.codec, QStringLiteral("audio/OPUS"));
  EXPECT_TRUE(s.iceState == QStringLiteral("connected") || s.iceState == QStringLiteral("completed"));
  EXPECT_EQ(s.dtlsState, QStringLiteral("connected"));
  ASSERT_TRUE(s.audioLevel.has_value());
  EXPECT_GT(*s.audioLevel, 0.05);
  EXPECT_TRUE(s.jitter.has_value());
  EXPECT_TRUE(s.selectedPairId.has_value());
  EXPECT_GE(*s.roundTripTime, 0.0);
  EXPECT_LT(*s.roundTripTime, 0.5);
  EXPECT_FALSE(s.framesDecoded.has_value());  // audio only
  const auto q = s.toQualitySample();
  EXPECT_EQ(q.audioPacketsReceived, s.packetsReceived);
}

TEST_F(MediaSessionPair, MuteSendsSilence) {
  call();
  ASSERT_TRUE(connected());
  ASSERT_TRUE(hears(*b, 440));
  a->audio().setMuted(true);
  // What was on its way plays out first (later on a loaded machine); then only silence arrives.
  EXPECT_TRUE(waitUntil([&] { return toneShare(listen(*b), 440) < 0.05; }, 6s));
  a->audio().setMuted(false);
  EXPECT_TRUE(hears(*b, 440));
}

// A machine without a microphone, and one whose microphone fails mid-call: the call still
// connects, sends silence where the voice would be, hears the other side and says so.
TEST(MediaSessionMicrophone, AMissingOrFailingMicrophoneSendsSilenceAndSaysSo) {
  using Mic = pm::EngineOptions::TestMicrophone;
  for (const Mic mic : {Mic::missing, Mic::failing}) {
    SCOPED_TRACE(mic == Mic::missing ? "missing" : "failing");
    pm::EngineOptions ours = tarn::test::toneSource(440);
    ours.testMicrophone = mic;
    tarn::test::SessionPair pair(ours);
    int changes = 0;
    QObject::connect(pair.a.get(), &WebRtcMediaSession::changed, [&] { ++changes; });
    EXPECT_EQ(pair.a->audio().microphoneMissing(), mic == Mic::missing);
    pair.call();
    ASSERT_TRUE(pair.connected());
    EXPECT_TRUE(hears(*pair.a, 1000));
    EXPECT_TRUE(waitUntil([&] { return pair.a->audio().microphoneMissing(); }));
    if (mic == Mic::failing) {
      EXPECT_GT(changes, 0) << "the session did not tell that its microphone went";
    }
    // Packets keep coming, and they carry silence.
    const qint64 before = received(*pair.b);
    EXPECT_TRUE(waitUntil([&] { return received(*pair.b) > before + 20; }, 8s));
    const QByteArray heard = listen(*pair.b);
    EXPECT_GT(heard.size(), 20000);
    EXPECT_LT(toneShare(heard, 440), 0.05);
  }
}

TEST_F(MediaSessionPair, CloseTwiceIsHarmlessAndDtmfAfterCloseDoesNothing) {
  a->close();
  a->close();
  EXPECT_TRUE(a->isClosed());
  runTask(a->audio().sendDtmf(QStringLiteral("1")), 2s);
  EXPECT_THROW(runTask(a->video().setCamera(true)), SipEngineException);
}

TEST_F(MediaSessionPair, CameraTurnedOnMidCallReachesTheFarEnd) {
  call();
  ASSERT_TRUE(connected());
  int changes = 0;
  QObject::connect(b.get(), &WebRtcMediaSession::changed, [&] { ++changes; });
  runTask(a->video().setCamera(true), 5s);
  EXPECT_TRUE(a->video().hasCamera());
  EXPECT_TRUE(a->videoRoster().localStream.has_value());
  call();
  EXPECT_TRUE(a->peerConnection()->descriptions().localDescription()->sdp.contains(QStringLiteral("m=video")));
  ASSERT_TRUE(waitUntil([&] { return runTask(b->stats()).framesDecoded.value_or(0) > 5; }, 8s))
      << runTask(b->stats()).toString().toStdString();
  const MediaStats atB = runTask(b->stats());
  EXPECT_EQ(atB.frameWidth, 320);
  EXPECT_EQ(atB.frameHeight, 240);
  EXPECT_GT(runTask(a->stats()).framesSent.value_or(0), 5);
  EXPECT_GT(changes, 0);
  const VideoRoster roster = b->videoRoster();
  ASSERT_TRUE(roster.fallbackRemoteStream);
  EXPECT_FALSE(roster.fallbackRemoteStream->frames->frame().isNull());
  EXPECT_TRUE(b->receiveVideo());
  // Audio goes on beside the video.
  EXPECT_TRUE(hears(*b, 440));
  runTask(a->video().setCamera(false), 5s);
  EXPECT_FALSE(a->video().hasCamera());
}

TEST_F(MediaSessionPair, ScreenShareMarksSlidesAndBringsTheCameraBackAfterwards) {
  call();
  ASSERT_TRUE(connected());
  runTask(a->video().setScreenShare(true), 5s);
  EXPECT_TRUE(a->video().hasScreen());
  EXPECT_TRUE(a->videoRoster().screenSharing);
  runTask(a->video().setCamera(true), 5s);  // while sharing, only remembered
  EXPECT_FALSE(a->video().hasCamera());
  call();
  const QString shared = a->peerConnection()->descriptions().localDescription()->sdp;
  EXPECT_EQ(shared.count(QStringLiteral("a=content:slides")), 1);
  EXPECT_TRUE(b->remoteVideo().slides());
  ASSERT_TRUE(waitUntil([&] { return runTask(b->stats()).framesDecoded.value_or(0) > 3; }, 8s));

  runTask(a->video().setScreenShare(false), 5s);
  EXPECT_FALSE(a->video().hasScreen());
  EXPECT_TRUE(a->video().hasCamera());  // it was asked for during the share
  call();
  EXPECT_FALSE(
      a->peerConnection()->descriptions().localDescription()->sdp.contains(QStringLiteral("a=content:slides")));
  EXPECT_FALSE(b->remoteVideo().slides());
}

namespace {

// One audio section of an SDP text (the first), or the section of `kind`.
QString sectionOf(const QString& sdp, const QString& kind = QStringLiteral("audio")) {
  const qsizetype at = sdp.indexOf(QStringLiteral("m=") + kind);
  if (at < 0) return {};
  const qsizetype next = sdp.indexOf(QStringLiteral("\nm="), at);
  return sdp.mid(at, next < 0 ? -1 : next - at);
}

QString lineValue(const QString& sdp, const QString& prefix) {
  const QRegularExpression re(u'^' + QRegularExpression::escape(prefix) + QStringLiteral("([^\\r\\n]*)"),
                              QRegularExpression::MultilineOption);
  return re.match(sdp).captured(1).trimmed();
}

// The offer of a plain SIP relay: Opus at another number, a mid without BUNDLE, no msid, PCMU
// and an 8 kHz telephone-event before Opus.
QString asRelayOffer(QString sdp) {
  static const QRegularExpression bundle(QStringLiteral("a=group:BUNDLE[^\\r\\n]*\\r\\n"));
  static const QRegularExpression msid(QStringLiteral("a=(msid|ssrc)[^\\r\\n]*\\r\\n"));
  static const QRegularExpression mid(QStringLiteral("a=mid:[^\\r\\n]*"));
  static const QRegularExpression mline(QStringLiteral("m=audio (\\d+) (\\S+) 111 101"));
  sdp.remove(bundle).remove(msid);
  sdp.replace(mid, QStringLiteral("a=mid:1"));
  sdp.replace(mline, QStringLiteral("m=audio \\1 \\2 0 96 101 97"));
  sdp.replace(QStringLiteral("a=rtpmap:111 "), QStringLiteral("a=rtpmap:96 "));
  sdp.replace(QStringLiteral("a=fmtp:111 "), QStringLiteral("a=fmtp:96 stereo=1;sprop-stereo=1;"));
  sdp.replace(QStringLiteral("a=rtcp-fb:111 "), QStringLiteral("a=rtcp-fb:96 "));
  sdp.replace(QStringLiteral("a=rtpmap:101 telephone-event/48000\r\n"),
              QStringLiteral("a=rtpmap:101 telephone-event/48000\r\na=rtpmap:0 PCMU/8000\r\n"
                             "a=rtpmap:97 telephone-event/8000\r\na=fmtp:97 0-15\r\n"));
  return sdp;
}

// A plain phone's offer without a transcoding relay: PCMU and its 8 kHz keys, no Opus.
QString asPcmuOnlyOffer(QString sdp) {
  sdp = asRelayOffer(sdp);
  static const QRegularExpression opusLines(QStringLiteral("a=(rtpmap|fmtp|rtcp-fb):(96|101) [^\\r\\n]*\\r\\n"));
  sdp.remove(opusLines);
  sdp.replace(QStringLiteral(" 0 96 101 97"), QStringLiteral(" 0 97"));
  return sdp;
}

}  // namespace

// Opus where it is offered (the table below); where only PCMU is, the answer and the sender
// take PCMU, with the keys at its clock.
TEST(MediaSessionAnswers, AnOfferWithOnlyPcmuIsAnsweredAndSentInPcmu) {
  tarn::test::SessionPair pair;
  const QString offer = asPcmuOnlyOffer(runTask(pair.a->createOffer(), 10s));
  ASSERT_FALSE(offer.contains(QStringLiteral("opus"), Qt::CaseInsensitive)) << offer.toStdString();
  const QString answer = runTask(pair.b->answerOffer(offer), 10s);
  const QString audio = sectionOf(answer);
  EXPECT_EQ(lineValue(audio, QStringLiteral("m=audio ")).section(u' ', 2), QStringLiteral("0 97"))
      << answer.toStdString();
  EXPECT_TRUE(audio.contains(QStringLiteral("a=rtpmap:0 PCMU/8000"))) << answer.toStdString();
  EXPECT_TRUE(audio.contains(QStringLiteral("a=rtpmap:97 telephone-event/8000"))) << answer.toStdString();
  EXPECT_TRUE(audio.contains(QStringLiteral("\r\na=sendrecv")));
  bool pcmu = false;
  for (const auto& t : pair.b->peerConnection()->transceivers())
    if (t->kind() == tarn::platform::media::MediaKind::audio) pcmu = t->sendsPcmu();
  EXPECT_TRUE(pcmu);
}

// Offers the engine never makes itself are answered as RFC 3264 says, each from the answerer's
// own state: its own origin, ICE credentials and DTLS role, Opus where offered, the direction
// the offer allows, and a rejected stream without the offerer's attributes.
TEST(MediaSessionAnswers, OffersOfOtherKindsFromItsOwnState) {
  struct Case {
    const char* name;
    std::function<QString(QString)> offer;
    const char* direction;
    const char* opusPayload;
  };
  const Case cases[] = {
      {"as the engine offers", [](QString s) { return s; }, "sendrecv", "111"},
      {"a relay's offer", asRelayOffer, "sendrecv", "96"},
      {"a relay's hold",
       [](QString s) { return asRelayOffer(s).replace(QStringLiteral("a=sendrecv"), QStringLiteral("a=sendonly")); },
       "recvonly", "96"},
      {"an inactive stream",
       [](QString s) { return asRelayOffer(s).replace(QStringLiteral("a=sendrecv"), QStringLiteral("a=inactive")); },
       "inactive", "96"},
      {"a rejected video stream",
       [](QString s) { return asRelayOffer(s) + QStringLiteral("m=video 0 UDP/TLS/RTP/SAVPF 98\r\na=mid:2\r\n"); },
       "sendrecv", "96"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tarn::test::SessionPair pair;
    const QString offer = c.offer(runTask(pair.a->createOffer(), 10s));
    const QString answer = runTask(pair.b->answerOffer(offer), 10s);
    const QString audio = sectionOf(answer);
    EXPECT_TRUE(audio.contains(QStringLiteral("\r\na=%1").arg(QLatin1String(c.direction)))) << answer.toStdString();
    EXPECT_EQ(lineValue(audio, QStringLiteral("m=audio ")).section(u' ', 2, 2), QLatin1String(c.opusPayload))
        << answer.toStdString();
    EXPECT_TRUE(audio.contains(QStringLiteral("a=rtpmap:%1 OPUS/48000").arg(QLatin1String(c.opusPayload)),
                               Qt::CaseInsensitive));
    EXPECT_NE(lineValue(answer, QStringLiteral("a=ice-ufrag:")), lineValue(offer, QStringLiteral("a=ice-ufrag:")));
    // (Both ends share one process and so one DTLS certificate: the peer tests compare prints.)
    EXPECT_NE(lineValue(answer, QStringLiteral("a=setup:")), QStringLiteral("actpass"));
    EXPECT_NE(lineValue(answer, QStringLiteral("o=")).section(u' ', 1, 1),
              lineValue(offer, QStringLiteral("o=")).section(u' ', 1, 1));
    // RFC 8839: the default candidate in c= and m=.
    EXPECT_EQ(lineValue(audio, QStringLiteral("c=")), QStringLiteral("IN IP4 127.0.0.1")) << answer.toStdString();
    EXPECT_NE(lineValue(audio, QStringLiteral("m=audio ")).section(u' ', 0, 0), QStringLiteral("9"));
    const QString video = sectionOf(answer, QStringLiteral("video"));
    if (!video.isEmpty()) {
      EXPECT_TRUE(video.startsWith(QStringLiteral("m=video 0 "))) << answer.toStdString();
      EXPECT_FALSE(video.contains(QStringLiteral("a=ice-ufrag"))) << answer.toStdString();
      EXPECT_FALSE(video.contains(QStringLiteral("a=fingerprint"))) << answer.toStdString();
    }
  }
}

// A re-offer with the audio port at 0 ends the stream: the answer's audio section is rejected
// too (RFC 3264 8.2), in the answerer's own words.
TEST(MediaSessionAnswers, AReofferWithPortZeroIsAnsweredWithPortZero) {
  tarn::test::SessionPair pair;
  pair.call();
  ASSERT_TRUE(pair.connected());
  static const QRegularExpression port(QStringLiteral("m=audio \\d+ "));
  const QString offer = runTask(pair.a->createOffer(), 10s).replace(port, QStringLiteral("m=audio 0 "));
  const QString answer = runTask(pair.b->answerOffer(offer), 10s);
  const QString audio = sectionOf(answer);
  EXPECT_TRUE(audio.startsWith(QStringLiteral("m=audio 0 "))) << answer.toStdString();
  EXPECT_FALSE(audio.contains(QStringLiteral("a=ice-ufrag"))) << answer.toStdString();
  EXPECT_FALSE(audio.contains(QStringLiteral("a=candidate"))) << answer.toStdString();
}

// A transcoding relay numbers Opus anew in each later offer (RFC 3264 8.3.2 forbids only a number
// changing its codec): the re-offer is answered in the offer's number, for a hold and a resume,
// our packets leave with it, and what the far end sends in the session's first number still plays,
// even where its first packets come only after the re-offer (here: before the transport is up).
TEST(MediaSessionAnswers, AReofferThatNumbersOpusAnewIsAnsweredInItsNumbers) {
  tarn::test::SessionPair pair;
  pair.call();
  const auto renumbered = [](QString sdp, const char* direction) {
    static const QRegularExpression mline(QStringLiteral("m=audio (\\d+) (\\S+) 111 "));
    sdp.replace(mline, QStringLiteral("m=audio \\1 \\2 0 97 "));
    for (const char* attribute : {"rtpmap", "fmtp", "rtcp-fb"})
      sdp.replace(QStringLiteral("a=%1:111 ").arg(QLatin1String(attribute)),
                  QStringLiteral("a=%1:97 ").arg(QLatin1String(attribute)));
    sdp.replace(QStringLiteral("a=rtpmap:97 "), QStringLiteral("a=rtpmap:0 PCMU/8000\r\na=rtpmap:97 "));
    return sdp.replace(QStringLiteral("a=sendrecv"), QStringLiteral("a=%1").arg(QLatin1String(direction)));
  };
  const struct {
    const char* offered;
    const char* answered;
  } steps[] = {{"sendonly", "recvonly"}, {"sendrecv", "sendrecv"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.offered);
    const QString offer = renumbered(runTask(pair.a->createOffer(), 10s), step.offered);
    const QString answer = runTask(pair.b->answerOffer(offer), 10s);
    const QString audio = sectionOf(answer);
    EXPECT_EQ(lineValue(audio, QStringLiteral("m=audio ")).section(u' ', 2, 2), QStringLiteral("97"))
        << answer.toStdString();
    EXPECT_TRUE(audio.contains(QStringLiteral("a=rtpmap:97 OPUS/48000"), Qt::CaseInsensitive)) << answer.toStdString();
    EXPECT_FALSE(audio.contains(QStringLiteral(":111 "))) << answer.toStdString();
    EXPECT_TRUE(audio.contains(QStringLiteral("\r\na=%1").arg(QLatin1String(step.answered)))) << answer.toStdString();
    int wire = -1;
    for (const auto& t : pair.b->peerConnection()->transceivers())
      if (t->kind() == tarn::platform::media::MediaKind::audio) wire = t->wirePayload();
    EXPECT_EQ(wire, 97);
    // The far end here sends in 111 as before: it still plays.
    ASSERT_TRUE(pair.connected());
    EXPECT_TRUE(hears(*pair.b, 440));
  }
}

namespace {
// Threads named after a peer connection ("pc3:ice": the engine names its webrtcbins pc<n>).
int peerConnectionThreads() {
  int n = 0;
  for (const QString& id : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(id));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("pc")) ++n;
  }
  return n;
}
}  // namespace

// The app keeps one engine for its life and a session per call: each call's threads (its
// webrtcbin's ICE loop) end with its session, not with the engine.
TEST(MediaSessionThreads, ACallsThreadsEndWithIt) {
  tarn::test::SessionPair pair;
  for (int i = 0; i < 10; ++i) {
    pair.a->close();
    pair.b->close();
    pair.a = tarn::test::runTask(pair.fa.create({}));
    pair.b = tarn::test::runTask(pair.fb.create({}));
    pair.call();
    ASSERT_TRUE(pair.connected());
  }
  pair.a->close();
  pair.b->close();
  EXPECT_TRUE(tarn::test::waitUntil([&] { return peerConnectionThreads() == 0; }))
      << peerConnectionThreads() << " threads of closed peer connections";
}
