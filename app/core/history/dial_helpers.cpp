/*
 * Matches typed digits against colleagues, maps keypad keys to tone pairs and turns call records
 * into tray entries and a missed count. Name matching relies on t9Digits, and tray text passes
 * through one label cleaner and one number cleaner, so both the entries and the separate clean
 * functions follow the same rules. Apart from constant tables and compiled patterns, nothing is
 * kept between calls.
 */
#include "app/core/history/dial_helpers.h"

#include "app/core/history/dial_text.h"

#include <QtCore/QRegularExpression>

namespace tarn::recents {

namespace {
// Accepts ASCII digits only, unlike QChar::isDigit. Empty text passes, so the caller has to check
// the length itself.
bool digitsOnly(const QString& t) {
  for (const QChar c : t)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Control characters become blanks; trimmed; at most 64 UTF-16 units.
QString cleanLabel(const QString& text) {
  QString t = text;
  for (QChar& c : t)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u' ';
  t = t.trimmed();
  if (t.size() > 64) t.truncate(64);
  return t;
}
}  // namespace

bool colleagueMatchesTyped(const DialColleague& colleague, const QString& typed) {
  if (typed.size() < 2 || !digitsOnly(typed)) return false;
  if (colleague.number.startsWith(typed)) return true;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  // Words are spelled one by one: typed 36 finds "Jane Doe" through "Doe", which gives 363.
  for (const QString& word : colleague.name.split(blanks, Qt::SkipEmptyParts))
    if (t9Digits(word).startsWith(typed)) return true;
  return false;
}

std::optional<DialColleague> findDialMatch(const QList<DialColleague>& colleagues, const QString& typed) {
  // Two passes, so a number match late in the list beats a name match early in it. The full rule
  // runs first because startsWith alone would accept empty input.
  for (const DialColleague& c : colleagues)
    if (colleagueMatchesTyped(c, typed) && c.number.startsWith(typed)) return c;
  for (const DialColleague& c : colleagues)
    if (colleagueMatchesTyped(c, typed)) return c;
  return std::nullopt;
}

std::optional<std::pair<int, int>> dtmfFrequencies(const QString& key) {
  if (key.size() != 1) return std::nullopt;
  static const QString rows[] = {QStringLiteral("123A"), QStringLiteral("456B"), QStringLiteral("789C"),
                                 QStringLiteral("*0#D")};
  static const int low[] = {697, 770, 852, 941};
  static const int high[] = {1209, 1336, 1477, 1633};
  const QChar k = key.at(0).toUpper();
  for (int r = 0; r < 4; ++r) {
    // The row gives the low tone, the position in it the high one: "5" is row 1, column 1, so 770
    // and 1336.
    const qsizetype c = rows[r].indexOf(k);
    if (c >= 0) return std::make_pair(low[r], high[static_cast<int>(c)]);
  }
  return std::nullopt;
}

QList<TrayRecentCall> trayRecentCalls(const QList<CallRecord>& records) {
  QList<TrayRecentCall> out;
  for (const CallRecord& r : records) {
    if (out.size() >= kTrayRecentCalls) break;
    const bool inbound = r.direction == u"inbound";
    const QString remote = inbound ? (r.callerE164.isEmpty() ? r.caller : r.callerE164)
                                   : (r.calleeE164.isEmpty() ? r.callee : r.calleeE164);
    const QString number = cleanTrayNumber(remote);
    QString label = cleanLabel(inbound ? r.callerName : QString());
    // A remote that fails the number check, such as a SIP user name, still gives a label; its
    // number stays empty.
    if (label.isEmpty()) label = !number.isEmpty() ? number : cleanLabel(remote);
    if (label.isEmpty()) continue;
    QString kind = QStringLiteral("out");
    // A blocked inbound call is shown as "in", which agrees with unseenMissedCount leaving it out.
    if (inbound) kind = r.disposition == u"answered" || r.isBlocked() ? QStringLiteral("in") : QStringLiteral("missed");
    out.append({label, number, kind});
  }
  return out;
}

QString cleanTrayName(const QString& text) { return cleanLabel(text); }

QString cleanTrayNumber(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[\\s().\\-]"));
  static const QRegularExpression dialable(QStringLiteral("^\\+?[0-9*#]{1,32}$"));
  QString number = text;
  number.remove(separators);
  return dialable.match(number).hasMatch() ? number : QString();
}

int unseenMissedCount(const QList<CallRecord>& records, const std::optional<QDateTime>& seenAt) {
  int n = 0;
  for (const CallRecord& r : records)
    if (r.direction == u"inbound" && r.disposition != u"answered" && !r.isBlocked() &&
        (!seenAt || *seenAt < r.startTime))
      ++n;
  return n;
}

std::pair<QString, QString> splitPersonName(const QString& text) {
  const QString t = text.trimmed();
  // Only the first blank splits: "Ana Maria Silva" gives "Ana" and "Maria Silva".
  const qsizetype space = t.indexOf(u' ');
  if (space < 0) return {t, QString()};
  return {t.left(space).trimmed(), t.mid(space + 1).trimmed()};
}

}  // namespace tarn::recents
