/*
 * Turns the list view's scroll reports and the room's message changes into a sticky day label and
 * a count of unseen messages. A scroll report takes the day of the top row, renews the hide timer
 * and signals only on a difference. The away flag and message changes both go through
 * countNewBelow, which raises a seen mark at the newest end and counts past it while away.
 */
#include "app/chat/room/room_scroll_position.h"

#include "app/chat/model/message_list.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/support/clock_providers.h"

#include <algorithm>

namespace tarn::chat {

namespace {

constexpr platform::Millis kStickyDayMs{1400};

}  // namespace

RoomScrollPosition::RoomScrollPosition(ChatRoomScreen& screen) : QObject(&screen), screen_(screen) {}

RoomScrollPosition::~RoomScrollPosition() = default;

void RoomScrollPosition::followTopRows(int topRow, double topOffset, int nearRow, double nearOffset) {
  const platform::KeyedListModel<RoomRow>& rows = screen_.timeline()->rows();
  const int count = rows.size();
  if (topRow < 0 || topRow >= count) return;
  const RoomRow& top = rows.at(topRow);
  const DayLabel day{top.dayOfKey, top.dayOfText};
  // A day's own separator right at the top edge says the day already.
  auto separatorAtTop = [&](int row, double offset) {
    if (row < 0 || row >= count) return false;
    const RoomRow& r = rows.at(row);
    // Both bounds are included: a separator 44 below the edge still suppresses the sticky label,
    // one at 45 does not.
    return (!r.dayKey.isEmpty() || !r.dayText.isEmpty()) && offset >= -36 && offset <= 44;
  };
  const bool shown = (!day.key.isEmpty() || !day.text.isEmpty()) && !separatorAtTop(topRow, topOffset) &&
                     !separatorAtTop(nearRow, nearOffset);
  // Set before the unchanged check below, so that scrolling within one day renews the timer too.
  stickyHide_ = screen_.container().read(core::timersProvider)->singleShot(kStickyDayMs, [this] {
    if (!stickyDayShown_) return;
    stickyDayShown_ = false;
    emit stickyDayChanged();
  });
  if (day == stickyDay_ && shown == stickyDayShown_) return;
  stickyDay_ = day;
  stickyDayShown_ = shown;
  emit stickyDayChanged();
}

void RoomScrollPosition::setAwayFromLatest(bool away) {
  if (away == awayFromLatest_) return;
  awayFromLatest_ = away;
  countNewBelow();
  // countNewBelow signals only when the count moves, so the flag needs a signal of its own.
  emit latestChanged();
}

void RoomScrollPosition::countNewBelow() {
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  const QString& me = screen_.myUserId();
  qint64 newest = 0;
  if (room)
    for (const ChatMessage& m : room->messages()) newest = std::max(newest, m.seq);
  int below = 0;
  // At the newest end everything loaded has been seen.
  if (!awayFromLatest_ || !room) {
    newestSeenSeq_ = std::max(newestSeenSeq_, newest);
  } else {
    // With the mark at 10 and seqs 11 (own), 12 and 13 (others') loaded, below is 2.
    for (const ChatMessage& m : room->messages()) {
      const bool mine = !m.bot && !me.isEmpty() && m.senderUserId == me;
      if (m.seq > newestSeenSeq_ && !mine && !isLocalId(m.id)) ++below;
    }
  }
  if (below == newBelow_) return;
  newBelow_ = below;
  emit latestChanged();
}

}  // namespace tarn::chat
