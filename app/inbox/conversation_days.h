#pragma once
// What the two conversation screens (a team conversation, an SMS thread) show alike around each
// message: the day line above the first message of a day (today, yesterday, else the long
// date) and where a message stands in a run of the same sender's messages. Pure functions.
// Threading: any.

#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace tarn::inbox {

struct DayLine {
  bool newDay = false;
  QString dayKey;   // a text key ("today", "yesterday"), else ""
  QString dayText;  // the long date when there is no key
};

// The day line of a message on `day`; `olderDay` is the day of the message loaded before it.
// The oldest loaded message gets none while older pages remain: its day may go on there.
DayLine dayLineOf(const QDate& day, const std::optional<QDate>& olderDay, bool hasOlder, const QDate& today);
// "single", "first", "middle" or "last": whether the message joins the run of the one before
// it and of the one after it.
QString runOf(bool withOlder, bool withNewer);

}  // namespace tarn::inbox
