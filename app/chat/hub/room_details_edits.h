#pragma once
// RoomDetailsEdits: the room's fields as the manager edits them on its details page
// (state.edits in QML): the name, the description, who may join and who may post. The edits
// start from the room as first read; save() sends them through the page's one busy action.
//   patchRoom    PATCH  chat/rooms/{room}  If-Match "*"  {category, description, join_requests, name, visibility}
//   setRoomType  (ChatRoomSetupApi) who may post
// Threading: event loop only.

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::chat {
struct ChatRoom;
}

namespace tarn::chat::hub {

// Who may join, as the page offers it: "company" (open), "ask" (by request), "invited".
QString joinChoiceOfRoom(const ChatRoom& room);
// The save's body: the name only when changed (never for the "whats_new" room), the
// description always, who may join unless a system room or no choice was made.
QJsonObject roomPatchBody(const ChatRoom& room, const QString& name, const QString& description,
                          const QString& joinChoice);

class RoomDetailsState;

class RoomDetailsEdits : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
  Q_PROPERTY(QString joinChoice READ joinChoice WRITE setJoinChoice NOTIFY changed)
  // Who may post: "admins" in an announcement room, else "everyone".
  Q_PROPERTY(QString postChoice READ postChoice NOTIFY changed)

 public:
  explicit RoomDetailsEdits(RoomDetailsState& page);

  QString name() const { return name_; }
  void setName(const QString& n);
  QString description() const { return description_; }
  void setDescription(const QString& d);
  QString joinChoice() const { return joinChoice_; }
  void setJoinChoice(const QString& choice);
  QString postChoice() const;
  // The edits as the room reads now (its first read after the room was chosen).
  void reset(const ChatRoom& room);

  Q_INVOKABLE void save();
  // Sends the room's new type, unless it is the one it has.
  Q_INVOKABLE void choosePost(const QString& choice);

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  RoomDetailsState& page_;
  QString name_;
  QString description_;
  QString joinChoice_;
};

}  // namespace tarn::chat::hub
