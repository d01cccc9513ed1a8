/*
 * Runs the room directory's search and row actions as coroutines on one shared object. Typing goes
 * through setQuery() and a timer into load(), which replaces the rooms or records the failure;
 * actionFor() then picks what a row offers. The row actions share one busy room id and one action
 * error, and leave the loaded rows alone. Each coroutine holds a shared pointer to the state while
 * it waits, so dispose() works by a flag that is checked after a wait.
 */
#include "app/chat/service/room_directory_state.h"

#include "app/chat/model/chat_rooms.h"
#include "app/chat/public/chat_directory_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/state/provider.h"

namespace tarn::chat {

std::shared_ptr<RoomDirectoryState> RoomDirectoryState::create(Deps deps) {
  return std::shared_ptr<RoomDirectoryState>(new RoomDirectoryState(std::move(deps)));
}

// Fills in only the room service and the list update; timers, openRoom, askNote and loaded are
// left for the caller to set. The container is captured by pointer and must outlive the calls to
// upsertRoom.
RoomDirectoryState::Deps RoomDirectoryState::depsFrom(platform::ProviderContainer& container) {
  Deps deps;
  deps.rooms = container.read(roomServiceProvider);
  platform::ProviderContainer* c = &container;
  deps.upsertRoom = [c](const ChatRoom& room) { c->readNotifier(chatRoomsProvider).upsert(room); };
  return deps;
}

QCoro::Task<void> RoomDirectoryState::load() {
  auto self = shared_from_this();
  auto rooms = deps_.rooms;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QList<DirectoryRoom>> browsing = rooms->directory().browseDirectory(query_);
    QList<DirectoryRoom> found = co_await std::move(browsing);
    if (disposed_) co_return;
    // Only an answer that arrived replaces the rooms and clears the error, so after a failed load
    // the previous rooms are still held beside loadError_.
    rooms_ = std::move(found);
    loadError_ = nullptr;
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    if (disposed_) co_return;
    loadError_ = ran.failure();
  }
  if (disposed_) co_return;
  if (deps_.loaded) deps_.loaded();
}

void RoomDirectoryState::setQuery(const QString& text) {
  // Stored at once, while the load waits: load() reads query_ when it starts, so it searches for
  // the latest text. Texts set at 0 and 200 ms give one load, at 500 ms.
  query_ = text;
  platform::TimerService& timers = deps_.timers ? *deps_.timers : platform::systemTimers();
  // The timer is a member of the state, so a strong pointer in its callback would make the two
  // keep each other alive.
  std::weak_ptr<RoomDirectoryState> weak = weak_from_this();
  searchTimer_ = timers.singleShot(kDirectorySearchPause, [weak] {
    if (auto self = weak.lock(); self && !self->disposed_)
      platform::detach(self->load(), QStringLiteral("chat directory search"));
  });
}

bool RoomDirectoryState::pending(const DirectoryRoom& row) const {
  // An action taken here wins over the row's own flag, which dates from the load that brought it.
  return pendingOverrides_.value(row.roomId, row.requestPending);
}

DirectoryRowAction RoomDirectoryState::actionFor(const DirectoryRoom& row) const {
  // The order matters: a joined room opens whatever its visibility, and a pending request counts
  // only for a room that is neither joined nor public.
  if (row.joined) return DirectoryRowAction::open;
  if (row.visibility == u"public") return DirectoryRowAction::join;
  return pending(row) ? DirectoryRowAction::cancelRequest : DirectoryRowAction::requestJoin;
}

QCoro::Task<void> RoomDirectoryState::join(DirectoryRoom row) {
  auto self = shared_from_this();
  auto rooms = deps_.rooms;
  busyRoomId_ = row.roomId;
  actionError_.reset();
  try {
    QCoro::Task<ChatRoomDetail> joining = rooms->directory().joinRoom(row.roomId);
    const ChatRoomDetail joined = co_await std::move(joining);
    if (disposed_) co_return;
    if (deps_.upsertRoom) deps_.upsertRoom(joined.room);
    // The directory closes on the room; the busy row stays as it is.
    if (deps_.openRoom) deps_.openRoom(joined.room.id);
  } catch (const ChatError& e) {
    busyRoomId_.reset();
    actionError_ = e;
  }
}

QCoro::Task<void> RoomDirectoryState::requestJoin(DirectoryRoom row) {
  auto self = shared_from_this();
  auto rooms = deps_.rooms;
  // Without askNote the request goes out with this empty note; only an answer of none from the
  // dialog stops it.
  std::optional<QString> note = QString();
  if (deps_.askNote) {
    QCoro::Task<std::optional<QString>> asking = deps_.askNote();
    const std::optional<QString> answer = co_await std::move(asking);
    note = answer;
  }
  if (!note || disposed_) co_return;
  busyRoomId_ = row.roomId;
  actionError_.reset();
  try {
    QCoro::Task<void> requesting = rooms->directory().requestJoin(row.roomId, *note);
    co_await std::move(requesting);
    busyRoomId_.reset();
    pendingOverrides_.insert(row.roomId, true);
  } catch (const ChatError& e) {
    busyRoomId_.reset();
    actionError_ = e;
  }
}

QCoro::Task<void> RoomDirectoryState::cancelRequest(DirectoryRoom row) {
  auto self = shared_from_this();
  auto rooms = deps_.rooms;
  busyRoomId_ = row.roomId;
  actionError_.reset();
  try {
    QCoro::Task<void> cancelling = rooms->directory().cancelJoinRequest(row.roomId);
    co_await std::move(cancelling);
    busyRoomId_.reset();
    // Stored as false, not removed: the loaded row may still say requestPending, and pending()
    // would fall back to that.
    pendingOverrides_.insert(row.roomId, false);
  } catch (const ChatError& e) {
    busyRoomId_.reset();
    actionError_ = e;
  }
}

}  // namespace tarn::chat
