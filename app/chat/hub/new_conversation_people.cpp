/*
 * Keeps the directory's colleagues, a search text and the picked ids, and derives two list models
 * from them: the filtered rows and the picked people. Changes to that state end in rebuild(),
 * which refreshes the rows and emits the sheet's changed(), not this object's. redraw() is the
 * separate step that fills the picked rows and emits changed() here, so pickedCount() follows the
 * ids only once it has run.
 */
#include "app/chat/hub/new_conversation_people.h"

#include "app/chat/hub/new_conversation_state.h"
#include "app/core/support/search_text.h"

#include <algorithm>

namespace tarn::chat::hub {

QList<contacts::DirectoryEntry> filterPeople(const QList<contacts::DirectoryEntry>& people, const QString& query) {
  if (query.trimmed().isEmpty()) return people;
  QList<contacts::DirectoryEntry> out;
  for (const contacts::DirectoryEntry& p : people)
    if (core::searchContains(p.name, query) || core::searchContains(p.extension, query)) out.append(p);
  return out;
}

NewConversationPeople::NewConversationPeople(NewConversationState& sheet)
    : QObject(&sheet),
      sheet_(sheet),
      rows_(
          [](const PersonPick& p) { return p.userId; },
          {platform::listRole("userId", &PersonPick::userId), platform::listRole("name", &PersonPick::name),
           platform::listRole("extension", &PersonPick::extension), platform::listRole("picked", &PersonPick::picked)}),
      pickedRows_([](const PickedPerson& p) { return p.userId; },
                  {platform::listRole("userId", &PickedPerson::userId),
                   platform::listRole("pickedName", &PickedPerson::name)}) {}

void NewConversationPeople::setQuery(const QString& q) {
  if (q == query_) return;
  query_ = q;
  rebuild();
}

void NewConversationPeople::toggle(const QString& userId) {
  if (sheet_.busy() || userId.isEmpty()) return;
  if (!sheet_.isGroup()) {
    // In a direct conversation, tapping B while A is picked leaves B alone; tapping B again leaves
    // nobody.
    picked_ = picked_.contains(userId) ? QStringList() : QStringList{userId};
  } else if (picked_.contains(userId)) {
    picked_.removeAll(userId);
  } else {
    // Goes to the end, so unpicking A from A, B, C and picking it again gives B, C, A.
    picked_.append(userId);
  }
  rebuild();
}

void NewConversationPeople::pickOnly(const QString& userId) {
  picked_ = QStringList{userId};
  rebuild();
}

void NewConversationPeople::clear() {
  picked_.clear();
  rebuild();
}

void NewConversationPeople::show(const ColleaguesExceptMe& colleagues) {
  // The picked ids are not touched, so they survive a directory update even if a person is no
  // longer listed.
  people_ = colleagues.people;
  loaded_ = colleagues.loaded;
  loadFailed_ = colleagues.failed;
  rebuild();
}

void NewConversationPeople::rebuild() {
  QList<PersonPick> rows;
  for (const contacts::DirectoryEntry& e : filterPeople(people_, query_)) {
    rows.append({e.userId, e.name, e.extension, picked_.contains(e.userId)});
  }
  try {
    rows_.setItems(rows);
  } catch (const platform::ListModelError&) {
    // A repeated id in the directory: the list stays as it was.
  }
  // Sent even when the rows were refused, since the picks, the query or the load flags may have
  // changed.
  emit sheet_.changed();
}

void NewConversationPeople::redraw() {
  QList<PickedPerson> out;
  for (const QString& id : picked_) {
    if (std::any_of(out.cbegin(), out.cend(), [&id](const PickedPerson& p) { return p.userId == id; })) continue;
    QString name = id;
    // Searches the whole directory rather than the filtered rows, so a picked person hidden by the
    // query keeps their name.
    for (const contacts::DirectoryEntry& e : people_)
      if (e.userId == id) {
        name = e.name;
        break;
      }
    out.append({id, name});
  }
  pickedRows_.setItems(out);
  emit changed();
}

}  // namespace tarn::chat::hub
