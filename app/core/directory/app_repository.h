#pragma once
// AppRepository: the home screens' repository over one account's ApiClient. appRepositoryProvider
// makes one from apiClientProvider, so a new account or a new HTTP client gives a new one.
//
// fetchDirectory(): every colleague with an extension, as DirectoryEntry rows in server order.
//   Pages of 200 (UsersApi::directoryPeople), following next_cursor, at most 100 requests;
//   people without an extension are left out. It runs through fetchListViaApi: a transport
//   failure of any page fails the whole call with ApiFailure, a page that does not decode with
//   its DecodeError; nothing partial is yielded.
// fetchDirectoryLoad(): the same rows, and whether the walk read the whole directory (false when
//   it stopped at its bound with pages left or at a repeated cursor), so a screen can say so.
// fetchPresence(): the presence snapshot (GET /api/v1/presence) through runApiCall.
// Event-loop thread only, like the ApiClient it holds.

#include "app/core/directory/colleague_presence.h"
#include "app/core/directory/directory_records.h"
#include "app/core/directory/users_api.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QList>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::contacts {

inline constexpr int kDirectoryPageLimit = 200;
inline constexpr int kDirectoryMaxPages = 100;

struct DirectoryLoad {
  QList<DirectoryEntry> entries;
  bool complete = true;
};

// The page walk itself (fetchDirectory runs it through fetchListViaApi).
QCoro::Task<DirectoryLoad> walkDirectoryLoad(UsersApi& api);
QCoro::Task<QList<DirectoryEntry>> walkDirectory(UsersApi& api);

class AppRepository {
 public:
  explicit AppRepository(std::shared_ptr<core::ApiClient> api);

  const std::shared_ptr<core::ApiClient>& api() const { return api_; }
  QCoro::Task<QList<DirectoryEntry>> fetchDirectory() const;
  QCoro::Task<DirectoryLoad> fetchDirectoryLoad() const;
  QCoro::Task<PresenceSnapshot> fetchPresence() const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<AppRepository>> appRepositoryProvider;

}  // namespace tarn::contacts
