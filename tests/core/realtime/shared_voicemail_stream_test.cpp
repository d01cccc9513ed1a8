// Changes of shared voicemail boxes: which event frames count, and the stream on the account's
// socket against the stand-in server, across a dropped socket.
#include "app/core/realtime/shared_voicemail_stream.h"
#include "app/core/realtime/realtime_providers.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::core;
using test::waitUntil;
using types::SharedChangeKind;

namespace {

QJsonObject eventFrame(const char* type, const char* data) {
  return QJsonObject{{"op", "event"},
                     {"event", QJsonObject{{"type", type}, {"data", QJsonDocument::fromJson(data).object()}}}};
}

TEST(SharedVoicemailStream, WhichFramesAreChanges) {
  struct Case {
    const char* type;
    const char* data;
    std::optional<SharedVoicemailChange> change;
  } cases[] = {
      {"voicemail.shared_changed",
       R"({"extension_id":"201","message_id":"m1","change":"claimed","claimed_by_user_id":"u-2"})",
       SharedVoicemailChange{"201", "m1", SharedChangeKind::claimed, QStringLiteral("u-2")}},
      {"voicemail.shared_changed",
       R"({"extension_id":"201","message_id":"m1","change":"released","claimed_by_user_id":null})",
       SharedVoicemailChange{"201", "m1", SharedChangeKind::released, std::nullopt}},
      {"voicemail.shared_changed",
       R"({"extension_id":"201","message_id":"m2","change":"deleted","claimed_by_user_id":7})",
       SharedVoicemailChange{"201", "m2", SharedChangeKind::deleted, std::nullopt}},
      {"voicemail.shared_changed", R"({"extension_id":"201","message_id":"m1","change":"stolen"})", std::nullopt},
      {"voicemail.shared_changed", R"({"extension_id":"201","message_id":"m1","change":"Claimed"})", std::nullopt},
      {"voicemail.shared_changed", R"({"extension_id":201,"message_id":"m1","change":"read"})", std::nullopt},
      {"voicemail.shared_changed", R"({"extension_id":"201","change":"read"})", std::nullopt},
      {"voicemail.shared_changed", "{}", std::nullopt},
      {"voicemail.message_left", R"({"extension_id":"201","message_id":"m1","change":"left"})", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decodeSharedVoicemailChange(eventFrame(c.type, c.data)), c.change) << c.type << " " << c.data;
  EXPECT_FALSE(decodeSharedVoicemailChange(QJsonObject{{"op", "event"}, {"event", "voicemail.shared_changed"}}));
}

TEST(SharedVoicemailStream, FollowsTheServerAcrossADroppedSocket) {
  test::SignedInSession session;
  auto& c = *session.container;
  session.signIn();
  std::shared_ptr<EventHub> hub = c.read(eventHubProvider);
  QStringList seen;  // markers and changes, in order
  platform::Subscription stream = openSharedVoicemailStream(*hub, [&](const StreamItem<SharedVoicemailChange>& item) {
    if (std::holds_alternative<StreamConnected>(item)) seen << QStringLiteral("connected");
    if (std::holds_alternative<StreamDisconnected>(item)) seen << QStringLiteral("disconnected");
    if (const auto* change = std::get_if<SharedVoicemailChange>(&item))
      seen << change->messageId + u':' + types::memberName(change->change) + u':' +
                  change->claimedByUserId.value_or(QString());
  });
  ASSERT_TRUE(waitUntil([&] { return seen == QStringList{"connected"}; }));
  const QJsonArray sockets = session.sockets();
  ASSERT_EQ(sockets.size(), 1);
  EXPECT_EQ(sockets[0].toObject().value("topics").toArray(), (QJsonArray{"voicemail"}));

  const auto change = [&](const char* message, const char* kind, const char* by) {
    QJsonObject data{{"extension_id", "201"}, {"message_id", message}, {"change", kind}};
    if (by) data.insert("claimed_by_user_id", by);
    session.publish(QStringLiteral("voicemail.shared_changed"), data);
  };
  change("m1", "claimed", "u-2");
  session.publish(QStringLiteral("voicemail.message_left"), QJsonObject{{"message_id", "m9"}});
  change("m1", "nonsense", nullptr);
  change("m1", "released", nullptr);
  ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; })) << seen.join(",").toStdString();

  session.fault(QStringLiteral("drop"));
  ASSERT_TRUE(waitUntil([&] { return seen.size() == 4; })) << seen.join(",").toStdString();
  session.clock.advance(platform::Millis(1000));
  ASSERT_TRUE(waitUntil([&] { return seen.size() == 5; })) << seen.join(",").toStdString();
  change("m2", "deleted", nullptr);
  ASSERT_TRUE(waitUntil([&] { return seen.size() == 6; })) << seen.join(",").toStdString();
  EXPECT_EQ(seen,
            (QStringList{"connected", "m1:claimed:u-2", "m1:released:", "disconnected", "connected", "m2:deleted:"}));
  stream.cancel();
  ASSERT_TRUE(waitUntil([&] { return session.sockets().isEmpty(); }));
}

}  // namespace
