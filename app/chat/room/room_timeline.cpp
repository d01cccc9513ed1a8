/*
 * Turns the room's messages into the list's rows and picks the smallest change to the model that
 * brings it up to date. show() completes the inputs, then leaves the rows standing, appends one
 * page of history, or builds the whole list. The choice rests on comparing what the rows are built
 * from now with what was kept from the last build. noteArrivals() runs just before the model
 * changes, so a new row can ask whether it enters with its arrival. Loading state is read from the
 * screen's room state, which may be null outside show().
 */
#include "app/chat/room/room_timeline.h"

#include "app/chat/model/message_list.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/room_row_model.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_history.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>

#include <algorithm>
#include <utility>

namespace tarn::chat {

RoomTimeline::RoomTimeline(ChatRoomScreen& screen) : QObject(&screen), screen_(screen), rows_(newRoomRowModel()) {
  // The memo looks up a shown row by key through this. The pointer goes into the model, so it
  // holds only until the rows next change.
  rowMemo_.shown = [this](const QString& key) -> const RoomRow* {
    const int row = rows_->indexOf(key);
    return row < 0 ? nullptr : &rows_->at(row);
  };
  // The properties' notify signal follows the screen's, which is why loadOlder() emits the
  // screen's signal after setting its flag.
  connect(&screen, &ChatRoomScreen::changed, this, &RoomTimeline::changed);
}

RoomTimeline::~RoomTimeline() = default;

bool RoomTimeline::loading() const {
  // With no room state yet, this counts as loading until failStart() sets an error. Once the first
  // page is in, later loads do not count.
  const std::shared_ptr<ChatRoomState>& state = screen_.room();
  return state ? state->history().loading() && !state->history().loaded() : startError_.isEmpty();
}

bool RoomTimeline::loaded() const {
  const std::shared_ptr<ChatRoomState>& state = screen_.room();
  return state && state->history().loaded();
}

bool RoomTimeline::hasOlder() const {
  const std::shared_ptr<ChatRoomState>& state = screen_.room();
  return state && state->history().hasOlder();
}

QString RoomTimeline::loadErrorKey() const {
  // A start error wins over the history's. A load error after the first page has loaded gives an
  // empty key, as there are rows to show.
  if (!startError_.isEmpty()) return startError_;
  const std::shared_ptr<ChatRoomState>& state = screen_.room();
  return state && state->history().loadError() && !state->history().loaded() ? QStringLiteral("app.chat.load_failed")
                                                                             : QString();
}

std::optional<qint64> RoomTimeline::readSeqAtOpen() const {
  const std::shared_ptr<ChatRoomState>& state = screen_.room();
  return state && state->history().lastReadSeqAtOpen() ? state->history().lastReadSeqAtOpen() : readAtOpen_;
}

void RoomTimeline::failStart(const QString& key) { startError_ = key; }

void RoomTimeline::keepRow(const QString& clientId, const QString& serverId) {
  // The inner lookup passes on a key the local id already took over, else uses the local id
  // itself: client id c1 settled as s9 stores s9 -> local:c1.
  rowKeys_.insert(serverId, rowKeys_.value(localId(clientId), localId(clientId)));
}

QString RoomTimeline::textOf(const QString& id) const {
  // An id that took over a pending row is translated to that row's key first, so the server id and
  // the local id find the same row.
  const int row = rows_->indexOf(rowKeys_.value(id, id));
  return row < 0 ? QString() : rows_->at(row).text;
}

int RoomTimeline::rowOf(const QString& id) const { return rows_->indexOf(rowKeys_.value(id, id)); }

void RoomTimeline::loadOlder() {
  const std::shared_ptr<ChatRoomState>& state = screen_.room();
  if (!state || !state->history().hasOlder() || loadingOlder_ || !state->history().loaded()) return;
  // Set before the coroutine starts, so a second call while the page loads returns at the check
  // above.
  loadingOlder_ = true;
  emit screen_.changed();
  // The lambda captures nothing: it is gone when loadOlder() returns, while its parameters live on
  // in the coroutine frame. The shared pointer keeps the history alive through the await.
  auto run = [](RoomTimeline* self, platform::AliveGuard alive, std::shared_ptr<ChatRoomState> s) -> QCoro::Task<void> {
    QCoro::Task<void> loading = s->history().loadOlder();
    co_await std::move(loading);
    if (!alive) co_return;
    self->loadingOlder_ = false;
    self->screen_.scheduleRebuild();
  };
  platform::detach(run(this, lifetime_.guard(), state), QStringLiteral("chat older page"));
}

void RoomTimeline::show(RoomRowInputs& in, const QHash<QString, QString>& previewsBefore,
                        const QHash<QString, QString>& echoes) {
  // The room is dereferenced unchecked, so call show() only with a room state. Keys and read mark
  // are filled in before the basis is made, because the basis compares them too.
  const ChatRoomState& state = *screen_.room();
  for (auto it = echoes.constBegin(); it != echoes.constEnd(); ++it)
    if (!rowKeys_.contains(it.value())) rowKeys_.insert(it.value(), localId(it.key()));
  // Opened by its route before the room list has loaded: the first detail's read mark.
  if (!readAtOpen_ && state.detail()) readAtOpen_ = state.detail()->room.myLastReadSeq;
  in.lastReadSeqAtOpen = readSeqAtOpen();
  in.keys = rowKeys_;
  in.stamps = &stamps_;
  in.memo = &rowMemo_;
  // Rows whose bubble reads the clock (polls, calls) follow it on every build.
  std::optional<RowsBasis> basis;
  // Without a basis neither shortcut below applies and the whole list is built, this time and the
  // next. The loaded messages enter the basis only as a revision number; what follows them is
  // compared in full: with 50 loaded and 2 pending, mid(50) holds the 2.
  if (screen_.shownThread()->rootId().isEmpty() &&
      std::none_of(in.messages.cbegin(), in.messages.cend(), [](const ChatMessage& m) { return m.poll || m.call; }))
    basis = RowsBasis{state.history().contentRevision(),
                      in.messages.mid(state.messages().size()),
                      in.failedIds,
                      in.detail,
                      in.myUserId,
                      in.lastReadSeqAtOpen,
                      in.keys,
                      in.highlightId,
                      in.heard,
                      in.previews,
                      in.gifHosts,
                      in.today,
                      in.e2e,
                      in.keyChanges,
                      in.hasOlder,
                      QLocale().name()};
  const bool rowsStand = basis && basis == rowsBasis_;
  // A page of history and nothing else since the rows were built: its rows alone are made.
  std::optional<OlderPageRows> olderRows;
  // Exactly one revision on: rows built at 7 may take the shortcut at 8, but not at 9, where two
  // changes lie between.
  if (!rowsStand && basis && rowsBasis_ && basis->content == rowsBasis_->content + 1 &&
      rowsBasis_->previews == previewsBefore) {
    // The old basis with only the fields a page may change replaced. If it still differs from the
    // new one, say by the day or the locale, the shortcut is off.
    RowsBasis expected = *rowsBasis_;
    expected.content = basis->content;
    expected.hasOlder = basis->hasOlder;
    expected.previews = basis->previews;  // the page's own pictures, asked for by the screen
    if (const qsizetype added = state.history().olderPageAt(basis->content); added > 0 && expected == *basis)
      olderRows = buildOlderPageRows(in, added);
  }
  noteArrivals(in.messages, echoes);
  screen_.scroll()->countNewBelow();
  try {
    // Newest first: the list grows at row 0 with new messages and at its end with history,
    // and the view lays it out from the bottom. Turned in place and handed over: a copy of a
    // long room's rows costs more than their diff.
    if (!rowsStand) {
      const int edge = rows_->size() - 1;
      // Dropped before the model is touched and set again only after it succeeded, so a throw in
      // between leads to a full build next time.
      rowsBasis_.reset();
      // The last row is the oldest shown. It is replaced by its newly built version, then the page
      // follows in reverse: a, b, c from the builder go in as c, b, a. A different key there means
      // the page does not fit, and the list is built whole.
      if (olderRows && edge >= 0 && rows_->at(edge).key == olderRows->edge.key) {
        rows_->setRow(edge, edge, std::move(olderRows->edge));
        rows_->insertItems(rows_->size(), QList<RoomRow>(olderRows->rows.crbegin(), olderRows->rows.crend()));
      } else {
        QList<RoomRow> rows = buildRoomRows(in);
        std::reverse(rows.begin(), rows.end());
        rows_->setItems(std::move(rows));
      }
      rowsBasis_ = std::move(basis);
    }
    screen_.shownThread()->buildRows(in);
  } catch (const platform::ListModelError& e) {
    rowMemo_.clear();  // its revisions are not those of the rows shown
    qWarning().noquote() << "[chat room] rows not shown:" << e.what();
  }
}

void RoomTimeline::noteArrivals(const QList<ChatMessage>& shown, const QHash<QString, QString>& echoes) {
  const std::shared_ptr<ChatRoomState>& state = screen_.room();
  // Nothing is noted before the first page, so the first call that gets past here is the opening
  // one and animates nothing.
  if (!state || !state->history().loaded()) return;
  const bool opening = arrivedUpTo_ < 0;
  // An opening with newest seq 40 stores 40: a later 41 enters animated, a paged-in 12 does not.
  // An empty room stores 0, so its first message does enter animated.
  qint64 newest = std::max<qint64>(arrivedUpTo_, 0);
  QSet<QString> settled;
  for (auto it = echoes.constBegin(); it != echoes.constEnd(); ++it)
    if (seenPending_.contains(localId(it.key()))) settled.insert(it.value());
  for (const ChatMessage& m : shown) {
    // Local messages skip the newest mark: failed uploads carry made-up seqs above 2^41, which
    // would hide every real arrival after them.
    if (isLocalId(m.id)) {
      if (!opening && !seenPending_.contains(m.id)) appear_.insert(m.id);
      seenPending_.insert(m.id);
      continue;
    }
    newest = std::max(newest, m.seq);
    // A send of this device entered as its pending row; its server copy takes that row over.
    if (!opening && m.seq > arrivedUpTo_ && !settled.contains(m.id)) appear_.insert(m.id);
  }
  arrivedUpTo_ = newest;
}

void RoomTimeline::forgetBuilt() {
  rowMemo_.clear();
  rowsBasis_.reset();
}

void RoomTimeline::clear() {
  // The basis must go with the rows: if it stayed, an unchanged room would compare equal and the
  // list would remain empty.
  rows_->setItems({});
  forgetBuilt();
}

}  // namespace tarn::chat
