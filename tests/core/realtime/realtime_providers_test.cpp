// The account sockets as providers: the active account's hub follows the sign-in; another
// account's hub (by id) uses that account's server, client and session.
#include "app/core/realtime/realtime_providers.h"
#include "tests/types/state/signed_in_session.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::core;
using test::waitUntil;

namespace {

TEST(RealtimeProviders, EachAccountHasItsSocketWithItsOwnSession) {
  test::SignedInSession session;
  auto& c = *session.container;
  session.signIn();
  const std::optional<QString> id = c.read(activeAccountIdProvider);
  ASSERT_TRUE(id);

  std::shared_ptr<EventHub> active = c.read(eventHubProvider);
  int connected = 0;
  platform::Subscription a = openTopicEventStream(*active, QStringLiteral("chat"), QStringLiteral("chat."),
                                                  [&](const StreamItem<TopicEvent>& item) {
                                                    if (std::holds_alternative<StreamConnected>(item)) ++connected;
                                                  });
  ASSERT_TRUE(waitUntil([&] { return connected == 1; }));
  EXPECT_EQ(active, c.read(eventHubProvider));  // one hub while the account stays

  platform::Subscription keep = c.listen(otherAccountEventHubProvider(*id), [](const std::shared_ptr<EventHub>&) {});
  std::shared_ptr<EventHub> other = c.read(otherAccountEventHubProvider(*id));
  ASSERT_NE(other, active);
  int otherConnected = 0;
  platform::Subscription b = openTopicEventStream(*other, QStringLiteral("voicemail"), QStringLiteral("voicemail."),
                                                  [&](const StreamItem<TopicEvent>& item) {
                                                    if (std::holds_alternative<StreamConnected>(item)) ++otherConnected;
                                                  });
  ASSERT_TRUE(waitUntil([&] { return otherConnected == 1; }));
  const QJsonArray sockets = session.sockets();
  ASSERT_EQ(sockets.size(), 2);
  for (const QJsonValue& s : sockets) EXPECT_EQ(s.toObject().value("user").toString(), QStringLiteral("u-demo"));

  // A new sign-in (a new account epoch) gives the active account a new hub.
  a.cancel();
  session.signIn();
  std::shared_ptr<EventHub> after = c.read(eventHubProvider);
  EXPECT_NE(after, active);
  b.cancel();
  keep.cancel();
  ASSERT_TRUE(waitUntil([&] { return session.sockets().isEmpty(); }));
}

}  // namespace
