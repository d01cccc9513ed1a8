#pragma once
// The messages hub's search of chat messages and its "mark all read". A search runs 350 ms after
// the text last changed and only from 2 characters on (fewer clear it); a reply for a query that
// is no longer the last one run is dropped. Threading: event loop only.

#include "app/chat/service/collab_replies.h"
#include "app/platform/async/clock.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::chat {

class ChatRoomsService;

inline constexpr platform::Millis kHubSearchPause{350};

class ChatSearchState : public std::enable_shared_from_this<ChatSearchState> {
 public:
  static std::shared_ptr<ChatSearchState> create(std::shared_ptr<ChatRoomsService> rooms,
                                                 platform::TimerService* timers = nullptr);
  void dispose() { disposed_ = true; }

  void setText(const QString& text);
  QCoro::Task<void> runSearch(QString query);

  const QString& lastQuery() const { return lastQuery_; }
  const std::optional<QList<ChatSearchHit>>& results() const { return results_; }
  const std::optional<QString>& nextCursor() const { return nextCursor_; }
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }

 private:
  ChatSearchState(std::shared_ptr<ChatRoomsService> rooms, platform::TimerService* timers)
      : rooms_(std::move(rooms)), timers_(timers) {}

  std::shared_ptr<ChatRoomsService> rooms_;
  platform::TimerService* timers_;
  platform::Timer pause_;
  QString lastQuery_;
  std::optional<QList<ChatSearchHit>> results_;
  std::optional<QString> nextCursor_;
  bool loading_ = false;
  bool failed_ = false;
  bool disposed_ = false;
};

// Marks every unread room of the account's list that is not archived as read, all at once;
// then refreshes the list's first page. False when any of them failed (no refresh then).
QCoro::Task<bool> markAllChatsRead(platform::ProviderContainer& container);

}  // namespace tarn::chat
