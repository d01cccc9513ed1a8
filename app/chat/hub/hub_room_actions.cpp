/*
 * Turns menu and sheet choices for a room into running tasks and reports how they end.
 * chooseRoomAction decides whether a choice needs a sheet first; performRoomAction and the two
 * mute methods check their input, copy the room and start a coroutine on RoomListActions. They all
 * hand it to runRoomTask, which waits for the end, maps a failure to a text key and emits the
 * hub's roomActionDone.
 */
#include "app/chat/hub/hub_room_actions.h"

#include "app/chat/hub/hub_navigation.h"
#include "app/chat/hub/messages_hub_state.h"
#include "app/chat/hub/room_list_actions.h"
#include "app/chat/model/chat_error.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QPointer>

namespace tarn::chat::hub {

HubRoomActions::HubRoomActions(MessagesHubState& hub) : QObject(&hub), hub_(hub) {}

QVariantList HubRoomActions::roomMenu(const QString& roomId, int) const {
  const ChatRoom* room = hub_.roomById(roomId);
  if (!room) return {};
  QVariantList out;
  // The name put under "value" is what chooseRoomAction and performRoomAction take back as their
  // action.
  for (const RoomMenuEntry& e : roomRowMenu(*room, core::nowFor(hub_).toUTC()))
    out.append(QVariantMap{{QStringLiteral("value"), memberName(e.action)},
                           {QStringLiteral("labelKey"), e.labelKey},
                           {QStringLiteral("key"), e.key},
                           {QStringLiteral("destructive"), e.destructive}});
  return out;
}

// The room comes from the navigation's open sheet, so the sheet must be opened before this is
// asked. Without a known room the defaults answer: not muted, mentions notify.
RoomMuteLook HubRoomActions::muteState() const {
  const ChatRoom* room = hub_.roomById(hub_.navigation()->sheetRoomId());
  if (!room) return {};
  return {room->isMutedAt(core::nowFor(hub_).toUTC()), room->myMentionsNotify.value_or(true)};
}

// QCoro tasks start when they are created, so the action may already be under way when it arrives
// here. This method only follows it to its end.
void HubRoomActions::runRoomTask(const QString& roomId, QCoro::Task<int> task) {
  QPointer<MessagesHubState> self(&hub_);
  // The lambda captures nothing and takes all it needs as parameters: parameters live in the
  // coroutine's frame, while captures would die with the temporary lambda at the first suspension.
  platform::detach(
      [](QCoro::Task<int> task, QPointer<MessagesHubState> self, QString roomId) -> QCoro::Task<void> {
        QString outcome = memberName(RoomOutcome::none);
        QString key;
        QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
          const int done = co_await std::move(task);
          outcome = memberName(RoomOutcome(done));
        });
        const platform::Outcome<void> ran = co_await std::move(attempt);
        // A ChatError becomes a text without being noted as a handled failure; other failures are
        // noted as well. In both cases the outcome stays "none". After a success the key stays
        // empty.
        if (const auto* e = platform::errorAs<ChatError>(ran.failure())) {
          key = e->code == u"VELK-CHAT-PIN-LIMIT" ? QStringLiteral("app.chat_x.err_pin_limit")
                                                  : QStringLiteral("app.chat_ctl.failed");
        } else if (!ran) {
          platform::noteHandledFailure("chat.hub", "the room action failed; the hub says so", ran.failure());
          key = QStringLiteral("app.chat_ctl.failed");
        }
        // The hub may have been destroyed during the wait, and then no one is told.
        if (self) emit self->roomActionDone(roomId, outcome, key);
      }(std::move(task), self, roomId),
      QStringLiteral("[chat] room action"));
}

void HubRoomActions::performRoomAction(const QString& roomId, const QString& action) {
  const ChatRoom* room = hub_.roomById(roomId);
  const std::optional<RoomAction> a = roomActionNamed(action);
  if (!hub_.started() || !room || !a) return;
  // The room is passed by value, because the pointer from roomById belongs to the hub's list,
  // which may change while the task waits.
  runRoomTask(roomId, [](platform::ProviderContainer* c, RoomAction a, ChatRoom room) -> QCoro::Task<int> {
    RoomListActions actions(*c);
    QCoro::Task<RoomOutcome> running = actions.perform(a, std::move(room));
    co_return int(co_await std::move(running));
  }(&hub_.container(), *a, *room));
}

void HubRoomActions::chooseRoomAction(const QString& roomId, const QString& action) {
  if (action == u"mute") return hub_.navigation()->openRoomSheet(QStringLiteral("mute"), roomId);
  // The action travels in the sheet's name: "leave" opens "confirm:leave".
  if (action == u"clear" || action == u"deleteChat" || action == u"leave")
    return hub_.navigation()->openRoomSheet(QStringLiteral("confirm:") + action, roomId);
  hub_.navigation()->setSheet({});
  performRoomAction(roomId, action);
}

void HubRoomActions::muteRoom(const QString& roomId, const QString& choice, bool mentionsNotify) {
  const ChatRoom* room = hub_.roomById(roomId);
  if (!hub_.started() || !room) return;
  MuteSelection selection;
  selection.kind = muteChoiceNamed(choice);
  selection.mentionsNotify = mentionsNotify;
  // An empty choice goes through with no kind set, which means unmute. An unknown name is dropped
  // without a notice, and so is "until", because this call brings no date for it.
  if (!choice.isEmpty() && (!selection.kind || *selection.kind == MuteChoice::until)) return;
  runRoomTask(roomId, [](platform::ProviderContainer* c, ChatRoom room, MuteSelection s) -> QCoro::Task<int> {
    RoomListActions actions(*c);
    QCoro::Task<RoomOutcome> running = actions.mute(std::move(room), s);
    co_return int(co_await std::move(running));
  }(&hub_.container(), *room, selection));
}

bool HubRoomActions::muteRoomUntil(const QString& roomId, int year, int month, int day, int hour, int minute,
                                   double openedAtMs, bool mentionsNotify) {
  const ChatRoom* room = hub_.roomById(roomId);
  if (!hub_.started() || !room) return false;
  const QDateTime until(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
  // An impossible date such as 30 February is refused like a past one. The limit is the sheet's
  // opening, not the clock now: for a sheet opened at 14:00:30, 14:00 is refused and 14:01
  // accepted, however long the user took.
  if (!until.isValid() || until.toMSecsSinceEpoch() <= qint64(openedAtMs)) {
    emit hub_.roomActionDone(roomId, {}, QStringLiteral("app.chat_x.mute_past"));
    return false;
  }
  MuteSelection selection;
  selection.kind = MuteChoice::until;
  selection.until = until;
  selection.mentionsNotify = mentionsNotify;
  runRoomTask(roomId, [](platform::ProviderContainer* c, ChatRoom room, MuteSelection s) -> QCoro::Task<int> {
    RoomListActions actions(*c);
    QCoro::Task<RoomOutcome> running = actions.mute(std::move(room), s);
    co_return int(co_await std::move(running));
  }(&hub_.container(), *room, selection));
  // True means that the mute was started; its result follows through roomActionDone.
  return true;
}

}  // namespace tarn::chat::hub
