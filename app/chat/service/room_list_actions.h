#pragma once
// RoomListActions: the actions on one room that the room list and the room menu run
// themselves (pin, archive, mute, clear, delete the chat, leave), each through the room service
// and then into the account's room list (chatRoomsProvider): the list changes only after the
// server accepted the call. Questions and the mute sheet are asked through the screen's
// callbacks. A ChatError comes back in the result for the screen's toast, outcome none; other
// errors pass on. The mute sheet's answer reports changed only when the room's mute state or
// mention setting differ afterwards (a sheet closed on the same choice changes nothing).
// Threading: event loop only.

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_room.h"
#include "app/chat/service/message_actions.h"
#include "app/types/enums/chat_people_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::chat {

class ChatRoomsService;

using types::MuteChoice;
using types::RoomAction;
using types::RoomOutcome;

// The text sent as the mute's duration ("8h", "1w", "always"); none for until.
std::optional<QString> muteDurationText(MuteChoice choice);
// When a mute chosen at `now` ends locally: none for always.
std::optional<QDateTime> muteEnd(MuteChoice choice, const QDateTime& now, const std::optional<QDateTime>& until);

// The mute sheet's answer; no kind means unmute.
struct MuteSheetResult {
  std::optional<MuteChoice> kind;
  std::optional<QDateTime> until;
  std::optional<bool> mentionsNotify;
  bool operator==(const MuteSheetResult&) const = default;
};
// The listed room after the sheet's answer at `now`; unmuting keeps the mention setting.
ChatRoom mutedCopy(const ChatRoom& room, const MuteSheetResult& answer, const QDateTime& now);
// none: the sheet was dismissed.
using MuteAsk = std::function<QCoro::Task<std::optional<MuteSheetResult>>(ChatRoom room, QDateTime now)>;

struct RoomActionResult {
  RoomOutcome outcome = RoomOutcome::none;
  std::optional<ChatError> error;  // shown as the toast of its text key
};

class RoomListActions {
 public:
  struct Deps {
    std::shared_ptr<ChatRoomsService> rooms;
    std::function<void(const ChatRoom&)> upsertRoom;
    std::function<void(const QString& roomId)> removeRoom;
    std::function<void()> refreshHead;
    std::function<QDateTime()> now;
    ConfirmAsk confirm;
    MuteAsk askMute;
  };
  // The room service and the account's room list of the container; `confirm` and `askMute`
  // are the screen's.
  static Deps depsFrom(platform::ProviderContainer& container, ConfirmAsk confirm, MuteAsk askMute);

  explicit RoomListActions(Deps deps) : deps_(std::move(deps)) {}

  QCoro::Task<RoomActionResult> apply(ChatRoom room, RoomAction action, QString myUserId);
  QCoro::Task<RoomActionResult> mute(ChatRoom room);

 private:
  QCoro::Task<RoomOutcome> run(ChatRoom room, RoomAction action, QString myUserId);
  Deps deps_;
};

}  // namespace tarn::chat
