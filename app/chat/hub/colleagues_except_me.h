#pragma once
// The company directory's colleagues without the signed-in user, as the pickers of the chat
// sheets offer them (a direct conversation or a card with oneself makes no sense).
#include "app/core/directory/directory_records.h"

#include <QtCore/QList>

#include <functional>

namespace tarn::platform {
class ViewModel;
}
namespace tarn::contacts {
struct ColleagueDirectoryState;
}

namespace tarn::chat::hub {

struct ColleaguesExceptMe {
  QList<contacts::DirectoryEntry> people;  // the directory's order, the signed-in user left out
  bool loaded = false;                     // a list came, or the load ended
  bool failed = false;                     // nothing came and the load failed
};

// The directory's state read for a picker: its people without `userId`.
ColleaguesExceptMe colleaguesExcept(const contacts::ColleagueDirectoryState& directory, const QString& userId);

// Follows the directory and the signed-in user through `owner` and calls onChange now and on
// each change of either, until the owner is destroyed or releases its subscriptions.
void followColleaguesExceptMe(platform::ViewModel& owner, std::function<void(const ColleaguesExceptMe&)> onChange);

}  // namespace tarn::chat::hub
