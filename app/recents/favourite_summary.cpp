/*
 * Turns the account's starred ids into the rows of the tray. loadFavouriteSummary reads the
 * server's list, splits the ids into colleagues and contacts, looks the contacts up in the phone
 * books, and then reads the directory and the presence, one after the other. mergeFavourites joins
 * the results without any waiting. An exception from the favourites list or the directory reaches
 * the caller, while a failed book page or presence read becomes an empty optional and the load
 * goes on. Nothing is kept between calls.
 */
#include "app/recents/favourite_summary.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/directory/app_repository.h"
#include "app/core/directory/directory_records.h"
#include "app/core/directory/favourites.h"
#include "app/core/history/dial_helpers.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <algorithm>

namespace tarn::recents {

using types::TrayPresence;

TrayPresence trayPresenceOf(const QString& status) {
  if (status == u"available") return TrayPresence::available;
  if (status == u"away" || status == u"lunch" || status == u"business_trip") return TrayPresence::away;
  if (status == u"do_not_disturb") return TrayPresence::dnd;
  // "offline" ends here too, so an offline colleague has presence none; the separate offline flag
  // is what tells that from an unknown status.
  return TrayPresence::none;
}

QList<FavouriteEntry> mergeFavourites(const QSet<QString>& colleagueIds,
                                      const QList<contacts::DirectoryEntry>& directory,
                                      const QHash<QString, FavouritePresence>& presence,
                                      const QList<contacts::BookContact>& contacts) {
  QList<FavouriteEntry> out;
  for (const contacts::DirectoryEntry& e : directory) {
    if (!colleagueIds.contains(e.userId)) continue;
    const QString number = cleanTrayNumber(e.extension);
    const QString name = cleanTrayName(e.name);
    if (number.isEmpty() || name.isEmpty()) continue;
    // A colleague without a presence entry, or with the whole snapshot missing, gets the default:
    // none and not offline.
    const FavouritePresence p = presence.value(e.userId);
    out.append({name, number, p.presence, p.offline});
  }
  for (const contacts::BookContact& c : contacts) {
    const QString number = cleanTrayNumber(c.phone.isEmpty() ? c.mobile : c.phone);
    const QString name = cleanTrayName(c.displayName);
    if (number.isEmpty() || name.isEmpty()) continue;
    // The number decides, not the name: a contact whose cleaned number equals a colleague's
    // extension, or an earlier contact's number, is dropped. Colleagues are not checked against
    // each other.
    if (std::any_of(out.cbegin(), out.cend(), [&](const FavouriteEntry& f) { return f.number == number; })) continue;
    out.append({name, number, TrayPresence::none, false});
  }
  // Stable, so entries whose names differ only in case keep their order, colleagues before
  // contacts.
  std::stable_sort(out.begin(), out.end(), [](const FavouriteEntry& a, const FavouriteEntry& b) {
    return a.name.toLower() < b.name.toLower();
  });
  // Cut only after the sort: of 12 entries the last two by name go, whichever source they came
  // from.
  if (out.size() > kTrayFavourites) out.resize(kTrayFavourites);
  return out;
}

// Both parameters are taken by value, so the coroutine's own copies last across its waits.
QCoro::Task<QList<contacts::BookContact>> fetchFavouriteBookContacts(std::shared_ptr<core::ApiClient> api,
                                                                     QSet<QString> ids) {
  QList<contacts::BookContact> found;
  QHash<QString, qsizetype> placeOf;
  if (ids.isEmpty()) co_return found;
  for (const contacts::ContactBook book : {contacts::ContactBook::company, contacts::ContactBook::personal}) {
    std::optional<QString> cursor;
    // The count of found contacts spans both books: with three ids and two found in the company
    // book, the personal one is read until the third turns up. Once all are found, no further page
    // is asked for.
    for (int page = 0; page < kFavouriteBookPages && found.size() < ids.size(); ++page) {
      QCoro::Task<std::optional<contacts::BookPage>> fetching =
          platform::valueOrNothing([&] { return contacts::fetchBookPage(api, book, QString(), cursor); }, "recents",
                                   "this book ends here; the next one is still read");
      const std::optional<contacts::BookPage> got = co_await std::move(fetching);
      if (!got) break;  // this book ends here; the next one is still read
      const contacts::BookPage& read = *got;
      for (const contacts::BookContact& c : read.items) {
        if (!ids.contains(c.id)) continue;
        const auto at = placeOf.constFind(c.id);
        if (at != placeOf.cend()) {
          // The same id met again replaces the earlier record in its place, so a personal record
          // wins over a company one and found.size() still counts distinct ids, as the page loop
          // needs.
          found[*at] = c;
        } else {
          placeOf.insert(c.id, found.size());
          found.append(c);
        }
      }
      if (!read.nextCursor) break;
      cursor = read.nextCursor;
    }
  }
  co_return found;
}

QCoro::Task<QList<FavouriteEntry>> loadFavouriteSummary(platform::ProviderContainer& container) {
  // The container is used only before the first wait; the shared pointers carry the rest of the
  // load.
  const std::shared_ptr<core::ApiClient> api = container.read(core::apiClientProvider);
  const std::shared_ptr<contacts::AppRepository> repo = container.read(contacts::appRepositoryProvider);
  // The server's list is read here, so that the tray keeps no holder of the favourites alive.
  QSet<QString> colleagueIds, contactIds;
  {
    QCoro::Task<contacts::FavouriteList> reading = contacts::getFavourites(api);
    const contacts::FavouriteList starred = co_await std::move(reading);
    for (const contacts::FavouriteItem& item : starred.items)
      (item.kind == u"contact" ? contactIds : colleagueIds).insert(item.id);
  }

  QList<contacts::BookContact> bookContacts;
  if (!contactIds.isEmpty()) {
    QCoro::Task<QList<contacts::BookContact>> fetching = fetchFavouriteBookContacts(api, contactIds);
    bookContacts = co_await std::move(fetching);
  }
  if (colleagueIds.isEmpty() && bookContacts.isEmpty()) co_return {};

  QCoro::Task<QList<contacts::DirectoryEntry>> listing = repo->fetchDirectory();
  const QList<contacts::DirectoryEntry> directory = co_await std::move(listing);

  QHash<QString, FavouritePresence> presence;
  QCoro::Task<std::optional<contacts::PresenceSnapshot>> reading = platform::valueOrNothing(
      [&] { return repo->fetchPresence(); }, "recents", "the colleagues are listed without presence");
  const std::optional<contacts::PresenceSnapshot> snapshot = co_await std::move(reading);
  if (snapshot)
    for (const contacts::PresenceEntry& e : snapshot->items)
      presence.insert(e.userId, {trayPresenceOf(e.status), e.status == u"offline"});
  co_return mergeFavourites(colleagueIds, directory, presence, bookContacts);
}

}  // namespace tarn::recents
