/*
 * Searches chat messages as the text changes, and marks the unread rooms as read in one go.
 * setText() restarts a pause timer whose end starts runSearch(), and runSearch() publishes the
 * reply through the state's fields. lastQuery_ ties the two together: a reply counts only while
 * its query is still the one stored there. markAllChatsRead() stands apart and works on the room
 * list in the container.
 */
#include "app/chat/service/chat_search.h"

#include "app/chat/model/chat_rooms.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/state/provider.h"

#include <vector>

namespace tarn::chat {

std::shared_ptr<ChatSearchState> ChatSearchState::create(std::shared_ptr<ChatRoomsService> rooms,
                                                         platform::TimerService* timers) {
  return std::shared_ptr<ChatSearchState>(new ChatSearchState(std::move(rooms), timers));
}

void ChatSearchState::setText(const QString& text) {
  const QString query = text.trimmed();
  // Cancelled before the length test, so that clearing the text also stops a search still waiting
  // for its pause.
  pause_.cancel();
  // The length is taken after trimming: " a " counts as 1 and clears. Emptying lastQuery_ also
  // makes the reply of a search already running fail its check.
  if (query.size() < 2) {
    lastQuery_.clear();
    results_.reset();
    nextCursor_.reset();
    loading_ = false;
    return;
  }
  platform::TimerService& timers = timers_ ? *timers_ : platform::systemTimers();
  // A weak pointer, so a waiting timer does not keep a closed search alive.
  std::weak_ptr<ChatSearchState> weak = weak_from_this();
  pause_ = timers.singleShot(kHubSearchPause, [weak, query] {
    if (auto self = weak.lock(); self && !self->disposed_)
      platform::detach(self->runSearch(query), QStringLiteral("chat search"));
  });
}

QCoro::Task<void> ChatSearchState::runSearch(QString query) {
  // The same text again keeps its results; after a failure it is asked anew.
  if (query == lastQuery_ && results_ && !failed_) co_return;
  auto self = shared_from_this();
  auto rooms = rooms_;
  lastQuery_ = query;
  loading_ = true;
  failed_ = false;
  std::optional<ChatSearchPage> page;
  try {
    QCoro::Task<ChatSearchPage> searching = rooms->searchChatMessages(query);
    const ChatSearchPage got = co_await std::move(searching);
    page = got;
  } catch (const core::ApiFailure&) {
  }
  if (disposed_ || lastQuery_ != query) co_return;  // an older query's reply
  // Cleared only past the check above: if "abc" replaced "ab", the late reply for "ab" must not
  // end the loading of "abc".
  loading_ = false;
  if (page) {
    results_ = page->items;
    nextCursor_ = page->nextCursor;
  } else {
    results_.reset();
    failed_ = true;
  }
}

QCoro::Task<bool> markAllChatsRead(platform::ProviderContainer& container) {
  const std::shared_ptr<ChatRoomsService> rooms = container.read(roomServiceProvider);
  const ChatRoomsState state = container.read(chatRoomsProvider);
  std::vector<QCoro::Task<void>> marks;
  for (const ChatRoom& room : state.rooms)
    if (room.unread > 0 && !room.myArchivedAt) marks.push_back(rooms->markRead(room.id, room.lastSeq));
  bool ok = true;
  // Every mark is already on its way; awaiting them in turn waits for all of them.
  for (QCoro::Task<void>& mark : marks) {
    // Caught per room, so that one failure does not stop the wait for the others.
    try {
      co_await std::move(mark);
    } catch (const std::exception&) {
      platform::noteHandledFailure("chat.service", "a search result was not marked");
      ok = false;
    }
  }
  // With no unread room nothing fails, and the list is refreshed all the same.
  if (ok) container.readNotifier(chatRoomsProvider).refreshHead();
  co_return ok;
}

}  // namespace tarn::chat
