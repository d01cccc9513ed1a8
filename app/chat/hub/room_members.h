#pragma once
// RoomMembers: the members of a room on its details page (state.members in
// QML), with what the user may do to each: make or unmake an admin, hand over
// the room, remove; and adding the colleagues picked in the add-members sheet.
// Actions run through the page's one busy action.
//   setMemberRole     PUT    chat/rooms/{room}/members/{user}/role  If-Match
//   "*"  {role} transferOwner     PUT    chat/rooms/{room}/owner {user_id}
//   removeMember      DELETE chat/rooms/{room}/members/{user}
// Threading: event loop only.

#include "app/chat/model/chat_room.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarn::chat::hub {

class RoomDetailsState;

struct MemberRow {
  QString userId;
  QString name;
  QString role;
  bool self = false;
  bool canRemove = false;
  bool canToggleAdmin = false;
  bool canTransfer = false;
  bool operator==(const MemberRow&) const = default;
};
// The member rows for this room as the user `myId` sees them.
QList<MemberRow> memberRows(const ChatRoomDetail& detail, const QString& myId, bool settingsPermission);

class RoomMembers : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)

 public:
  explicit RoomMembers(RoomDetailsState& page);

  QObject* rowsObject() { return &rows_; }
  const platform::KeyedListModel<MemberRow>& list() const { return rows_; }
  int count() const;

  Q_INVOKABLE void toggleAdmin(const QString& userId);
  Q_INVOKABLE void transferOwner(const QString& userId);
  Q_INVOKABLE void remove(const QString& userId);
  // Adds the colleagues picked in the add-members sheet.
  Q_INVOKABLE void add(const QStringList& userIds);
  // Who the add-members sheet leaves out: the room's members, and the user.
  Q_INVOKABLE QStringList ids() const;

  // The rows from the room last read; throws platform::ListModelError on a
  // repeated id.
  void fill();
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  RoomDetailsState& page_;
  platform::KeyedListModel<MemberRow> rows_;
};

}  // namespace tarn::chat::hub
