// The pieces of the media session next to the SIP stack: values handed to the engine, the
// gathering waiter, and the remote video layout on its own. A session with test sources, no network.

#include "app/call/media/media_session.h"
#include "app/platform/async/fake_clock.h"

#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::call;
namespace pm = tarn::platform::media;
using tarn::test::runTask;
using namespace std::chrono_literals;

// A server becomes a map with the key names that the engine configuration reads, first on its own
// and then as part of a whole configuration.
TEST(SessionValues, IceServersToMaps) {
  const QVariantList maps = iceServersToMaps(
      {{{QStringLiteral("stun:stun.test:3478")}, std::nullopt, std::nullopt},
       {{QStringLiteral("turn:turn.test:3478?transport=udp")}, QStringLiteral("1700000000:u"), QStringLiteral("pw")}});
  ASSERT_EQ(maps.size(), 2);
  // A missing user name and credential leave their keys out altogether, so a STUN server's map
  // holds nothing but its URLs.
  EXPECT_EQ(maps[0].toMap().keys(), QStringList{QStringLiteral("urls")});
  EXPECT_EQ(maps[1].toMap().value(QStringLiteral("username")).toString(), QStringLiteral("1700000000:u"));
  EXPECT_EQ(maps[1].toMap().value(QStringLiteral("credential")).toString(), QStringLiteral("pw"));
  // Goes the whole way from server to map to engine structure: a key spelled differently on the
  // two sides would lose the credential here.
  const auto config = toRtcConfiguration(peerConnectionConfiguration(
      {{{QStringLiteral("turn:turn.test:3478")}, QStringLiteral("u"), QStringLiteral("pw")}}));
  EXPECT_EQ(config.iceServers.first().credential, QStringLiteral("pw"));
}

TEST(SessionValues, CredentialsNeverPrint) {
  // Only the URLs print: the TURN user name carries the user and the credential is a secret.
  const IceServerConfig s{
      {QStringLiteral("turn:t:3478")}, QStringLiteral("1766400000:alice"), QStringLiteral("hunter2")};
  EXPECT_EQ(s.toString(), QStringLiteral("IceServerConfig(turn:t:3478)"));
}

TEST(SessionValues, CaptureConstraints) {
  // Only the middle flag is false, so a change in the order of the three flags would show up in
  // the noise suppression value.
  const QVariantMap audio = audioCaptureConstraints({true, false, true});
  EXPECT_EQ(audio.value(QStringLiteral("noiseSuppression")), false);
  EXPECT_EQ(audio.value(QStringLiteral("channelCount")), 1);
  // An empty device id must add no deviceId key, which leaves the choice of camera open instead of
  // asking for a device with an empty name.
  EXPECT_FALSE(cameraConstraints(QString()).contains(QStringLiteral("deviceId")));
  const QVariantMap cam = cameraConstraints(QStringLiteral("/dev/video2"));
  EXPECT_EQ(cam.value(QStringLiteral("deviceId")), QStringLiteral("/dev/video2"));
  EXPECT_EQ(cam.value(QStringLiteral("frameRate")).toMap().value(QStringLiteral("max")), 30);
}

// The first waiter is never completed, so only the time limit ends it, checked on both sides of
// the edge at 999 and 1000 ms. The second is completed and ends without the clock moving.
TEST(GatherWaiter, WaitEndsAtCompletionOrAfterOneSecond) {
  tarn::platform::FakeClock clock;
  IceGatherWaiter w;
  bool done = false;
  // A named closure: the coroutine reads its captures from it.
  auto tBody = [&]() -> QCoro::Task<void> {
    co_await w.wait(clock);
    done = true;
  };
  // A QCoro task starts running when it is called and stops at the first suspension, so the wait
  // is already in place before the clock is advanced.
  auto t = tBody();
  clock.advance(999ms);
  EXPECT_FALSE(done);
  clock.advance(1ms);
  EXPECT_TRUE(done);
  IceGatherWaiter w2;
  bool done2 = false;
  // A named closure: the coroutine reads its captures from it.
  auto t2Body = [&]() -> QCoro::Task<void> {
    co_await w2.wait(clock);
    done2 = true;
  };
  auto t2 = t2Body();
  // Completing twice has to be harmless, because a candidate and the end of gathering can both
  // finish the same wait, and a coroutine must not be resumed again for the second.
  w2.complete();
  w2.complete();
  EXPECT_TRUE(done2);
}

// A session made by the real factory, with test sources and a hand-driven clock. The order of the
// members matters: the factory takes the clock's address and the session comes from the factory,
// so each must be built before the next.
class SessionParts : public ::testing::Test {
 protected:
  static pm::EngineOptions opts() {
    pm::EngineOptions o;
    o.sources = pm::EngineOptions::Sources::test;
    o.localAddresses = {QStringLiteral("127.0.0.1")};
    return o;
  }
  tarn::platform::FakeClock clock;
  // Both time arguments get the same FakeClock, so timed work in the session moves on only when a
  // test advances it.
  MediaSessionFactory factory{nullptr, opts(), &clock, &clock};
  std::shared_ptr<WebRtcMediaSession> s = runTask(factory.create({}));
  int changes = 0;
  void SetUp() override {
    QObject::connect(s.get(), &WebRtcMediaSession::changed, [this] { ++changes; });
  }
};

// Each begin() hands out a new waiter for the connection, and the candidates that follow are
// judged by the type after "typ" in their text.
TEST_F(SessionParts, OnlyTheFirstServerReflexiveOrRelayCandidateCompletesTheWaiter) {
  pm::PeerConnection* pc = s->peerConnection();
  auto w = s->gathering().begin(pc);
  s->gathering().onIceCandidate(pc, QStringLiteral("candidate:1 1 UDP 2015364095 127.0.0.1 40000 typ host"));
  // A host candidate only names a local address, so it must not end the wait for one that is
  // reachable from outside.
  EXPECT_FALSE(w->isCompleted());
  s->gathering().onIceCandidate(
      pc, QStringLiteral("candidate:2 1 UDP 1677721855 198.51.100.7 40001 typ srflx raddr 0.0.0.0 rport 0"));
  EXPECT_TRUE(w->isCompleted());
  auto w2 = s->gathering().begin(pc);
  s->gathering().onIceCandidate(
      pc, QStringLiteral("candidate:3 1 UDP 16777215 198.51.100.9 40002 typ relay raddr 0.0.0.0 rport 0"));
  EXPECT_TRUE(w2->isCompleted());  // a new gathering starts the rule again
  auto w3 = s->gathering().begin(pc);
  s->gathering().onIceCandidate(
      pc, QStringLiteral("candidate:3 1 UDP 16777215 198.51.100.9 40002 typ relay raddr 0.0.0.0 rport 0"));
  s->gathering().onIceCandidate(
      pc, QStringLiteral("candidate:4 1 UDP 16777215 198.51.100.9 40003 typ relay raddr 0.0.0.0 rport 0"));
  // The second relay candidate arrives when w3 is already complete and must leave it so.
  EXPECT_TRUE(w3->isCompleted());
}

// The gathering events carry the connection they come from, and a waiter listens only to the one
// it was begun for. Otherwise an unrelated connection that finishes early would let an offer go
// out with too few candidates.
TEST_F(SessionParts, GatheringDoneOnAnotherConnectionLeavesTheWaiterPending) {
  auto other = s->engine()->createPeerConnection({});
  auto w = s->gathering().begin(s->peerConnection());
  s->gathering().onIceGatheringState(other.get(), pm::IceGatheringState::complete);
  EXPECT_FALSE(w->isCompleted());
  s->gathering().onIceGatheringState(s->peerConnection(), pm::IceGatheringState::complete);
  EXPECT_TRUE(w->isCompleted());
}

namespace {
// Puts the session-level lines in front of the media sections, with the CRLF line ends that SDP
// prescribes.
QString videoSdp(const QString& sections) {
  return QStringLiteral("v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n") + sections;
}
// Writes one video section as the remote side describes it, so "sendonly" means that the remote
// sends to us. A null participant leaves the attribute out, and port 0 marks the section as
// switched off.
QString section(const char* mid, const char* participant, const char* direction, bool slides = false, int port = 9) {
  // The port fills %1 first; the call with two strings then fills the lowest markers left, %2 and
  // %3.
  QString s = QStringLiteral("m=video %1 UDP/TLS/RTP/SAVPF 96\r\na=mid:%2\r\na=%3\r\n")
                  .arg(port)
                  .arg(QLatin1String(mid), QLatin1String(direction));
  if (participant) s += QStringLiteral("a=x-velk-participant:%1\r\n").arg(QLatin1String(participant));
  if (slides) s += QStringLiteral("a=content:slides\r\n");
  return s;
}
// Sets just the kind and the mid, because the mid is what ties a track to its section in the SDP.
void addRemote(RemoteVideoLayout& layout, const char* mid) {
  pm::RemoteTrack t;
  t.kind = pm::MediaKind::video;
  t.mid = QString::fromUtf8(mid);
  layout.add(t);
}
}  // namespace

// v1 and v2 both belong to p1, so the tile takes v1 and v2 adds no second one. v3 names no
// participant and becomes the main stream instead of a tile.
TEST(RemoteVideoLayoutTest, OneTilePerParticipantAndTheFirstStreamWins) {
  RemoteVideoLayout layout;
  layout.apply(
      videoSdp(section("v1", "p1", "sendonly") + section("v2", "p1", "sendrecv") + section("v3", nullptr, "sendrecv")));
  addRemote(layout, "v1");
  addRemote(layout, "v2");
  addRemote(layout, "v3");
  const QList<VideoParticipant> tiles = layout.participants();
  ASSERT_EQ(tiles.size(), 1);
  EXPECT_EQ(tiles[0].participantId, QStringLiteral("p1"));
  EXPECT_EQ(tiles[0].stream->id, QStringLiteral("remote-video-v1"));
  EXPECT_FALSE(tiles[0].presenting);
  ASSERT_TRUE(layout.main());
  EXPECT_EQ(layout.main()->id, QStringLiteral("remote-video-v3"));
}

// A tile needs a track, a participant and a section that sends. At first v1 only receives and v2
// has port 0, so neither shows; later v9 sends for p2 but has no track, so it adds nothing either.
TEST(RemoteVideoLayoutTest, ATileAppearsWhenItsSectionStartsSendingAndSameTilesAreNoChange) {
  RemoteVideoLayout layout;
  layout.apply(videoSdp(section("v1", "p1", "recvonly") + section("v2", "p2", "sendrecv", false, 0)));
  addRemote(layout, "v1");
  addRemote(layout, "v2");
  EXPECT_TRUE(layout.participants().isEmpty());
  // The result tells whether the tiles changed. The tracks added before are kept, so the new
  // direction alone brings up the tile.
  EXPECT_TRUE(
      layout.apply(videoSdp(section("v1", "p1", "sendonly", true) + section("v2", "p2", "sendrecv", false, 0))));
  ASSERT_EQ(layout.participants().size(), 1);
  EXPECT_TRUE(layout.participants()[0].presenting);
  // Same tiles and sharing flags under other mids: no change.
  EXPECT_FALSE(layout.apply(videoSdp(section("v1", "p1", "sendrecv", true) + section("v9", "p2", "sendrecv"))));
}

TEST(RemoteVideoLayoutTest, TheSlidesFlagChangesOnlyOnChange) {
  // The flag starts out false, so setting false first is no change.
  RemoteVideoLayout layout;
  EXPECT_FALSE(layout.setSlides(false));
  EXPECT_TRUE(layout.setSlides(true));
  EXPECT_FALSE(layout.setSlides(true));
  EXPECT_TRUE(layout.slides());
}

// After close() nothing may start capturing again, so turning on fails with an exception, while
// turning off and closing a second time pass quietly.
TEST_F(SessionParts, ClosedSessionRefusesCameraAndScreen) {
  s->close();
  EXPECT_THROW(runTask(s->video().setCamera(true)), SipEngineException);
  EXPECT_THROW(runTask(s->video().setScreenShare(true)), SipEngineException);
  runTask(s->video().setCamera(false));  // turning off is harmless
  s->close();
}

TEST_F(SessionParts, DtmfWaitsForTheTonesToPlayOutAndChainsRequests) {
  bool first = false, second = false;
  // 50 ms is raised to 160: two tones take 2 x (160 + 80) + 40 = 520 ms.
  // A named closure: the coroutine reads its captures from it.
  auto t1Body = [&]() -> QCoro::Task<void> {
    co_await s->audio().sendDtmf(QStringLiteral("12"), 50);
    first = true;
  };
  auto t1 = t1Body();
  // ',' pauses 2 s: 2000 + (2000 + 80) + 40 for ",5" at the 2000 ms ceiling.
  // A named closure: the coroutine reads its captures from it.
  auto t2Body = [&]() -> QCoro::Task<void> {
    co_await s->audio().sendDtmf(QStringLiteral(",5"), 5000);
    second = true;
  };
  // Sent while the first request is still playing, so it has to queue behind it instead of cutting
  // its tones short.
  auto t2 = t2Body();
  clock.advance(519ms);
  EXPECT_FALSE(first);
  clock.advance(1ms);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);  // starts only after the first has finished
  // The second request takes 2000 + 2080 + 40 = 4120 ms and counts from the end of the first at
  // 520 ms, so it is done at 4640 ms and not a millisecond earlier.
  clock.advance(4119ms);
  EXPECT_FALSE(second);
  clock.advance(1ms);
  EXPECT_TRUE(second);
}

// The session was created without servers. The update must put one in and leave the other settings
// alone, since the configuration is replaced as one map.
TEST_F(SessionParts, UpdatingIceServersReplacesOnlyTheServers) {
  EXPECT_EQ(s->configuration().value(QStringLiteral("sdpSemantics")), QStringLiteral("unified-plan"));
  s->updateIceServers({{{QStringLiteral("turn:turn.test:3478")}, QStringLiteral("u"), QStringLiteral("p")}});
  const QVariantList servers = s->configuration().value(QStringLiteral("iceServers")).toList();
  ASSERT_EQ(servers.size(), 1);
  EXPECT_EQ(servers[0].toMap().value(QStringLiteral("username")), QStringLiteral("u"));
  EXPECT_EQ(s->configuration().value(QStringLiteral("bundlePolicy")), QStringLiteral("balanced"));
  EXPECT_EQ(s->configuration().value(QStringLiteral("rtcpMuxPolicy")), QStringLiteral("require"));
}
