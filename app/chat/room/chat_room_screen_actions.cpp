// Where the room goes to a message: the jump to it (paging back to it, into its thread), and
// what it may do with one (edit, forward).
#include "app/chat/room/chat_room_screen.h"

#include "app/chat/hub/forward_state.h"
#include "app/chat/model/message_list.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"

namespace tarn::chat {

namespace {

constexpr int kMaxJumpPages = 40;
constexpr platform::Millis kHighlightMs{1200};

}  // namespace

bool ChatRoomScreen::editable(const ChatMessage& m) const {
  return !m.isDeleted() && m.senderUserId.value_or(QString()) == myUserId_ && !m.encrypted.value_or(false) && state_ &&
         state_->e2eEnabled() == false;
}

void ChatRoomScreen::jumpTo(const QString& id) {
  if (!state_ || id.isEmpty()) return;
  platform::detach(runJump(id), QStringLiteral("chat jump"));
}

QCoro::Task<void> ChatRoomScreen::runJump(QString id, bool thread) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  for (int page = 0; page < kMaxJumpPages && !messageById(id) && s->hasOlder(); ++page) {
    QCoro::Task<void> loading = s->loadOlder();
    co_await std::move(loading);
    if (!alive || s->disposed()) co_return;
  }
  if (!messageById(id)) {
    noticeKey_ = QStringLiteral("app.msg3a.jump_missing");
    emit changed();
    co_return;
  }
  // An answer kept in its thread has no row in the room: the jump opens its thread.
  QString root;
  if (const ChatMessage* target = messageById(id); !thread && target && !inRoomTimeline(*target))
    root = target->parentId.value_or(QString());
  for (int page = 0; page < kMaxJumpPages && !root.isEmpty() && !messageById(root) && s->hasOlder(); ++page) {
    QCoro::Task<void> loading = s->loadOlder();
    co_await std::move(loading);
    if (!alive || s->disposed()) co_return;
  }
  highlightId_ = id;
  highlightTimer_ = container().read(core::timersProvider)->singleShot(kHighlightMs, [this] {
    highlightId_.clear();
    rebuild();
  });
  rebuild();
  if (!root.isEmpty()) {
    shownThread_->open(root);
    co_return;
  }
  emit jumpReady(rowOf(id));
  if (thread) shownThread_->open(id);
}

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
  std::stable_sort(picked.begin(), picked.end(),
                   [](const ChatMessage& a, const ChatMessage& b) { return a.seq < b.seq; });
  sheet->setPicked(roomId_, picked, plaintexts);
}

}  // namespace tarn::chat
