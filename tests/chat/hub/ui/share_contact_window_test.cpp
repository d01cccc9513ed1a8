// A colleague shared into a room as a contact card in the whole app, in a real window against
// the stand-in server: from the composer's attach sheet, searched, picked by pointer and by
// keyboard; the signed-in user is not offered, Escape sends nothing and a refusal shows as a toast. Screenshots
// (TARN_SCREENSHOT_DIR, else the output folder): tarn-sharecontact-<step>-<light|dark>-<width>.png.
#include "tests/chat/hub/ui/room_window_test.h"

namespace {

using tarn::test::waitUntil;

using ShareContactWindow = tarn::test::RoomSheetWindowTest;

TEST_F(ShareContactWindow, AColleagueIsSharedFromTheAttachSheetByPointerAndKeyboard) {
  shotPrefix = QStringLiteral("sharecontact");
  ASSERT_NO_FATAL_FAILURE(openPlainRoom());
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
  ASSERT_TRUE(waitUntil([&] { return contactCardsSent().size() == 1; }, std::chrono::seconds(10)));
  const QJsonObject anna = contactCardsSent().at(0);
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
  EXPECT_EQ(contactCardsSent().size(), 1);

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
  ASSERT_TRUE(waitUntil([&] { return contactCardsSent().size() == 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(contactCardsSent().at(1)["user_id"].toString(), "u-ines");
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
