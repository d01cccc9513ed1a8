/*
 * Decides which actions a room's row offers and carries out the chosen one. The menu and swipe
 * builders depend only on the room and the given time, and the name lookups turn the screen's
 * strings back into enum values. RoomListActions then builds a chat service whose questions are
 * already answered, awaits it, and turns an error in the result into an exception.
 */
#include "app/chat/hub/room_list_actions.h"

#include "app/chat/model/chat_error.h"
#include "app/core/state/me_profile_state.h"
#include "app/types/enums/enum_traits.h"

#include <algorithm>
#include <array>

namespace tarn::chat::hub {

namespace {

// The actions roomActionNamed() accepts; a valid RoomAction name outside this list is refused.
constexpr std::array kListActions{RoomAction::pin,    RoomAction::unpin,      RoomAction::mute,
                                  RoomAction::unmute, RoomAction::archive,    RoomAction::unarchive,
                                  RoomAction::clear,  RoomAction::deleteChat, RoomAction::leave};

// The service with every question already answered: yes, and the sheet's selection.
chat::RoomListActions::Deps answeredDeps(platform::ProviderContainer& c, std::optional<MuteSelection> selection) {
  ConfirmAsk agreed = [](ConfirmRequest) -> QCoro::Task<bool> { co_return true; };
  MuteAsk chosen = [selection](ChatRoom, QDateTime) -> QCoro::Task<std::optional<MuteSheetResult>> {
    std::optional<MuteSheetResult> answer = selection;  // co_return would move the capture
    co_return answer;
  };
  // The service asks through these callbacks, so no second dialog appears after the one the sheet
  // has already shown.
  return chat::RoomListActions::depsFrom(c, std::move(agreed), std::move(chosen));
}

// The service reports failure inside its result; callers here get it as a thrown error, so an
// outcome is returned only when there was none.
RoomOutcome outcomeOf(const RoomActionResult& result) {
  if (result.error) throw *result.error;
  return result.outcome;
}

}  // namespace

std::optional<RoomAction> roomActionNamed(const QString& name) {
  const std::optional<RoomAction> a = types::fromName<RoomAction>(name);
  if (!a || std::find(kListActions.begin(), kListActions.end(), *a) == kListActions.end()) return std::nullopt;
  return a;
}

// A choice with no duration text is matched as "until", the others by their own text. An unknown
// name gives nullopt.
std::optional<MuteChoice> muteChoiceNamed(const QString& name) {
  for (MuteChoice c : types::allMembers<MuteChoice>())
    if (muteDurationText(c).value_or(QStringLiteral("until")) == name) return c;
  return std::nullopt;
}

// Entries come out in display order. An archived group that is neither pinned nor muted, with
// canLeave unset, gets mute, unarchive, clear, deleteChat and leave. Pin is withheld from archived
// rooms, but unpin stays for one that is still pinned.
QList<RoomMenuEntry> roomRowMenu(const ChatRoom& room, const QDateTime& now) {
  QList<RoomMenuEntry> out;
  auto add = [&out](RoomAction a, const char* label, const char* suffix, bool destructive = false) {
    out.append({a, QString::fromLatin1(label), QStringLiteral("chat-room-") + QLatin1String(suffix), destructive});
  };
  if (!room.myPinnedAt && !room.myArchivedAt) add(RoomAction::pin, "app.chat_x.pin_chat", "pin");
  if (room.myPinnedAt) add(RoomAction::unpin, "app.chat_x.unpin_chat", "unpin");
  if (room.isMutedAt(now))
    add(RoomAction::unmute, "app.chat_x.unmute", "unmute");
  else
    add(RoomAction::mute, "app.chat_x.mute_title", "mute");
  if (!room.myArchivedAt)
    add(RoomAction::archive, "app.chat_x.archive_chat", "archive");
  else
    add(RoomAction::unarchive, "app.chat_x.unarchive_chat", "unarchive");
  add(RoomAction::clear, "app.chat_x.clear", "clear");
  add(RoomAction::deleteChat, "app.chat_x.delete_chat", "deleteChat", true);
  // An unset canLeave counts as allowed; only an explicit false hides the entry. Direct chats
  // never offer it.
  if (!room.isDirect() && room.canLeave != std::optional<bool>(false))
    add(RoomAction::leave, "app.chat.leave", "leave", true);
  return out;
}

// A pinned, muted room that is not archived gives unpin at the start, then unmute, archive and
// delete at the end. The delete key ends in "delete" here but in "deleteChat" in the menu, so the
// two are not interchangeable.
RoomSwipeActions roomSwipeActions(const ChatRoom& room, const QDateTime& now) {
  RoomSwipeActions out;
  auto entry = [](RoomAction a, const char* label, const char* id, bool destructive = false) {
    return RoomMenuEntry{a, QString::fromLatin1(label), QStringLiteral("chat-swipe-") + QLatin1String(id), destructive};
  };
  if (!room.myArchivedAt)
    out.start.append(room.myPinnedAt ? entry(RoomAction::unpin, "app.chat_x.unpin_chat", "unpin")
                                     : entry(RoomAction::pin, "app.chat_x.pin_chat", "pin"));
  out.end.append(room.isMutedAt(now) ? entry(RoomAction::unmute, "app.chat_x.unmute", "unmute")
                                     : entry(RoomAction::mute, "app.chat_x.mute", "mute"));
  out.end.append(room.myArchivedAt ? entry(RoomAction::unarchive, "app.chat_x.unarchive_short", "unarchive")
                                   : entry(RoomAction::archive, "app.chat_x.archive_short", "archive"));
  out.end.append(entry(RoomAction::deleteChat, "app.chat_x.delete_short", "delete", true));
  return out;
}

// Watches the profile, so the id is worked out again when the profile changes.
const platform::Provider<QString> hubCurrentUserIdProvider(QStringLiteral("hubCurrentUserIdProvider"),
                                                           [](platform::Ref& ref) {
                                                             const std::optional<core::MeProfile> me =
                                                                 ref.watch(types::meProfileProvider);
                                                             return me ? me->userId : QString();
                                                           });

// Compares the grant's key alone; one matching grant is enough, whatever else it holds.
bool canAdministerChat(const std::optional<core::MeProfile>& me) {
  if (!me) return false;
  for (const core::PermissionGrant& g : me->permissions)
    if (g.key == u"settings:write") return true;
  return false;
}

const platform::Provider<bool> hubSettingsWriteProvider(QStringLiteral("hubSettingsWriteProvider"),
                                                        [](platform::Ref& ref) {
                                                          return canAdministerChat(ref.watch(types::meProfileProvider));
                                                        });

// Has no mute selection to pass on, so a mute question from the service would be answered as
// dismissed; mute() is the call that carries a choice.
QCoro::Task<RoomOutcome> RoomListActions::perform(RoomAction action, ChatRoom room) {
  chat::RoomListActions actions(answeredDeps(*container_, std::nullopt));
  // Only a leave names the user (reading the profile needs a signed-in account).
  const QString myId = action == RoomAction::leave ? container_->read(hubCurrentUserIdProvider).trimmed() : QString();
  // The service object is a local of this coroutine and lives in its frame, so it has to be
  // awaited here and not handed out as a bare task.
  QCoro::Task<RoomActionResult> running = actions.apply(std::move(room), action, myId);
  const RoomActionResult result = co_await std::move(running);
  co_return outcomeOf(result);
}

// An empty selection is passed through as the sheet's dismissal, not as an unmute. Errors are
// thrown just as in perform().
QCoro::Task<RoomOutcome> RoomListActions::mute(ChatRoom room, std::optional<MuteSelection> selection) {
  chat::RoomListActions actions(answeredDeps(*container_, std::move(selection)));
  QCoro::Task<RoomActionResult> running = actions.mute(std::move(room));
  const RoomActionResult result = co_await std::move(running);
  co_return outcomeOf(result);
}

}  // namespace tarn::chat::hub
