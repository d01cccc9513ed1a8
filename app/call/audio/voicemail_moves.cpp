/*
 * Counts an account's missed local calls that ended strictly after the last-seen time, or every
 * missed one when there is no such time.
 */
#include "app/call/public/voicemail_moves.h"

namespace tarn::call {

int countLocalMissedSinceSeen(const QList<recents::LocalCallRecord>& records,
                              const std::optional<QDateTime>& missedSeenAt, const QString& accountId) {
  int count = 0;
  for (const recents::LocalCallRecord& r : recents::filterLocalCalls(records, accountId))
    if (r.missed && (!missedSeenAt || r.end > *missedSeenAt)) ++count;
  return count;
}

}  // namespace tarn::call
