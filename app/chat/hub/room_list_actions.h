#pragma once
// What a user can do with one room from its list row: the room menu's entries, the mute
// sheet's choices and the bodies of the room-list requests, and RoomListActions, which sends
// them and puts the answer into the room list.
//   setRoomListFlags  PUT    chat/rooms/{room}/prefs          {archived, pinned} -> the room
//   setRoomMute       PUT    chat/rooms/{room}/mute           {duration, mentions_notify, muted, until}
//   clearRoom         POST   chat/rooms/{room}/clear          {delete_chat} -> {cleared_seq}
//   removeRoomMember  DELETE chat/rooms/{room}/members/{user}
// Every failure is a ChatError (guardChatCall); the listed room stays as it was then.
// Threading: event loop only.

#include "app/chat/model/chat_room.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat::hub {

enum class RoomAction { pin, unpin, mute, unmute, archive, unarchive, clear, deleteChat, leave };
enum class RoomOutcome { changed, cleared, gone, none };
enum class MuteChoice { hours8, week, always, until };

QString memberName(RoomAction a);
std::optional<RoomAction> roomActionNamed(const QString& name);
QString memberName(RoomOutcome o);
QString wireText(MuteChoice c);
std::optional<MuteChoice> muteChoiceNamed(const QString& wire);
// The end of a mute chosen at `now` (none: never ends).
std::optional<QDateTime> muteUntilFrom(MuteChoice c, const QDateTime& now, const std::optional<QDateTime>& until);

struct RoomMenuEntry {
  RoomAction action;
  QString labelKey;
  QString key;  // "chat-room-" + suffix
  bool destructive = false;
  bool operator==(const RoomMenuEntry&) const = default;
};
// The menu of a room opened from its list row, at `now`.
QList<RoomMenuEntry> roomRowMenu(const ChatRoom& room, const QDateTime& now);
bool roomMutedAt(const ChatRoom& room, const QDateTime& now);

// The mute sheet's result: no choice unmutes.
struct MuteSelection {
  std::optional<MuteChoice> choice;
  std::optional<QDateTime> until;
  bool mentionsNotify = true;
  bool operator==(const MuteSelection&) const = default;
};

QJsonObject roomListFlagsBody(std::optional<bool> archived, std::optional<bool> pinned);
QJsonObject roomMuteBody(const MuteSelection& selection);
// The listed room after the mute selection (chosen at `now`).
ChatRoom mutedCopy(const ChatRoom& room, const MuteSelection& selection, const QDateTime& now);

class RoomListApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<ChatRoom> setRoomListFlags(QString roomId, std::optional<bool> archived,
                                         std::optional<bool> pinned) const;
  QCoro::Task<void> setRoomMute(QString roomId, MuteSelection selection) const;
  QCoro::Task<qint64> clearRoom(QString roomId, bool deleteChat) const;
  QCoro::Task<void> removeRoomMember(QString roomId, QString userId) const;
};

// The signed-in user's id from the profile ("" while unknown).
extern const platform::Provider<QString> hubCurrentUserIdProvider;

// Carries out the room-list actions for the container's account. Confirmations are the caller's
// (it calls perform only once the user agreed).
class RoomListActions {
 public:
  explicit RoomListActions(platform::ProviderContainer& container) : container_(&container) {}
  // Throws ChatError; refuses to leave without the user's own id (ChatError, nothing sent).
  QCoro::Task<RoomOutcome> perform(RoomAction action, ChatRoom room);
  // The mute sheet's selection: changed only when the room's mute state or mention setting
  // differ afterwards.
  QCoro::Task<RoomOutcome> mute(ChatRoom room, std::optional<MuteSelection> selection);

 private:
  platform::ProviderContainer* container_;
};

}  // namespace tarn::chat::hub
