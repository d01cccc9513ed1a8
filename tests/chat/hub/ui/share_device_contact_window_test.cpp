// An entry of the computer's address book shared into a room as a contact card, in the whole
// app against the stand-in server, with Evolution Data Server on a private bus: the sheet's
// address-book chip asks first and reads nothing before; once allowed, a search finds the entry
// and Return sends its card. Without the service the chip goes and the sheet says why.
// Screenshots: tarn-sharedevice-<step>-<light|dark>-<width>.png.
#include "tests/chat/hub/ui/room_window_test.h"
#include "tests/platform/addressbook/private_address_book.h"

#include <QtCore/QTemporaryDir>

namespace {

using tarn::test::waitUntil;

class ShareDeviceContactWindow : public tarn::test::RoomSheetWindowTest {
 protected:
  void openSheet() {
    ASSERT_NO_FATAL_FAILURE(openPlainRoom());
    click(QStringLiteral("chat-attach"));
    click(QStringLiteral("chat-attach-contact"));
    ASSERT_TRUE(shown(QStringLiteral("chat-share-contact")));
  }
};

// First: GLib keeps the process's session bus once connected, so the test without a service
// runs before the one with its own bus.
TEST_F(ShareDeviceContactWindow, WithoutTheServiceTheSheetSaysSoAndKeepsTheColleagues) {
  QTemporaryDir nowhere;
  qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + nowhere.filePath("no-bus")).toUtf8());
  shotPrefix = QStringLiteral("sharedevice");
  ASSERT_NO_FATAL_FAILURE(openSheet());
  click(QStringLiteral("chat-share-phone"));
  ASSERT_TRUE(shown(QStringLiteral("chat-share-ask-body")));
  click(QStringLiteral("chat-share-allow"));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("tarn-toast-message")) == "This computer has no address book."; },
                std::chrono::seconds(30)));
  EXPECT_TRUE(gone(QStringLiteral("chat-share-chips")));
  ASSERT_TRUE(shown(QStringLiteral("chat-share-user-u-ines")));
  screenshots(QStringLiteral("missing"));
}

TEST_F(ShareDeviceContactWindow, AnAddressBookEntryIsFoundBySearchAndSentByKeyboard) {
  tarn::test::PrivateAddressBook book;
  ASSERT_NO_FATAL_FAILURE(book.start(QStringLiteral(TARN_TEST_DATA_DIR "/address-book/people.vcf")));
  shotPrefix = QStringLiteral("sharedevice");
  ASSERT_NO_FATAL_FAILURE(openSheet());
  server.clearRequests();
  // Nothing is read before the user allows it.
  click(QStringLiteral("chat-share-phone"));
  ASSERT_TRUE(shown(QStringLiteral("chat-share-ask-body")));
  EXPECT_TRUE(gone(QStringLiteral("chat-share-phone-card-greta")));
  screenshots(QStringLiteral("ask"));
  click(QStringLiteral("chat-share-allow"));
  ASSERT_TRUE(shown(QStringLiteral("chat-share-phone-card-greta")));
  ASSERT_TRUE(shown(QStringLiteral("chat-share-phone-card-ivo")));
  // An entry without a number is not offered.
  EXPECT_TRUE(gone(QStringLiteral("chat-share-phone-card-nonumber")));
  screenshots(QStringLiteral("book"));

  // The search keeps its text across the chips and finds the entry by its number; its hint
  // fits both lists.
  ASSERT_TRUE(tabTo(QStringLiteral("chat-share-search"), 20));
  EXPECT_EQ(item(QStringLiteral("chat-share-search"))->property("placeholderText").toString(),
            QStringLiteral("Search by name or number"));
  typeKeys(QStringLiteral("000 77"));
  ASSERT_TRUE(gone(QStringLiteral("chat-share-phone-card-greta")));
  click(QStringLiteral("chat-share-colleagues"));
  ASSERT_TRUE(shown(QStringLiteral("chat-share-none")));
  click(QStringLiteral("chat-share-phone"));
  ASSERT_TRUE(shown(QStringLiteral("chat-share-phone-card-ivo")));
  screenshots(QStringLiteral("found"));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-share-phone-card-ivo"), 20));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return contactCardsSent().size() == 1; }, std::chrono::seconds(10)));
  const QJsonObject ivo = contactCardsSent().at(0);
  EXPECT_EQ(ivo["name"].toString(), "Ivo Parcel");
  EXPECT_EQ(ivo["phone"].toString(), "+41 44 000 77 77");
  EXPECT_FALSE(ivo.contains("user_id") && !ivo["user_id"].isNull());
  ASSERT_TRUE(gone(QStringLiteral("chat-share-contact")));
  screenshots(QStringLiteral("sent"));
}

}  // namespace
