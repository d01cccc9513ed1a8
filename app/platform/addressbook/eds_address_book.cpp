// GLib's headers name struct fields "signals", which Qt defines as a keyword: they come first.
#pragma push_macro("signals")
#undef signals
#include <libebook/libebook.h>
#pragma pop_macro("signals")

// The address book module: Evolution Data Server's books read with libebook (eds_module.h).
#include "app/platform/addressbook/eds_module.h"

#include <QtCore/QDebug>

#include <memory>
#include <utility>

namespace tarn::platform::eds {

namespace {

// State of one read, shared by the handle and the pending GLib callbacks; the last owner to let go
// frees the registry and the cancellable.
struct BookRead {
  Callbacks callbacks;
  bool settled = false;
  GCancellable* cancel = g_cancellable_new();
  ESourceRegistry* registry = nullptr;
  QList<QList<DeviceCard>> books;  // by the registry's order
  int pending = 0;
  ~BookRead() {
    if (registry) g_object_unref(registry);
    g_object_unref(cancel);
  }
  // The callback is taken out first: what it runs may end the app's handle, which clears them.
  void resolve(QList<DeviceCard> cards) {
    // Only the first outcome is reported; a later resolve or reject, or one after cancel, does
    // nothing.
    if (std::exchange(settled, true)) return;
    if (auto done = std::exchange(callbacks, {}).done) done(std::move(cards));
  }
  void reject(const QString& why) {
    if (std::exchange(settled, true)) return;
    if (auto unavailable = std::exchange(callbacks, {}).unavailable) unavailable(why);
  }
};

// One reference to the read for each callback on its way.
struct Hold {
  // GLib carries only a raw pointer, so a heap-allocated Hold passes through it and each callback
  // takes it back into a unique_ptr, which releases the reference on every return.
  std::shared_ptr<BookRead> read;
  int book = 0;
  EBookClient* client = nullptr;
};

QString text(const char* s) { return s ? QString::fromUtf8(s).trimmed() : QString(); }

// Takes ownership of the list and its strings, and drops blank entries.
QStringList texts(GList* list) {
  QStringList out;
  for (GList* l = list; l; l = l->next)
    if (const QString t = text(static_cast<const char*>(l->data)); !t.isEmpty()) out.append(t);
  g_list_free_full(list, g_free);
  return out;
}

DeviceCard cardOf(EContact* c) {
  DeviceCard card;
  card.id = text(static_cast<const char*>(e_contact_get_const(c, E_CONTACT_UID)));
  card.name = text(static_cast<const char*>(e_contact_get_const(c, E_CONTACT_FULL_NAME)));
  // A contact without a full name falls back to its file-as name.
  if (card.name.isEmpty()) card.name = text(static_cast<const char*>(e_contact_get_const(c, E_CONTACT_FILE_AS)));
  card.organisation = text(static_cast<const char*>(e_contact_get_const(c, E_CONTACT_ORG)));
  // The const getter lends its string, while e_contact_get hands over a list that texts frees.
  card.phones = texts(static_cast<GList*>(e_contact_get(c, E_CONTACT_TEL)));
  card.emails = texts(static_cast<GList*>(e_contact_get(c, E_CONTACT_EMAIL)));
  card.givenName = text(static_cast<const char*>(e_contact_get_const(c, E_CONTACT_GIVEN_NAME)));
  card.familyName = text(static_cast<const char*>(e_contact_get_const(c, E_CONTACT_FAMILY_NAME)));
  return card;
}

void finishOne(const std::shared_ptr<BookRead>& read) {
  // Every book must pass here exactly once, failed ones included, or the read would never resolve.
  // With three books of which the second fails, pending goes 3, 2, 1, 0 and the result is the
  // first book's cards, then the third's, whichever finished first.
  if (--read->pending > 0) return;
  QList<DeviceCard> all;
  for (const QList<DeviceCard>& book : read->books) all.append(book);
  read->resolve(std::move(all));
}

void onContacts(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Hold> hold(static_cast<Hold*>(data));
  GSList* contacts = nullptr;
  GError* error = nullptr;
  if (e_book_client_get_contacts_finish(E_BOOK_CLIENT(source), result, &contacts, &error)) {
    // The slot index, not the order of arrival, decides where the cards go.
    for (GSList* l = contacts; l; l = l->next) hold->read->books[hold->book].append(cardOf(E_CONTACT(l->data)));
    g_slist_free_full(contacts, g_object_unref);
  } else {
    qInfo().noquote() << "[contacts] an address book could not be read:" << text(error ? error->message : nullptr);
    g_clear_error(&error);
  }
  // Drops the reference that connecting returned, after both success and failure.
  g_object_unref(hold->client);
  finishOne(hold->read);
}

void onConnected(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Hold> hold(static_cast<Hold*>(data));
  GError* error = nullptr;
  EClient* client = e_book_client_connect_finish(result, &error);
  if (!client) {
    qInfo().noquote() << "[contacts] an address book could not be opened:" << text(error ? error->message : nullptr);
    g_clear_error(&error);
    finishOne(hold->read);
    return;
  }
  hold->client = E_BOOK_CLIENT(client);
  EBookQuery* any = e_book_query_any_field_contains("");
  char* sexp = e_book_query_to_string(any);
  e_book_query_unref(any);
  // Client and cancellable are read out first because hold.release() is an argument of the same
  // call, and argument order is unspecified: hold could already be empty.
  EBookClient* book = hold->client;
  GCancellable* cancel = hold->read->cancel;
  e_book_client_get_contacts(book, sexp, cancel, onContacts, hold.release());
  g_free(sexp);
}

void onRegistry(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Hold> hold(static_cast<Hold*>(data));
  const std::shared_ptr<BookRead> read = hold->read;
  GError* error = nullptr;
  read->registry = e_source_registry_new_finish(result, &error);
  if (!read->registry) {
    const QString why = text(error ? error->message : nullptr);
    g_clear_error(&error);
    // After a cancel this error arrives as well, but the read is already settled and nothing is
    // reported.
    read->reject(why);
    return;
  }
  // GLib ends the process when its session bus connection closes; the app outlives the bus.
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
  }
  GList* sources = e_source_registry_list_enabled(read->registry, E_SOURCE_EXTENSION_ADDRESS_BOOK);
  int book = 0;
  // All slots and the full count exist before the first connect, since callbacks index the slots
  // and a partial count could reach zero too early.
  for (GList* l = sources; l; l = l->next) read->books.append(QList<DeviceCard>());
  read->pending = int(read->books.size());
  for (GList* l = sources; l; l = l->next)
    e_book_client_connect(E_SOURCE(l->data), 1, read->cancel, onConnected, new Hold{read, book++, nullptr});
  g_list_free_full(sources, g_object_unref);
  // With no enabled book no callback would ever finish the read, so it ends here with an empty
  // list, which is a success.
  if (read->pending == 0) read->resolve({});
}

// The app's handle on one read; the GLib callbacks keep the read itself while they are on their way.
class Handle final : public Read {
 public:
  explicit Handle(std::shared_ptr<BookRead> read) : read_(std::move(read)) {}
  // Dropping the handle cancels the read, so the caller must keep it until the result has come.
  ~Handle() override { cancel(); }
  void cancel() override {
    // Settled and cleared before the cancellable fires, so the errors that cancelling causes do
    // not reach the caller.
    read_->settled = true;
    read_->callbacks = {};
    g_cancellable_cancel(read_->cancel);
  }

 private:
  std::shared_ptr<BookRead> read_;
};

}  // namespace

// The module's entry (kStartRead).
extern "C" __attribute__((visibility("default"))) std::unique_ptr<Read> tarn_eds_start_read(Callbacks callbacks) {
  auto read = std::make_shared<BookRead>();
  read->callbacks = std::move(callbacks);
  // The Hold keeps the read alive until onRegistry runs, even if the caller drops the handle
  // before that.
  e_source_registry_new(read->cancel, onRegistry, new Hold{read, 0, nullptr});
  return std::make_unique<Handle>(read);
}

}  // namespace tarn::platform::eds
