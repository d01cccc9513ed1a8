// The other signed-in accounts' activity against the stand-in server with two accounts (demo,
// then kim active): a stream per followed account on that account's own socket, the events
// counted, the server's voicemail count only ever raising the count, and streams and counts
// gone with the account's line, its place in the list or its becoming active.
#include "app/core/realtime/other_accounts_activity.h"
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/http/requests_in_flight.h"
#include "app/platform/state/provider.h"
#include "app/platform/ws/websocket.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::core;
using test::runTask;
using test::waitUntil;

namespace {

class OtherAccountsActivityTest : public ::testing::Test {
 public:
  void SetUp() override {
    runTask(
        controller.signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(runTask(controller.startAddAccount()));
    runTask(controller.signInWithPassword(server.baseUrl(), QStringLiteral("kim@example.com"), QStringLiteral("kim")));
    ASSERT_EQ(services.activeAccountId(), QStringLiteral("a2"));
  }
  // A removed account's logout still on its way to the server ends here, while its owner is whole.
  void TearDown() override { platform::endRequestsInFlight(); }

  AccountActivities activity() { return container.read(otherAccountsActivityProvider); }
  OtherAccountsActivityNotifier& notifier() { return container.readNotifier(otherAccountsActivityProvider); }
  void setLines(QSet<QString> ids) { container.readNotifier(lineAccountIdsProvider).set(std::move(ids)); }
  // The users whose events sockets are open with the voicemail topic.
  QStringList voicemailSockets() {
    QStringList users;
    for (const QJsonValue& s : server.control("GET", QStringLiteral("events/sockets")).toArray())
      if (s.toObject().value("topics").toArray().contains(QStringLiteral("voicemail")))
        users.append(s.toObject().value("user").toString());
    return users;
  }
  void publish(const QString& type, const QString& user, int count = 1) {
    server.control("POST", QStringLiteral("events/publish"),
                   QJsonObject{{"type", type}, {"user", user}, {"count", count}, {"data", QJsonObject{}}});
  }

  test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/tests/core/realtime/fixtures")}};
  platform::FakeClock clock;
  SecureStore store{std::make_shared<MemoryKeyStore>()};
  AccountServices services{store};
  auth::AuthController controller{services};
  QStringList countsAsked;
  std::optional<int> serverCount;
  platform::ProviderContainer container{{
      accountServicesProvider.overrideWithValue(&services),
      auth::authControllerProvider.overrideWithValue(&controller),
      timersProvider.overrideWithValue(&clock),
      clockProvider.overrideWithValue(&clock),
      otherAccountVoicemailCountProvider.overrideWithValue(VoicemailCount([this](QString id) {
        countsAsked.append(id);
        return [](std::optional<int> n) -> QCoro::Task<std::optional<int>> { co_return n; }(serverCount);
      })),
  }};
};

TEST_F(OtherAccountsActivityTest, CountsTheEventsOfEveryOtherAccountWithALine) {
  platform::Subscription keep = container.listen(otherAccountsActivityProvider, [](const AccountActivities&) {});
  ASSERT_TRUE(waitUntil([&] { return countsAsked.isEmpty() && notifier().followed().isEmpty(); }));

  // Only a saved account with a line that is not the active one is followed.
  setLines({QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a9")});
  EXPECT_EQ(notifier().followed(), QStringList{QStringLiteral("a1")});
  ASSERT_TRUE(waitUntil([&] { return countsAsked == QStringList{QStringLiteral("a1")}; }));
  EXPECT_EQ(voicemailSockets(), QStringList{QStringLiteral("u-demo")});

  publish(QStringLiteral("voicemail.message_left"), QStringLiteral("u-demo"), 2);
  publish(QStringLiteral("chat.message_created"), QStringLiteral("u-demo"));
  // A frame that is not JSON, or not text, counts nothing and ends nothing.
  server.control("POST", QStringLiteral("events/fault"), QJsonObject{{"mode", "invalid_json"}});
  server.control("POST", QStringLiteral("events/fault"), QJsonObject{{"mode", "binary"}});
  publish(QStringLiteral("inbox.message_created"), QStringLiteral("u-demo"));
  publish(QStringLiteral("chat.message_deleted"), QStringLiteral("u-demo"));   // not a new message
  publish(QStringLiteral("voicemail.message_left"), QStringLiteral("u-kim"));  // the active account's
  publish(QStringLiteral("inbox.message_created"), QStringLiteral("u-demo"));
  ASSERT_TRUE(waitUntil([&] { return activity().value("a1").newMessages == 3; }));
  EXPECT_EQ(activity().value("a1"), (AccountActivity{2, 3}));
  EXPECT_EQ(activity().size(), 1);
  EXPECT_EQ(unreadByAccount(activity()), (QHash<QString, int>{{"a1", 5}}));
  EXPECT_EQ(container.read(otherAccountsUnreadTotalProvider), 5);
  EXPECT_EQ(countsAsked.size(), 1);  // connected once: the bad frames closed nothing

  // Each reconnection asks the server's count, which raises the count and never lowers it.
  serverCount = 5;
  server.control("POST", QStringLiteral("events/fault"), QJsonObject{{"mode", "drop"}});
  ASSERT_TRUE(waitUntil([&] {
    clock.advance(platform::Millis(1000));
    return activity().value("a1").newVoicemails == 5;
  }));
  serverCount = 1;
  const qsizetype asked = countsAsked.size();
  server.control("POST", QStringLiteral("events/fault"), QJsonObject{{"mode", "drop"}});
  ASSERT_TRUE(waitUntil([&] {
    clock.advance(platform::Millis(1000));
    return countsAsked.size() > asked;
  }));
  EXPECT_EQ(activity().value("a1"), (AccountActivity{5, 3}));

  // The line goes: the stream and the counts go with it.
  setLines({QStringLiteral("a2")});
  EXPECT_TRUE(notifier().followed().isEmpty());
  EXPECT_TRUE(activity().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return voicemailSockets().isEmpty(); }));
}

TEST_F(OtherAccountsActivityTest, TheActiveAccountAndAnAccountLeavingTheListAreNotFollowed) {
  platform::Subscription keep = container.listen(otherAccountsActivityProvider, [](const AccountActivities&) {});
  setLines({QStringLiteral("a1"), QStringLiteral("a2")});
  ASSERT_TRUE(waitUntil([&] { return voicemailSockets() == QStringList{QStringLiteral("u-demo")}; }));
  publish(QStringLiteral("voicemail.message_left"), QStringLiteral("u-demo"));
  ASSERT_TRUE(waitUntil([&] { return activity().value("a1").newVoicemails == 1; }));

  // Switching to demo: kim is followed now, demo (active) no longer, and its counts are dropped.
  runTask(controller.switchAccount(QStringLiteral("a1")));
  ASSERT_TRUE(waitUntil([&] { return notifier().followed() == QStringList{QStringLiteral("a2")}; }));
  EXPECT_FALSE(activity().contains("a1"));
  ASSERT_TRUE(waitUntil([&] { return voicemailSockets() == QStringList{QStringLiteral("u-kim")}; }));
  publish(QStringLiteral("chat.message_created"), QStringLiteral("u-kim"));
  ASSERT_TRUE(waitUntil([&] { return activity().value("a2").newMessages == 1; }));

  // kim leaves the list: nothing is followed, nothing is counted.
  runTask(controller.removeAccount(QStringLiteral("a2")));
  ASSERT_TRUE(waitUntil([&] { return notifier().followed().isEmpty(); }));
  EXPECT_TRUE(activity().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return voicemailSockets().isEmpty(); }));
}

TEST(AccountActivityFrames, EventTypesThatCount) {
  using enum AccountActivitySignal;
  const std::pair<const char*, std::optional<AccountActivitySignal>> cases[] = {
      {"voicemail.message_left", newVoicemail},
      {"inbox.message_created", newMessage},
      {"chat.message_created", newMessage},
      {"chat.message_updated", std::nullopt},
      {"voicemail.message_deleted", std::nullopt},
      {"presence.changed", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [type, expected] : cases) {
    const QJsonObject frame{{"op", "event"}, {"event", QJsonObject{{"type", QString::fromLatin1(type)}}}};
    const QString text = QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    EXPECT_EQ(decodeAccountActivityFrame(platform::WebSocketFrame::ofText(text)), expected) << type;
  }
}

TEST(AccountActivityFrames, AnythingButATextEventFrameGivesNone) {
  const char* frames[] = {
      R"({"op":"subscribed","topics":["voicemail","inbox","chat"]})",
      R"({"op":"pong","event":{"type":"chat.message_created"}})",
      R"({"op":"event","event":"voicemail.message_left"})",
      R"({"op":"event","event":["chat.message_created"]})",
      R"({"op":"event","event":{"type":7}})",
      R"({"op":"event","event":{"type":["inbox.message_created"]}})",
      R"({"op":1,"event":{"type":"chat.message_created"}})",
      R"({"event":{"type":"chat.message_created"}})",
      R"(["op","event"])",
      R"("event")",
      R"({"op":"event","event":{"type":"chat.message_created")",
      "not json",
      "",
  };
  for (const char* text : frames)
    EXPECT_EQ(decodeAccountActivityFrame(platform::WebSocketFrame::ofText(QString::fromUtf8(text))), std::nullopt)
        << text;
  const QByteArray event = R"({"op":"event","event":{"type":"chat.message_created"}})";
  EXPECT_EQ(decodeAccountActivityFrame(platform::WebSocketFrame::ofBinary(event)), std::nullopt);
}

}  // namespace
