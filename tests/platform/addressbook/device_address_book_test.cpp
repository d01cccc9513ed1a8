// The computer's address book read from Evolution Data Server on a session bus of the test's
// own, whose book is a throwaway one seeded from tests/data; and the answer without the service.
#include "app/platform/addressbook/device_address_book.h"
#include "tests/platform/addressbook/private_address_book.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarn::platform;
using tarn::test::runTask;

TEST(DeviceAddressBook, WithoutTheServiceTheReadSaysSo) {
  QTemporaryDir dir;
  qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.filePath("no-bus")).toUtf8());
  EXPECT_THROW(runTask(readDeviceAddressBooks(std::chrono::seconds(10))), AddressBookUnavailable);
}

TEST(DeviceAddressBook, TheUsersBookIsReadFromTheServiceOnAPrivateBus) {
  tarn::test::PrivateAddressBook book;
  ASSERT_NO_FATAL_FAILURE(book.start(QStringLiteral(TARN_TEST_DATA_DIR "/address-book/colleagues.vcf")));
  QList<DeviceCard> cards = runTask(readDeviceAddressBooks(), std::chrono::seconds(60));
  std::sort(cards.begin(), cards.end(), [](const DeviceCard& a, const DeviceCard& b) { return a.name < b.name; });
  ASSERT_EQ(cards.size(), 2);
  EXPECT_EQ(cards.at(0), (DeviceCard{"card-greta",
                                     "Greta Lindqvist",
                                     "Harbour Logistics",
                                     {"+46 70 123 45 67", "+46 8 555 010"},
                                     {"greta@harbour.example"},
                                     "Greta",
                                     "Lindqvist"}));
  EXPECT_EQ(cards.at(1), (DeviceCard{"card-oskar",
                                     QStringLiteral("Oskar Nyström"),
                                     {},
                                     {"+46 31 555 020"},
                                     {},
                                     "Oskar",
                                     QStringLiteral("Nyström")}));
}
