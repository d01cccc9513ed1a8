/*
 * Keeps the pinned bar and the retention banner in step with the open room. watch() stores the
 * server's pins in serverPins_ and asks for a rebuild; followRoom(), run on the rebuild, turns
 * them into pins_ and recomputes both looks. A tap moves pinIndex_ and a pin or unpin edits the
 * lists, and both then schedule a rebuild instead of changing the looks themselves. end() has to
 * run when the room is left, so that its subscription and last seen pin do not carry over to the
 * next one.
 */
#include "app/chat/room/room_banners.h"

#include "app/chat/message/room_banners.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/message_actions.h"
#include "app/chat/service/room_encrypted_texts.h"
#include "app/platform/async/detach.h"

#include <memory>

namespace tarn::chat {

RoomBanners::RoomBanners(ChatRoomScreen& screen) : QObject(&screen), screen_(screen) {}

RoomBanners::~RoomBanners() = default;

void RoomBanners::watch(const QString& roomId) {
  platform::AliveGuard alive = lifetime_.guard();
  pinsWatch_ = screen_.container().listen(
      pinnedIdsProvider(roomId),
      [this, alive](const platform::AsyncValue<QStringList>& pins) {
        // A value still marked as loading is skipped: after refreshPins() it may be the list from
        // before the reload, which would undo what runPin() has just set.
        if (!alive || !pins.hasValue() || pins.isLoading()) return;
        serverPins_ = pins.value();
        screen_.scheduleRebuild();
      },
      platform::ListenOptions{.fireImmediately = true,
                              .onError = [](std::exception_ptr) { /* the room's own pin stands in */ }});
}

void RoomBanners::end() {
  pinsWatch_.cancel();
  serverPins_.reset();
  // With no head remembered, the first one followRoom() meets in the next room is not taken for a
  // change.
  seenPinHead_.reset();
}

void RoomBanners::openPin() {
  const QString id = pinnedBar_.messageId;
  if (id.isEmpty()) return;
  // The bar keeps its look until the rebuild, so the jump goes to the pin the user tapped: with
  // index 0 showing, it jumps there and the bar moves on to index 1.
  ++pinIndex_;
  screen_.jump()->to(id);
  screen_.scheduleRebuild();
}

void RoomBanners::setPinned(const QString& id, bool pinned) {
  if (!screen_.room() || !mayPin_ || isLocalId(id)) return;
  platform::detach(runPin(id, pinned), QStringLiteral("chat pin"));
}

// The id is taken by value because the detached coroutine outlives the caller's string.
QCoro::Task<void> RoomBanners::runPin(QString id, bool pinned) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(screen_.container(), screen_.room());
  QCoro::Task<ActionNotice> pinning = actions.setPinned(id, pinned);
  const ActionNotice notice = co_await std::move(pinning);
  if (!alive) co_return;
  if (notice.error) {
    screen_.sendLine()->showNotice(roomErrorKey(*notice.error));
  } else {
    // Removing first keeps an id from appearing twice and moves a repeated pin to the front: [a,
    // b] becomes [b, a] when b is pinned, and [b] when a is unpinned.
    pins_.removeAll(id);
    if (pinned) pins_.prepend(id);
    // followRoom() copies serverPins_ over pins_, so without this the next rebuild would show the
    // old list until the reload arrives.
    if (serverPins_) serverPins_ = pins_;
    pinIndex_ = 0;
    refreshPins();
  }
  screen_.scheduleRebuild();
}

void RoomBanners::refreshPins() {
  // Out of the rebuild that noticed the change: the listener sets state of its own.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Checked when the queued call runs, since the screen may have left its room in the
        // meantime.
        if (!screen_.ended() && !screen_.roomId().isEmpty())
          screen_.container().invalidate(pinnedIdsProvider(screen_.roomId()));
      },
      Qt::QueuedConnection);
}

// Needs an open room, as the state is used without a null check.
void RoomBanners::followRoom(const std::optional<ChatRoom>& listed) {
  const std::shared_ptr<ChatRoomState>& state = screen_.room();
  // The detail is reloaded after every pin; the room list's entry may lag behind it.
  const std::optional<ChatRoom> room = state->detail() ? std::optional<ChatRoom>(state->detail()->room) : listed;
  // The server's list of pins; until it is read (or when it cannot be) the room's newest pin
  // and those pinned from this screen.
  if (room) {
    mayPin_ = canPinIn(*room);
    // The outer optional is empty until a head has been seen, the inner one when the room has no
    // pin. Going from "no pin" to m7 therefore reloads the list, while the first sight of m7 does
    // not.
    if (seenPinHead_ && *seenPinHead_ != room->pinnedMessageId) refreshPins();
    seenPinHead_ = room->pinnedMessageId;
    // Without the server's list, pins_ [a] and a room head b give [b, a]; a head already in the
    // list leaves the order alone, and a room without a pin empties it.
    if (serverPins_)
      pins_ = *serverPins_;
    else if (!room->pinnedMessageId)
      pins_.clear();
    else if (!pins_.contains(*room->pinnedMessageId))
      pins_.prepend(*room->pinnedMessageId);
  }
  QList<ChatMessage> pinned;
  // Pins whose message the screen does not have are left out of the bar but stay in pins_.
  for (const QString& id : pins_)
    if (const ChatMessage* m = screen_.messageById(id)) pinned.append(*m);
  std::weak_ptr<ChatRoomState> weak = state;
  const QString& me = screen_.myUserId();
  const PinnedBarView bar = pinnedBarView(
      pinned, pinIndex_,
      [this, &me](const ChatMessage& m) {
        // An empty name stands for the user's own message as well as for a sender not found among
        // the members; the mine flag below tells them apart.
        if (m.bot) return m.bot->name;
        const QString sender = m.senderUserId.value_or(QString());
        const std::shared_ptr<ChatRoomState>& s = screen_.room();
        if (sender == me || !s || !s->detail()) return QString();
        for (const ChatMember& member : s->detail()->members)
          if (member.userId == sender) return member.displayName;
        return QString();
      },
      [weak](const ChatMessage& m) -> std::optional<QString> {
        auto s = weak.lock();
        return s ? s->encryptedTexts().plaintextOf(m.id) : std::nullopt;
      });
  // bar.shown is tested first because bar.index is a valid position in pinned only when there is a
  // pin to show.
  const bool mine =
      bar.shown && !pinned.at(bar.index).bot && pinned.at(bar.index).senderUserId.value_or(QString()) == me;
  // Filled by position, so the order must match the fields of PinnedBarLook; mayPin_ lands in
  // canUnpin.
  pinnedBar_ = PinnedBarLook{bar.shown,  bar.index, bar.count,   bar.labelKey, bar.messageId,
                             bar.sender, mine,      bar.preview, mayPin_};

  // The room's own period is what its retention_days says; without one the account's applies.
  std::optional<MessageRetention> retention;
  if (room && room->retentionDays) {
    MessageRetention r;
    r.effectiveDays = *room->retentionDays;
    r.source = QStringLiteral("room");
    retention = r;
  }
  const RetentionBannerView banner = retentionBannerView(retention, room && room->legalHold);
  using Kind = RetentionBannerView::Kind;
  retentionBanner_ =
      RetentionBannerLook{banner.kind == Kind::hold     ? QStringLiteral("hold")
                          : banner.kind == Kind::period ? QStringLiteral("period")
                                                        : QString(),
                          banner.kind == Kind::hold ? QStringLiteral("app.chat_ret.banner_hold") : banner.period.key,
                          static_cast<int>(banner.period.count)};
}

}  // namespace tarn::chat
