#pragma once
// HubRoomActions: what the hub's room menus and row actions do (hub.roomActions in QML): the
// menu of a room's row, the mute sheet's start, and the actions with their confirmations. An
// action's end is told through the hub's roomActionDone (its outcome and a text to toast).
// Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

namespace tarn::chat::hub {

class MessagesHubState;

// The room the mute sheet is about, as the sheet starts from it.
struct RoomMuteLook {
  Q_GADGET
  Q_PROPERTY(bool muted MEMBER muted)
  Q_PROPERTY(bool mentionsNotify MEMBER mentionsNotify)

 public:
  bool muted = false;
  bool mentionsNotify = true;
  bool operator==(const RoomMuteLook&) const = default;
};

class HubRoomActions : public QObject {
  Q_OBJECT

 public:
  explicit HubRoomActions(MessagesHubState& hub);

  // The row menu of a room: [{value: action, label key, key, destructive}]. `revision` is the
  // row's state, so that a binding asks again when it changes.
  Q_INVOKABLE QVariantList roomMenu(const QString& roomId, int revision = 0) const;
  Q_INVOKABLE tarn::chat::hub::RoomMuteLook muteState() const;
  // Carries out a menu action (clear, deleteChat and leave after their confirmation).
  Q_INVOKABLE void performRoomAction(const QString& roomId, const QString& action);
  // An action picked in a room's menu or uncovered on its row: mute asks how long, clear,
  // deleteChat and leave ask first, the others run at once.
  Q_INVOKABLE void chooseRoomAction(const QString& roomId, const QString& action);
  // The mute sheet's choice ("8h", "1w", "always", "" to unmute).
  Q_INVOKABLE void muteRoom(const QString& roomId, const QString& choice, bool mentionsNotify);
  // Mutes until the local date and time picked; false (and the "past" notice) when that is not
  // later than `openedAtMs`, the moment the sheet opened.
  Q_INVOKABLE bool muteRoomUntil(const QString& roomId, int year, int month, int day, int hour, int minute,
                                 double openedAtMs, bool mentionsNotify);

 private:
  void runRoomTask(const QString& roomId, QCoro::Task<int> task);

  MessagesHubState& hub_;
};

}  // namespace tarn::chat::hub
