/*
 * Reduces the favourites to the set of contact ids and keeps it current. build() subscribes and
 * returns the first set directly; later changes go through publish(), which hands them to a
 * deferred step.
 */
#include "app/recents/favourite_contacts.h"

#include "app/platform/async/deferred.h"

#include <QtCore/QDebug>

namespace tarn::recents {

QSet<QString> favouriteContactIdsOf(const QList<contacts::FavouriteItem>& items) {
  QSet<QString> ids;
  for (const contacts::FavouriteItem& item : items)
    if (item.kind == u"contact") ids.insert(item.id);
  return ids;
}

QSet<QString> FavouriteContactIdsNotifier::build(platform::Ref& ref) {
  ref.listen(contacts::favouritesProvider, [this](const contacts::FavouritesState& f) { publish(f); });
  return favouriteContactIdsOf(ref.read(contacts::favouritesProvider).contacts);
}

void FavouriteContactIdsNotifier::publish(const contacts::FavouritesState& favourites) {
  QSet<QString> ids = favouriteContactIdsOf(favourites.contacts);
  // The ids are collected at the time of the change and moved into the step, so it doesn't depend
  // on the favourites reference still being valid.
  platform::deferred(alive(), [this, ids = std::move(ids)]() mutable {
    try {
      setStateIfChanged(std::move(ids));
    } catch (const std::exception& e) {
      qInfo().noquote() << "[recents] favourite contacts not published:" << e.what();
    }
  });
}

const platform::NotifierProvider<FavouriteContactIdsNotifier> favouriteContactIdsProvider(
    QStringLiteral("favouriteContactIdsProvider"));

}  // namespace tarn::recents
