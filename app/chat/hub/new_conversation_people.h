#pragma once
// NewConversationPeople: the colleagues of the new-conversation sheet (state.people in QML):
// the directory's list filtered in memory, and who is picked, in the order picked. A direct
// conversation picks one; a group picks any number. Its changes are the sheet's changes.
// Threading: event loop only.

#include "app/chat/hub/colleagues_except_me.h"
#include "app/core/directory/directory_records.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarn::chat::hub {

class NewConversationState;

struct PersonPick {
  QString userId;
  QString name;
  QString extension;
  bool picked = false;
  bool operator==(const PersonPick&) const = default;
};

// A person picked for the group, in the order picked.
struct PickedPerson {
  QString userId;
  QString name;  // the user id while the directory does not name them
  bool operator==(const PickedPerson&) const = default;
};

// The people that match the query (trimmed, lower-cased; in the name or the extension).
QList<contacts::DirectoryEntry> filterPeople(const QList<contacts::DirectoryEntry>& people, const QString& query);

class NewConversationPeople : public QObject {
  Q_OBJECT
  // Roles userId, name, extension, picked.
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  // Roles userId, pickedName.
  Q_PROPERTY(QObject* picked READ pickedObject CONSTANT)
  Q_PROPERTY(int pickedCount READ pickedCount NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)

 public:
  explicit NewConversationPeople(NewConversationState& sheet);

  QObject* rowsObject() { return &rows_; }
  const platform::KeyedListModel<PersonPick>& rows() const { return rows_; }
  QString query() const { return query_; }
  void setQuery(const QString& q);
  QObject* pickedObject() { return &pickedRows_; }
  const platform::KeyedListModel<PickedPerson>& picked() const { return pickedRows_; }
  int pickedCount() const { return pickedRows_.size(); }
  bool loaded() const { return loaded_; }
  bool loadFailed() const { return loadFailed_; }
  int count() const { return int(people_.size()); }
  // The ids picked, in the order picked.
  const QStringList& pickedIds() const { return picked_; }

  // Picks or unpicks; in a direct conversation the one picked replaces the last.
  Q_INVOKABLE void toggle(const QString& userId);

  // Only this person is picked.
  void pickOnly(const QString& userId);
  // Nobody is picked (the kind of conversation changed).
  void clear();
  // The directory's colleagues as they stand now.
  void show(const ColleaguesExceptMe& colleagues);
  // The picked people from the ids and the directory, before the views hear of a change.
  void redraw();

 signals:
  void changed();

 private:
  void rebuild();

  NewConversationState& sheet_;
  platform::KeyedListModel<PersonPick> rows_;
  platform::KeyedListModel<PickedPerson> pickedRows_;
  QString query_;
  QStringList picked_;
  QList<contacts::DirectoryEntry> people_;
  bool loaded_ = false;
  bool loadFailed_ = false;
};

}  // namespace tarn::chat::hub
