// Several messages chosen at once.
#include "app/chat/room/chat_room_screen.h"

#include "app/chat/hub/forward_state.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/room_collab.h"
#include "app/chat/room/room_extras_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/message_actions.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/models/first_of_each_key.h"

namespace tarn::chat {

// Resolves the picked ids to messages in room order, whatever order they were tapped in: picks
// with seq 9, 4, 7 come out as 4, 7, 9. An id that messageById no longer finds is left out, so the
// result can be shorter than selected_.
QList<ChatMessage> ChatRoomScreen::selectedMessages() const {
  QList<ChatMessage> out;
  for (const QString& id : selected_)
    if (const ChatMessage* m = messageById(id)) out.append(*m);
  std::sort(out.begin(), out.end(), [](const ChatMessage& a, const ChatMessage& b) { return a.seq < b.seq; });
  return out;
}

// Collects everything selectionButtons needs to decide on the bar, then flattens its answer into
// maps that QML can read. The rules for the buttons live there, not here.
QVariantList ChatRoomScreen::selectionBar() const {
  SelectionInputs in;
  in.deleteWindowHours = deleteWindowHours_;
  in.selected = selectedMessages();
  in.myUserId = myUserId_;
  in.now = core::nowFor(*this);
  in.mayPost = mayPost_;
  // Kept apart from the hold below, so that "no hold" can be told from "detail not loaded yet"; in
  // both cases hold is false.
  in.detailKnown = state_ && state_->detail();
  in.hold = in.detailKnown && state_->detail()->room.legalHold;
  in.mayPin = mayPin_;
  // The size test has to come first, since first() on an empty list is invalid.
  in.pinned = in.selected.size() == 1 && pins_.contains(in.selected.first().id);
  in.favouriteStickers = favouriteStickers_;
  // The lookup holds the room state weakly, so it does not keep the state alive; once the state is
  // gone, it answers with no text.
  std::weak_ptr<ChatRoomState> weak = state_;
  in.plaintext = [weak](const QString& id) -> std::optional<QString> {
    auto s = weak.lock();
    return s ? s->plaintextOf(id) : std::nullopt;
  };
  QVariantList out;
  for (const SelectionButton& b : selectionButtons(in))
    out.append(QVariantMap{{QStringLiteral("id"), b.id},
                           {QStringLiteral("labelKey"), b.labelKey},
                           {QStringLiteral("enabled"), b.enabled}});
  return out;
}

// The user's own reactions on the picked message. They are given for exactly one pick; with none
// or several the list is empty.
QStringList ChatRoomScreen::selectedReactions() const {
  QStringList mine;
  if (selected_.size() != 1) return mine;
  if (const ChatMessage* m = messageById(selected_.first()))
    for (const ChatReaction& r : m->reactions)
      if (r.mine) mine.append(r.emoji);
  return mine;
}

// Begins a fresh selection with this one message, replacing earlier picks. Unknown and deleted
// messages are ignored silently, while an existing message of an unselectable kind is answered
// with a toast.
void ChatRoomScreen::startSelection(const QString& id) {
  const ChatMessage* m = messageById(id);
  if (!m || m->isDeleted()) return;
  if (!isSelectableMessage(*m)) {
    emit toastRequested(QStringLiteral("app.chat_collab.cant_select"), {});
    return;
  }
  selected_ = {id};
  // Raised with every change of selected_ in these methods and before the signal, so a handler
  // already reads the new number.
  ++selectionRevision_;
  ensureStickers();
  emit selectionChanged();
}

void ChatRoomScreen::toggleSelection(const QString& id) {
  const ChatMessage* m = messageById(id);
  if (!m) return;
  const SelectionStep step = toggledSelection(selected_, *m);
  // The toast comes before the comparison because a refused tap can leave the ids unchanged and
  // must still be explained.
  if (!step.toastKey.isEmpty()) emit toastRequested(step.toastKey, {});
  if (step.ids == selected_) return;
  selected_ = step.ids;
  ++selectionRevision_;
  ensureStickers();
  emit selectionChanged();
}

// Closing an empty selection does nothing, so a second call emits no signal.
void ChatRoomScreen::closeSelection() {
  if (selected_.isEmpty()) return;
  selected_.clear();
  ++selectionRevision_;
  emit selectionChanged();
}

QStringList ChatRoomScreen::selectedInOrder() const {
  QStringList ids;
  for (const ChatMessage& m : selectedMessages()) ids.append(m.id);
  return ids;
}

// Hands messages to the forward sheet by the ids given, not by selected_. Ids without a message
// are skipped, and a message without a known plaintext is still passed on, just with no entry in
// the hash.
void ChatRoomScreen::pickForForward(QObject* forwardState, const QStringList& ids) const {
  auto* sheet = qobject_cast<hub::ForwardState*>(forwardState);
  if (!sheet) return;
  QList<ChatMessage> picked;
  QHash<QString, QString> plaintexts;
  for (const QString& id : ids) {
    const ChatMessage* m = messageById(id);
    if (!m) continue;
    picked.append(*m);
    if (const std::optional<QString> text = state_ ? state_->plaintextOf(id) : std::nullopt)
      plaintexts.insert(id, *text);
  }
  // Stable, so messages with the same seq keep the order of the given ids.
  std::stable_sort(picked.begin(), picked.end(),
                   [](const ChatMessage& a, const ChatMessage& b) { return a.seq < b.seq; });
  sheet->setPicked(roomId_, picked, plaintexts);
}

QString ChatRoomScreen::copySelected() {
  std::weak_ptr<ChatRoomState> weak = state_;
  const QString text = copyTextOf(selectedMessages(), [weak](const QString& id) -> std::optional<QString> {
    auto s = weak.lock();
    return s ? s->plaintextOf(id) : std::nullopt;
  });
  // Must follow the gathering of the text, since closing empties the selection it is read from.
  closeSelection();
  if (!text.isEmpty()) emit toastRequested(QStringLiteral("app.chat_collab.copied_picked"), {});
  return text;
}

void ChatRoomScreen::deleteSelected() {
  if (!state_ || selected_.isEmpty()) return;
  // The ids are copied into the task, so taps made while it runs do not change what gets deleted.
  platform::detach(runDeleteSelected(selectedInOrder()), QStringLiteral("chat delete picked"));
}

// Deletes one message at a time and stops at the first failure: if the second of three fails, the
// third is not attempted.
QCoro::Task<void> ChatRoomScreen::runDeleteSelected(QStringList ids) {
  platform::AliveGuard alive = lifetime_.guard();
  // Holds the room state through the awaits, even if the screen lets go of it meanwhile.
  std::shared_ptr<ChatRoomState> s = state_;
  for (const QString& id : ids) {
    QCoro::Task<void> deleting = s->deleteMessage(id);
    co_await std::move(deleting);
    if (!alive || s->disposed()) co_return;
    // A failed delete is read from the room state here, right after each await, before the next
    // delete begins.
    if (s->lastSendError()) {
      // The ones already gone stay gone; the rest stay picked.
      emit toastRequested(roomErrorKey(*s->lastSendError()), {});
      co_return;
    }
  }
  closeSelection();
}

}  // namespace tarn::chat
