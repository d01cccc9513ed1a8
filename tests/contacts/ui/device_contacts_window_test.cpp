// The computer's address book in the people tab of the whole app, in a real window against the
// stand-in server, with Evolution Data Server on a private bus: my contacts ask first, then list
// the address book's entries (one without a number is left out); one opened by keyboard is
// called by pointer; a search in the company book shows the phone matches; calls are named from
// the address book. Without the service, my contacts say the computer has none.
// Screenshots: tarn-device-contacts-<step>-<light|dark>-<width>.png.
#include "app/call/phone/call_placer.h"
#include "app/core/history/caller_names.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/platform/addressbook/private_address_book.h"
#include "tests/recents/recording_placer.h"

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

class DeviceContactsWindow : public tarn::test::SignInWindowTest {
 protected:
  void openMine() {
    server.setState({{"directory.generated", 20}});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    click(QStringLiteral("shell-tab-people"));
    ASSERT_TRUE(shown(QStringLiteral("contacts-books")));
    click(QStringLiteral("contacts-book-personal"));
    ASSERT_TRUE(shown(QStringLiteral("contacts-device-text")));
  }
  tarn::platform::ProviderContainer& container() { return *tarn::platform::ViewModel::defaultContainer(); }
  void search(const QString& text) {
    QQuickItem* field = item(QStringLiteral("contacts-search"));
    ASSERT_NE(field, nullptr);
    field->setProperty("text", QString());
    click(QStringLiteral("contacts-search"));
    typeKeys(text);
  }
  QString nameOf(const QString& number) {
    return tarn::recents::lookupNameByNumber(container().read(tarn::recents::callerNameIndexProvider), number);
  }
};

// First: GLib keeps the process's session bus once connected, so the test without a service
// runs before the one with its own bus.
TEST_F(DeviceContactsWindow, WithoutTheServiceMyContactsSayTheComputerHasNoAddressBook) {
  QTemporaryDir nowhere;
  qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + nowhere.filePath("no-bus")).toUtf8());
  shotPrefix = QStringLiteral("device-contacts");
  ASSERT_NO_FATAL_FAILURE(openMine());
  click(QStringLiteral("contacts-device-allow"));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("contacts-device-text")) == "This computer has no address book."; },
                std::chrono::seconds(30)));
  EXPECT_FALSE(showsNow(QStringLiteral("contacts-device-allow")));
  ASSERT_TRUE(shown(QStringLiteral("contact-personal-me-1")));
  screenshots(QStringLiteral("missing"));
}

TEST_F(DeviceContactsWindow, MyContactsListTheAddressBookOnceAllowedAndCallItsEntries) {
  tarn::test::PrivateAddressBook book;
  ASSERT_NO_FATAL_FAILURE(book.start(QStringLiteral(TARN_TEST_DATA_DIR "/address-book/people.vcf")));
  shotPrefix = QStringLiteral("device-contacts");
  ASSERT_NO_FATAL_FAILURE(openMine());
  auto placer = std::make_shared<tarn::test::RecordingPlacer>(tarn::test::RecordingPlacer::Video::marked);
  container().readNotifier(tarn::recents::installedCallPlacerProvider).setState(placer);

  // Nothing is read before the user allows it: the notice asks, calls are not named from it.
  EXPECT_EQ(textOf(QStringLiteral("contacts-device-text")),
            "Show the contacts of this computer's address book here too.");
  EXPECT_FALSE(showsNow(QStringLiteral("contact-device-card-greta")));
  EXPECT_EQ(nameOf(QStringLiteral("+46701234567")), "");
  screenshots(QStringLiteral("notice"));

  click(QStringLiteral("contacts-device-allow"));
  ASSERT_TRUE(shown(QStringLiteral("contact-device-card-greta")));
  ASSERT_TRUE(shown(QStringLiteral("contact-device-card-ivo")));
  EXPECT_FALSE(showsNow(QStringLiteral("contacts-device-text")));
  EXPECT_FALSE(showsNow(QStringLiteral("contact-device-card-nonumber")));  // no number
  ASSERT_TRUE(shown(QStringLiteral("contact-personal-me-1")));             // the server's own stay
  screenshots(QStringLiteral("rows"));
  // Calls from the number are named from the address book from now on.
  ASSERT_TRUE(waitUntil([&] { return nameOf(QStringLiteral("+46 70 123 45 67")) == "Greta Lindqvist"; }));

  // Keyboard: the search narrows the rows by digits; Return in the list opens the entry.
  search(QStringLiteral("701234"));
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("contact-device-card-ivo")); }));
  ASSERT_TRUE(shown(QStringLiteral("contact-device-card-greta")));
  QQuickItem* list = item(QStringLiteral("contacts-book"));
  ASSERT_NE(list, nullptr);
  list->forceActiveFocus();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("contact-page")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-name")) == "Greta Lindqvist"; }));
  EXPECT_EQ(textOf(QStringLiteral("contact-subtitle")), "Harbour Logistics · In this computer's address book");
  EXPECT_FALSE(showsNow(QStringLiteral("contact-fav")));
  screenshots(QStringLiteral("page"));

  // Pointer: the page's call button dials the entry's number.
  click(QStringLiteral("contact-primary-call"));
  ASSERT_TRUE(waitUntil([&] { return placer->dialled.size() == 1; }));
  EXPECT_EQ(QString(placer->dialled.first()).remove(u' '), "+46701234567");

  // Back on the list: "Parcel" in the company book finds Dana of Parcel Partners there, and Ivo
  // Parcel of the address book below it.
  if (location() != "/home") {
    ASSERT_TRUE(shell->router().pop());
  }
  click(QStringLiteral("contacts-book-company"));
  search(QStringLiteral("Parcel"));
  ASSERT_TRUE(shown(QStringLiteral("contacts-phone-matches")));
  ASSERT_TRUE(shown(QStringLiteral("contact-device-card-ivo")));
  EXPECT_FALSE(showsNow(QStringLiteral("contact-device-card-greta")));
  screenshots(QStringLiteral("phone-matches"));
  window->resize(1440, 900);
  click(QStringLiteral("contact-row-call-card-ivo"));
  ASSERT_TRUE(waitUntil([&] { return placer->dialled.size() == 2; }));
  EXPECT_EQ(QString(placer->dialled.last()).remove(u' '), "+41440007777");
}

}  // namespace
