/*
 * Compares the last load time with now; exactly 60000 ms already counts as stale.
 */
#include "app/contacts/resume_refresher.h"

namespace tarn::contacts {

bool loadIsStale(const std::optional<QDateTime>& lastLoad, const QDateTime& now) {
  return lastLoad && lastLoad->isValid() && lastLoad->msecsTo(now) >= kStaleAfterMs;
}

}  // namespace tarn::contacts
