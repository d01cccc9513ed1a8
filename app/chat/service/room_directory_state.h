#pragma once
// RoomDirectoryState: what the room directory keeps while it is shown: the rooms of the last
// answer to the search (typing waits 300 ms for a pause), the last load's failure, the room whose
// action runs, and the requests made here (they show as pending whatever a later load says).
// A joined room goes into the account's room list, and its id is handed to `openRoom`.
// Threading: event loop only; made with create(), running tasks keep it alive.

#include "app/chat/model/chat_error.h"
#include "app/chat/model/collab_records.h"
#include "app/platform/async/clock.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::chat {

class ChatRoomsService;
struct ChatRoom;

inline constexpr platform::Millis kDirectorySearchPause{300};

enum class DirectoryRowAction { open, join, cancelRequest, requestJoin };

class RoomDirectoryState : public std::enable_shared_from_this<RoomDirectoryState> {
 public:
  struct Deps {
    std::shared_ptr<ChatRoomsService> rooms;
    platform::TimerService* timers = nullptr;         // null: the system's
    std::function<void(const ChatRoom&)> upsertRoom;  // may be empty
    std::function<void(const QString& roomId)> openRoom;
    // The join note, trimmed; none: the dialog was cancelled.
    std::function<QCoro::Task<std::optional<QString>>()> askNote;
    std::function<void()> loaded;  // after every load, ok or failed; may be empty
  };
  static std::shared_ptr<RoomDirectoryState> create(Deps deps);
  static Deps depsFrom(platform::ProviderContainer& container);

  void dispose() { disposed_ = true; }

  QCoro::Task<void> load();
  // Restarts the pause; the load runs when it ends.
  void setQuery(const QString& text);
  const QString& query() const { return query_; }

  bool pending(const DirectoryRoom& row) const;
  DirectoryRowAction actionFor(const DirectoryRoom& row) const;
  QCoro::Task<void> join(DirectoryRoom row);
  QCoro::Task<void> requestJoin(DirectoryRoom row);
  QCoro::Task<void> cancelRequest(DirectoryRoom row);

  const std::optional<QList<DirectoryRoom>>& rooms() const { return rooms_; }
  // The last load's failure (a ChatError, or what else the load threw).
  const std::exception_ptr& loadError() const { return loadError_; }
  const std::optional<QString>& busyRoomId() const { return busyRoomId_; }
  // The last row action's failure, for its toast.
  const std::optional<ChatError>& actionError() const { return actionError_; }

 private:
  explicit RoomDirectoryState(Deps deps) : deps_(std::move(deps)) {}

  Deps deps_;
  QString query_;
  std::optional<QList<DirectoryRoom>> rooms_;
  std::exception_ptr loadError_;
  std::optional<QString> busyRoomId_;
  std::optional<ChatError> actionError_;
  QHash<QString, bool> pendingOverrides_;
  platform::Timer searchTimer_;
  bool disposed_ = false;
};

}  // namespace tarn::chat
