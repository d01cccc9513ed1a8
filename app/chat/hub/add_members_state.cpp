/*
 * Keeps the list of colleagues who can be added and which of them are picked. start() fixes the
 * exclusions once and watches the directory; each usable directory state is filtered into
 * candidates_, picks no longer offered are dropped, and rebuild() writes the rows and emits
 * changed. toggle() changes picked_ and ends in the same rebuild().
 */
#include "app/chat/hub/add_members_state.h"

#include "app/core/directory/colleague_directory.h"

#include <algorithm>

namespace tarn::chat::hub {

QList<contacts::DirectoryEntry> filterAddCandidates(const QList<contacts::DirectoryEntry>& people,
                                                    const QSet<QString>& excluded, const QString& ownId) {
  QList<contacts::DirectoryEntry> out;
  QSet<QString> seen;
  // The first entry kept for an id wins: a, b, a with own id b gives a once. An entry without an
  // extension is not marked as seen, so a later one for the same person that has an extension
  // still gets in.
  for (const contacts::DirectoryEntry& p : people) {
    if (p.userId.isEmpty() || p.extension.trimmed().isEmpty() || p.userId == ownId || excluded.contains(p.userId) ||
        seen.contains(p.userId))
      continue;
    seen.insert(p.userId);
    out.append(p);
  }
  return out;
}

AddMembersState::AddMembersState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<AddCandidateRow>>(
          [](const AddCandidateRow& r) { return r.key; },
          std::vector<platform::ListRole<AddCandidateRow>>{platform::listRole("rowKey", &AddCandidateRow::key),
                                                           platform::listRole("userId", &AddCandidateRow::userId),
                                                           platform::listRole("name", &AddCandidateRow::name),
                                                           platform::listRole("extension", &AddCandidateRow::extension),
                                                           platform::listRole("picked", &AddCandidateRow::picked)})) {}

// Released here, while the members that the directory callback writes to still exist.
AddMembersState::~AddMembersState() { releaseSubscriptions(); }

void AddMembersState::start(const QStringList& excluded, const QString& ownId) {
  if (started_) return;
  started_ = true;
  excluded_ = QSet<QString>(excluded.begin(), excluded.end());
  ownId_ = ownId;
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& s) {
    // Nothing has arrived yet: candidates_ stays as it was, and until it is set toggle() does
    // nothing.
    if (s.entries.isEmpty() && s.loading) return;
    // An error with entries at hand is no failure; they are still offered. After a failure picked_
    // is kept, though toggle() ignores taps until a list comes.
    loadFailed_ = s.entries.isEmpty() && !s.error.isEmpty();
    if (loadFailed_) {
      candidates_.reset();
    } else {
      candidates_ = filterAddCandidates(s.entries, excluded_, ownId_);
      QSet<QString> offered;
      for (const contacts::DirectoryEntry& p : *candidates_) offered.insert(p.userId);
      picked_.erase(
          std::remove_if(picked_.begin(), picked_.end(), [&](const QString& id) { return !offered.contains(id); }),
          picked_.end());
    }
    rebuild();
  });
}

void AddMembersState::toggle(const QString& userId) {
  if (!candidates_) return;
  if (picked_.contains(userId)) {
    picked_.removeAll(userId);
  } else {
    const bool offered = std::any_of(candidates_->begin(), candidates_->end(),
                                     [&](const contacts::DirectoryEntry& p) { return p.userId == userId; });
    if (!offered) return;
    picked_.append(userId);
  }
  rebuild();
}

void AddMembersState::rebuild() {
  QList<AddCandidateRow> rows;
  if (candidates_)
    for (const contacts::DirectoryEntry& p : *candidates_)
      rows.append(
          {QStringLiteral("chat-add-person-") + p.userId, p.userId, p.name, p.extension, picked_.contains(p.userId)});
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError&) {
    // A repeated id: the rows stay as they were.
  }
  emit changed();
}

}  // namespace tarn::chat::hub
