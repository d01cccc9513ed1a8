#pragma once
// The room screen's menu and what its title opens, following one ChatRoomScreen (`screen`):
// - the menu's entries for the room as the screen knows it (roomScreenMenu): room calls, shared
//   media (narrow header), the mention rule, the administrator's retention and legal hold,
//   block, members, add members, rename, encryption,
//   then the room list's own actions (pin, mute, archive, clear, delete, leave); the search and
//   the room's page have their own header buttons;
// - rename, block and unblock, mute, and the room list's actions, each sent to the server first:
//   the screen's room is read again afterwards; the members sheet and add members are the
//   members part's (RoomMenuMembers, `people`), whose changes go through runRoomChange here.
//   Member changes and renames report a refusal on the screen's send line, blocking with a
//   toast, the list's actions with their toast;
// - a room that is gone after an action closes the screen (`closeRoom`), a cleared one loads
//   again;
// - the title: a direct room's peer found among the colleagues opens the colleague's page
//   ("/team/<id>"), a peer who is not found or any other room opens the room's page.
// Threading: event loop only. Work still running when the object or the screen goes changes
// nothing.

#include "app/chat/model/chat_room.h"
#include "app/chat/room/room_menu_members.h"
#include "app/platform/async/alive.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::chat {

class ChatRoomScreen;
class ChatRoomState;

// What decides the room menu's entries besides the room itself.
struct RoomMenuInputs {
  std::optional<bool> blocked;  // a direct room's peer; none: not known (no block entry)
  bool isOwner = false;         // the detail's role, else the room's
  bool canManage = false;       // owner, admin or "can_manage" of a group room
  bool narrow = false;          // the header has no room for the shared-media button
  bool e2eOn = false;
  bool summaryOffered = false;  // the server's AI assists are on, or the device summarises
  bool adminRetention = false;  // the user may change the company's settings
};

struct RoomMenuItem {
  QString value;     // the action's name ("members", "rename", "mute", …)
  QString labelKey;  // the text key
  QString key;       // the control's key
  bool destructive = false;
  bool operator==(const RoomMenuItem&) const = default;
};

QList<RoomMenuItem> roomScreenMenu(const ChatRoom& room, const RoomMenuInputs& in, const QDateTime& now);

// The name a rename sends: none when it is empty or the current one once trimmed; at most 100.
std::optional<QString> renamedRoomName(const QString& typed, const QString& current);

// The title's target: "/team/<peer>" for a colleague, "/chat/<room>/details" for the room's
// page, "" for nothing (a direct room without a peer).
QString roomTitleTarget(const ChatRoom& room, bool peerIsColleague);

class RoomMenuState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* screen READ screen WRITE setScreen NOTIFY screenChanged)
  // The narrow header moves the shared media into the menu.
  Q_PROPERTY(bool narrow READ narrow WRITE setNarrow NOTIFY changed)
  // The device can summarise the unread messages, so the summary stays on the menu when the
  // server's AI is off.
  Q_PROPERTY(bool deviceSummary READ deviceSummary WRITE setDeviceSummary NOTIFY changed)
  // Told only when they differ, so an open menu keeps its rows (and the keyboard).
  Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
  // The members sheet's rows and the changes of the members.
  Q_PROPERTY(tarn::chat::RoomMenuMembers* people READ people CONSTANT)
  Q_PROPERTY(bool isOwner READ isOwner NOTIFY changed)
  Q_PROPERTY(QString roomName READ roomName NOTIFY changed)
  Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  explicit RoomMenuState(QObject* parent = nullptr);
  ~RoomMenuState() override;

  QObject* screen() const;
  void setScreen(QObject* screen);
  bool narrow() const { return narrow_; }
  void setNarrow(bool narrow);
  bool deviceSummary() const { return deviceSummary_; }
  void setDeviceSummary(bool can);
  QVariantList items() const { return items_; }
  RoomMenuMembers* people() const { return people_; }
  bool isOwner() const;
  QString roomName() const;
  bool blocked() const { return blocked_.value_or(false); }
  bool busy() const { return busy_; }

  // A choice of the menu that needs no question (calls, block, rename's name aside); the
  // screen opens the sheets and questions itself and calls the methods below.
  Q_INVOKABLE void toggleBlock();
  // False when nothing is to be sent (empty, unchanged).
  Q_INVOKABLE bool rename(const QString& name);
  // The room list's actions, after the user agreed: pin, unpin, archive, unarchive, clear,
  // deleteChat, leave.
  Q_INVOKABLE void perform(const QString& action);
  // "8h", "1w", "always"; "" unmutes.
  Q_INVOKABLE void mute(const QString& choice);
  // The title was tapped.
  Q_INVOKABLE void openTitle();

  ChatRoomScreen* roomScreen() const;
  // A member change or rename: `send` asks the server, then the room is read again; a refusal
  // shows on the room's send line.
  QCoro::Task<void> runRoomChange(std::function<QCoro::Task<void>()> send);

 signals:
  void screenChanged();
  void changed();
  void itemsChanged();
  // The route to push (the colleague's page or the room's page).
  void openRequested(const QString& location);
  // The room is gone: the screen closes.
  void closeRoom();

 private:
  std::optional<ChatRoom> currentRoom() const;
  void follow();
  void recompute();
  QVariantList menuItems() const;
  QCoro::Task<void> loadBlocked(QString peerId);
  QCoro::Task<void> runBlock(QString peerId, bool block);
  QCoro::Task<void> runPerform(ChatRoom room, QString action);
  QCoro::Task<void> runMute(ChatRoom room, QString choice);
  QCoro::Task<void> runOpenTitle(ChatRoom room);
  // After a member change or rename: the room's detail and the list's first page again.
  QCoro::Task<void> reloadRoom(std::shared_ptr<ChatRoomState> state);

  QPointer<ChatRoomScreen> screen_;
  QMetaObject::Connection screenChanged_;
  platform::Lifetime lifetime_;
  bool narrow_ = false;
  bool deviceSummary_ = false;
  std::optional<bool> blocked_;
  QString blockedAskedFor_;
  bool busy_ = false;
  bool watchingList_ = false;
  QVariantList items_;
  RoomMenuMembers* people_;
};

}  // namespace tarn::chat
