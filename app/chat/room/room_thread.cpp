#include "app/chat/room/room_thread.h"

#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/room_row_model.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_history.h"
#include "app/chat/service/room_outgoing.h"
#include "app/chat/service/thread_state.h"
#include "app/platform/async/detach.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <algorithm>

namespace tarn::chat {

RoomThread::RoomThread(ChatRoomScreen& screen) : QObject(&screen), screen_(screen), rows_(newRoomRowModel()) {}

RoomThread::~RoomThread() = default;

void RoomThread::end() {
  if (state_) state_->dispose();
  state_.reset();
}

void RoomThread::open(const QString& id) {
  if (!screen_.messageById(id)) return;
  rootId_ = id;
  screen_.composer()->dropTargets();
  if (state_) state_->dispose();
  state_ = ThreadState::create(screen_.container(), screen_.roomId(), id);
  QPointer<RoomThread> self = this;
  state_->setChanged([self] {
    if (!self) return;
    emit self->changed();
    self->screen_.scheduleRebuild();  // its answers, kept out of the room's list, come with its load
  });
  // Read here: the root's count of new answers goes from the room too.
  state_->setMarkedRead([self, id](const ChatThreadState& read) {
    if (!self || !self->screen_.room()) return;
    const ChatMessage* root = self->screen_.messageById(id);
    if (!root || !root->thread || root->thread->unread == read.unread) return;
    ChatMessage marked = *root;
    marked.thread = read;
    self->screen_.room()->upsertMessage(marked);
  });
  state_->open();
  screen_.rebuild();
  emit changed();
}

void RoomThread::openOnLoad(const QString& rootId) {
  if (rootId.isEmpty()) return;
  onLoad_ = rootId;
  screen_.scheduleRebuild();
}

void RoomThread::close() {
  if (state_) state_->dispose();
  state_.reset();
  alsoInRoom_ = false;
  rootId_.clear();
  rows_->setItems({});
  emit changed();
}

bool RoomThread::following() const { return state_ && state_->following(); }

bool RoomThread::loaded() const { return state_ && state_->loaded() && !state_->failed(); }

bool RoomThread::alsoOffered() const {
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  return state_ && state_->loaded() && room && room->e2eEnabled() == false && screen_.standing()->mayPost();
}

void RoomThread::setAlsoInRoom(bool on) {
  if (on == alsoInRoom_) return;
  alsoInRoom_ = on;
  emit changed();
}

bool RoomThread::send(const QString& text) {
  const ChatMessage* root = screen_.messageById(rootId_);
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  if (!room || !screen_.standing()->mayPost() || !root) return false;
  // The thread's own composer: the answer stays in the thread unless its switch says the room
  // too. An encrypted room (or one not known to be plain) answers through the room's composer,
  // which encrypts.
  if (room->e2eEnabled() == false) {
    if (!state_ || !state_->loaded() || text.trimmed().isEmpty() || state_->sending()) return false;
    state_->setAlsoInChat(alsoInRoom_);
    QPointer<RoomThread> self = this;
    platform::detach(
        [](std::shared_ptr<ThreadState> t, std::shared_ptr<ChatRoomState> room, QPointer<RoomThread> thread,
           QString text) -> QCoro::Task<void> {
          QCoro::Task<bool> sending = t->sendReply(text);
          co_await std::move(sending);
          if (!thread) co_return;
          if (t->error()) {
            thread->screen_.sendLine()->showActionError(*t->error());
            emit thread->replyFailed(text);
            co_return;
          }
          // The room's list holds the answer (under its root, and in the room when marked so).
          if (!room->disposed()) platform::detach(room->history().fetchNewer(), QStringLiteral("chat room newer"));
        }(state_, room, self, text),
        QStringLiteral("chat thread reply"));
    return true;
  }
  RoomMentions* mentions = screen_.mentions();
  const bool sent = room->outgoing().sendComposer(text, *root, mentions->idsIn(text), mentions->scopeIn(text));
  if (sent) mentions->forget();
  return sent;
}

void RoomThread::toggleFollow() {
  if (!state_ || !state_->loaded()) return;
  QPointer<RoomThread> self = this;
  platform::detach(
      [](std::shared_ptr<ThreadState> t, QPointer<RoomThread> thread) -> QCoro::Task<void> {
        const bool before = t->following();
        QCoro::Task<void> toggling = t->toggleFollow();
        co_await std::move(toggling);
        // Unchanged with an error: the server refused.
        if (thread && t->following() == before && t->error()) thread->screen_.sendLine()->showActionError(*t->error());
      }(state_, self),
      QStringLiteral("chat thread follow"));
}

void RoomThread::addUnlisted(QList<ChatMessage>& messages) const {
  if (!state_ || rootId_.isEmpty()) return;
  // What the open thread's own load and sends found and the room's pages did not bring yet:
  // counted under the root at once, and shown in the room when marked for it.
  QSet<QString> have;
  for (const ChatMessage& m : std::as_const(messages)) have.insert(m.id);
  bool added = false;
  for (const ChatMessage& m : state_->replies())
    if (!have.contains(m.id) && m.parentId == rootId_) {
      messages.append(m);
      added = true;
    }
  if (added)
    std::stable_sort(messages.begin(), messages.end(),
                     [](const ChatMessage& a, const ChatMessage& b) { return a.seq < b.seq; });
}

void RoomThread::buildRows(const RoomRowInputs& room) {
  if (rootId_.isEmpty()) return;
  // The thread holds its root and every answer to it, those kept out of the room too.
  RoomRowInputs in = room;
  in.memo = nullptr;
  in.roomTimeline = false;
  in.keyChanges.clear();
  in.messages.removeIf([&](const ChatMessage& m) { return m.id != rootId_ && m.parentId != rootId_; });
  rows_->setItems(buildRoomRows(in));
}

}  // namespace tarn::chat
