#pragma once
// The colleague list of the signed-in account: every directory person with an extension, sorted
// by name ignoring case (AppRepository::fetchDirectoryLoad), with its load state. The build
// watches the repository (a new account) and loads; a directory change told by the realtime
// stream (directoryRefreshCounter) runs load(), which shares a running load and asks it to run
// once more, so any number of changes during a load give one more load after it.
// Each successful load also replaces the directory index.
// Threading: event loop only.

#include "app/core/directory/directory_records.h"
#include "app/platform/async/cancel.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace tarn::contacts {

struct ColleagueDirectoryState {
  bool loading = true;
  QString error;                      // the last load's failure; "" when it loaded
  QList<DirectoryEntry> entries;      // kept through a failed reload
  bool complete = true;               // false: the directory has more people than were read
  std::optional<QDateTime> loadedAt;  // the last successful load
  bool operator==(const ColleagueDirectoryState&) const = default;
};

// Whether a failed directory load is tried again: not when the server refused it (forbidden,
// conflict, unauthorised, any other 4xx) or the sign-in failed; a load is tried at most twice
// more, 200 ms and then 400 ms later.
bool directoryLoadRetries(const std::exception_ptr& failure);

// Lower-cased names by code units.
bool colleagueNameLess(const DirectoryEntry& a, const DirectoryEntry& b);

class ColleagueDirectoryNotifier final : public platform::Notifier<ColleagueDirectoryState> {
 public:
  ColleagueDirectoryState build(platform::Ref& ref) override;
  // True when the list was loaded.
  QCoro::Task<bool> load();

 private:
  bool running_ = false;
  bool again_ = false;
  std::shared_ptr<class AppRepository> repository_;
  // Cancelled when this build of the directory goes: a load waiting to try again ends then.
  platform::CancelSource retries_;
};
extern const platform::NotifierProvider<ColleagueDirectoryNotifier> colleagueDirectoryProvider;

// The colleagues as loaded, waiting for a load when there are none yet; empty on failure.
QCoro::Task<QList<DirectoryEntry>> loadColleaguesOrEmpty(platform::ProviderContainer& container);

}  // namespace tarn::contacts
