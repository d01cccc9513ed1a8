#pragma once
// RoomThread: the thread shown beside the room's list (room.shownThread in QML): its root, its
// rows (the root first, then every answer, those kept out of the room too), whether the user
// follows it, and its own composer's sends with the choice to post them in the room too. Its
// answers that the room's pages did not bring yet count under the root at once; a refused
// follow or reply is the screen's send line.
// Threading: event loop only; work still running when the screen ends changes nothing.

#include "app/chat/model/chat_message.h"
#include "app/chat/room/room_rows.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <utility>

namespace tarn::chat {

class ChatRoomScreen;
class ThreadState;

class RoomThread : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  // The open thread's root, "" with none open.
  Q_PROPERTY(QString rootId READ rootId NOTIFY changed)
  // The open thread is followed by the user (its new replies are told); known once it loaded.
  Q_PROPERTY(bool following READ following NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  // A thread reply may go to the room's conversation too: offered once the room is known not to
  // be encrypted (that road sends the text as it is).
  Q_PROPERTY(bool alsoOffered READ alsoOffered NOTIFY changed)
  Q_PROPERTY(bool alsoInRoom READ alsoInRoom WRITE setAlsoInRoom NOTIFY changed)

 public:
  explicit RoomThread(ChatRoomScreen& screen);
  ~RoomThread() override;

  platform::KeyedListModel<RoomRow>& rows() { return *rows_; }
  QObject* rowsObject() { return rows_.get(); }
  const QString& rootId() const { return rootId_; }
  bool following() const;
  bool loaded() const;
  bool alsoOffered() const;
  bool alsoInRoom() const { return alsoInRoom_; }
  void setAlsoInRoom(bool on);

  Q_INVOKABLE void open(const QString& id);
  // Once the room has loaded: pages back to the root and opens its thread.
  Q_INVOKABLE void openOnLoad(const QString& rootId);
  Q_INVOKABLE void close();
  // A reply into the open thread.
  Q_INVOKABLE bool send(const QString& text);
  // Follows the open thread, or stops following it, once the server agrees.
  Q_INVOKABLE void toggleFollow();

  // The screen's own steps: the root waiting for the room's load (taken once), the thread's own
  // answers added to the room's messages, the rows built from the room's inputs, the screen left
  // its room.
  QString takeRootOnLoad() { return std::exchange(onLoad_, {}); }
  void addUnlisted(QList<ChatMessage>& messages) const;
  void buildRows(const RoomRowInputs& room);
  void end();

 signals:
  void changed();
  // A reply sent to the room too was refused: its text, for the thread's field again.
  void replyFailed(const QString& text);

 private:
  ChatRoomScreen& screen_;
  std::unique_ptr<platform::KeyedListModel<RoomRow>> rows_;
  QString rootId_;
  std::shared_ptr<ThreadState> state_;  // the open thread's own reading (following, read mark)
  bool alsoInRoom_ = false;
  QString onLoad_;
};

}  // namespace tarn::chat
