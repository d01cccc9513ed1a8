#include "app/core/directory/favourites.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/core/http/cursor_page.h"
#include "app/core/support/clock_providers.h"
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
  core::RestGroup group(api->httpClient(), api->baseUrl());
  QCoro::Task<platform::Response> sending = group.send(group.compose(QStringLiteral("GET"), favouritesPath()));
  const platform::Response reply = co_await std::move(sending);
  co_return FavouriteList::fromJson(reply.data, reply.headers.value(QStringLiteral("ETag")));
}

QCoro::Task<FavouriteList> putFavourites(std::shared_ptr<core::ApiClient> api, FavouriteList list) {
  if (list.items.size() > kFavouritesLimit) throw std::length_error("favourites: more items than the server keeps");
  core::RestGroup group(api->httpClient(), api->baseUrl());
  const core::OptionalPairs headers{
      {QStringLiteral("If-Match"), list.version.isEmpty() ? std::nullopt : std::optional(list.version)}};
  platform::RequestOptions request =
      group.compose(QStringLiteral("PUT"), favouritesPath(), {}, platform::RequestBody(list.toJson()), headers);
  QCoro::Task<platform::Response> sending = group.send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return FavouriteList::fromJson(reply.data, reply.headers.value(QStringLiteral("ETag")));
}

FavouritesNotifier::FavouritesNotifier() = default;
FavouritesNotifier::~FavouritesNotifier() = default;

FavouritesState FavouritesNotifier::build(platform::Ref& ref) {
  api_ = ref.watch(core::apiClientProvider);
  version_.clear();
  changes_ = 0;
  uploading_ = false;
  uploadAgain_ = false;
  retryDelayMs_ = 0;
  timers_ = ref.read(core::timersProvider);
  retry_ = platform::Timer();  // drops a retry of the previous account
  platform::detach(sync(), QStringLiteral("[contacts] favourites"));
  return {};
}

QList<FavouriteItem> FavouritesNotifier::itemsOf(const FavouritesState& s) const {
  QList<FavouriteItem> items;
  for (const QString& id : s.colleagues) items.append({id, kColleague});
  items.append(s.contacts);
  return items;
}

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
  ++changes_;
  setState(std::move(next));
  platform::detach(upload(), QStringLiteral("[contacts] favourites"));
  return true;
}

bool FavouritesState::isContact(const QString& id) const {
  return std::any_of(contacts.begin(), contacts.end(), [&](const FavouriteItem& item) { return item.id == id; });
}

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
  const QList<FavouriteItem> removed = wasStarred ? state().contacts : QList<FavouriteItem>{};
  setState(std::move(next));
  bool reread = false;
  bool ok = false;
  for (;;) {
    std::exception_ptr error;
    FavouriteList answer;
    try {
      if (version_.isEmpty()) {
        QCoro::Task<FavouriteList> reading = getFavourites(api);
        const FavouriteList current = co_await std::move(reading);
        if (!alive) co_return false;
        version_ = current.version;
      }
      QCoro::Task<FavouriteList> putting = putFavourites(api, FavouriteList{itemsOf(state()), version_});
      answer = co_await std::move(putting);
    } catch (...) {
      error = std::current_exception();
    }
    if (!alive || !hasState()) co_return false;
    if (!error) {
      version_ = answer.version;
      ok = true;
      break;
    }
    if (platform::httpStatusOf(error) == 412 && !reread) {
      reread = true;
      version_.clear();
      continue;
    }
    qInfo().noquote() << "[contacts] contact star not saved:" << platform::describeError(error);
    break;
  }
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
  FavouriteList list;
  try {
    QCoro::Task<FavouriteList> fetching = getFavourites(api);
    list = co_await std::move(fetching);
  } catch (...) {
    qInfo().noquote() << "[contacts] favourites not loaded:" << platform::describeError(std::current_exception());
    co_return;
  }
  if (!alive || !hasState()) co_return;
  version_ = list.version;
  if (state().pending) {
    // The user's unsent star wins over the older server list.
    QCoro::Task<void> uploading = upload();
    co_await std::move(uploading);
    co_return;
  }
  FavouritesState next = state();
  next.colleagues.clear();
  next.contacts.clear();
  for (const FavouriteItem& item : list.items) {
    if (item.kind == kColleague && !next.colleagues.contains(item.id)) next.colleagues.append(item.id);
    if (item.kind == kContact) next.contacts.append(item);
  }
  next.loaded = true;
  setStateIfChanged(std::move(next));
}

QCoro::Task<void> FavouritesNotifier::upload() {
  if (uploading_) {
    uploadAgain_ = true;
    co_return;
  }
  const platform::AliveGuard alive = ref().alive();
  std::shared_ptr<core::ApiClient> api = api_;
  if (!api) co_return;
  uploading_ = true;
  bool versionReread = false;
  for (;;) {
    uploadAgain_ = false;
    const int change = changes_;
    std::exception_ptr error;
    FavouriteList sent{itemsOf(state()), version_};
    FavouriteList answer;
    try {
      if (sent.version.isEmpty()) {
        // No version read yet: read it before writing, never write over an unknown list.
        QCoro::Task<FavouriteList> reading = getFavourites(api);
        const FavouriteList current = co_await std::move(reading);
        if (!alive) co_return;
        version_ = current.version;
        sent.version = version_;
      }
      QCoro::Task<FavouriteList> putting = putFavourites(api, sent);
      answer = co_await std::move(putting);
    } catch (...) {
      error = std::current_exception();
    }
    if (!alive || !hasState()) co_return;
    if (!error) {
      version_ = answer.version;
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
    if (platform::httpStatusOf(error) == 412 && !versionReread) {
      // Changed elsewhere since it was read: take the new version and write again.
      versionReread = true;
      version_.clear();
      continue;
    }
    qInfo().noquote() << "[contacts] favourites upload failed, kept to retry:" << platform::describeError(error);
    FavouritesState next = state();
    next.errorKey = QStringLiteral("app.people.favourites_not_saved");
    setStateIfChanged(std::move(next));
    scheduleRetry();
    break;
  }
  uploading_ = false;
}

void FavouritesNotifier::scheduleRetry() {
  retryDelayMs_ = retryDelayMs_ == 0 ? kFirstRetryMs : std::min(retryDelayMs_ * 2, kLongestRetryMs);
  const platform::AliveGuard alive = ref().alive();
  retry_ = timers_->singleShot(platform::Millis(retryDelayMs_), [this, alive] {
    if (alive && hasState() && state().pending) platform::detach(upload(), QStringLiteral("[contacts] favourites"));
  });
}

const platform::NotifierProvider<FavouritesNotifier> favouritesProvider(QStringLiteral("favouritesProvider"));

}  // namespace tarn::contacts
