/*
 * Finds the name for a number by exact comparison with the team's numbers, after the books where
 * those are asked.
 */
#include "app/recents/call_parties.h"

namespace tarn::recents {

QString CallParties::knownName(const CallerNameIndex& books, const QList<DialColleague>& team, const QString& number) {
  // An empty book name counts as no match, so the team is still searched.
  const QString fromBooks = books.isEmpty() ? QString() : lookupNameByNumber(books, number);
  if (!fromBooks.isEmpty()) return fromBooks;
  for (const DialColleague& d : team)
    if (d.number == number) return d.name;
  return QString();
}

QString CallParties::teamName(const QString& number) const {
  for (const DialColleague& d : team)
    if (d.number == number) return d.name;
  return QString();
}

}  // namespace tarn::recents
