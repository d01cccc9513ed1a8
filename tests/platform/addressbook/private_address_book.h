#pragma once
// The computer's address book for a test: the address-book service of Evolution Data Server on
// a session bus of the test's own, whose XDG folders are a throwaway home, with its built-in
// book seeded from a vCard file as another program would write it. The process's session bus
// address points at it from start() on; the bus ends with the object.
#pragma push_macro("signals")
#undef signals
#include <libebook/libebook.h>
#pragma pop_macro("signals")

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace tarn::test {

// The cards of a vCard file, one by one.
inline QList<QByteArray> vCardsIn(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  QList<QByteArray> cards;
  QByteArray card;
  for (const QByteArray& line : f.readAll().split('\n')) {
    card += line.trimmed() + "\r\n";
    if (line.trimmed() == "END:VCARD") cards.append(std::exchange(card, {}));
  }
  return cards;
}

class PrivateAddressBook {
 public:
  ~PrivateAddressBook() {
    bus_.terminate();
    bus_.waitForFinished();
  }
  // Use with ASSERT_NO_FATAL_FAILURE.
  void start(const QString& vcardFile) {
    ASSERT_TRUE(home_.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
      env.insert(var, home_.filePath(QString::fromLatin1(var).toLower()));
    env.insert("GIO_USE_VFS", "local");
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "GIO_USE_VFS"})
      qputenv(var, env.value(var).toUtf8());
    bus_.setProcessEnvironment(env);
    bus_.start(QStringLiteral("dbus-daemon"),
               {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + home_.path()});
    ASSERT_TRUE(bus_.waitForReadyRead(10000));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.readLine().trimmed());

    // The bus goes at the end of the test; the test program stays.
    GError* error = nullptr;
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_TRUE(session) << (error ? error->message : "");
    g_dbus_connection_set_exit_on_close(session, FALSE);
    g_object_unref(session);

    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    ESource* source = e_source_registry_ref_builtin_address_book(registry);
    EClient* client = e_book_client_connect_sync(source, 1, nullptr, &error);
    g_object_unref(source);
    g_object_unref(registry);
    ASSERT_TRUE(client) << (error ? error->message : "");
    GSList* contacts = nullptr;
    for (const QByteArray& card : vCardsIn(vcardFile))
      contacts = g_slist_append(contacts, e_contact_new_from_vcard(card.constData()));
    const bool added = e_book_client_add_contacts_sync(E_BOOK_CLIENT(client), contacts, E_BOOK_OPERATION_FLAG_NONE,
                                                       nullptr, nullptr, &error);
    g_slist_free_full(contacts, g_object_unref);
    g_object_unref(client);
    ASSERT_TRUE(added) << (error ? error->message : "");
  }

 private:
  QTemporaryDir home_;
  QProcess bus_;
};

}  // namespace tarn::test
