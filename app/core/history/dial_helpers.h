#pragma once
// Small rules of the dial pad and the tray: colleague suggestions for typed digits, the DTMF
// pair of a key, the tray's recent-call entries and unseen missed count, and the split of a
// caller's name into first and last name. Pure functions; none throws.

#include "app/core/history/call_record.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace tarn::recents {

struct DialColleague {
  QString name;
  QString number;
  bool operator==(const DialColleague&) const = default;
};

// At least two digits 0-9: the number starts with them, or a word of the name spells them.
bool colleagueMatchesTyped(const DialColleague& colleague, const QString& typed);
// The first match: colleagues whose number starts with the digits come before name matches.
std::optional<DialColleague> findDialMatch(const QList<DialColleague>& colleagues, const QString& typed);

// The ITU-T Q.23 pair (low, high) of a keypad key; none for any other key.
std::optional<std::pair<int, int>> dtmfFrequencies(const QString& key);

struct TrayRecentCall {
  QString label;   // never empty
  QString number;  // dialable, or empty
  QString kind;    // "in", "missed" or "out"
  bool operator==(const TrayRecentCall&) const = default;
};
inline constexpr int kTrayRecentCalls = 5;
QList<TrayRecentCall> trayRecentCalls(const QList<CallRecord>& records);
// Inbound, unanswered, not blocked and later than the mark (every one without a mark).
int unseenMissedCount(const QList<CallRecord>& records, const std::optional<QDateTime>& seenAt);

std::pair<QString, QString> splitPersonName(const QString& text);

// The tray's one-line forms: a name without control characters, trimmed, at most 64 units
// ("" when nothing is left); a number without blanks, brackets, dots and hyphens, or "" when
// what is left is not "+" and 1 to 32 of 0-9, * and #.
QString cleanTrayName(const QString& text);
QString cleanTrayNumber(const QString& text);

}  // namespace tarn::recents
