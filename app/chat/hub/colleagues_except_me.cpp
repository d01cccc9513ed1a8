/*
 * Joins two watched providers into one list for pickers: whichever of the profile and the
 * directory changes, the latest value of both is kept and the filtered result is told anew.
 */
#include "app/chat/hub/colleagues_except_me.h"

#include "app/core/directory/colleague_directory.h"
#include "app/core/state/me_profile_state.h"
#include "app/platform/state/view_model.h"

#include <memory>

namespace tarn::chat::hub {

ColleaguesExceptMe colleaguesExcept(const contacts::ColleagueDirectoryState& directory, const QString& userId) {
  ColleaguesExceptMe out;
  for (const contacts::DirectoryEntry& e : directory.entries)
    if (e.userId != userId) out.people.append(e);
  // During a refresh the entries already there still count as loaded.
  out.loaded = !directory.loading || !directory.entries.isEmpty();
  // A failed refresh over an existing list is not reported as failed.
  out.failed = directory.entries.isEmpty() && !directory.error.isEmpty();
  return out;
}

void followColleaguesExceptMe(platform::ViewModel& owner, std::function<void(const ColleaguesExceptMe&)> onChange) {
  struct Seen {
    QString myId;
    contacts::ColleagueDirectoryState directory;
  };
  // Both callbacks share this, as each result needs both halves.
  auto seen = std::make_shared<Seen>();
  const auto tell = [seen, onChange] { onChange(colleaguesExcept(seen->directory, seen->myId)); };
  owner.watch(types::meProfileProvider, [seen, tell](const std::optional<core::MeProfile>& me) {
    seen->myId = me ? me->userId : QString();
    tell();
  });
  owner.watch(contacts::colleagueDirectoryProvider, [seen, tell](const contacts::ColleagueDirectoryState& s) {
    seen->directory = s;
    tell();
  });
}

}  // namespace tarn::chat::hub
