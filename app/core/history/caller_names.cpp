/*
 * Finds a contact name for a phone number through a hash keyed by the number's last digits, so a
 * lookup compares only the few pairs in one bucket. Building, looking up and merging all depend on
 * digitsOf and keyOf giving the same key for the same number.
 */
#include "app/core/history/caller_names.h"

#include <optional>

namespace tarn::recents {

namespace {

QString digitsOf(const QString& number) {
  QString out;
  for (const QChar c : number)
    if (c.isDigit() && c.unicode() < 128) out.append(c);
  return out;
}

std::optional<QString> keyOf(const QString& digits) {
  // "+49 30 1234567" is filed under "1234567", an extension "204" under itself.
  if (digits.size() < 3) return std::nullopt;
  return digits.size() <= 7 ? digits : digits.right(7);
}

}  // namespace

CallerNameIndex buildNameByNumberIndex(const QList<std::pair<QString, QString>>& numbersAndNames) {
  CallerNameIndex index;
  for (const auto& [number, name] : numbersAndNames) {
    const QString digits = digitsOf(number);
    const std::optional<QString> key = keyOf(digits);
    if (!key || name.trimmed().isEmpty()) continue;
    index[*key].append({digits, name.trimmed()});
  }
  return index;
}

QString lookupNameByNumber(const CallerNameIndex& index, const QString& number) {
  const QString digits = digitsOf(number);
  const std::optional<QString> key = keyOf(digits);
  if (!key) return {};
  const auto it = index.find(*key);
  if (it == index.end()) return {};
  // One bucket is enough: when both numbers have 7 digits or more and one ends with the other,
  // their last 7 agree, and so do their keys.
  for (const auto& [d, name] : *it)
    if (d == digits || (d.size() >= 7 && digits.size() >= 7 && (d.endsWith(digits) || digits.endsWith(d)))) return name;
  return {};
}

CallerNameIndex mergeNameIndexes(const CallerNameIndex& first, const CallerNameIndex& second) {
  if (second.isEmpty()) return first;
  if (first.isEmpty()) return second;
  CallerNameIndex out = first;
  for (auto it = second.begin(); it != second.end(); ++it) {
    QList<std::pair<QString, QString>>& list = out[it.key()];
    for (const auto& pair : *it) {
      bool held = false;
      // The comparison covers whole digit strings, not suffixes, and includes pairs just appended,
      // so repeats within the second index also collapse to the first.
      for (const auto& p : list) held = held || p.first == pair.first;
      if (!held) list.append(pair);
    }
  }
  return out;
}

}  // namespace tarn::recents
