/*
 * Works out what a room's header shows beside its title: in a direct room the peer's status and
 * absence, and for the open room the announcement, muted and quiet marks. followScreen() and the
 * presence watcher both lead to update(), which derives its values anew and emits changed() only
 * when one differs. Quiet hours come separately: update() starts readQuiet() once for a newly
 * opened room, and that sets quiet_ by itself.
 */
#include "app/chat/room/room_header_state.h"

#include "app/chat/hub/room_list_actions.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/room_extras_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLocale>

namespace tarn::chat {

// A call outranks the rest, then comes the person's own note, then the plain status. Note "Lunch"
// with emoji "🍕" gives "🍕 Lunch"; an emoji without a note is not shown. The mobile wording applies
// only to the available status.
PeerStatusLine peerStatusLine(const contacts::DirectoryPresence& presence) {
  if (presence.onCall) return {QStringLiteral("app.presence.on_call"), QString()};
  const QString key = presence.onMobile && presence.status == contacts::PresenceStatus::available
                          ? QStringLiteral("app.presence.available_mobile")
                          : QStringLiteral("app.presence.") + contacts::presenceWireName(presence.status);
  const QString note = presence.note.value_or(QString()).trimmed();
  const QString emoji = presence.emoji.value_or(QString()).trimmed();
  if (note.isEmpty()) return {key, QString()};
  return {key, emoji.isEmpty() ? note : emoji + u' ' + note};
}

RoomHeaderState::RoomHeaderState(QObject* parent) : RoomScreenPart(Follow::everyChange, parent) {}

void RoomHeaderState::followScreen() {
  // Read in the room's scope; the presence map only when something else already holds it.
  if (screen_ && !watching_) setContainer(&screen_->container());
  // Tried again on each pass until the provider exists; watching_ then keeps a second watcher from
  // being added.
  if (!watching_ && screen_ && container().exists(contacts::directoryPresenceProvider)) {
    watching_ = true;
    watch(contacts::directoryPresenceProvider, [this](const contacts::DirectoryPresenceState& p) {
      presence_ = p;
      update();
    });
    return;
  }
  update();
}

QCoro::Task<void> RoomHeaderState::readQuiet(QString roomId) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
    QCoro::Task<bool> reading = api->group<RoomExtrasApi>().quietNow();
    const bool quiet = co_await std::move(reading);
    // If the user went from room A to room B meanwhile, A's answer is dropped, as B has its own
    // request. alive is tested first because the names after it are members of this object.
    if (!alive || roomId != quietRoom_ || quiet == quiet_) co_return;
    quiet_ = quiet;
    emit changed();
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    // Without the settings no mark is shown; the next room reads them again.
    platform::noteHandledFailure("chat.room", "quiet hours not read; no mark shown", ran.failure());
  }
}

void RoomHeaderState::update() {
  const std::shared_ptr<ChatRoomState> opened = screenRoom();
  if (opened && opened->roomId() != quietRoom_) {
    // Set before the request starts: update() runs many times for one room and would otherwise ask
    // each time, and readQuiet() compares its answer with this id.
    quietRoom_ = opened->roomId();
    platform::detach(readQuiet(quietRoom_), QStringLiteral("chat quiet hours"));
  }
  std::optional<ChatMember> peer;
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  if (screen_ && screen_->standing()->direct() && room && room->detail()) {
    for (const ChatMember& m : room->detail()->members)
      if (m.userId != screen_->myUserId()) {
        peer = m;
        break;
      }
  }
  std::optional<PeerStatusLine> status;
  QString away;
  if (peer) {
    if (const contacts::DirectoryPresence* p = presence_.presence.find(peer->userId)) status = peerStatusLine(*p);
    const QDateTime now = core::nowFor(*this);
    // An absence that has already ended leaves away empty.
    if (peer->outOfOfficeUntil && peer->outOfOfficeUntil->dateTime() > now)
      away = QLocale().toString(peer->outOfOfficeUntil->dateTime().toLocalTime().date(), QLocale::ShortFormat);
  }
  // The list's entry carries the user's own marks; a room not listed has its detail's.
  std::optional<ChatRoom> entry;
  if (screen_ && room) {
    const ChatRoomsState list = screen_->container().read(chatRoomsProvider);
    if (const int at = list.indexOf(room->roomId()); at >= 0)
      entry = list.rooms.at(at);
    else if (room->detail())
      entry = room->detail()->room;
  }
  const bool announcement = entry && entry->roomType == u"announcement";
  const bool muted = entry && entry->isMutedAt(core::nowFor(*this));
  // quiet_ is not compared, since readQuiet() emits for it.
  if (status == status_ && away == awayUntil_ && announcement == announcement_ && muted == muted_) return;
  status_ = status;
  awayUntil_ = away;
  announcement_ = announcement;
  muted_ = muted;
  emit changed();
}

}  // namespace tarn::chat
