/*
 * Keeps the user's starred colleagues and contacts in step between the screen, this computer and
 * the server. A build starts load, which shows the kept colleagues and then runs sync to settle
 * them against the server's list. A colleague star is shown and kept at once and uploaded in the
 * background, with retries while it is pending; a contact star waits for the server and is taken
 * back on failure. Both send the whole list. Each wait is followed by a check that the notifier
 * still lives and has a state.
 */
#include "app/core/directory/favourites.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/directory/logged_outcome.h"
#include "app/core/http/api_client.h"
#include "app/core/records/cursor_page.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>

#include <algorithm>
#include <exception>

namespace tarn::contacts {

namespace {

constexpr int kFirstRetryMs = 5000;
constexpr int kLongestRetryMs = 60000;

const QString kColleague = QStringLiteral("colleague");
const QString kContact = QStringLiteral("contact");

core::ApiPath favouritesPath() { return core::ApiPath(QStringLiteral("me/favourites")); }

}  // namespace

FavouriteList FavouriteList::fromJson(const QJsonValue& body, QString version) {
  if (!body.isObject()) throw core::DecodeError("favourites: the reply is not a JSON object");
  const QJsonValue items = body.toObject().value(QStringLiteral("items"));
  if (!items.isArray()) throw core::DecodeError("favourites: \"items\" is missing or not a list");
  FavouriteList list;
  list.version = std::move(version);
  for (const QJsonValue& v : items.toArray()) {
    const QJsonValue id = v.toObject().value(QStringLiteral("id"));
    const QJsonValue kind = v.toObject().value(QStringLiteral("kind"));
    if (!v.isObject() || !id.isString() || !kind.isString())
      throw core::DecodeError("favourites: an item lacks its text \"id\" or \"kind\"");
    // A kind this code does not know is passed over, while a malformed item above fails the whole
    // list.
    if (kind.toString() != kColleague && kind.toString() != kContact) continue;
    list.items.append({id.toString(), kind.toString()});
  }
  return list;
}

QJsonObject FavouriteList::toJson() const {
  QJsonArray out;
  for (const FavouriteItem& item : items)
    out.append(QJsonObject{{QStringLiteral("id"), item.id}, {QStringLiteral("kind"), item.kind}});
  return QJsonObject{{QStringLiteral("items"), out}};
}

QCoro::Task<FavouriteList> getFavourites(std::shared_ptr<core::ApiClient> api) {
  // The shared pointer is a by-value parameter, so the coroutine keeps the client alive until the
  // reply is in.
  core::RestGroup group(api->httpClient(), api->baseUrl());
  QCoro::Task<platform::Response> sending = group.send(group.compose(QStringLiteral("GET"), favouritesPath()));
  const platform::Response reply = co_await std::move(sending);
  co_return FavouriteList::fromJson(reply.data, reply.headers.value(QStringLiteral("ETag")));
}

QCoro::Task<FavouriteList> putFavourites(std::shared_ptr<core::ApiClient> api, FavouriteList list) {
  // Cuts from the end. itemsOf puts colleagues first, so contacts are the first to go.
  if (list.items.size() > kFavouritesLimit) list.items.resize(kFavouritesLimit);
  core::RestGroup group(api->httpClient(), api->baseUrl());
  // In HTTP the star matches any existing version, so a change made elsewhere does not make this
  // write fail: the last list sent wins.
  const core::OptionalPairs headers{{QStringLiteral("If-Match"), QStringLiteral("*")}};
  platform::RequestOptions request =
      group.compose(QStringLiteral("PUT"), favouritesPath(), {}, platform::RequestBody(list.toJson()), headers);
  QCoro::Task<platform::Response> sending = group.send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return FavouriteList::fromJson(reply.data, reply.headers.value(QStringLiteral("ETag")));
}

QCoro::Task<bool> FavouritesSyncStore::serverSynced() const {
  if (!store_.store()) co_return false;
  QCoro::Task<std::optional<QString>> reading = store_.read(store_.key(QStringLiteral("favorites.server_synced")));
  co_return (co_await std::move(reading)) == QStringLiteral("1");
}

QCoro::Task<void> FavouritesSyncStore::markServerSynced() const {
  if (!store_.store()) co_return;
  QCoro::Task<void> writing = store_.write(store_.key(QStringLiteral("favorites.server_synced")), QStringLiteral("1"));
  co_await std::move(writing);
}

QCoro::Task<QStringList> FavouritesSyncStore::readLocal() const {
  if (!store_.store()) co_return {};
  QCoro::Task<std::optional<QString>> reading = store_.read(store_.key(QStringLiteral("favorites")));
  const std::optional<QString> kept = co_await std::move(reading);
  // Skipping empty parts makes an empty stored text an empty list, not a list with one empty id.
  co_return kept ? kept->split(u',', Qt::SkipEmptyParts) : QStringList{};
}

QCoro::Task<void> FavouritesSyncStore::writeLocal(QStringList colleagues) const {
  if (!store_.store()) co_return;
  // The stored text does not depend on the order of starring: "b" then "a" is kept as "a,b". The
  // list is a by-value parameter, so the state's own order is untouched.
  colleagues.sort();
  QCoro::Task<void> writing = store_.write(store_.key(QStringLiteral("favorites")), colleagues.join(u','));
  co_await std::move(writing);
}

const platform::Provider<FavouritesSyncStore> favouritesSyncStoreProvider(QStringLiteral("favouritesSyncStoreProvider"),
                                                                          [](platform::Ref& ref) {
                                                                            return FavouritesSyncStore(
                                                                                ref.watch(core::accountStoreProvider));
                                                                          });

FavouritesNotifier::FavouritesNotifier() = default;
FavouritesNotifier::~FavouritesNotifier() = default;

FavouritesState FavouritesNotifier::build(platform::Ref& ref) {
  api_ = ref.watch(core::apiClientProvider);
  kept_ = ref.watch(favouritesSyncStoreProvider);
  // These fields outlive a rebuild, so the new account must not inherit them. An upload cut short
  // by an account switch returns with uploading_ still true; left so, it would make every later
  // upload return at once without sending.
  reconciled_ = false;
  changes_ = 0;
  uploading_ = false;
  uploadAgain_ = false;
  retryDelayMs_ = 0;
  timers_ = ref.read(core::timersProvider);
  retry_ = platform::Timer();  // drops a retry of the previous account
  // On the next turn: the kept copy may be read at once, before this build has given a state.
  platform::deferred(ref.alive(), [this] { platform::detach(load(), QStringLiteral("[contacts] favourites")); });
  return {};
}

void FavouritesNotifier::keepLocally() {
  // The store and the list are passed as parameters, not captured: the lambda object is gone after
  // this statement, while parameters live in the coroutine's own frame. The list is copied from
  // the state now, so callers set the new state first. Contacts are not kept on this computer.
  platform::detach(
      [](FavouritesSyncStore kept, QStringList colleagues) -> QCoro::Task<void> {
        QCoro::Task<platform::Outcome<void>> writing =
            loggedOutcome([&kept, &colleagues] { return kept.writeLocal(std::move(colleagues)); },
                          "favourites not kept on this computer");
        co_await std::move(writing);
      }(kept_, state().colleagues),
      QStringLiteral("[contacts] favourites kept"));
}

QCoro::Task<void> FavouritesNotifier::load() {
  const platform::AliveGuard alive = ref().alive();
  QCoro::Task<platform::Outcome<QStringList>> reading =
      loggedOutcome([this] { return kept_.readLocal(); }, "kept favourites not read");
  const platform::Outcome<QStringList> read = co_await std::move(reading);
  const QStringList local = read ? read.value() : QStringList();
  // The guard comes first, because nothing of the notifier may be touched once it is gone.
  if (!alive || !hasState()) co_return;
  if (!local.isEmpty()) {
    // Merged, not assigned, since the user may have starred someone while the kept copy was being
    // read.
    FavouritesState next = state();
    for (const QString& id : std::as_const(local))
      if (!next.colleagues.contains(id)) next.colleagues.append(id);
    setStateIfChanged(std::move(next));
  }
  QCoro::Task<void> syncing = sync();
  co_await std::move(syncing);
}

QList<FavouriteItem> FavouritesNotifier::itemsOf(const FavouritesState& s) const {
  QList<FavouriteItem> items;
  for (const QString& id : s.colleagues) items.append({id, kColleague});
  items.append(s.contacts);
  return items;
}

// Returns false only when the list is full; the save itself goes on in the background. Removing
// comes before the limit check, so a full list can still be shortened, and colleagues and contacts
// count together.
bool FavouritesNotifier::toggleColleague(const QString& userId) {
  FavouritesState next = state();
  if (next.colleagues.contains(userId)) {
    next.colleagues.removeAll(userId);
  } else if (next.colleagues.size() + next.contacts.size() >= kFavouritesLimit) {
    next.errorKey = QStringLiteral("app.people.favourites_full");
    setStateIfChanged(std::move(next));
    return false;
  } else {
    next.colleagues.append(userId);
  }
  next.pending = true;
  next.errorKey.clear();
  // Tells an upload already on its way that the list it sent is out of date.
  ++changes_;
  setState(std::move(next));
  // Must follow setState, because both calls below read the list from the state.
  keepLocally();
  platform::detach(upload(), QStringLiteral("[contacts] favourites"));
  return true;
}

bool FavouritesState::isContact(const QString& id) const {
  return std::any_of(contacts.begin(), contacts.end(), [&](const FavouriteItem& item) { return item.id == id; });
}

// Shows the change at once, then returns whether the server took it. Unlike a colleague star, a
// failed one is undone and not retried.
QCoro::Task<bool> FavouritesNotifier::toggleContact(QString contactId) {
  std::shared_ptr<core::ApiClient> api = api_;
  if (!api || !hasState()) co_return false;
  const platform::AliveGuard alive = ref().alive();
  const bool wasStarred = state().isContact(contactId);
  FavouritesState next = state();
  if (wasStarred) {
    next.contacts.removeIf([&](const FavouriteItem& item) { return item.id == contactId; });
  } else if (next.colleagues.size() + next.contacts.size() >= kFavouritesLimit) {
    next.errorKey = QStringLiteral("app.people.favourites_full");
    setStateIfChanged(std::move(next));
    co_return false;
  } else {
    next.contacts.append({contactId, kContact});
  }
  // Read before setState replaces the list, so the removed item is still there to put back.
  const QList<FavouriteItem> removed = wasStarred ? state().contacts : QList<FavouriteItem>{};
  setState(std::move(next));
  QCoro::Task<platform::Outcome<FavouriteList>> putting = loggedOutcome(
      [this, &api] {
        return putFavourites(api, FavouriteList{itemsOf(state()), {}});
      },
      "contact star not saved");
  const platform::Outcome<FavouriteList> put = co_await std::move(putting);
  const bool ok = put.ok();
  // The answer is false even if the request succeeded, as there is no state left to show it in.
  if (!alive || !hasState()) co_return false;
  if (!ok) {
    // Only this contact's change goes back; other stars made meanwhile stay.
    FavouritesState back = state();
    if (wasStarred) {
      if (!back.isContact(contactId))
        for (const FavouriteItem& item : removed)
          if (item.id == contactId) back.contacts.append(item);
    } else {
      back.contacts.removeIf([&](const FavouriteItem& item) { return item.id == contactId; });
    }
    setStateIfChanged(std::move(back));
  }
  co_return ok;
}

QCoro::Task<void> FavouritesNotifier::sync() {
  const platform::AliveGuard alive = ref().alive();
  std::shared_ptr<core::ApiClient> api = api_;
  if (!api) co_return;
  QCoro::Task<platform::Outcome<FavouriteList>> fetching =
      loggedOutcome([&api] { return getFavourites(api); }, "favourites not loaded");
  platform::Outcome<FavouriteList> fetched = co_await std::move(fetching);
  // With the server out of reach, the stars already shown stay as they are.
  if (!fetched) co_return;
  FavouriteList list = std::move(fetched).value();
  if (!alive || !hasState()) co_return;
  if (state().pending) {
    // The user's unsent star wins over the older server list.
    QCoro::Task<void> uploading = upload();
    co_await std::move(uploading);
    co_return;
  }
  // True once per build. The flag is set before the next wait, so a second sync does not count as
  // the first too.
  const bool first = !std::exchange(reconciled_, true);
  bool takeServer = true;
  // An empty server list is ambiguous. With "a,b" kept here and no marker, the account has never
  // been synced from this computer, so both are sent up; with the marker set, the stars were
  // removed elsewhere and are cleared here.
  if (first && list.items.isEmpty() && !state().colleagues.isEmpty()) {
    QCoro::Task<platform::Outcome<bool>> reading =
        loggedOutcome([this] { return kept_.serverSynced(); }, "favourites marker not read");
    const platform::Outcome<bool> synced = co_await std::move(reading);
    if (!alive || !hasState()) co_return;
    // A marker that cannot be read counts as not synced, which keeps the local stars instead of
    // clearing them.
    takeServer = synced && synced.value();
  }
  if (takeServer) {
    FavouritesState next = state();
    next.colleagues.clear();
    next.contacts.clear();
    for (const FavouriteItem& item : list.items) {
      // A colleague listed twice is taken once; the server's order is kept.
      if (item.kind == kColleague && !next.colleagues.contains(item.id)) next.colleagues.append(item.id);
      if (item.kind == kContact) next.contacts.append(item);
    }
    next.loaded = true;
    setStateIfChanged(std::move(next));
    keepLocally();
  } else {
    // Stars kept on this computer before the account had any on the server: sent up once.
    FavouritesState next = state();
    // Set before the upload, because a retry runs only while the state is pending.
    next.pending = true;
    ++changes_;
    setState(std::move(next));
    QCoro::Task<void> uploading = upload();
    co_await std::move(uploading);
    if (!alive || !hasState()) co_return;
  }
  if (first) {
    QCoro::Task<platform::Outcome<void>> marking =
        loggedOutcome([this] { return kept_.markServerSynced(); }, "favourites marker not written");
    co_await std::move(marking);
  }
}

// Sends the whole list until the server has the newest one or a request fails. One upload runs at
// a time, so an older list cannot overtake a newer one; a call made meanwhile leaves a note in
// uploadAgain_ and returns.
QCoro::Task<void> FavouritesNotifier::upload() {
  if (uploading_) {
    uploadAgain_ = true;
    co_return;
  }
  const platform::AliveGuard alive = ref().alive();
  std::shared_ptr<core::ApiClient> api = api_;
  if (!api) co_return;
  uploading_ = true;
  for (;;) {
    // Cleared before the list is read, so a call that comes during the request is noticed
    // afterwards.
    uploadAgain_ = false;
    const int change = changes_;
    QCoro::Task<platform::Outcome<FavouriteList>> putting = platform::outcomeOf([this, &api] {
      return putFavourites(api, FavouriteList{itemsOf(state()), {}});
    });
    const platform::Outcome<FavouriteList> put = co_await std::move(putting);
    if (!alive || !hasState()) co_return;
    if (put) {
      // Settled only if nothing changed during the request. If changes_ was 3 when sending and a
      // star made it 4, the reply confirms an old list, so pending stays and the loop sends the
      // current one.
      if (!uploadAgain_ && change == changes_) {
        FavouritesState next = state();
        next.pending = false;
        next.loaded = true;
        next.errorKey.clear();
        setStateIfChanged(std::move(next));
        retryDelayMs_ = 0;
        break;
      }
      continue;
    }
    qInfo().noquote() << "[contacts] favourites upload failed, kept to retry:"
                      << platform::describeError(put.failure());
    // pending is left true, which keeps the change marked as unsent for the retry and for the next
    // sync.
    FavouritesState next = state();
    next.errorKey = QStringLiteral("app.people.favourites_not_saved");
    setStateIfChanged(std::move(next));
    scheduleRetry();
    break;
  }
  // Both breaks end here, so after a success or a failure the next call can start an upload.
  uploading_ = false;
}

void FavouritesNotifier::scheduleRetry() {
  // The waits run 5000, 10000, 20000, 40000 and then 60000 ms, as the doubled 80000 is capped. A
  // successful upload sets the delay back to 0, so the next failure starts at 5000 again.
  retryDelayMs_ = retryDelayMs_ == 0 ? kFirstRetryMs : std::min(retryDelayMs_ * 2, kLongestRetryMs);
  const platform::AliveGuard alive = ref().alive();
  retry_ = timers_->singleShot(platform::Millis(retryDelayMs_), [this, alive] {
    // An upload started by another star may have saved everything before the timer fires; pending
    // is then false and nothing is sent.
    if (alive && hasState() && state().pending) platform::detach(upload(), QStringLiteral("[contacts] favourites"));
  });
}

const platform::NotifierProvider<FavouritesNotifier> favouritesProvider(QStringLiteral("favouritesProvider"));

}  // namespace tarn::contacts
