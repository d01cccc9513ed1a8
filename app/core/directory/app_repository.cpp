#include "app/core/directory/app_repository.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/directory/dashboard_api.h"
#include "app/core/http/api_failure.h"

#include <QtCore/QDebug>

namespace tarn::contacts {

QCoro::Task<QList<DirectoryEntry>> walkDirectory(UsersApi& api) {
  QCoro::Task<DirectoryLoad> walking = walkDirectoryLoad(api);
  DirectoryLoad load = co_await std::move(walking);
  co_return std::move(load.entries);
}

QCoro::Task<DirectoryLoad> walkDirectoryLoad(UsersApi& api) {
  DirectoryLoad load;
  QList<DirectoryEntry>& entries = load.entries;
  std::optional<QString> cursor;
  for (int request = 0; request < kDirectoryMaxPages; ++request) {
    const std::optional<int> limit = kDirectoryPageLimit;
    QCoro::Task<DirectoryPage> fetching =
        api.directoryPeople(std::nullopt, std::nullopt, cursor, limit, std::nullopt, {});
    const DirectoryPage page = co_await std::move(fetching);
    for (const DirectoryPerson& person : page.items)
      if (std::optional<DirectoryEntry> entry = DirectoryEntry::fromPerson(person)) entries.append(std::move(*entry));
    // A blank cursor cannot move the walk on, and a page with people that hands back the cursor
    // it was asked with would be read again and again: both end the walk.
    if (!page.nextCursor || page.nextCursor->isEmpty()) co_return load;
    if (cursor && *page.nextCursor == *cursor && !page.items.isEmpty()) {
      qWarning().noquote() << "[contacts] directory: the server repeated its cursor; later people are not loaded";
      load.complete = false;
      co_return load;
    }
    cursor = page.nextCursor;
  }
  // The bound keeps a server that never ends its cursor from holding the load forever; say so,
  // since the people beyond it are not in the list.
  qWarning().noquote() << "[contacts] directory: stopped after" << kDirectoryMaxPages
                       << "pages with more pages left; later people are not loaded";
  load.complete = false;
  co_return load;
}

AppRepository::AppRepository(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<QList<DirectoryEntry>> AppRepository::fetchDirectory() const {
  // The group lives in (and shares the life of) the ApiClient.
  std::shared_ptr<UsersApi> users(api_, &api_->group<UsersApi>());
  return core::fetchListViaApi(std::move(users), walkDirectory);
}

QCoro::Task<DirectoryLoad> AppRepository::fetchDirectoryLoad() const {
  std::shared_ptr<UsersApi> users(api_, &api_->group<UsersApi>());
  return core::fetchListViaApi(std::move(users), walkDirectoryLoad);
}

QCoro::Task<PresenceSnapshot> AppRepository::fetchPresence() const {
  std::shared_ptr<DashboardApi> dashboard(api_, &api_->group<DashboardApi>());
  return core::fetchListViaApi(std::move(dashboard), [](DashboardApi& d) { return d.presenceSnapshot(); });
}

const platform::Provider<std::shared_ptr<AppRepository>> appRepositoryProvider(
    QStringLiteral("appRepositoryProvider"),
    [](platform::Ref& ref) { return std::make_shared<AppRepository>(ref.watch(core::apiClientProvider)); });

}  // namespace tarn::contacts
