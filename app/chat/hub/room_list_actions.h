#pragma once
// What a user can do with one room from its list row: the room menu's entries and the names
// the screen uses for actions and mute choices, and RoomListActions, which hands the chosen
// action to the chat service's room-list actions (app/chat/service/room_list_actions.h) for the
// container's account. The hub's sheets ask their questions first, so the service is told that
// the user agreed and is given the mute sheet's answer.
// Threading: event loop only.

#include "app/chat/model/chat_room.h"
#include "app/chat/service/room_list_actions.h"
#include "app/core/accounts/me_profile.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat::hub {

using types::MuteChoice;
using types::RoomAction;
using types::RoomOutcome;
using MuteSelection = MuteSheetResult;

// The room-list action the screen names ("pin", "deleteChat", …); none for any other name.
std::optional<RoomAction> roomActionNamed(const QString& name);
// The mute choice the sheet names: "8h", "1w", "always" or "until".
std::optional<MuteChoice> muteChoiceNamed(const QString& name);

struct RoomMenuEntry {
  RoomAction action;
  QString labelKey;
  QString key;  // "chat-room-" + suffix
  bool destructive = false;
  bool operator==(const RoomMenuEntry&) const = default;
};
// The menu of a room opened from its list row, at `now`.
QList<RoomMenuEntry> roomRowMenu(const ChatRoom& room, const QDateTime& now);

// What a room's row uncovers when dragged sideways, at `now`: from the start edge pin or unpin
// (nothing for a room the user archived), from the end edge mute or unmute, archive or
// unarchive, and delete.
struct RoomSwipeActions {
  QList<RoomMenuEntry> start;
  QList<RoomMenuEntry> end;
  bool operator==(const RoomSwipeActions&) const = default;
};
RoomSwipeActions roomSwipeActions(const ChatRoom& room, const QDateTime& now);

// The chat administration right: the profile grants "settings:write" at any reach (archives,
// room retention, announcement moderation). False without a profile.
bool canAdministerChat(const std::optional<core::MeProfile>& me);
// canAdministerChat of the signed-in user's profile; false while it loads or when it failed.
extern const platform::Provider<bool> hubSettingsWriteProvider;
// The signed-in user's id from the profile ("" while unknown).
extern const platform::Provider<QString> hubCurrentUserIdProvider;

// Carries out the room-list actions for the container's account through the chat service.
// Confirmations are the caller's (it calls perform only once the user agreed).
class RoomListActions {
 public:
  explicit RoomListActions(platform::ProviderContainer& container) : container_(&container) {}
  // Throws the service's ChatError; a leave without the user's own id is refused, nothing sent.
  QCoro::Task<RoomOutcome> perform(RoomAction action, ChatRoom room);
  // The mute sheet's selection (none: dismissed): changed only when the room's mute state or
  // mention setting differ afterwards.
  QCoro::Task<RoomOutcome> mute(ChatRoom room, std::optional<MuteSelection> selection);

 private:
  platform::ProviderContainer* container_;
};

}  // namespace tarn::chat::hub
