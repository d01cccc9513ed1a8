/*
 * Gathers the header's texts from the room entry handed to followRoom, the ids of the users typing
 * and the peer's presence. The typing callback and the setters only store their value and schedule
 * a rebuild of the screen; the lines are worked out in followRoom, which reads what they stored.
 * QML bindings refresh by a separate path, when the screen's changed signal runs redraw. watch
 * starts the typing subscription for one room, and end cancels it and forgets the presence.
 */
#include "app/chat/room/room_heading.h"

#include "app/chat/model/chat_rooms.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_history.h"
#include "app/core/support/clock_providers.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

namespace tarn::chat {

RoomHeading::RoomHeading(ChatRoomScreen& screen) : QObject(&screen), screen_(screen) {
  connect(&screen, &ChatRoomScreen::changed, this, &RoomHeading::redraw);
}

RoomHeading::~RoomHeading() = default;

void RoomHeading::watch(const QString& roomId) {
  platform::AliveGuard alive = lifetime_.guard();
  platform::ProviderContainer* c = &screen_.container();
  typingIds_ = c->readNotifier(roomTypingProvider).activeTypers(roomId);
  typingWatch_ =
      c->listen(platform::select(roomTypingProvider, [roomId](const RoomTyping& t) { return t.value(roomId); }),
                [this, alive, c, roomId](const QMap<QString, platform::Millis>&) {
                  // The callback holds a bare this, so the guard is tested before a member is
                  // touched.
                  if (!alive) return;
                  typingIds_ = c->readNotifier(roomTypingProvider).activeTypers(roomId);
                  screen_.scheduleRebuild();
                });
}

void RoomHeading::end() {
  typingWatch_.cancel();
  peerPresence_.reset();
}

void RoomHeading::setPeerPresence(const std::optional<RoomPresenceView::Peer>& peer) {
  if (peer == peerPresence_) return;
  peerPresence_ = peer;
  screen_.scheduleRebuild();
}

QStringList RoomHeading::typers() const {
  const std::shared_ptr<ChatRoomState>& state = screen_.room();
  QStringList names;
  // An id stands in for its name while the detail is not loaded or does not list that member.
  for (const QString& id : typingIds_) {
    if (id == screen_.myUserId()) continue;
    QString name = id;
    if (state && state->detail()) {
      for (const ChatMember& m : state->detail()->members)
        if (m.userId == id) name = m.displayName;
    }
    names.append(name);
  }
  names.sort();
  return names;
}

void RoomHeading::followRoom(const std::optional<ChatRoom>& room) {
  const std::shared_ptr<ChatRoomState>& state = screen_.room();
  // Without a room the title and groupLike keep their last values; the lines below are rebuilt
  // regardless.
  if (room) {
    title_ = room->name;
    groupLike_ = room->kind != u"direct";
  }
  subtitle_.clear();
  const QStringList names = typers();
  // With Ann and Bo typing this gives typing_many and "Ann, Bo"; with nobody the key is empty.
  typingKey_ = names.isEmpty()     ? QString()
               : names.size() == 1 ? QStringLiteral("app.chat.typing_one")
                                   : QStringLiteral("app.chat.typing_many");
  typingNames_ = names.join(QStringLiteral(", "));
  createdLine_.clear();
  if (!state->history().hasOlder())
    if (const std::optional<HeaderLine> created = createdByLine(state->detail(), screen_.myUserId()))
      createdLine_ = {{QStringLiteral("kind"), QStringLiteral("member")},
                      {QStringLiteral("text"),
                       QVariantMap{{QStringLiteral("key"), created->key}, {QStringLiteral("args"), created->args}}}};
  // Both forms of the subtitle are cleared first and one branch at most fills one, so a key and a
  // plain text never stand together. A group whose members are not loaded gets neither.
  subtitleLine_.reset();
  if (screen_.standing()->direct()) {
    const QLocale locale;
    subtitleLine_ = presenceLine(
        peerPresence_, core::nowFor(screen_),
        [&locale](const QDateTime& t) { return locale.toString(t.date(), QLocale::ShortFormat); },
        [&locale](const QDateTime& t) { return locale.toString(t.time(), QLocale::ShortFormat); });
  } else if (room && room->kind == u"group" && state->detail() && !state->detail()->members.isEmpty()) {
    subtitle_ = membersLine(state->detail()->members, screen_.myUserId(), youText_, separatorText_);
  }
}

void RoomHeading::setYouText(const QString& text) {
  if (text == youText_) return;
  youText_ = text;
  screen_.scheduleRebuild();
}

void RoomHeading::setSeparatorText(const QString& text) {
  if (text == separatorText_) return;
  separatorText_ = text;
  screen_.scheduleRebuild();
}

}  // namespace tarn::chat
