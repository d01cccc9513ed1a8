/*
 * Finds a message by loading older history pages one after another, then highlights it and emits
 * its row. Both entry points start the same detached coroutine, whose flag says whether the
 * message's own thread opens as well. After each page it checks that the screen and the room's
 * state still stand before it goes on.
 */
#include "app/chat/room/room_jump.h"

#include "app/chat/model/message_list.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_history.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"

namespace tarn::chat {

namespace {

constexpr int kMaxPages = 40;
constexpr platform::Millis kHighlightMs{1200};

}  // namespace

RoomJump::RoomJump(ChatRoomScreen& screen) : QObject(&screen), screen_(screen) {}

void RoomJump::to(const QString& id) {
  if (!screen_.room() || id.isEmpty()) return;
  platform::detach(run(id, false), QStringLiteral("chat jump"));
}

void RoomJump::toThread(const QString& rootId) {
  if (!screen_.room() || rootId.isEmpty()) return;
  platform::detach(run(rootId, true), QStringLiteral("chat thread jump"));
}

QCoro::Task<void> RoomJump::run(QString id, bool thread) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = screen_.room();
  for (int page = 0; page < kMaxPages && !screen_.messageById(id) && s->history().hasOlder(); ++page) {
    QCoro::Task<void> loading = s->history().loadOlder();
    co_await std::move(loading);
    // The held pointer keeps the state itself across the wait, but not its use: a disposed state
    // ends the jump, as does a screen that is gone.
    if (!alive || s->disposed()) co_return;
  }
  if (!screen_.messageById(id)) {
    screen_.sendLine()->showNotice(QStringLiteral("app.msg3a.jump_missing"));
    co_return;
  }
  // An answer kept in its thread has no row in the room: the jump opens its thread.
  QString root;
  if (const ChatMessage* target = screen_.messageById(id); !thread && target && !inRoomTimeline(*target))
    root = target->parentId.value_or(QString());
  // The root gets its own allowance of 40 pages, so one jump may load up to 80. The thread opens
  // even if the root was not reached.
  for (int page = 0; page < kMaxPages && !root.isEmpty() && !screen_.messageById(root) && s->history().hasOlder();
       ++page) {
    QCoro::Task<void> loading = s->history().loadOlder();
    co_await std::move(loading);
    if (!alive || s->disposed()) co_return;
  }
  highlightId_ = id;
  highlightTimer_ = screen_.container().read(core::timersProvider)->singleShot(kHighlightMs, [this] {
    highlightId_.clear();
    screen_.rebuild();
  });
  // Rebuilt at once, not scheduled, because rowOf below is read right after it.
  screen_.rebuild();
  if (!root.isEmpty()) {
    screen_.shownThread()->open(root);
    co_return;
  }
  emit ready(screen_.timeline()->rowOf(id));
  if (thread) screen_.shownThread()->open(id);
}

}  // namespace tarn::chat
