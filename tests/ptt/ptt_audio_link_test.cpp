// The joined channel's audio socket through the service, against the stand-in server on a fake
// clock: its back-off, the codes that never reconnect, a silent socket, bad frames and an
// upgrade that never finishes.
#include "tests/ptt/ptt_service_fixture.h"
#include "tests/support/held_link.h"

using namespace tarn;
using namespace tarn::ptt;
using platform::Millis;
using test::PttFixture;
using test::runTask;
using test::waitFor;

namespace {

TEST(PttAudioLink, BackOffDoublesToThirtySecondsAndReadyResetsIt) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  // The server goes away before the drop, so the reconnects that follow fail instead of reaching
  // ready.
  f.session.server.setAvailable(false);
  f.session.server.control("POST", "ptt/drop");
  ASSERT_TRUE(waitFor("the drop seen", [&] { return f.service->link().socketCloses() == 1; }));
  EXPECT_EQ(f.s().link, PttLinkStatus::connecting);  // "ready" had come on this attempt
  // The wait doubles after each failure: 1, 2, 4, 8, then 16 seconds. The next would be 32, so 30
  // is used, and the second 30000 shows that the limit holds.
  for (const int wait : {1000, 2000, 4000, 8000, 16000, 30000, 30000}) {
    const int attempts = f.service->link().connectAttempts();
    const int closes = f.service->link().socketCloses();
    // One millisecond short of the wait must start nothing; the single millisecond after it must
    // start exactly one attempt.
    f.advance(Millis(wait - 1));
    EXPECT_EQ(f.service->link().connectAttempts(), attempts) << wait;
    f.advance(Millis(1));
    EXPECT_EQ(f.service->link().connectAttempts(), attempts + 1) << wait;
    // The next wait counts from this failure, so the clock may not move again until the close has
    // been counted.
    ASSERT_TRUE(waitFor("the attempt failed", [&] { return f.service->link().socketCloses() == closes + 1; }));
    EXPECT_EQ(f.s().link, PttLinkStatus::failed);
    EXPECT_EQ(f.s().linkError, PttLinkError::unreachable);
  }
  f.session.server.setAvailable(true);
  // The last failure in the loop left a 30-second wait pending, which has to run out before the
  // returned server is tried.
  f.advance(Millis(30000));
  ASSERT_TRUE(f.ready());
  const int closes = f.service->link().socketCloses();
  f.session.server.control("POST", "ptt/drop");
  ASSERT_TRUE(waitFor("the second drop seen", [&] { return f.service->link().socketCloses() == closes + 1; }));
  const int attempts = f.service->link().connectAttempts();
  f.advance(Millis(1000));  // back to one second after "ready"
  EXPECT_EQ(f.service->link().connectAttempts(), attempts + 1);
  ASSERT_TRUE(f.ready());
}

TEST(PttAudioLink, RefusedSocketNeverReconnects) {
  PttFixture f;
  f.session.server.setState({{"ptt.close_code", 4403}});
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(waitFor("refused", [&] { return f.s().link == PttLinkStatus::failed; }));
  EXPECT_EQ(f.s().linkError, PttLinkError::refused);
  EXPECT_EQ(f.log.count("[ptt] audio socket refused: 4403"), 1);
  const int attempts = f.service->link().connectAttempts();
  // Neither a network change nor two minutes, four times the longest back-off, may bring another
  // attempt after a refusal.
  f.service->onNetworkChanged();
  f.advance(Millis(120000));
  EXPECT_EQ(f.service->link().connectAttempts(), attempts);
}

TEST(PttAudioLink, SilentSocketWhileTalkingFailsTheTalkAndReconnects) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  // Pongs are muted only once the link is up, so the sole fault is a ping without an answer.
  f.session.server.setState({{"ptt.mute_pongs", true}});
  runTask(f.service->floor().requestTalk());
  ASSERT_TRUE(waitFor("talking", [&] { return f.s().talk == PttTalk::talking; }));
  const int seq = f.s().noticeSeq;
  // The ping goes out at 15 seconds and the link gives up 5 seconds later, 20 in all. Two steps
  // let the ping leave before its deadline is run.
  f.advance(Millis(15000));  // the keep-alive ping, unanswered
  f.advance(Millis(5000));
  EXPECT_EQ(f.log.count("[ptt] the audio socket stopped answering: reconnecting"), 1);
  EXPECT_EQ(f.s().notice, PttNotice::failed);
  EXPECT_EQ(f.s().noticeSeq, seq + 1);
  EXPECT_EQ(f.s().talk, PttTalk::idle);
  // The lost socket had been ready, so the state is connecting rather than failed, and the first
  // back-off of one second applies.
  EXPECT_EQ(f.s().link, PttLinkStatus::connecting);
  const int attempts = f.service->link().connectAttempts();
  f.advance(Millis(1000));
  EXPECT_EQ(f.service->link().connectAttempts(), attempts + 1);
  ASSERT_TRUE(f.ready());
}

TEST(PttAudioLink, BadFramesAreDroppedAndTheLinkStays) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  auto& server = f.session.server;
  // Three text frames that cannot be used: no JSON at all, an unknown op, and JSON that is not an
  // object.
  for (const char* text : {"garbage", R"({"op":"dance"})", "[1,2]"})
    server.control("POST", "ptt/send", {{"channel_id", "c-ops"}, {"text", text}});
  // Four bytes are only the header of a binary frame with no packet behind it, which makes this
  // the fourth dropped frame.
  server.control("POST", "ptt/send",
                 {{"channel_id", "c-ops"}, {"base64", QString::fromLatin1(QByteArray(4, 'h').toBase64())}});
  ASSERT_TRUE(waitFor("four frames dropped", [&] { return f.service->link().droppedFrames() == 4; }));
  EXPECT_EQ(f.s().link, PttLinkStatus::ready);
  // One line for the burst; the next one ten seconds on says how many it left out.
  EXPECT_EQ(f.log.count("[ptt] audio socket frame dropped: "), 1);
  f.advance(Millis(10000));
  server.control("POST", "ptt/send", {{"channel_id", "c-ops"}, {"text", "garbage"}});
  ASSERT_TRUE(waitFor("a fifth frame dropped", [&] { return f.service->link().droppedFrames() == 5; }));
  EXPECT_EQ(f.log.count("[ptt] audio socket frame dropped: "), 2);
  // Four frames were dropped in the burst and one was logged, so the second line reports 4 - 1 =
  // 3.
  EXPECT_EQ(std::count_if(f.log.seen.begin(), f.log.seen.end(),
                          [](const QString& l) { return l.endsWith("(3 more dropped since the last line)"); }),
            1);
  // Someone else talks: their 1-byte packet (in a 5-byte frame) is played.
  server.control("POST", "ptt/floor", {{"channel_id", "c-ops"}, {"user_id", "u-ana"}, {"display_name", "Ana"}});
  ASSERT_TRUE(waitFor("Ana on air", [&] { return f.s().current.has_value(); }));
  EXPECT_EQ(f.s().current->displayName, QStringLiteral("Ana"));
  server.control("POST", "ptt/audio",
                 {{"channel_id", "c-ops"}, {"base64", QString::fromLatin1(QByteArray("A").toBase64())}});
  ASSERT_TRUE(waitFor("the packet played", [&] { return f.host.played.size() == 1; }));
  // The host gets the bare packet, without the four header bytes.
  EXPECT_EQ(f.host.played.first(), QByteArray("A"));
}

TEST(PttAudioLink, AnUpgradeHeldPastTenSecondsIsGivenUpAndTheNextAttemptGetsThrough) {
  PttFixture f;
  // The service signs in through this link's address, so its traffic can be stalled, while the
  // control calls still go straight to the server.
  test::HeldLink link(f.session.server.port());
  runTask(f.session.controller->signInWithPassword(link.baseUrl(), QStringLiteral("demo@example.com"),
                                                   QStringLiteral("demo")));
  f.service = f.session.container->read(pttServiceProvider);
  ASSERT_TRUE(f.ready());

  // The network stalls: the link's next upgrade is accepted and then nothing passes.
  link.setHeld(true);
  // Sign-in and the first socket have already been accepted by the link, so the held upgrade is
  // recognised as one more than this count.
  const int accepted = link.accepted();
  f.session.server.control("POST", "ptt/drop");
  ASSERT_TRUE(waitFor("the drop seen", [&] { return f.service->link().socketCloses() == 1; }));
  f.advance(Millis(1000));
  ASSERT_TRUE(waitFor("the upgrade held", [&] { return link.accepted() == accepted + 1; }));
  EXPECT_EQ(f.s().link, PttLinkStatus::connecting);
  // The limit is ten seconds from the start of the attempt: at 9999 ms the upgrade is still
  // pending, and one more millisecond ends it.
  f.advance(Millis(9999));
  EXPECT_EQ(link.givenUp(), 0);
  EXPECT_EQ(f.s().link, PttLinkStatus::connecting);
  f.advance(Millis(1));
  ASSERT_TRUE(waitFor("the upgrade given up", [&] { return link.givenUp() == 1; }));
  ASSERT_TRUE(waitFor("failed", [&] { return f.s().link == PttLinkStatus::failed; }));
  EXPECT_EQ(f.s().linkError, PttLinkError::unreachable);
  EXPECT_EQ(f.log.count("[ptt] audio socket not opened: "), 1);
  EXPECT_TRUE(f.sockets().isEmpty());

  // The network is back: the next attempt, two seconds later, reaches the server.
  link.setHeld(false);
  const int attempts = f.service->link().connectAttempts();
  // The drop was followed by a one-second wait; this attempt then failed without reaching ready,
  // so the wait is now 2000 ms.
  f.advance(Millis(1999));
  EXPECT_EQ(f.service->link().connectAttempts(), attempts);
  f.advance(Millis(1));
  ASSERT_TRUE(f.ready());
  EXPECT_EQ(f.sockets().size(), 1);
}

}  // namespace
