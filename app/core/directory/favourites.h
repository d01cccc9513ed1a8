#pragma once
// Favourites: the colleagues (by user id) and contacts (by contact id) the user starred, kept
// in the server's list GET/PUT /api/v1/me/favourites ({"items": [{"id", "kind"}]}).
//
// Every upload writes the whole list with If-Match "*" (the list is the user's own and has no
// merge: the last writer wins), at most kFavouritesLimit items, colleagues first. A star whose
// upload failed stays in the state as pending: the next server list does not replace it (the
// upload is retried instead, on the next sync and after a growing wait). A star beyond the
// limit is refused with a text key (favouritesFull) rather than starred here and cut off on the
// server, where the next sync would quietly take it back.
//
// The starred colleagues are also kept on this computer (the account's "favorites", ids sorted
// and joined by ","), read first at every build. The first sync of an account takes the
// server's list when it has entries, when nothing is kept here, or once the account was
// reconciled before (the marker "favorites.server_synced", FavouritesSyncStore); otherwise the
// local stars are uploaded once. The marker is then set.
// Threading: event loop only.

#include "app/core/accounts/secure_store.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::contacts {

inline constexpr int kFavouritesLimit = 200;

struct FavouriteItem {
  QString id;
  QString kind;  // "colleague" or "contact"
  bool operator==(const FavouriteItem&) const = default;
};

struct FavouriteList {
  QList<FavouriteItem> items;
  QString version;  // the ETag of the reply; "" when the server sent none
  // Items of another kind are dropped; a missing "items" or a bad item throws DecodeError.
  static FavouriteList fromJson(const QJsonValue& body, QString version);
  QJsonObject toJson() const;
};

// GET and PUT of the list through the account's client; PUT sends If-Match "*" and the first
// kFavouritesLimit items.
QCoro::Task<FavouriteList> getFavourites(std::shared_ptr<core::ApiClient> api);
QCoro::Task<FavouriteList> putFavourites(std::shared_ptr<core::ApiClient> api, FavouriteList list);

// The account's kept favourites: the local copy and the marker of the first reconciliation.
class FavouritesSyncStore {
 public:
  FavouritesSyncStore() = default;
  explicit FavouritesSyncStore(core::AccountStore store) : store_(std::move(store)) {}
  bool operator==(const FavouritesSyncStore&) const = default;
  QCoro::Task<bool> serverSynced() const;
  QCoro::Task<void> markServerSynced() const;
  // The kept colleague ids (empty items dropped); empty when none are kept or the store fails.
  QCoro::Task<QStringList> readLocal() const;
  QCoro::Task<void> writeLocal(QStringList colleagues) const;

 private:
  core::AccountStore store_;
};
extern const platform::Provider<FavouritesSyncStore> favouritesSyncStoreProvider;

struct FavouritesState {
  QStringList colleagues;         // in upload order
  QList<FavouriteItem> contacts;  // kind "contact", server order
  bool pending = false;           // a local change the server has not taken yet
  bool loaded = false;            // the server's list was read once
  QString errorKey;               // the last refusal or upload failure; "" when none
  bool operator==(const FavouritesState&) const = default;
  bool isColleague(const QString& id) const { return colleagues.contains(id); }
  bool isContact(const QString& id) const;
};

class FavouritesNotifier final : public platform::Notifier<FavouritesState> {
 public:
  FavouritesNotifier();
  ~FavouritesNotifier() override;
  FavouritesState build(platform::Ref& ref) override;

  // Stars or unstars a colleague at once and uploads; false when refused (the list is full).
  bool toggleColleague(const QString& userId);
  // Stars or unstars a contact; true once the server took the new list. All or nothing: a
  // refusal (the list is full) or a failed upload leaves the contact as it was.
  QCoro::Task<bool> toggleContact(QString contactId);
  // Reads the server's list (a pending change is uploaded instead of being replaced).
  QCoro::Task<void> sync();
  // Reads the local copy, then the server's list (the build runs it).
  QCoro::Task<void> load();
  // Uploads the state until the server has it or a failure leaves it pending.
  QCoro::Task<void> upload();
  // The wait before the next retry of a pending upload, in ms (grows, at most one minute).
  int retryDelayMs() const { return retryDelayMs_; }

 private:
  void scheduleRetry();
  void keepLocally();
  QList<FavouriteItem> itemsOf(const FavouritesState& s) const;

  std::shared_ptr<core::ApiClient> api_;
  FavouritesSyncStore kept_;
  bool reconciled_ = false;  // the first server list of this build was dealt with
  int changes_ = 0;          // local changes made; an upload clears pending only for the last one
  bool uploading_ = false;
  bool uploadAgain_ = false;
  int retryDelayMs_ = 0;
  platform::TimerService* timers_ = nullptr;
  platform::Timer retry_;  // a retry of this account's upload; a new build drops it
};
extern const platform::NotifierProvider<FavouritesNotifier> favouritesProvider;

}  // namespace tarn::contacts
