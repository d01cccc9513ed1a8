// The talk floor through the service, against the stand-in server on a fake clock: packets that
// wait for the floor, the own talk given back, a refused capture; and the talk key's hold or latch.
#include "tests/ptt/ptt_service_fixture.h"

using namespace tarn;
using namespace tarn::ptt;
using platform::Millis;
using test::PttFixture;
using test::PttListener;
using test::runTask;
using test::waitFor;

namespace {

TEST(PttTalkFloor, PacketsWaitForTheFloorAndOnlyWholePacketsGoOut) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  PttListener other(f.session.server, QStringLiteral("c-ops"));
  ASSERT_TRUE(waitFor("the other device ready", [&] { return other.has("ready"); }));
  const auto packet = [](int i) { return QByteArray::number(i).rightJustified(20, 'p'); };
  f.host.onCapture = [&] {
    for (int i = 0; i < 51; ++i) f.host.packet(packet(i));  // captured before the floor comes
  };
  runTask(f.service->floor().requestTalk());
  ASSERT_TRUE(waitFor("talking", [&] { return f.s().talk == PttTalk::talking; }));
  ASSERT_TRUE(waitFor("50 packets at the other device", [&] { return other.packets.size() == 50; }));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(other.packets[i], packet(i)) << i;
  EXPECT_TRUE(f.host.tones.contains("granted"));
  f.service->onHostEvent(PttHostPacket{QByteArray(1501, 'x')});
  f.service->onHostEvent(PttHostPacket{QByteArray()});
  f.service->onHostEvent(PttHostPacket{QByteArray(1500, 'z')});
  ASSERT_TRUE(waitFor("the 1500-byte packet", [&] { return other.packets.size() == 51; }));
  EXPECT_EQ(other.packets.last().size(), 1500);
  EXPECT_EQ(f.session.server.state().value("ptt.dropped_packets").toInt(), 0);  // nothing bad was sent
  runTask(f.service->floor().release());
  ASSERT_TRUE(waitFor("stop at the other device", [&] { return other.has("stop"); }));
  EXPECT_FALSE(f.host.capturing);
}

// The own talk is over here once it is given back, whether the server's realtime grant of it
// comes before the release or after the server's release: it is never shown as someone's talk,
// while someone else's grant still is.
TEST(PttTalkFloor, TheOwnTalkGivenBackIsOverHereWhicheverWayTheServersGrantComes) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  f.service->panel().setTexts({"other", "ready", "own", "{name} talks", "Talk", "Stop", "Leave"});
  const auto onAir = [&] {
    const PttChannelInfo* c = f.s().currentChannel();
    return c ? c->onAir : std::nullopt;
  };
  const auto status = [&](qsizetype i) { return f.host.panels.at(i).value("status").toString(); };
  runTask(f.service->floor().requestTalk());
  ASSERT_TRUE(waitFor("the own talk on air",
                      [&] { return f.s().talk == PttTalk::talking && onAir() && onAir()->userId == f.s().ownUserId; }));
  const QString tx = onAir()->transmissionId;
  const qsizetype before = f.host.panels.size();
  runTask(f.service->floor().release());
  ASSERT_GT(f.host.panels.size(), before);
  for (qsizetype i = before; i < f.host.panels.size(); ++i) EXPECT_EQ(status(i), QStringLiteral("ready")) << i;
  EXPECT_EQ(onAir(), std::nullopt);

  // The server's release has come (the history it reloads holds the talk); a grant of the same
  // talk after it changes nothing, a grant of someone else's is shown.
  ASSERT_TRUE(waitFor("the talk in the history", [&] {
    return std::any_of(f.s().history.begin(), f.s().history.end(), [&](const PttHistoryItem& h) { return h.id == tx; });
  }));
  const auto grant = [](const QString& id, const QString& user, const QString& name) {
    return core::TopicEvent{
        QStringLiteral("ptt.floor_granted"),
        QJsonObject{{"channel_id", "c-ops"}, {"transmission_id", id}, {"user_id", user}, {"display_name", name}}};
  };
  f.service->onRealtimeEvent(grant(tx, QStringLiteral("u-demo"), QStringLiteral("Demo User")));
  EXPECT_EQ(onAir(), std::nullopt);
  EXPECT_EQ(status(f.host.panels.size() - 1), QStringLiteral("ready"));
  f.service->onRealtimeEvent(grant(QStringLiteral("tx-kim"), QStringLiteral("u-kim"), QStringLiteral("Kim")));
  ASSERT_TRUE(onAir());
  EXPECT_EQ(onAir()->transmissionId, QStringLiteral("tx-kim"));
  EXPECT_EQ(status(f.host.panels.size() - 1), QStringLiteral("Kim talks"));
}

TEST(PttTalkFloor, RefusedCaptureGivesOneNotice) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  f.host.captureOk = false;
  const int seq = f.s().noticeSeq;
  runTask(f.service->floor().requestTalk());
  ASSERT_TRUE(waitFor("idle again", [&] { return f.s().talk == PttTalk::idle; }));
  f.advance(Millis(0));
  EXPECT_EQ(f.s().noticeSeq, seq + 1);
  EXPECT_EQ(f.s().notice, PttNotice::micDevice);
}

TEST(PttKeyTracker, HoldReleasesShortPressLatchesRepeatsDoNothing) {
  using A = PttKeyTracker::Action;
  using platform::Millis;
  struct Case {
    int heldMs;
    A onUp;
    bool latched;
  };
  for (const Case& c : QList<Case>{{399, A::none, true}, {400, A::release, false}, {1000, A::release, false}}) {
    PttKeyTracker keys;
    EXPECT_EQ(keys.down(false, Millis(0)), A::talk);
    EXPECT_EQ(keys.down(true, Millis(30)), A::none);  // auto-repeat
    EXPECT_EQ(keys.down(true, Millis(60)), A::none);
    EXPECT_EQ(keys.up(Millis(c.heldMs)), c.onUp) << c.heldMs;
    EXPECT_EQ(keys.isLatched(), c.latched) << c.heldMs;
  }
  PttKeyTracker keys;
  keys.down(false, Millis(0));
  keys.up(Millis(100));                                  // latched
  EXPECT_EQ(keys.down(true, Millis(2000)), A::release);  // the next press releases
  EXPECT_EQ(keys.up(Millis(2100)), A::none);             // and its release does nothing
  EXPECT_EQ(keys.down(false, Millis(3000)), A::talk);
}

}  // namespace
