#pragma once
// The tray's short list of favourite people: the starred colleagues of the directory (with their
// presence) and the starred phone book contacts, each with a name of one line and a number the
// phone can dial, ten at most, by name. Only the colleagues' directory can fail the load; the
// presence list and the phone books only shorten it.
// Threading: event loop only.

#include "app/core/directory/phonebook.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::core {
class ApiClient;
}
namespace tarn::contacts {
struct DirectoryEntry;
}

namespace tarn::recents {

inline constexpr int kTrayFavourites = 10;
inline constexpr int kFavouriteBookPages = 10;

struct FavouriteEntry {
  QString name;    // one line, at most 64 units, never empty
  QString number;  // dialable
  types::TrayPresence presence = types::TrayPresence::none;
  bool offline = false;
  bool operator==(const FavouriteEntry&) const = default;
};

// "available"; "away", "lunch" and "business_trip"; "do_not_disturb"; anything else is none.
types::TrayPresence trayPresenceOf(const QString& status);

struct FavouritePresence {
  types::TrayPresence presence = types::TrayPresence::none;
  bool offline = false;
};

// The merge itself: starred colleagues in directory order, then the contacts whose number no
// entry has yet; sorted by name ignoring case, the first ten.
QList<FavouriteEntry> mergeFavourites(const QSet<QString>& colleagueIds,
                                      const QList<contacts::DirectoryEntry>& directory,
                                      const QHash<QString, FavouritePresence>& presence,
                                      const QList<contacts::BookContact>& contacts);

// The starred contacts found in the company book, then in the personal one: pages of 50 by
// name, ten pages a book at most, until every id was found. A book that fails is left there.
QCoro::Task<QList<contacts::BookContact>> fetchFavouriteBookContacts(std::shared_ptr<core::ApiClient> api,
                                                                     QSet<QString> ids);

// Reads the favourites of the container's account (the server's list); throws when that list or
// the directory cannot be read.
QCoro::Task<QList<FavouriteEntry>> loadFavouriteSummary(platform::ProviderContainer& container);

}  // namespace tarn::recents
