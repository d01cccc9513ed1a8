/*
 * Sorts registrations into shown rows and replaced ones, so that a replacing entry wins over a
 * plain one whichever came first. A plain "x" and an "x" that replaces "x" end, in either order,
 * with the replacing one in rows_ and the plain one in replaced_.
 */
#include "app/registry/settings_rows.h"

#include "app/registry/registration_lists.h"

#include <algorithm>

namespace tarn::shell {

using detail::byOrder;
using detail::replaceOrAppend;

void SettingsRows::add(SettingsEntry entry) {
  const auto id = [](const SettingsEntry& s) { return s.id; };
  const auto replacing = std::find_if(rows_.begin(), rows_.end(), [&](const SettingsEntry& s) {
    return s.replaces.contains(entry.id) && s.id != entry.id;
  });
  const auto sameIdReplacing = std::find_if(rows_.begin(), rows_.end(), [&](const SettingsEntry& s) {
    return s.id == entry.id && s.replaces.contains(entry.id);
  });
  if (entry.replaces.isEmpty() && (replacing != rows_.end() || sameIdReplacing != rows_.end())) {
    replaceOrAppend(replaced_, std::move(entry), id);
    return;
  }
  for (auto it = rows_.begin(); it != rows_.end();) {
    // A row that replaces something itself stays listed, even when the new entry names it.
    if (entry.replaces.contains(it->id) && it->replaces.isEmpty()) {
      replaceOrAppend(replaced_, std::move(*it), id);
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  replaceOrAppend(rows_, std::move(entry), id);
}

std::vector<SettingsEntry> SettingsRows::list() const { return byOrder(rows_); }

// The pointer goes into replaced_, so a later add() may invalidate it.
const SettingsEntry* SettingsRows::replaced(const QString& id) const {
  const auto it = std::find_if(replaced_.begin(), replaced_.end(), [&](const SettingsEntry& s) { return s.id == id; });
  return it == replaced_.end() ? nullptr : &*it;
}

}  // namespace tarn::shell
