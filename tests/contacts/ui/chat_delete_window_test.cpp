// The room screen in the whole app takes the company's delete window when it opens: with a
// window of 0 hours a message just sent is no longer deleted for everyone from the selection.
#include "app/chat/room/chat_room_screen.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

using tarn::test::waitUntil;

namespace {

class ChatDeleteWindowScreen : public tarn::test::SignInWindowTest {
 protected:
  bool offersDelete() {
    for (const QVariant& b : screen->selection()->bar())
      if (b.toMap().value(QStringLiteral("id")).toString() == u"delete") return true;
    return false;
  }
  bool policyAsked() {
    for (const QJsonValue& v : server.requests())
      if (v["path"].toString() == u"/api/v1/chat/policy") return true;
    return false;
  }
  tarn::chat::ChatRoomScreen* screen = nullptr;
};

}  // namespace

TEST_F(ChatDeleteWindowScreen, AWindowOfNoHoursLeavesNothingToDeleteForEveryone) {
  // Every third message is the user's, ten minutes apart, the newest sent now.
  server.control("POST", QStringLiteral("chat/rooms/room-ops/history"), QJsonObject{{"count", 6}});
  server.setState(QJsonObject{{QStringLiteral("chat.delete_window_hours"), 0}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/room-ops")));
  ASSERT_TRUE(shown(QStringLiteral("chat-row-room-ops.m6")));
  QQuickItem* page = item(QStringLiteral("chat-room-screen"));
  ASSERT_NE(page, nullptr);
  screen = page->findChild<tarn::chat::ChatRoomScreen*>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(waitUntil([&] { return policyAsked(); }));
  screen->selection()->start(QStringLiteral("room-ops.m6"));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-bar")));
  ASSERT_TRUE(waitUntil([&] { return !screen->selection()->bar().isEmpty() && !offersDelete(); }));
  EXPECT_TRUE(gone(QStringLiteral("chat-select-delete")));

  // With the usual two days the same message is offered for deletion.
  screen->selection()->close();
  server.setState(QJsonObject{{QStringLiteral("chat.delete_window_hours"), 48}});
  ASSERT_TRUE(shell->router().pop());
  server.clearRequests();
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/room-ops")));
  ASSERT_TRUE(shown(QStringLiteral("chat-row-room-ops.m6")));
  page = item(QStringLiteral("chat-room-screen"));
  screen = page->findChild<tarn::chat::ChatRoomScreen*>();
  ASSERT_TRUE(waitUntil([&] { return policyAsked(); }));
  screen->selection()->start(QStringLiteral("room-ops.m6"));
  ASSERT_TRUE(waitUntil([&] { return offersDelete(); }));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-delete")));
}
