// A colleague shared into a room as a contact card in the whole app, in a real window against
// the stand-in server: from the composer's attach sheet, searched, picked by pointer and by
// keyboard; the signed-in user is not offered, Escape sends nothing and a refusal shows as a toast. Screenshots
// (TARN_SCREENSHOT_DIR, else the output folder): tarn-sharecontact-<step>-<light|dark>-<width>.png.
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace {

using tarn::test::waitUntil;

class ShareContactWindow : public tarn::test::SignInWindowTest {
 protected:
  // The contact cards the app posted to the room, oldest first.
  QList<QJsonObject> cardsSent() {
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() != u"POST" || r["path"].toString() != u"/api/v1/chat/rooms/room-ops/messages")
        continue;
      const QJsonObject body = QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object();
      if (body["card"].isObject()) out.append(body["card"].toObject()["contact"].toObject());
    }
    return out;
  }
};

TEST_F(ShareContactWindow, AColleagueIsSharedFromTheAttachSheetByPointerAndKeyboard) {
  shotPrefix = QStringLiteral("sharecontact");
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->push(QStringLiteral("/chat/room-ops")));
  tarn::chat::ChatRoomScreen* screen = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        QQuickItem* page = item(QStringLiteral("chat-room-screen"));
        screen = page ? page->findChild<tarn::chat::ChatRoomScreen*>() : nullptr;
        return screen && screen->loaded() && screen->mayPost() && screen->room() &&
               screen->room()->e2eEnabled() == false;
      },
      std::chrono::seconds(20)));
  server.clearRequests();

  // By pointer: the attach sheet's entry opens the colleagues, without the signed-in user.
  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-contact"));
  ASSERT_TRUE(shown(QStringLiteral("chat-share-contact")));
  ASSERT_TRUE(shown(QStringLiteral("chat-share-user-u-ines")));
  EXPECT_TRUE(gone(QStringLiteral("chat-share-user-u-demo")));
  screenshots(QStringLiteral("colleagues"));
  clickAndType(QStringLiteral("chat-share-search"), QStringLiteral("berg"));
  ASSERT_TRUE(gone(QStringLiteral("chat-share-user-u-ines")));
  ASSERT_TRUE(shown(QStringLiteral("chat-share-user-u-anna")));
  screenshots(QStringLiteral("searched"));
  click(QStringLiteral("chat-share-user-u-anna"));
  ASSERT_TRUE(waitUntil([&] { return cardsSent().size() == 1; }, std::chrono::seconds(10)));
  const QJsonObject anna = cardsSent().at(0);
  EXPECT_EQ(anna["name"].toString(), "Anna Berg");
  EXPECT_EQ(anna["user_id"].toString(), "u-anna");
  EXPECT_EQ(anna["extension"].toString(), "230");
  EXPECT_EQ(anna["phone"].toString(), "+4917012345");
  EXPECT_FALSE(anna.contains("email") && !anna["email"].isNull());
  ASSERT_TRUE(gone(QStringLiteral("chat-share-contact")));
  ASSERT_TRUE(shown(QStringLiteral("chat-message-list")));
  screenshots(QStringLiteral("sent"));

  // Escape closes it with nothing sent; a new sheet starts without the last search.
  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-contact"));
  ASSERT_TRUE(shown(QStringLiteral("chat-share-user-u-ines")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-share-contact")));
  EXPECT_EQ(cardsSent().size(), 1);

  // By keyboard: to the attach control, its contact entry, a search, the row, Return.
  click(QStringLiteral("chat-composer-input"));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-attach"), 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-menu")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-attach-contact"), 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("chat-share-contact")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-share-search"), 20));
  typeKeys(QStringLiteral("204"));
  ASSERT_TRUE(gone(QStringLiteral("chat-share-user-u-anna")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-share-user-u-ines"), 20));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return cardsSent().size() == 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(cardsSent().at(1)["user_id"].toString(), "u-ines");
  ASSERT_TRUE(gone(QStringLiteral("chat-share-contact")));

  // A card the server refuses: the reason shows as a toast over the room.
  server.control("POST", "faults",
                 QJsonObject{{"method", "POST"}, {"path", "/api/v1/chat/rooms/room-ops/messages"}, {"status", 403}});
  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-contact"));
  ASSERT_TRUE(shown(QStringLiteral("chat-share-user-u-anna")));
  click(QStringLiteral("chat-share-user-u-anna"));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("tarn-toast-message")) == "You are not allowed to do that."; },
                std::chrono::seconds(10)))
      << textOf(QStringLiteral("tarn-toast-message")).toStdString();
}

}  // namespace
