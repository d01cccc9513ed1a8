// The people's presence in a signed-in session follows what the stand-in server pushes over the
// account's events socket, and goes back to live after the socket was dropped and restored.
#include "app/core/directory/colleague_presence.h"
#include "tests/types/state/signed_in_session.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::contacts;
using test::waitUntil;

namespace {

// Follows one session through signed out, live, dropped, live again and signed out. Each step
// waits for its state before the next begins, because socket events arrive asynchronously.
TEST(PresenceFeed, ThePeoplesPresenceFollowsTheEventsSocket) {
  test::SignedInSession session;
  auto& c = *session.container;
  platform::Subscription feed = c.listen(presenceFeedProvider, [](bool) {});
  platform::Subscription presence = c.listen(directoryPresenceProvider, [](const DirectoryPresenceState&) {});
  EXPECT_FALSE(c.read(presenceFeedProvider));

  session.signIn();
  // The event is published only after the feed is on and the presence is live, so a listener is
  // there to receive it.
  ASSERT_TRUE(waitUntil([&] { return c.read(presenceFeedProvider) && c.read(directoryPresenceProvider).live; }));
  session.publish(QStringLiteral("presence.changed"),
                  QJsonObject{{"user_id", "u-2"}, {"status", "away"}, {"note", "back at two"}});
  ASSERT_TRUE(waitUntil([&] { return c.read(directoryPresenceProvider).presence.contains("u-2"); }));
  EXPECT_EQ(c.read(directoryPresenceProvider).presence.value("u-2").status, PresenceStatus::away);
  EXPECT_EQ(c.read(directoryPresenceProvider).presence.value("u-2").note, QStringLiteral("back at two"));

  session.fault(QStringLiteral("drop"));
  ASSERT_TRUE(waitUntil([&] { return !c.read(directoryPresenceProvider).live; }));
  // The clock moves only when told to. Advancing before the reconnect timer is set would leave
  // that timer pending with nothing to fire it, so the test first waits until it is due at 1000
  // ms.
  ASSERT_TRUE(waitUntil([&] { return session.clock.nextDue() == platform::Millis(1000); }));
  session.clock.advance(platform::Millis(1000));
  ASSERT_TRUE(waitUntil([&] { return c.read(directoryPresenceProvider).live; }));

  session.signOut();
  // Signing out switches the feed off again, back to the value read before signing in.
  ASSERT_TRUE(waitUntil([&] { return !c.read(presenceFeedProvider); }));
}

}  // namespace
