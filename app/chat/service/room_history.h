#pragma once
// RoomHistory: an open room's loaded messages and their loading (ChatRoomState::history()):
// the first page, older pages, the catch-up on newer ones and the re-paging of what is loaded,
// with the revisions the room screen keeps its rows by.
// - Loaded messages are only ever changed through merge, so pages that overlap (a catch-up
//   beside a re-page) are safe; placeholders whose outbox entry went through are dropped on the
//   next merge.
// - A catch-up asked for while one runs makes that one run once more and returns with it, so a
//   message whose event came during a fetch is not left for a later tick.
// - Failures of older pages and catch-ups are dropped; the next trigger tries again.
// Threading: event loop only; a part of its room, whose running tasks keep the room alive.

#include "app/chat/model/chat_message.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/promise.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class ChatRoomState;

inline constexpr int kRoomPageSize = 50;
inline constexpr int kMaxCatchUpPages = 20;

class RoomHistory {
 public:
  explicit RoomHistory(ChatRoomState& room) : room_(room) {}
  RoomHistory(const RoomHistory&) = delete;
  RoomHistory& operator=(const RoomHistory&) = delete;

  QCoro::Task<void> loadInitial();
  QCoro::Task<void> loadOlder();
  QCoro::Task<void> fetchNewer();
  QCoro::Task<void> resync();

  const QList<ChatMessage>& messages() const { return messages_; }
  // Bumped each time the loaded copy of the message may have changed; 0 for none loaded.
  quint64 revisionOf(const QString& messageId) const { return revisions_.value(messageId, 0); }
  // Bumped whenever the loaded messages, their decrypted texts or their sender warnings change.
  quint64 contentRevision() const { return contentRevision_; }
  // How many messages a page of history put in front of the loaded ones when it alone moved the
  // content from `revision - 1` to `revision`; 0 when that change was another.
  qsizetype olderPageAt(quint64 revision) const { return olderPage_.revision == revision ? olderPage_.count : 0; }

  bool loading() const { return loading_; }
  bool loaded() const { return loaded_; }
  bool hasOlder() const { return hasOlder_; }
  bool fetchingNewer() const { return fetchingNewer_; }
  const std::optional<core::ApiFailure>& loadError() const { return loadError_; }
  std::optional<qint64> lastReadSeqAtOpen() const { return lastReadSeqAtOpen_; }
  std::optional<qint64> seqAtOpen() const { return seqAtOpen_; }

  // Messages merged by id into the loaded ones, as a fetched page is (an older copy loses).
  void merge(const QList<ChatMessage>& fetched);
  // Every loaded entry with this id leaves; false when none was loaded.
  bool remove(const QString& messageId);
  // What a loaded message shows changed without the message (its decrypted text, a warning).
  void contentChanged() { ++contentRevision_; }

 private:
  QCoro::Task<void> fetchNewerOnce();
  bool prependOlder(const QList<ChatMessage>& fetched, const QSet<QString>& sent);

  ChatRoomState& room_;
  QList<ChatMessage> messages_;
  QHash<QString, quint64> revisions_;
  quint64 lastRevision_ = 0;
  quint64 contentRevision_ = 0;
  struct {
    quint64 revision = 0;
    qsizetype count = 0;
  } olderPage_;
  std::optional<qint64> lastReadSeqAtOpen_;
  std::optional<qint64> seqAtOpen_;
  std::optional<core::ApiFailure> loadError_;
  bool loading_ = true;
  bool loaded_ = false;
  bool hasOlder_ = false;
  bool fetchingNewer_ = false;
  bool fetchAgain_ = false;
  std::optional<platform::Promise<void>> newerDone_;  // set while a catch-up runs
};

}  // namespace tarn::chat
