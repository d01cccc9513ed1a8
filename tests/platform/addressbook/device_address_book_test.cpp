// The computer's address book read from Evolution Data Server on a session bus of the test's
// own, whose book is a throwaway one seeded from tests/data; and the answer without the service.
#pragma push_macro("signals")
#undef signals
#include <libebook/libebook.h>
#pragma pop_macro("signals")

#include "app/platform/addressbook/device_address_book.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::platform;
using tarn::test::runTask;

namespace {

// The cards of a vCard file, one by one.
QList<QByteArray> cardsIn(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  QList<QByteArray> cards;
  QByteArray card;
  for (const QByteArray& line : f.readAll().split('\n')) {
    card += line + "\r\n";
    if (line.trimmed() == "END:VCARD") cards.append(std::exchange(card, {}));
  }
  return cards;
}

}  // namespace

TEST(DeviceAddressBook, WithoutTheServiceTheReadSaysSo) {
  QTemporaryDir dir;
  qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.filePath("no-bus")).toUtf8());
  EXPECT_THROW(runTask(readDeviceAddressBooks(std::chrono::seconds(10))), AddressBookUnavailable);
}

TEST(DeviceAddressBook, TheUsersBookIsReadFromTheServiceOnAPrivateBus) {
  // The service keeps its books under the XDG folders the bus hands it: a throwaway home.
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
    env.insert(var, home.filePath(QString::fromLatin1(var).toLower()));
  env.insert("GIO_USE_VFS", "local");
  for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "GIO_USE_VFS"})
    qputenv(var, env.value(var).toUtf8());
  QProcess bus;
  bus.setProcessEnvironment(env);
  bus.start(QStringLiteral("dbus-daemon"),
            {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + home.path()});
  ASSERT_TRUE(bus.waitForReadyRead(10000));
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());

  // The bus goes at the end of the test; the test program stays.
  GError* error = nullptr;
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_TRUE(session) << (error ? error->message : "");
  g_dbus_connection_set_exit_on_close(session, FALSE);
  g_object_unref(session);

  // Seeded as another program would write it; the app's read never writes.
  ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
  ASSERT_TRUE(registry) << (error ? error->message : "");
  ESource* source = e_source_registry_ref_builtin_address_book(registry);
  EClient* client = e_book_client_connect_sync(source, 1, nullptr, &error);
  ASSERT_TRUE(client) << (error ? error->message : "");
  GSList* contacts = nullptr;
  for (const QByteArray& card : cardsIn(QStringLiteral(TARN_TEST_DATA_DIR "/address-book/colleagues.vcf")))
    contacts = g_slist_append(contacts, e_contact_new_from_vcard(card.constData()));
  ASSERT_TRUE(e_book_client_add_contacts_sync(E_BOOK_CLIENT(client), contacts, E_BOOK_OPERATION_FLAG_NONE, nullptr,
                                              nullptr, &error))
      << (error ? error->message : "");
  g_slist_free_full(contacts, g_object_unref);
  g_object_unref(client);
  g_object_unref(source);
  g_object_unref(registry);

  QList<DeviceCard> cards = runTask(readDeviceAddressBooks(), std::chrono::seconds(60));
  std::sort(cards.begin(), cards.end(), [](const DeviceCard& a, const DeviceCard& b) { return a.name < b.name; });
  ASSERT_EQ(cards.size(), 2);
  EXPECT_EQ(cards.at(0), (DeviceCard{"card-greta",
                                     "Greta Lindqvist",
                                     "Harbour Logistics",
                                     {"+46 70 123 45 67", "+46 8 555 010"},
                                     {"greta@harbour.example"}}));
  EXPECT_EQ(cards.at(1), (DeviceCard{"card-oskar", QStringLiteral("Oskar Nyström"), {}, {"+46 31 555 020"}, {}}));
  bus.terminate();
  bus.waitForFinished();
}
