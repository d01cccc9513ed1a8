/*
 * Works out what a direct room shows about its other member: a presence line and, while they are
 * out of office, the date it lasts until. followScreen starts one watch on the presence map once
 * that map exists; until then, and after the watch is set, it recomputes from the copy held in
 * presence_. Both paths end in update, which emits changed() only when a result differs from the
 * stored one.
 */
#include "app/chat/room/room_peer.h"

#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/support/clock_providers.h"

#include <QtCore/QLocale>

namespace tarn::chat {

PeerStatusLine peerStatusLine(const contacts::DirectoryPresence& presence) {
  if (presence.onCall) return {QStringLiteral("app.presence.on_call"), QString()};
  // Only an available person gets the mobile wording; with another status, being on a mobile
  // changes nothing.
  const QString key = presence.onMobile && presence.status == contacts::PresenceStatus::available
                          ? QStringLiteral("app.presence.available_mobile")
                          : QStringLiteral("app.presence.") + contacts::presenceWireName(presence.status);
  const QString note = presence.note.value_or(QString()).trimmed();
  const QString emoji = presence.emoji.value_or(QString()).trimmed();
  // An emoji without a note is dropped, so the second part is empty or begins with real text.
  if (note.isEmpty()) return {key, QString()};
  return {key, emoji.isEmpty() ? note : emoji + u' ' + note};
}

RoomPeerState::RoomPeerState(QObject* parent) : RoomScreenPart(Follow::everyChange, parent) {}

void RoomPeerState::followScreen() {
  // The presence map is read only when something else already holds it (in the room's scope).
  if (!watching_ && screen_ && screen_->container().exists(contacts::directoryPresenceProvider)) {
    // Set before watch, so that a followScreen call from then on goes straight to update and adds
    // no second watch.
    watching_ = true;
    setContainer(&screen_->container());
    watch(contacts::directoryPresenceProvider, [this](const contacts::DirectoryPresenceState& p) {
      presence_ = p;
      update();
    });
    return;
  }
  update();
}

void RoomPeerState::update() {
  std::optional<ChatMember> peer;
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  if (screen_ && screen_->direct() && room && room->detail()) {
    for (const ChatMember& m : room->detail()->members)
      if (m.userId != screen_->myUserId()) {
        peer = m;
        break;
      }
  }
  std::optional<PeerStatusLine> status;
  QString away;
  if (peer) {
    const auto found = presence_.presence.constFind(peer->userId);
    if (found != presence_.presence.constEnd()) status = peerStatusLine(*found);
    const QDateTime now = core::nowFor(*this);
    // An end that has passed leaves the date empty, but the clock is read only when update runs.
    if (peer->outOfOfficeUntil && peer->outOfOfficeUntil->dateTime() > now)
      away = QLocale().toString(peer->outOfOfficeUntil->dateTime().toLocalTime().date(), QLocale::ShortFormat);
  }
  if (status == status_ && away == awayUntil_) return;
  status_ = status;
  awayUntil_ = away;
  emit changed();
}

}  // namespace tarn::chat
