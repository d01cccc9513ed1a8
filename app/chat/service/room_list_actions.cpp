/*
 * Carries one room action through its question, if it has one, then the server call, then the list
 * callbacks. apply wraps run, and run hands muting on to mute, which a caller may also start
 * directly. mute returns a ChatError inside its result, run throws it again and apply catches it,
 * so both entry points report it the same way. For a timed mute, muteDurationText gives the form
 * that is sent and muteEnd the form kept locally. The tasks read deps_ again after they resume, so
 * the object must outlive them.
 */
#include "app/chat/service/room_list_actions.h"

#include "app/chat/model/chat_rooms.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

namespace tarn::chat {

std::optional<QString> muteDurationText(MuteChoice choice) {
  switch (choice) {
    case MuteChoice::hours8:
      return QStringLiteral("8h");
    case MuteChoice::week:
      return QStringLiteral("1w");
    case MuteChoice::always:
      return QStringLiteral("always");
    case MuteChoice::until:
      // No fixed text fits a chosen end; mute passes that time to setRoomNotify as a separate
      // argument.
      return std::nullopt;
  }
  // Reached only by a value outside the listed choices.
  return std::nullopt;
}

// Works out the local end without waiting for the server. With now at 22:00, hours8 adds 28800
// seconds and gives 06:00 the next day. An empty result stands for a mute without an end, which is
// how mutedCopy reads it.
std::optional<QDateTime> muteEnd(MuteChoice choice, const QDateTime& now, const std::optional<QDateTime>& until) {
  switch (choice) {
    case MuteChoice::hours8:
      return now.addSecs(8 * 3600);
    case MuteChoice::week:
      return now.addDays(7);
    case MuteChoice::always:
      return std::nullopt;
    case MuteChoice::until:
      return until;
  }
  return std::nullopt;
}

ChatRoom mutedCopy(const ChatRoom& room, const MuteSheetResult& answer, const QDateTime& now) {
  ChatRoomChange change;
  change.myMuted = answer.kind.has_value();
  // Left unset on unmute or when the sheet gave no mention answer, so the change carries no new
  // mention setting.
  if (answer.kind && answer.mentionsNotify) change.myMentionsNotify = *answer.mentionsNotify;
  const std::optional<QDateTime> end = answer.kind ? muteEnd(*answer.kind, now, answer.until) : std::nullopt;
  // The end is either set or explicitly cleared. Going from an 8h mute to always or to unmuted
  // therefore leaves no old end on the copy.
  if (end)
    change.myMutedUntil = ChatTime::fromDateTime(end->toUTC());
  else
    change.clearMyMutedUntil = true;
  return room.copyWith(change);
}

RoomListActions::Deps RoomListActions::depsFrom(platform::ProviderContainer& container, ConfirmAsk confirm,
                                                MuteAsk askMute) {
  Deps deps;
  deps.rooms = container.read(roomServiceProvider);
  // The callbacks capture this pointer, so the container must outlive the returned Deps. The room
  // service is read once here, while the list's notifier is looked up on each call.
  platform::ProviderContainer* c = &container;
  deps.upsertRoom = [c](const ChatRoom& room) { c->readNotifier(chatRoomsProvider).upsert(room); };
  deps.removeRoom = [c](const QString& roomId) { c->readNotifier(chatRoomsProvider).removeRoom(roomId); };
  deps.refreshHead = [c] { c->readNotifier(chatRoomsProvider).refreshHead(); };
  deps.now = [] { return platform::systemClock().now(); };
  deps.confirm = std::move(confirm);
  deps.askMute = std::move(askMute);
  return deps;
}

// The parameters are values because the coroutine suspends: references to the caller's objects
// could dangle by the time it resumes.
QCoro::Task<RoomActionResult> RoomListActions::apply(ChatRoom room, RoomAction action, QString myUserId) {
  RoomActionResult result;
  try {
    QCoro::Task<RoomOutcome> running = run(room, action, myUserId);
    result.outcome = co_await std::move(running);
  } catch (const ChatError& e) {
    // Only a ChatError is turned into a result; any other exception leaves through the awaiting
    // caller.
    result.outcome = RoomOutcome::none;
    result.error = e;
  }
  co_return result;
}

// Every list callback comes after the awaited service call, so a call that throws leaves the list
// as it was. upsertRoom, removeRoom and refreshHead may be empty, but rooms must be set, and
// confirm too for clear, deleteChat and leave.
QCoro::Task<RoomOutcome> RoomListActions::run(ChatRoom room, RoomAction action, QString myUserId) {
  const std::shared_ptr<ChatRoomsService> rooms = deps_.rooms;
  const QString id = room.id;
  switch (action) {
    case RoomAction::pin:
    case RoomAction::unpin:
    case RoomAction::archive:
    case RoomAction::unarchive: {
      // Just one of the two flags gets a value and the other stays empty. For unpin, pinned is
      // false and archived is empty.
      std::optional<bool> pinned;
      std::optional<bool> archived;
      if (action == RoomAction::pin || action == RoomAction::unpin)
        pinned = action == RoomAction::pin;
      else
        archived = action == RoomAction::archive;
      QCoro::Task<ChatRoom> setting = rooms->setRoomListFlags(id, pinned, archived);
      const ChatRoom updated = co_await std::move(setting);
      // This call returns the updated room, so that copy is listed as it is and no refreshHead is
      // needed to complete it.
      if (deps_.upsertRoom) deps_.upsertRoom(updated);
      co_return RoomOutcome::changed;
    }
    case RoomAction::mute: {
      QCoro::Task<RoomActionResult> muting = mute(room);
      const RoomActionResult r = co_await std::move(muting);
      // mute has caught the error already; throwing it again brings it to the catch in apply, the
      // same path the other actions use.
      if (r.error) throw *r.error;
      co_return r.outcome;
    }
    case RoomAction::unmute: {
      QCoro::Task<void> setting = rooms->setRoomNotify(id, false);
      co_await std::move(setting);
      // setRoomNotify returns nothing, so the caller's copy is patched and listed at once, then
      // the head is refreshed. The end is reset with the flag, so no end remains on an unmuted
      // room.
      ChatRoom updated = room;
      updated.myMuted = false;
      updated.myMutedUntil.reset();
      if (deps_.upsertRoom) deps_.upsertRoom(updated);
      if (deps_.refreshHead) deps_.refreshHead();
      co_return RoomOutcome::changed;
    }
    case RoomAction::clear: {
      QCoro::Task<bool> asking =
          deps_.confirm({QStringLiteral("app.chat_x.clear_title"), QStringLiteral("app.chat_x.clear_body"),
                         QStringLiteral("app.chat_x.clear")});
      // A declined question ends here with outcome none and no error, before anything is sent.
      if (!co_await std::move(asking)) co_return RoomOutcome::none;
      QCoro::Task<qint64> clearing = rooms->clearRoom(id, false);
      const qint64 clearedSeq = co_await std::move(clearing);
      ChatRoom updated = room;
      updated.unread = 0;
      updated.myMentionUnread = 0;
      // The seq the server cleared up to is kept on the room, and both unread counts drop to zero.
      // The room itself stays listed.
      updated.myClearedSeq = clearedSeq;
      if (deps_.upsertRoom) deps_.upsertRoom(updated);
      if (deps_.refreshHead) deps_.refreshHead();
      co_return RoomOutcome::cleared;
    }
    case RoomAction::deleteChat: {
      QCoro::Task<bool> asking =
          deps_.confirm({QStringLiteral("app.chat_x.delete_chat_title"), QStringLiteral("app.chat_x.delete_chat_body"),
                         QStringLiteral("app.chat_x.delete_chat")});
      if (!co_await std::move(asking)) co_return RoomOutcome::none;
      // The same call as for clear, but with true as its second argument. The returned seq is not
      // needed because the room leaves the list.
      QCoro::Task<qint64> clearing = rooms->clearRoom(id, true);
      (void)co_await std::move(clearing);
      if (deps_.removeRoom) deps_.removeRoom(id);
      co_return RoomOutcome::gone;
    }
    case RoomAction::leave: {
      QCoro::Task<bool> asking =
          deps_.confirm({QStringLiteral("app.chat_x.leave_title"), QStringLiteral("app.chat_x.leave_body"),
                         QStringLiteral("app.chat.leave")});
      if (!co_await std::move(asking)) co_return RoomOutcome::none;
      QCoro::Task<void> leaving = rooms->leaveRoom(id, myUserId);
      co_await std::move(leaving);
      if (deps_.removeRoom) deps_.removeRoom(id);
      co_return RoomOutcome::gone;
    }
    default:
      // The room screen runs the others itself.
      co_return RoomOutcome::none;
  }
}

QCoro::Task<RoomActionResult> RoomListActions::mute(ChatRoom room) {
  RoomActionResult result;
  // Taken once, before the sheet opens: the sheet and mutedCopy get the same moment, so a local 8h
  // end counts from the opening of the sheet.
  const QDateTime now = deps_.now ? deps_.now() : platform::systemClock().now();
  // Without a sheet to ask, or when it is dismissed below, the result stays at its default:
  // outcome none, no error, nothing sent.
  if (!deps_.askMute) co_return result;
  QCoro::Task<std::optional<MuteSheetResult>> asking = deps_.askMute(room, now);
  const std::optional<MuteSheetResult> choice = co_await std::move(asking);
  if (!choice) co_return result;
  const std::shared_ptr<ChatRoomsService> rooms = deps_.rooms;
  try {
    if (!choice->kind) {
      QCoro::Task<void> setting = rooms->setRoomNotify(room.id, false);
      co_await std::move(setting);
    } else {
      const MuteChoice kind = *choice->kind;
      std::optional<ChatTime> until;
      // The end is sent only for the until choice; the other kinds go out with their duration text
      // alone.
      if (kind == MuteChoice::until && choice->until) until = ChatTime::fromDateTime(*choice->until);
      QCoro::Task<void> setting =
          rooms->setRoomNotify(room.id, true, muteDurationText(kind), choice->mentionsNotify, until);
      co_await std::move(setting);
    }
  } catch (const ChatError& e) {
    result.error = e;
    // Returns before the list is touched, so a failed call leaves the room's listed mute state
    // alone.
    co_return result;
  }
  const ChatRoom updated = mutedCopy(room, *choice, now);
  if (deps_.upsertRoom) deps_.upsertRoom(updated);
  if (deps_.refreshHead) deps_.refreshHead();
  // Compares the state before and after rather than trusting that an answer means a change.
  // Choosing always on a room already muted without an end gives none, while choosing 8h again
  // moves the end and gives changed.
  const bool changed = updated.myMuted != room.myMuted || updated.myMutedUntil != room.myMutedUntil ||
                       updated.myMentionsNotify != room.myMentionsNotify;
  result.outcome = changed ? RoomOutcome::changed : RoomOutcome::none;
  co_return result;
}

}  // namespace tarn::chat
