/*
 * Keeps the ids picked in the room and derives everything else from them on demand: the messages,
 * the bar's buttons and the user's own reactions. Changes to the picked ids raise the revision and
 * emit changed, on which QML reads those derived values again; end() alone clears silently.
 * Deletes and sticker favourites run as detached coroutines that check a lifetime guard after each
 * wait before touching the object. The sticker collection is watched and loaded only once a single
 * sticker message has been picked.
 */
#include "app/chat/room/room_selection.h"

#include "app/chat/composer/sticker_favourites.h"
#include "app/chat/message/gif_view.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/room_collab.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_encrypted_texts.h"
#include "app/chat/service/room_outgoing.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"

namespace tarn::chat {

RoomSelection::RoomSelection(ChatRoomScreen& screen) : QObject(&screen), screen_(screen) {}

RoomSelection::~RoomSelection() = default;

QList<ChatMessage> RoomSelection::selectedMessages() const {
  QList<ChatMessage> out;
  // An id whose message the screen no longer finds is skipped, so the result can be shorter than
  // selected_.
  for (const QString& id : selected_)
    if (const ChatMessage* m = screen_.messageById(id)) out.append(*m);
  std::sort(out.begin(), out.end(), [](const ChatMessage& a, const ChatMessage& b) { return a.seq < b.seq; });
  return out;
}

QVariantList RoomSelection::bar() const {
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  SelectionInputs in;
  in.deleteWindowHours = screen_.standing()->deleteWindowHours();
  in.selected = selectedMessages();
  in.myUserId = screen_.myUserId();
  in.now = core::nowFor(screen_);
  in.mayPost = screen_.standing()->mayPost();
  in.detailKnown = room && room->detail();
  in.hold = in.detailKnown && room->detail()->room.legalHold;
  in.mayPin = screen_.banners()->mayPin();
  // Only a single pick can read as pinned; the size check also keeps first() off an empty list.
  in.pinned = in.selected.size() == 1 && screen_.banners()->pins().contains(in.selected.first().id);
  in.favouriteStickers = favouriteStickers_;
  // The callback holds the room weakly, so keeping it does not prolong the room's life; with the
  // room gone it yields no plaintext.
  std::weak_ptr<ChatRoomState> weak = room;
  in.plaintext = [weak](const QString& id) -> std::optional<QString> {
    auto s = weak.lock();
    return s ? s->encryptedTexts().plaintextOf(id) : std::nullopt;
  };
  QVariantList out;
  for (const SelectionButton& b : selectionButtons(in))
    out.append(QVariantMap{{QStringLiteral("id"), b.id},
                           {QStringLiteral("labelKey"), b.labelKey},
                           {QStringLiteral("enabled"), b.enabled}});
  return out;
}

QStringList RoomSelection::selectedReactions() const {
  QStringList mine;
  if (selected_.size() != 1) return mine;
  if (const ChatMessage* m = screen_.messageById(selected_.first()))
    for (const ChatReaction& r : m->reactions)
      if (r.mine) mine.append(r.emoji);
  return mine;
}

// Signals even when the ids are the same, which lets followRoom refresh the bar after a message's
// content changed.
void RoomSelection::pick(QStringList ids) {
  selected_ = std::move(ids);
  ++revision_;
  emit changed();
}

void RoomSelection::start(const QString& id) {
  const ChatMessage* m = screen_.messageById(id);
  if (!m || m->isDeleted()) return;
  if (!isSelectableMessage(*m)) {
    emit screen_.toastRequested(QStringLiteral("app.chat_collab.cant_select"), {});
    return;
  }
  // Replaces whatever was picked before instead of adding to it.
  selected_ = {id};
  ++revision_;
  ensureStickers();
  emit changed();
}

void RoomSelection::toggle(const QString& id) {
  const ChatMessage* m = screen_.messageById(id);
  if (!m) return;
  const SelectionStep step = toggledSelection(selected_, *m);
  if (!step.toastKey.isEmpty()) emit screen_.toastRequested(step.toastKey, {});
  // A step may carry a toast and still leave the ids as they were; the toast is out by now, and
  // the revision stays put.
  if (step.ids == selected_) return;
  selected_ = step.ids;
  ++revision_;
  ensureStickers();
  emit changed();
}

void RoomSelection::close() {
  if (selected_.isEmpty()) return;
  pick({});
}

void RoomSelection::followRoom() {
  if (selected_.isEmpty()) return;
  QStringList kept;
  // Deleted messages may still be found by id, so being found is not enough to stay picked.
  for (const QString& id : selected_)
    if (const ChatMessage* m = screen_.messageById(id); m && !m->isDeleted()) kept.append(id);
  pick(std::move(kept));
}

QStringList RoomSelection::inOrder() const {
  QStringList ids;
  for (const ChatMessage& m : selectedMessages()) ids.append(m.id);
  return ids;
}

QString RoomSelection::copyPicked() {
  std::weak_ptr<ChatRoomState> weak = screen_.room();
  // The text has to be built before close(), which empties the selection it is read from.
  const QString text = copyTextOf(selectedMessages(), [weak](const QString& id) -> std::optional<QString> {
    auto s = weak.lock();
    return s ? s->encryptedTexts().plaintextOf(id) : std::nullopt;
  });
  close();
  if (!text.isEmpty()) emit screen_.toastRequested(QStringLiteral("app.chat_collab.copied_picked"), {});
  return text;
}

void RoomSelection::deletePicked() {
  if (!screen_.room() || selected_.isEmpty()) return;
  // The ids are handed over as a list of their own, so picks made while the deletes run do not
  // alter the batch.
  platform::detach(runDeletePicked(inOrder()), QStringLiteral("chat delete picked"));
}

QCoro::Task<void> RoomSelection::runDeletePicked(QStringList ids) {
  platform::AliveGuard alive = lifetime_.guard();
  // Holds the room for the whole batch, so a screen that moves to another room does not redirect
  // the remaining deletes. The room is not null here: deletePicked checks it, and a QCoro task
  // runs at once up to its first suspension.
  std::shared_ptr<ChatRoomState> s = screen_.room();
  for (const QString& id : ids) {
    QCoro::Task<void> deleting = s->outgoing().deleteMessage(id);
    co_await std::move(deleting);
    // The guard comes first: once the screen has ended, neither the selection nor the toast may be
    // touched.
    if (!alive || s->disposed()) co_return;
    if (s->outgoing().lastSendError()) {
      // The ones already gone stay gone; the rest stay picked.
      emit screen_.toastRequested(roomErrorKey(*s->outgoing().lastSendError()), {});
      co_return;
    }
  }
  close();
}

// Called after each pick that start or toggle makes; the two flags keep it to one watch and one
// load request for this object's life.
void RoomSelection::ensureStickers() {
  if (selected_.size() != 1) return;
  const ChatMessage* m = screen_.messageById(selected_.first());
  if (!m || !m->gif || !m->gif->sticker.value_or(false)) return;
  if (!watchingStickers_) {
    watchingStickers_ = true;
    screen_.watch(stickersProvider, [this](const StickersState& stickers) {
      // Rebuilt whole from each new state, so a favourite taken out disappears from the list as
      // well.
      favouriteStickers_.clear();
      for (const StickerRef& f : stickers.favourites) favouriteStickers_.append(stickerKey(f.gif));
      ++revision_;
      emit changed();
    });
  }
  platform::ProviderContainer& c = screen_.container();
  // The watch is already in place at this point, so what the load brings reaches
  // favouriteStickers_ through it.
  if (stickersAsked_ || c.read(stickersProvider).loaded) return;
  stickersAsked_ = true;
  platform::detach(c.readNotifier(stickersProvider).load(), QStringLiteral("chat stickers"));
}

void RoomSelection::toggleStickerFavourite(const QString& id) {
  const ChatMessage* m = screen_.messageById(id);
  if (!screen_.room() || !m || m->isDeleted() || !m->gif || !m->gif->sticker.value_or(false)) return;
  platform::detach(runStickerFavourite(*m->gif), QStringLiteral("chat sticker favourite"));
}

// Takes the gif by value: the coroutine owns its copy, while the message it came from may leave
// the room during the wait.
QCoro::Task<void> RoomSelection::runStickerFavourite(ChatGif gif) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<QString> toggling = chat::toggleStickerFavourite(screen_.container(), std::move(gif));
  const QString toast = co_await std::move(toggling);
  if (alive) emit screen_.toastRequested(toast, {});
}

}  // namespace tarn::chat
