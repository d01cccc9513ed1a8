#pragma once
// RoomMenuMembers: the members the room menu's sheets list and change (menu.people in QML): the
// members sheet's rows (the owner removes the others, after a question the screen asks), the
// ids the add sheet leaves out, and the removal or additions sent. Each change goes through the
// menu (busy meanwhile, the room read again afterwards, a refusal on the send line).
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tarn::chat {

class RoomMenuState;

// A member of the room as the members sheet lists them.
struct MenuMember {
  QString userId;
  QString name;
  QString key;             // the row's object name
  bool removable = false;  // the owner's, for another member
  bool operator==(const MenuMember&) const = default;
};

class RoomMenuMembers : public QObject {
  Q_OBJECT
  // Roles userId, memberName, rowKey, removable.
  Q_PROPERTY(QObject* members READ membersObject CONSTANT)
  Q_PROPERTY(QString myUserId READ myUserId NOTIFY changed)
  Q_PROPERTY(QStringList memberIds READ memberIds NOTIFY changed)

 public:
  explicit RoomMenuMembers(RoomMenuState& menu);
  ~RoomMenuMembers() override;

  QObject* membersObject();
  const platform::KeyedListModel<MenuMember>& members() const { return *members_; }
  QString myUserId() const;
  QStringList memberIds() const;

  Q_INVOKABLE void removeMember(const QString& userId);
  Q_INVOKABLE void addMembers(const QStringList& userIds);
  // The sheet's rows as the room has them now.
  void followRoom();

 signals:
  void changed();

 private:
  QList<MenuMember> memberRows() const;

  RoomMenuState& menu_;
  std::unique_ptr<platform::KeyedListModel<MenuMember>> members_;
};

}  // namespace tarn::chat
