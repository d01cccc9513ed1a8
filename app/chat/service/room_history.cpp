/*
 * Keeps an open room's loaded messages and fills them by pages: the first page, older ones on
 * request, newer ones to catch up, and a reread of the whole loaded range. The pages pass through
 * merge(), which also numbers the changes and starts decryption. After a wait the code checks
 * whether the room was disposed before it touches the list. fetchNewer() and resync() do nothing
 * until the first page is loaded, or while loading_ is set.
 */
#include "app/chat/service/room_history.h"
#include "app/chat/service/room_log.h"

#include "app/chat/model/message_list.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_encrypted_texts.h"
#include "app/chat/service/room_marks.h"
#include "app/chat/service/room_messages_api.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <vector>

namespace tarn::chat {

namespace {

// Placeholders whose outbox entry went through, as the outbox and the chat model know them.
QSet<QString> sentPlaceholdersNow() { return core::sentPlaceholders() + sentPlaceholderIds(); }

}  // namespace

void RoomHistory::merge(const QList<ChatMessage>& fetched) {
  const QSet<QString> sent = sentPlaceholdersNow();
  const bool older = prependOlder(fetched, sent);
  if (!older) messages_ = mergeMessages(messages_, fetched, sent);
  ++contentRevision_;
  // Ties the page's size to the revision just counted, so a reader can recognise this change as so
  // many rows added in front. It has to come after the increment.
  if (older) olderPage_ = {contentRevision_, fetched.size()};
  // Each fetched message gets a new number, even one whose content is the same as before.
  for (const ChatMessage& m : fetched) revisions_.insert(m.id, ++lastRevision_);
  room_.encryptedTexts().decryptSoon();
}

// A page wholly older than the loaded messages goes in front of them, as mergeMessages would put
// it, without copying the room.
bool RoomHistory::prependOlder(const QList<ChatMessage>& fetched, const QSet<QString>& sent) {
  // Answers false with the list untouched whenever the short way does not apply, and merge() then
  // does the full merge. With seq 51 as the oldest loaded, a page of 1 to 50 can go in front,
  // while one that contains 51 cannot.
  if (messages_.isEmpty() || fetched.isEmpty()) return false;
  const qint64 oldest = messages_.first().seq;
  QSet<QString> ids;
  ids.reserve(fetched.size());
  for (const ChatMessage& m : fetched) {
    if (m.seq >= oldest || sent.contains(m.id)) return false;
    ids.insert(m.id);
  }
  // Fewer ids than messages means the page repeats one, which is left to mergeMessages.
  if (ids.size() != fetched.size()) return false;
  // A loaded copy of one of them, or a placeholder whose send went through: merged as usual.
  for (const ChatMessage& m : std::as_const(messages_))
    if (ids.contains(m.id) || (!sent.isEmpty() && sent.contains(m.id))) return false;
  std::vector<const ChatMessage*> page;
  page.reserve(size_t(fetched.size()));
  for (const ChatMessage& m : fetched) page.push_back(&m);
  // Sorts pointers, so no message is copied for it. The page is then prepended from its end: seqs
  // 3, 1, 2 become 1, 2, 3 and go in as 3, 2, 1, which leaves them ascending.
  std::stable_sort(page.begin(), page.end(),
                   [](const ChatMessage* a, const ChatMessage* b) { return a->seq < b->seq; });
  // Each prepend is cheap once the list has room at its front, which its first one makes.
  for (auto it = page.crbegin(); it != page.crend(); ++it) messages_.prepend(**it);
  return true;
}

QCoro::Task<void> RoomHistory::loadInitial() {
  auto self = room_.shared_from_this();
  loading_ = true;
  loadError_.reset();
  room_.changed();
  // Taken once, before markRead() runs below, so a later reload keeps the read position the room
  // was opened with.
  if (!lastReadSeqAtOpen_ && room_.deps_.roomInList) {
    if (const std::optional<ChatRoom> room = room_.deps_.roomInList(room_.roomId_))
      lastReadSeqAtOpen_ = room->myLastReadSeq;
  }
  QCoro::Task<platform::Outcome<void>> loadedTask = platform::outcomeOf([this]() -> QCoro::Task<void> {
    QCoro::Task<ChatMessagePage> fetching = room_.deps_.calls->fetchMessages(room_.roomId_, kRoomPageSize, {}, {});
    const ChatMessagePage page = co_await std::move(fetching);
    if (room_.disposed_) co_return;
    // Cleared only when the new page is here: a fetch that fails leaves the messages loaded
    // before.
    messages_.clear();
    merge(page.items);
    if (!seqAtOpen_) seqAtOpen_ = highestConfirmedSeq(messages_);
    hasOlder_ = page.hasMore;
    loaded_ = true;
    // Ended before markRead() is awaited, so the room does not count as loading while the mark is
    // under way.
    loading_ = false;
    room_.changed();
    QCoro::Task<void> marking = room_.marks().markRead();
    co_await std::move(marking);
  });
  const platform::Outcome<void> loaded = co_await std::move(loadedTask);
  if (!loaded && !room_.disposed_) {
    // An ApiFailure is kept with its details; anything else is logged and stands as a default one,
    // so loadError_ is set for every kind of failure.
    if (const auto* f = platform::errorAs<core::ApiFailure>(loaded.failure())) {
      loadError_ = *f;
    } else {
      qCWarning(lcRoom) << "first page of a room failed:" << platform::describeError(loaded.failure());
      loadError_ = core::ApiFailure{};
    }
    loading_ = false;
    room_.changed();
  }
}

QCoro::Task<void> RoomHistory::loadOlder() {
  auto self = room_.shared_from_this();
  loading_ = true;
  room_.changed();
  // The result is not needed: a failed fetch leaves messages_ and hasOlder_ as they were, and
  // loading_ ends either way.
  QCoro::Task<bool> paging = platform::stepOrNote(
      [this]() -> QCoro::Task<void> {
        QCoro::Task<ChatMessagePage> fetching =
            room_.deps_.calls->fetchMessages(room_.roomId_, kRoomPageSize, std::nullopt, lowestSeq(messages_));
        const ChatMessagePage page = co_await std::move(fetching);
        if (room_.disposed_) co_return;
        merge(page.items);
        hasOlder_ = page.hasMore;
      },
      "chat.service", "Shown nowhere: the entry stays and the user may ask again.");
  co_await std::move(paging);
  if (room_.disposed_) co_return;
  loading_ = false;
  room_.changed();
}

// Lets one catch-up run at a time. Calls that arrive during it ask for one more round and wait for
// the same promise, so however many come in a round, they cost a single extra one.
QCoro::Task<void> RoomHistory::fetchNewer() {
  if (loading_ || !loaded_ || room_.disposed_) co_return;
  auto self = room_.shared_from_this();
  if (newerDone_) {
    // The running catch-up may have read before what this call is after: it runs once more,
    // and this call returns with it.
    fetchAgain_ = true;
    // A copy, because the running call resets newerDone_ before it resolves the promise.
    const platform::Promise<void> running = *newerDone_;
    co_await running;
    co_return;
  }
  fetchingNewer_ = true;
  // Set before the first wait, so any call that comes in from now on finds it and joins.
  platform::Promise<void> done = newerDone_.emplace();
  do {
    fetchAgain_ = false;
    QCoro::Task<void> once = fetchNewerOnce();
    co_await std::move(once);
  } while (fetchAgain_ && !room_.disposed_);
  fetchingNewer_ = false;
  // Reset before resolving: a waiter that resumes and calls fetchNewer() again then starts a new
  // run instead of joining a finished one.
  newerDone_.reset();
  done.resolve();
}

QCoro::Task<void> RoomHistory::fetchNewerOnce() {
  QCoro::Task<bool> catchingUp = platform::stepOrNote(
      [this]() -> QCoro::Task<void> {
        bool stopped = false;
        // The start is worked out anew from messages_ in each round, so every merged page moves it
        // on. An empty page, the last page or the page limit ends the loop.
        for (int i = 0; i < kMaxCatchUpPages && !stopped; ++i) {
          QCoro::Task<ChatMessagePage> fetching = room_.deps_.calls->fetchMessages(
              room_.roomId_, kRoomPageSize, highestConfirmedSeq(messages_), std::nullopt);
          const ChatMessagePage page = co_await std::move(fetching);
          if (room_.disposed_) break;
          stopped = page.items.isEmpty() || !page.hasMore;
          if (!page.items.isEmpty()) {
            merge(page.items);
            room_.changed();
          }
        }
        if (!room_.disposed_) {
          // Read even when the loop found nothing new, so the newest messages already held are
          // merged again with their present content.
          QCoro::Task<ChatMessagePage> newest = room_.deps_.calls->fetchMessages(room_.roomId_, kRoomPageSize, {}, {});
          const ChatMessagePage page = co_await std::move(newest);
          if (!room_.disposed_) {
            merge(page.items);
            room_.changed();
            platform::detach(room_.loadDetail(), QStringLiteral("chat room detail"));
            QCoro::Task<void> marking = room_.marks().markRead();
            co_await std::move(marking);
          }
        }
      },
      "chat.service", "The next event or tick catches up again.");
  co_await std::move(catchingUp);
}

// Rereads forward from the oldest loaded message, where fetchNewer() starts after the newest, so
// pages missed in the middle are filled in as well.
QCoro::Task<void> RoomHistory::resync() {
  if (loading_ || !loaded_ || room_.disposed_) co_return;
  auto self = room_.shared_from_this();
  const qint64 lowest = lowestSeq(messages_);
  // One below the oldest, so that message is read again too: 51 gives 50, while 0 stays 0 and
  // never goes negative.
  qint64 start = lowest >= 1 ? lowest - 1 : 0;
  QCoro::Task<bool> catchingUp = platform::stepOrNote(
      [this, start]() mutable -> QCoro::Task<void> {
        for (int i = 0; i < kMaxCatchUpPages; ++i) {
          QCoro::Task<ChatMessagePage> fetching =
              room_.deps_.calls->fetchMessages(room_.roomId_, kRoomPageSize, start, std::nullopt);
          const ChatMessagePage page = co_await std::move(fetching);
          if (room_.disposed_) co_return;
          if (page.items.isEmpty()) break;
          merge(page.items);
          room_.changed();
          // Taken from the page, not from messages_: the list already holds newer messages, and
          // its highest seq would skip the rest of the range.
          start = highestConfirmedSeq(page.items);
          if (!page.hasMore) break;
        }
        platform::detach(room_.loadDetail(), QStringLiteral("chat room detail"));
        QCoro::Task<void> marking = room_.marks().markRead();
        co_await std::move(marking);
      },
      "chat.service", "catching up after a gap failed; the next event or tick tries again");
  co_await std::move(catchingUp);
}

bool RoomHistory::remove(const QString& messageId) {
  // An unknown id changes no revision, so nothing looks modified. When a message is removed,
  // telling the room is left to the caller.
  if (messages_.removeIf([&](const ChatMessage& m) { return m.id == messageId; }) == 0) return false;
  revisions_.remove(messageId);
  ++contentRevision_;
  return true;
}

}  // namespace tarn::chat
