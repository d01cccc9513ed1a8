#pragma once
// HubNavigation: where the hub is (hub.navigation in QML): the open sheet and the room it is
// about, the room shown beside the list, and the jump a finder hit asks of the room's next view.
// It keeps the hub's memory (HubMemory), so a screen built anew after a layout change finds all
// of it again. Threading: event loop only.

#include "app/chat/hub/messages_hub_state.h"

#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::chat::hub {

class HubNavigation : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString sheet READ sheet WRITE setSheet NOTIFY changed)
  Q_PROPERTY(QString sheetRoomId READ sheetRoomId NOTIFY changed)
  Q_PROPERTY(QString openRoomId READ openRoomId NOTIFY changed)
  Q_PROPERTY(QString openRoomTitle READ openRoomTitle NOTIFY changed)

 public:
  explicit HubNavigation(MessagesHubState& hub);

  QString sheet() const { return memory_.sheet; }
  void setSheet(const QString& sheet);
  QString sheetRoomId() const { return memory_.sheetRoomId; }
  QString openRoomId() const { return memory_.openRoomId; }
  QString openRoomTitle() const { return memory_.openRoomTitle; }
  // A sheet about one room ("menu", "mute", "confirm:<action>").
  Q_INVOKABLE void openRoomSheet(const QString& sheet, const QString& roomId);
  // The room shown beside the list ("" closes it).
  Q_INVOKABLE void setOpenRoom(const QString& roomId, const QString& title);
  // A hit picked in the chat finder: the room's next view jumps to the message.
  Q_INVOKABLE void recordJump(const QString& messageId, const QString& roomId, double seq);

  // What the last instance left, read once as the hub starts.
  const HubMemory& restore();
  // Keeps the hub's filter, search and archived block with the places (once it runs).
  void remember();

 signals:
  void changed();

 private:
  MessagesHubState& hub_;
  HubMemory memory_;
};

}  // namespace tarn::chat::hub
