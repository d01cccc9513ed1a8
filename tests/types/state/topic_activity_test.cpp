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

TEST(TopicActivity, CountsMarkersAndEventsAndDrivesThePolling) {
  test::SignedInSession session;
  auto& c = *session.container;
  session.signIn();
  int refreshes = 0;
  std::optional<LivePoll> poll;
  poll.emplace(session.clock, c.read(inboxPollIntervalProvider), 6, [&] { ++refreshes; });
  platform::Subscription chat = c.listen(chatEventsProvider, [&](const ChatActivity& a) { poll->setLive(a.live); });
  platform::Subscription sms = c.listen(smsEventsProvider, [](const SmsActivity&) {});

  // Not connected yet (the socket needs the event loop, which has not run since): every tick.
  EXPECT_FALSE(poll->live());
  session.clock.advance(Millis(5000));
  EXPECT_EQ(refreshes, 1);
  ASSERT_TRUE(waitUntil([&] { return c.read(chatEventsProvider).live && c.read(smsEventsProvider).live; }));
  EXPECT_EQ(c.read(chatEventsProvider).eventCount, 1);
  const int before = refreshes;
  for (int i = 0; i < 11; ++i) session.clock.advance(Millis(5000));  // ticks 2 … 12: only 6 and 12
  EXPECT_EQ(refreshes, before + 2);

  session.publish(QStringLiteral("chat.message_created"), QJsonObject{{"id", "m1"}});
  session.publish(QStringLiteral("sms.received"));
  ASSERT_TRUE(waitUntil(
      [&] { return c.read(chatEventsProvider).eventCount == 2 && c.read(smsEventsProvider).eventCount == 2; }));
  ASSERT_TRUE(c.read(chatEventsProvider).lastEvent);
  EXPECT_EQ(c.read(chatEventsProvider).lastEvent->data.value("id").toString(), QStringLiteral("m1"));

  session.fault(QStringLiteral("drop"));
  ASSERT_TRUE(waitUntil([&] { return !c.read(chatEventsProvider).live; }));
  EXPECT_FALSE(c.read(chatEventsProvider).lastEvent);
  EXPECT_EQ(c.read(chatEventsProvider).eventCount, 2);
  const int down = refreshes;
  session.clock.advance(Millis(5000));  // also the 1 s back-off: the socket comes back
  EXPECT_EQ(refreshes, down + 1);
  ASSERT_TRUE(waitUntil([&] { return c.read(chatEventsProvider).live; }));
  EXPECT_EQ(c.read(chatEventsProvider).eventCount, 3);

  // Nothing watching: released, their stream with them.
  chat.cancel();
  sms.cancel();
  ASSERT_TRUE(waitUntil([&] { return session.sockets().isEmpty(); }));
}

}  // namespace
