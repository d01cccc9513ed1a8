// A signed-in session whose permission set, profile and colleagues' presence follow what the
// stand-in server pushes, over one events socket, with the socket dropped and restored in
// between: every event is applied once, and what changed while the socket was down is loaded
// again at the reconnection.
#include "app/core/directory/colleague_presence.h"
#include "app/core/state/me_profile_state.h"
#include "app/core/state/permission_state.h"
#include "tests/types/state/signed_in_session.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::types;
using namespace tarn::contacts;
using platform::Millis;
using test::waitUntil;

namespace {

QJsonObject presence(const char* user, const char* status, const char* note) {
  return QJsonObject{{"user_id", user}, {"status", status}, {"note", note}};
}

TEST(RealtimeHolders, FollowTheServerAcrossADroppedSocket) {
  test::SignedInSession session;
  auto& c = *session.container;
  // Every note that a presence event brought, in the order the holder applied them.
  QStringList notes;
  std::map<QString, std::optional<QString>> lastNote;
  platform::Subscription presenceWatch = c.listen(directoryPresenceProvider, [&](const DirectoryPresenceState& s) {
    s.presence.forEach([&](const QString& user, const DirectoryPresence& p) {
      // Notes of the pushed events only (the snapshot has its own).
      if (lastNote[user] != p.note && p.note && p.note->startsWith(u'n')) notes.append(*p.note);
      lastNote[user] = p.note;
    });
  });
  platform::Subscription permissionsWatch = c.listen(permissionsProvider, [](const PermissionState&) {});
  platform::Subscription profileWatch = c.listen(meProfileProvider, [](const std::optional<core::MeProfile>&) {});
  platform::Subscription statusWatch = c.listen(statusRefreshCounter, [](int) {});
  platform::Subscription feed = c.listen(presenceFeedProvider, [](bool) {});

  session.signIn();
  ASSERT_TRUE(waitUntil([&] { return c.read(directoryPresenceProvider).live; }));
  ASSERT_TRUE(waitUntil([&] { return c.read(meProfileProvider).has_value(); }));
  ASSERT_TRUE(waitUntil([&] { return c.read(permissionsProvider).has(QStringLiteral("users:read")); }));
  EXPECT_EQ(c.read(meProfileProvider)->displayName, QStringLiteral("Demo User"));
  // One socket for the three holders, with the union of their topics.
  ASSERT_EQ(session.sockets().size(), 1);
  QStringList topics;
  for (const QJsonValue& t : session.sockets()[0].toObject().value("topics").toArray()) topics.append(t.toString());
  topics.sort();
  EXPECT_EQ(topics, (QStringList{"config", "presence"}));

  session.publish(QStringLiteral("presence.changed"), presence("u-2", "away", "n1"));
  session.publish(QStringLiteral("presence.changed"), presence("u-3", "do_not_disturb", "n2"));
  session.publish(QStringLiteral("presence.changed"), presence("u-3", "on_the_moon", "ignored"));
  session.publish(QStringLiteral("config.changed"), QJsonObject{{"entity", "user_status_state"}});
  ASSERT_TRUE(waitUntil([&] { return c.read(statusRefreshCounter) == 1; }));
  EXPECT_EQ(c.read(directoryPresenceProvider).presence.value("u-2").status, contacts::PresenceStatus::away);
  EXPECT_EQ(c.read(directoryPresenceProvider).presence.value("u-3").status, contacts::PresenceStatus::doNotDisturb);

  session.setProfile(
      QJsonObject{{"display_name", "Renamed"},
                  {"permissions", QJsonArray{QJsonObject{{"key", "audit:read"}, {"reach", "company"}}}}});
  session.publish(QStringLiteral("config.changed"), QJsonObject{{"entity", "user_permissions"}});
  session.publish(QStringLiteral("config.changed"), QJsonObject{{"entity", "user"}});
  ASSERT_TRUE(waitUntil([&] { return c.read(permissionsProvider).has(QStringLiteral("audit:read")); }));
  ASSERT_TRUE(waitUntil([&] { return c.read(meProfileProvider)->displayName == QStringLiteral("Renamed"); }));

  // The socket drops; what the server changes meanwhile arrives with the reconnection.
  session.fault(QStringLiteral("drop"));
  ASSERT_TRUE(waitUntil([&] { return !c.read(directoryPresenceProvider).live; }));
  session.setProfile(
      QJsonObject{{"display_name", "Offline rename"},
                  {"permissions", QJsonArray{QJsonObject{{"key", "trunks:read"}, {"reach", "company"}}}}});
  ASSERT_TRUE(waitUntil([&] { return session.clock.nextDue() == Millis(1000); }));
  session.clock.advance(Millis(1000));
  ASSERT_TRUE(waitUntil([&] { return c.read(directoryPresenceProvider).live; }));
  ASSERT_TRUE(waitUntil([&] { return c.read(permissionsProvider).has(QStringLiteral("trunks:read")); }));
  ASSERT_TRUE(waitUntil([&] { return c.read(meProfileProvider)->displayName == QStringLiteral("Offline rename"); }));
  // The presence taken from events stays.
  EXPECT_EQ(c.read(directoryPresenceProvider).presence.value("u-2").note, QStringLiteral("n1"));

  session.publish(QStringLiteral("presence.changed"), presence("u-2", "lunch", "n3"));
  session.publish(QStringLiteral("config.changed"), QJsonObject{{"entity", "user_status_schedule"}});
  ASSERT_TRUE(waitUntil([&] { return c.read(statusRefreshCounter) == 2; }));
  EXPECT_EQ(notes, (QStringList{"n1", "n2", "n3"}));
  EXPECT_EQ(c.read(directoryPresenceProvider).presence.value("u-2").status, contacts::PresenceStatus::lunch);
  ASSERT_EQ(session.sockets().size(), 1);
  EXPECT_EQ(session.server.state().value(QStringLiteral("events.connections")).toInt(), 2);

  // Signed out: the permission and profile holders empty, the presence feed stopped, the socket closed.
  session.signOut();
  EXPECT_TRUE(c.read(permissionsProvider).isEmpty());
  EXPECT_FALSE(c.read(meProfileProvider));
  EXPECT_FALSE(c.read(presenceFeedProvider));
  ASSERT_TRUE(waitUntil([&] { return session.sockets().isEmpty(); }));
}

}  // namespace
