// The in-window notices of the whole app, signed in at the stand-in server: a new message in a
// room that is not on screen drops a card in at the top (a second one updates it), a tap opens
// the room; a message in the open room, the user's own and a muted room's give none; a missed
// call gives its card, opened by keyboard on the missed calls. Signed out, nothing is followed.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-notice-<step>-<light|dark>-<width>.png.
#include "app/notify/inapp/in_app_notice_host.h"
#include "app/shell/shell_accounts.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>

namespace {

using tarn::test::waitUntil;
using namespace std::chrono_literals;

// The phone's ended calls as this test hands them in (the real line is not started here).
const tarn::platform::StateProvider<std::optional<tarn::call::CallInfo>> testEndedCall(
    QStringLiteral("testEndedCall"), [](tarn::platform::Ref&) { return std::optional<tarn::call::CallInfo>(); });

class InAppNoticeWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override {
    shotPrefix = QStringLiteral("notice");
    testOverrides = [] {
      std::vector<tarn::platform::Override> o;
      o.push_back(tarn::notify::lastEndedCallProvider.overrideWith(
          [](tarn::platform::Ref& ref) { return ref.watch(testEndedCall); }));
      return o;
    };
  }
  void endCall(const tarn::call::CallInfo& call) {
    tarn::platform::ViewModel::defaultContainer()->readNotifier(testEndedCall).setState(call);
  }
  // The user joins a room the demo fixture keeps them out of (a room's events reach only members).
  void joinRoom(const QString& room) {
    server.control("POST", "chat/rooms/" + room + "/members",
                   QJsonObject{{"user_id", "u-demo"},
                               {"display_name", "Demo User"},
                               {"joined_at", "2025-01-01T08:00:00Z"},
                               {"last_read_seq", 0}});
  }
  ::testing::AssertionResult chatFollowed() {
    return tarn::test::waitFor("the chat topic followed", [&] { return server.followsTopic("chat"); });
  }
  void message(const QString& room, const QString& sender, const QString& body) {
    const QJsonValue data =
        server.control("POST", "chat/incoming", QJsonObject{{"room", room}, {"sender", sender}, {"body", body}});
    server.control("POST", "events/publish", QJsonObject{{"type", "chat.message_created"}, {"data", data.toObject()}});
  }
  // The shown card stays until tapped or sent away: what a test does with it (screenshots, on a
  // loaded machine) may take longer than its 5 s.
  void holdCard() {
    if (QQuickItem* slot = item(QStringLiteral("tarn-notice-slot"))) slot->setProperty("duration", 0);
  }
  bool cardReads(const QString& title, const QString& body) {
    return waitUntil(
        [&] {
          return showsNow("tarn-notice") && textOf("tarn-notice-title") == title && textOf("tarn-notice-body") == body;
        },
        20s);
  }
};

TEST_F(InAppNoticeWindow, NewMessagesAndAMissedCallShowTheirCardsWhichOpenTheRoomAndTheMissedCalls) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  ASSERT_TRUE(chatFollowed());
  joinRoom(QStringLiteral("room-lab"));

  message("room-ops", "u-ann", "Standup moved to 10");
  ASSERT_TRUE(cardReads("Ops", "Ann: Standup moved to 10")) << textOf("tarn-notice-title").toStdString();
  QQuickItem* card = item("tarn-notice");
  ASSERT_NE(card, nullptr);
  holdCard();
  screenshots(QStringLiteral("message"));

  // A second message of the room within 30 s counts on the same card.
  message("room-ops", "u-bob", "Fine by me\nsee you");
  ASSERT_TRUE(cardReads("2 new messages in Ops", "Bob: Fine by me"));
  EXPECT_EQ(item("tarn-notice"), card);
  screenshots(QStringLiteral("burst"));

  // A tap opens the room and sends the card away.
  click(QStringLiteral("tarn-notice"));
  ASSERT_TRUE(at("/chat/room-ops")) << location().toStdString();
  ASSERT_TRUE(gone(QStringLiteral("tarn-notice")));

  // The open room's message, the user's own from another device and a muted room's message
  // give no card; the next room's message shows its own, counted from one.
  message("room-ops", "u-ann", "Still here?");
  message("room-dm-ann", "u-ann", "Muted words");
  message("room-lab", "u-demo", "My own words");
  message("room-lab", "u-bob", "Samples are in");
  ASSERT_TRUE(cardReads("Lab", "Bob: Samples are in")) << textOf("tarn-notice-title").toStdString();
  holdCard();
  screenshot(QStringLiteral("next-room-light-1440"));
  key(Qt::Key_Escape);

  // A missed call, then a second: one card that counts them; Return on it opens the missed calls.
  tarn::call::CallInfo missed;
  missed.id = QStringLiteral("call-1");
  missed.direction = tarn::call::CallDirection::incoming;
  missed.state = tarn::call::CallState::ended;
  missed.endReason = tarn::call::CallEndReason::missed;
  missed.remoteNumber = QStringLiteral("0441234567");
  endCall(missed);
  ASSERT_TRUE(cardReads("0441234567", "Missed call"));
  // A placed call that ended changes nothing.
  tarn::call::CallInfo placed = missed;
  placed.id = QStringLiteral("call-2");
  placed.direction = tarn::call::CallDirection::outgoing;
  placed.endReason = tarn::call::CallEndReason::localHangup;
  endCall(placed);
  missed.id = QStringLiteral("call-3");
  missed.remoteName = QStringLiteral("Eve Stone");
  endCall(missed);
  ASSERT_TRUE(cardReads("2 missed calls", "Eve Stone"));
  EXPECT_EQ(item("tarn-notice-avatar")->property("name").toString(), "Eve Stone");
  holdCard();
  screenshots(QStringLiteral("missed"));
  card = item("tarn-notice");
  ASSERT_NE(card, nullptr);
  card->forceActiveFocus(Qt::TabFocusReason);
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/home")); }, 15s))
      << location().toStdString();
  ASSERT_TRUE(gone(QStringLiteral("tarn-notice")));
  QObject* host = item("root-in-app-notice-host")->property("state").value<QObject*>();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->property("missedCount").toInt(), 0);

  // Signed out, the chat events are no longer followed.
  EXPECT_TRUE(host->property("following").toBool());
  shell->accounts()->signOut();
  ASSERT_TRUE(waitUntil([&] { return !host->property("following").toBool(); }, 15s));
}

}  // namespace

TEST_F(InAppNoticeWindow, ACardLeavesByItselfAfterFiveSecondsOrAtOnceOnASwipeUp) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  ASSERT_TRUE(chatFollowed());
  joinRoom(QStringLiteral("room-lab"));
  message("room-ops", "u-ann", "Standup moved to 10");
  ASSERT_TRUE(cardReads("Ops", "Ann: Standup moved to 10"));
  QElapsedTimer shown;
  shown.start();
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("tarn-notice")); }, 20s));
  EXPECT_GE(shown.elapsed(), 4500);

  message("room-lab", "u-bob", "Samples are in");
  ASSERT_TRUE(cardReads("Lab", "Bob: Samples are in"));
  QQuickItem* card = item(QStringLiteral("tarn-notice"));
  ASSERT_NE(card, nullptr);
  // Once it has slid in.
  ASSERT_TRUE(waitUntil([&] { return card->mapToScene(QPointF(0, 0)).y() >= 0; }));
  ASSERT_TRUE(settle());
  // From its lower edge upwards, staying inside the window.
  QPoint p = card->mapToScene(QPointF(card->width() / 2, card->height() - 4)).toPoint();
  shown.restart();
  QTest::mousePress(window, Qt::LeftButton, {}, p);
  for (int i = 0; i < 5; ++i) {
    p -= QPoint(0, 8);
    QTest::mouseMove(window, p);
  }
  // Lifted only once the swipe has taken the pointer.
  QObject* swipe = card->findChild<QObject*>(QStringLiteral("tarn-notice-dismiss"));
  ASSERT_NE(swipe, nullptr);
  ASSERT_TRUE(waitUntil([&] { return swipe->property("active").toBool(); }));
  QTest::mouseRelease(window, Qt::LeftButton, {}, p);
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("tarn-notice")); }, 5s));
  // Gone at once, not by the 5 s timer; and nothing was opened.
  EXPECT_LT(shown.elapsed(), 4000);
  EXPECT_EQ(location(), "/home");
}
