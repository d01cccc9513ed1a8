/*
 * Works out the day line of a message and its place in a sender's run from the neighbours alone,
 * with no stored state.
 */
#include "app/inbox/conversation_days.h"

#include <QtCore/QLocale>

namespace tarn::inbox {

DayLine dayLineOf(const QDate& day, const std::optional<QDate>& olderDay, bool hasOlder, const QDate& today) {
  DayLine line;
  if (!olderDay && hasOlder) return line;
  // With today 10 March, a message of 9 March after one of 8 March gives newDay true and the
  // "yesterday" key. The key or text is filled even when newDay is false.
  line.newDay = !olderDay || *olderDay != day;
  if (day == today)
    line.dayKey = QStringLiteral("app.screens.recents.today");
  else if (day == today.addDays(-1))
    line.dayKey = QStringLiteral("app.screens.recents.yesterday");
  else
    line.dayText = QLocale().toString(day, QLocale::LongFormat);
  return line;
}

QString runOf(bool withOlder, bool withNewer) {
  return withOlder && withNewer ? QStringLiteral("middle")
         : withOlder            ? QStringLiteral("last")
         : withNewer            ? QStringLiteral("first")
                                : QStringLiteral("single");
}

}  // namespace tarn::inbox
