/*
 * Keeps two parts of an open room up to date: the banner of its running call, and the list of
 * others who have the room open along with its encryption state. Each `followScreen` compares room
 * ids; a new room drops the old state and opens the event feed anew, and in both cases the shown
 * values are worked out again. Feed events and timers also start requests, whose answers land in
 * members that the shown values are built from.
 */
#include "app/chat/room/parts/room_parts.h"

#include "app/call/phone/call_placer.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_events.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/room_extras_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>

namespace tarn::chat {
namespace {

// 15 seconds; the note written when an announcement fails names the same span and has to change
// with it.
constexpr platform::Millis kPresenceEvery{15000};
constexpr platform::Millis kBannerTick{1000};

QString displayNameOf(const std::optional<ChatRoomDetail>& detail, const QString& user) {
  // A member who is missing or whose name is blank is shown by the user id; `memberNameOrEmpty`
  // gives an empty text instead.
  if (detail)
    for (const ChatMember& m : detail->members)
      if (m.userId == user && !m.displayName.trimmed().isEmpty()) return m.displayName.trimmed();
  return user;
}

// The member's shown name; empty when the member is not known.
QString memberNameOrEmpty(const std::optional<ChatRoomDetail>& detail, const std::optional<QString>& user) {
  if (!detail || !user || user->isEmpty()) return {};
  for (const ChatMember& m : detail->members)
    if (m.userId == *user) return m.displayName.trimmed();
  return {};
}

}  // namespace

// --- the call banner ---------------------------------------------------------------------------

RoomCallBannerState::RoomCallBannerState(QObject* parent) : RoomScreenPart(Follow::everyChange, parent) {}

void RoomCallBannerState::setYouText(const QString& text) {
  if (text == youText_) return;
  youText_ = text;
  recompute();
}

void RoomCallBannerState::followScreen() {
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  if (!room) return;
  // Runs when the room differs from the one last followed. The id is stored first since the feed's
  // callback compares events with `roomId_`, and the old feed is let go before a new one opens.
  if (room->roomId() != roomId_) {
    roomId_ = room->roomId();
    loadedFor_.clear();
    call_.reset();
    feed_ = {};
    platform::AliveGuard alive = lifetime_.guard();
    if (std::shared_ptr<ChatEventFeed> feed = container().read(chatEventFeedProvider)) {
      feed_ = feed->open([this, alive](const ChatStreamItem& item) {
        if (!alive || item.kind != ChatStreamItem::Kind::event || item.type != u"chat.room_updated") return;
        if (item.text("room_id") != roomId_ || item.text("change") != QStringLiteral("call")) return;
        // The call's people or its end changed: read it again, and the room for a new call.
        loadedFor_.clear();
        // The known call is read by its own id, so its end can be seen even when the room no
        // longer names it as active. The emptied `loadedFor_` lets `followScreen` read the room's
        // active call again the next time it runs.
        if (call_) platform::detach(load(call_->id), QStringLiteral("chat room call"));
        if (const std::shared_ptr<ChatRoomState> room = screenRoom())
          platform::detach(room->loadDetail(), QStringLiteral("chat room detail"));
      });
    }
  }
  const std::optional<ChatRoomDetail>& detail = room->detail();
  const QString active = detail && detail->room.activeCallId ? *detail->room.activeCallId : QString();
  if (!active.isEmpty() && active != loadedFor_) {
    // Marked before the read starts, so further changes of the room during it do not start another
    // for the same call; a failed read clears the mark.
    loadedFor_ = active;
    platform::detach(load(active), QStringLiteral("chat room call"));
  }
  recompute();
}

void RoomCallBannerState::recompute() {
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  const std::optional<ChatRoomDetail> detail = room ? room->detail() : std::nullopt;
  const CallBannerView next = callBannerView(call_, myUserId_, detail, core::nowFor(*this).toUTC(), youText_);
  // The one-second tick runs only while the banner is shown, as the view is worked out from the
  // present time. `recompute` also ends it once there is nothing to show.
  if (next.shown && !tick_.isActive())
    tick_ = container().read(core::timersProvider)->periodic(kBannerTick, [this] { recompute(); });
  if (!next.shown) tick_.cancel();
  // An unchanged view stops here, so a tick that alters nothing emits no signal.
  if (next == view_) return;
  view_ = next;
  emit changed();
}

QCoro::Task<void> RoomCallBannerState::load(QString callId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatCollabService> collab = container().read(collabServiceProvider);
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<platform::Outcome<void>> readTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
    // The user's own id is asked for once and then kept; `recompute` passes it to the view next to
    // the call.
    if (myUserId_.isEmpty()) {
      QCoro::Task<QString> asking = api->group<RoomExtrasApi>().myUserId();
      const QString me = co_await std::move(asking);
      if (!alive) co_return;
      myUserId_ = me;
    }
    QCoro::Task<ChatCall> reading = collab->getChatCall(callId);
    const ChatCall call = co_await std::move(reading);
    if (!alive) co_return;
    call_ = call;
  });
  const platform::Outcome<void> read = co_await std::move(readTask);
  if (!alive) co_return;
  if (!read) {
    // The banner stays as it was; the next change of the room reads the call again.
    qWarning().noquote() << "[chat room] the room's call could not be read:" << platform::describeError(read.failure());
    loadedFor_.clear();
  }
  recompute();
}

void RoomCallBannerState::join(const QString& callId) {
  const QString id = callId.isEmpty() ? view_.callId : callId;
  if (id.isEmpty() || busy_) return;
  platform::detach(run(id, RoomCallAction::join), QStringLiteral("chat call join"));
}

void RoomCallBannerState::leave() {
  if (view_.callId.isEmpty() || busy_) return;
  platform::detach(run(view_.callId, RoomCallAction::leave), QStringLiteral("chat call leave"));
}

void RoomCallBannerState::end() {
  // Ending also needs `canEnd` from the current view; `leave` has no such condition.
  if (view_.callId.isEmpty() || busy_ || !view_.canEnd) return;
  platform::detach(run(view_.callId, RoomCallAction::end), QStringLiteral("chat call end"));
}

QCoro::Task<void> RoomCallBannerState::run(QString callId, RoomCallAction action) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  busy_ = true;
  emit changed();
  QCoro::Task<platform::Outcome<ChatCall>> actedTask =
      platform::outcomeOf([&] { return api->group<RoomCallsApi>().act(callId, action); });
  platform::Outcome<ChatCall> acted = co_await std::move(actedTask);
  if (!alive) co_return;
  std::optional<ChatCall> reply;
  if (acted) {
    reply = std::move(acted).value();
  } else if (const auto* e = platform::errorAs<ChatError>(acted.failure())) {
    emit toast(chatActionErrorKey(*e));
  } else {
    qWarning().noquote() << "[chat room] call action failed:" << platform::describeError(acted.failure());
    emit toast(QStringLiteral("app.chat.err.generic"));
  }
  busy_ = false;
  // Compared with `call_` as it is after the wait. A reply about some other call does not replace
  // the one in the banner: with call A held, a reply for B can still lead to dialling but leaves A
  // in place.
  if (reply && (!call_ || call_->id == reply->id)) call_ = reply;
  recompute();
  // `recompute` emits only for a changed view, so the end of `busy_` is signalled here separately.
  emit changed();
  // Only a join that came with a number goes on to dial. `busy_` is already released, so the
  // banner takes further actions while the phone dials, and a failed dial shows a toast but does
  // not undo the join.
  if (!reply || action != RoomCallAction::join || reply->dial.trimmed().isEmpty()) co_return;
  // The server counts the user in; the phone dials the call's conference.
  const std::shared_ptr<recents::CallPlacer> placer = container().read(recents::callPlacerProvider);
  QCoro::Task<platform::Outcome<void>> dialledTask =
      platform::outcomeOf([&] { return placer->dial(reply->dial.trimmed(), reply->video); });
  const platform::Outcome<void> dialled = co_await std::move(dialledTask);
  if (dialled || !alive) co_return;
  qWarning().noquote() << "[chat room] the call's number was not dialled:"
                       << platform::describeError(dialled.failure());
  emit toast(QStringLiteral("app.chat_collab.err_call_dial"));
}

// --- who else has the room open ------------------------------------------------------------------

RoomPresenceState::RoomPresenceState(QObject* parent) : RoomScreenPart(Follow::everyChange, parent) {}

void RoomPresenceState::followScreen() {
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  if (!room) return;
  if (room->roomId() != roomId_) {
    roomId_ = room->roomId();
    viewerIds_.clear();
    feed_ = {};
    platform::AliveGuard alive = lifetime_.guard();
    if (std::shared_ptr<ChatEventFeed> feed = container().read(chatEventFeedProvider)) {
      feed_ = feed->open([this, alive](const ChatStreamItem& item) {
        if (!alive || item.kind != ChatStreamItem::Kind::event || item.type != u"chat.room_updated") return;
        if (item.text("room_id") != roomId_) return;
        const std::optional<QString> change = item.text("change");
        // Announcing is also how the list is fetched: the reply to `announcePresence` carries the
        // current viewers.
        if (change == QStringLiteral("presence")) announce();
        // The room's settings (its encryption among them) are read again.
        const std::shared_ptr<ChatRoomState> room = screenRoom();
        if (change == QStringLiteral("settings") && room)
          platform::detach(room->loadDetail(), QStringLiteral("chat room detail"));
      });
    }
    // The new timer takes the old one's place, and an announcement is asked for at once rather
    // than after the first 15 seconds.
    every_ = container().read(core::timersProvider)->periodic(kPresenceEvery, [this] { announce(); });
    announce();
  }
  QStringList names;
  for (const QString& id : viewerIds_) names.append(displayNameOf(room->detail(), id));
  const bool encrypted = room->e2eEnabled().value_or(false);
  // The screen asks this device's session once per room and follows its keys.
  const bool waiting = encrypted && screen_->holdsGroup() == false;
  // The peer's name is looked up only while waiting; otherwise it stays empty, so a changed name
  // does not cause a signal by itself.
  const std::optional<ChatRoomDetail> detail = room->detail();
  const QString waitingName =
      waiting ? memberNameOrEmpty(detail, detail ? detail->room.peerUserId : std::nullopt) : QString();
  // All four values are compared before any is stored, so a repeated announcement with the same
  // answer emits nothing.
  if (names == viewers_ && encrypted == encrypted_ && waiting == waiting_ && waitingName == waitingName_) return;
  viewers_ = names;
  encrypted_ = encrypted;
  waiting_ = waiting;
  waitingName_ = waitingName;
  emit changed();
}

void RoomPresenceState::announce() {
  // An announcement asked for while one is under way is dropped, not queued; the timer brings the
  // next.
  if (roomId_.isEmpty() || running_) return;
  platform::detach(runAnnounce(roomId_), QStringLiteral("chat room presence"));
}

QCoro::Task<void> RoomPresenceState::runAnnounce(QString roomId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  running_ = true;
  QCoro::Task<platform::Outcome<void>> announcedTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
    if (myUserId_.isEmpty()) {
      QCoro::Task<QString> asking = api->group<RoomExtrasApi>().myUserId();
      const QString me = co_await std::move(asking);
      if (!alive) co_return;
      myUserId_ = me;
    }
    QCoro::Task<RoomPresenceView> announcing = service->announcePresence(roomId);
    const RoomPresenceView view = co_await std::move(announcing);
    if (!alive) co_return;
    // Released before the room is compared, so that an answer for a room already left does not
    // block later announcements. Such an answer is then thrown away, as its viewers belong to the
    // old room.
    running_ = false;
    if (roomId != roomId_) co_return;
    QStringList others;
    // The user's own id and repeats are left out: [a, me, a, b] becomes [a, b].
    for (const QString& id : view.viewers)
      if (id != myUserId_ && !others.contains(id)) others.append(id);
    viewerIds_ = others;
    if (screen_) screen_->heading()->setPeerPresence(view.peer);
    followScreen();
  });
  const platform::Outcome<void> announced = co_await std::move(announcedTask);
  if (!announced) {
    platform::noteHandledFailure("chat.message", "the presence announcement was lost; the next one comes within 15 s",
                                 announced.failure());
    // The last known viewers stay as they were; the flag has to be reset, or `announce` would turn
    // away every later call.
    if (alive) running_ = false;
  }
}

}  // namespace tarn::chat
