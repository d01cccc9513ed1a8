// The topic activity holders against the stand-in server, and a list that polls by their live
// flag on the fake clock: every 5 s while the chat stream is down, every 30 s while it is up.
#include "app/core/state/topic_activity.h"
#include "app/core/state/live_poll.h"
#include "tests/types/state/signed_in_session.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tarn;
using namespace tarn::types;
using platform::Millis;
using test::waitUntil;

namespace {

// Follows one fake-clock poll through the stream's states: not connected, live, dropped, live
// again. Chat's count goes 0, 1 on connecting, 2 on a published event, still 2 after the drop, 3
// on reconnecting.
TEST(TopicActivity, CountsMarkersAndEventsAndDrivesThePolling) {
  test::SignedInSession session;
  auto& c = *session.container;
  session.signIn();
  int refreshes = 0;
  // Declared after session and before chat: locals are destroyed in reverse, so the subscription
  // whose callback uses poll goes first, then poll, then the clock it was given.
  std::optional<LivePoll> poll;
  poll.emplace(session.clock, c.read(inboxPollIntervalProvider), 6, [&] { ++refreshes; });
  platform::Subscription chat = c.listen(chatEventsProvider, [&](const ChatActivity& a) { poll->setLive(a.live); });
  // The empty callback is enough: the subscription itself keeps the sms holder watched while the
  // test reads it.
  platform::Subscription sms = c.listen(smsEventsProvider, [](const SmsActivity&) {});

  // Not connected yet (the socket needs the event loop, which has not run since): every tick.
  EXPECT_FALSE(poll->live());
  session.clock.advance(Millis(5000));
  EXPECT_EQ(refreshes, 1);
  // Waiting runs the event loop but leaves the fake clock still, so no poll tick falls in here.
  ASSERT_TRUE(waitUntil([&] { return c.read(chatEventsProvider).live && c.read(smsEventsProvider).live; }));
  // No event has been published yet; connecting alone counts as one, so a watcher also sees a
  // change when the stream comes up.
  EXPECT_EQ(c.read(chatEventsProvider).eventCount, 1);
  const int before = refreshes;
  for (int i = 0; i < 11; ++i) session.clock.advance(Millis(5000));  // ticks 2 … 12: only 6 and 12
  EXPECT_EQ(refreshes, before + 2);

  session.publish(QStringLiteral("chat.message_created"), QJsonObject{{"id", "m1"}});
  session.publish(QStringLiteral("sms.received"));
  ASSERT_TRUE(waitUntil(
      [&] { return c.read(chatEventsProvider).eventCount == 2 && c.read(smsEventsProvider).eventCount == 2; }));
  // Asserted, not expected, because the next line dereferences it.
  ASSERT_TRUE(c.read(chatEventsProvider).lastEvent);
  EXPECT_EQ(c.read(chatEventsProvider).lastEvent->data.value("id").toString(), QStringLiteral("m1"));

  session.fault(QStringLiteral("drop"));
  // The drop has to be noticed before the clock moves; otherwise the advance below could pass
  // before the back-off timer is set.
  ASSERT_TRUE(waitUntil([&] { return !c.read(chatEventsProvider).live; }));
  EXPECT_FALSE(c.read(chatEventsProvider).lastEvent);
  EXPECT_EQ(c.read(chatEventsProvider).eventCount, 2);
  const int down = refreshes;
  session.clock.advance(Millis(5000));  // also the 1 s back-off: the socket comes back
  // This is tick 13, not a multiple of 6, so a refresh here shows the poll has gone back to
  // refreshing on every tick.
  EXPECT_EQ(refreshes, down + 1);
  ASSERT_TRUE(waitUntil([&] { return c.read(chatEventsProvider).live; }));
  EXPECT_EQ(c.read(chatEventsProvider).eventCount, 3);

  // Nothing watching: released, their stream with them.
  chat.cancel();
  // Both subscriptions must go before the server's socket list can be expected to empty.
  sms.cancel();
  ASSERT_TRUE(waitUntil([&] { return session.sockets().isEmpty(); }));
}

}  // namespace

TEST(SmsEvents, FrameFilter) {
  struct Case {
    const char* name;
    platform::WebSocketFrame frame;
    bool changed;
  };
  auto text = [](const char* t) { return platform::WebSocketFrame::ofText(QString::fromUtf8(t)); };
  // The refused rows stay close to the accepted ones, so each pins one condition: "smsx.y" shows
  // the dot belongs to the prefix, and the binary row carries JSON that would pass as text.
  const Case cases[] = {
      {"an sms event", text(R"({"op":"event","event":{"type":"sms.message_created","data":{}}})"), true},
      {"without data", text(R"({"op":"event","event":{"type":"sms.x"}})"), true},
      {"a chat event", text(R"({"op":"event","event":{"type":"chat.message_created"}})"), false},
      {"the bare prefix's topic", text(R"({"op":"event","event":{"type":"smsx.y"}})"), false},
      {"event as text", text(R"({"op":"event","event":"sms.message_created"})"), false},
      {"type not text", text(R"({"op":"event","event":{"type":7}})"), false},
      {"another op", text(R"({"op":"subscribed","event":{"type":"sms.a"}})"), false},
      {"not JSON", text("sms.message_created"), false},
      {"a JSON list", text(R"([{"op":"event"}])"), false},
      {"binary", platform::WebSocketFrame::ofBinary(R"({"op":"event","event":{"type":"sms.a"}})"), false},
  };
  // A failed row does not stop the loop, and its name tells which one it was.
  for (const Case& c : cases) EXPECT_EQ(parseSmsEventFrame(c.frame).has_value(), c.changed) << c.name;
}

TEST(SmsEvents, RevisionGrowsPerChangeAndResubscription) {
  test::SignedInSession session;
  auto& c = *session.container;
  session.signIn();
  platform::Subscription sms = c.listen(smsEventsProvider, [](const SmsEventsState&) {});
  // Read before the event loop has run, so the socket cannot have connected: not live, count 0.
  EXPECT_EQ(c.read(smsEventsProvider), (SmsEventsState{false, 0}));
  ASSERT_TRUE(waitUntil([&] { return c.read(smsEventsProvider).live; }));
  EXPECT_EQ(c.read(smsEventsProvider).eventCount, 1);
  // Malformed frames and other topics change nothing and leave the stream open.
  for (const char* f :
       {"{not json", R"({"op":"event","event":"sms.x"})", R"({"op":"event","event":{"type":"chat.a"}})"})
    session.server.sendFrame(QStringLiteral("/api/v1/events"), QString::fromUtf8(f));
  // Sent after the malformed frames, so the stream must still be reading for the count to go from
  // 1 to 2.
  session.publish(QStringLiteral("sms.message_created"));
  ASSERT_TRUE(waitUntil([&] { return c.read(smsEventsProvider).eventCount == 2; }));
  EXPECT_TRUE(c.read(smsEventsProvider).live);
  session.fault(QStringLiteral("drop"));
  ASSERT_TRUE(waitUntil([&] { return !c.read(smsEventsProvider).live; }));
  // Losing the connection does not count; the reconnection below does, taking 2 to 3.
  EXPECT_EQ(c.read(smsEventsProvider).eventCount, 2);
  // The back-off runs on the fake clock, so without this step the wait below would run out.
  session.clock.advance(Millis(1000));  // the back-off
  ASSERT_TRUE(waitUntil([&] { return c.read(smsEventsProvider).live; }));
  EXPECT_EQ(c.read(smsEventsProvider).eventCount, 3);
}
