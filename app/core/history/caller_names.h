#pragma once
// Names for numbers from the user's phone books, so that a call is named after the contact it
// came from. An index files each (digits, name) pair under the number's digits when it has 3
// to 7 of them, else under its last 7; a lookup takes the first pair whose digits equal the
// number's, or, with 7 digits or more on both sides, of which one ends with the other.
// Threading: any; values only.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <utility>

namespace tarn::recents {

using CallerNameIndex = QHash<QString, QList<std::pair<QString, QString>>>;
// From number to name ("" when none).
using NameLookup = std::function<QString(const QString&)>;

// Numbers and names, in book order; pairs without a name or with fewer than 3 digits are left out.
CallerNameIndex buildNameByNumberIndex(const QList<std::pair<QString, QString>>& numbersAndNames);
QString lookupNameByNumber(const CallerNameIndex& index, const QString& number);
// The second's pairs after the first's under each key, except digits the key already holds: a
// name of the first wins.
CallerNameIndex mergeNameIndexes(const CallerNameIndex& first, const CallerNameIndex& second);

}  // namespace tarn::recents
