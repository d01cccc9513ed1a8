/*
 * Keeps a copy of the directory and of the user's own id up to date through two watches, and has
 * the roster and the sheets rebuilt after each change to either.
 */
#include "app/callscreen/call_colleagues.h"

#include "app/callscreen/call_screen_parts.h"
#include "app/callscreen/call_screen_state.h"

#include "app/core/directory/colleague_directory.h"
#include "app/core/state/me_profile_state.h"

namespace tarn::call::ui {

CallColleagues::CallColleagues(CallScreenState& screen) : QObject(&screen), screen_(screen) {}

void CallColleagues::follow() {
  if (followed_) return;
  // Set before the watches start, so a call that comes back here from one of their callbacks
  // returns at once and adds no second pair.
  followed_ = true;
  const auto changed = [this] {
    screen_.roster()->rebuild();
    screen_.sheets()->colleaguesChanged();
  };
  const bool watched = ranOrNoted(
      [this, changed] {
        screen_.watch(contacts::colleagueDirectoryProvider,
                      [this, changed](const contacts::ColleagueDirectoryState& s) {
                        entries_ = s.entries;
                        loading_ = s.loading;
                        changed();
                      });
        screen_.watch(types::meProfileProvider, [this, changed](const std::optional<core::MeProfile>& me) {
          // Without a profile the id becomes empty, so no earlier user's id stays behind.
          ownUserId_ = me ? me->userId : QString();
          changed();
        });
      },
      "no colleague list");
  // Without a signed-in account there is nobody to list; a typed number still works.
  if (!watched) loading_ = false;
}

}  // namespace tarn::call::ui
