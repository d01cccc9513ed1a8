#pragma once
// The ids of the starred phone book contacts, as the call rows and the call detail read them to
// offer "favourite" or "unfavourite". The set follows the favourites one step late: it is
// published after the change that made it has run, so code running in that same step still
// sees the set from before.
// Threading: event loop only.

#include "app/core/directory/favourites.h"
#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

namespace tarn::recents {

// The ids of the items of kind contact (colleagues never; a repeated id once).
QSet<QString> favouriteContactIdsOf(const QList<contacts::FavouriteItem>& items);

class FavouriteContactIdsNotifier final : public platform::Notifier<QSet<QString>> {
 public:
  QSet<QString> build(platform::Ref& ref) override;

 private:
  void publish(const contacts::FavouritesState& favourites);
};

extern const platform::NotifierProvider<FavouriteContactIdsNotifier> favouriteContactIdsProvider;

}  // namespace tarn::recents
