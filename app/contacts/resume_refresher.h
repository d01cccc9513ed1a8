#pragma once
// When a people list that has been away is read again: on the app's return to the foreground
// and when the list is shown again, once its last successful load is 60 s or more in the past.
// A list that never loaded is not stale (its first load is under way or failed on screen).
// Threading: any (pure function).

#include <QtCore/QDateTime>

#include <optional>

namespace tarn::contacts {

inline constexpr qint64 kStaleAfterMs = 60000;

bool loadIsStale(const std::optional<QDateTime>& lastLoad, const QDateTime& now);

}  // namespace tarn::contacts
