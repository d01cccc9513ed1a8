/*
 * Turns colleagues, phone book contacts and the typed text into picks for the add-call sheet,
 * leaving out numbers that are busy. The functions hold no state; addCallDialPick() takes a
 * finished list and compares the typed number with it, so it has to run after the other picks are
 * gathered.
 */
#include "app/callscreen/add_call_picks.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>

namespace tarn::call::ui {

namespace {

QString withoutBlanks(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

// Reduces a number to the form used for comparing: "+49 30-12" becomes "493012". Only ASCII digits
// count.
QString digitsOf(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') out += c;
  return out;
}

}  // namespace

bool colleagueMatchesQuery(const contacts::DirectoryEntry& colleague, const QString& query) {
  if (query.isEmpty()) return true;
  if (colleague.name.toLower().contains(query.toLower())) return true;
  // The name is compared with the query as typed, the numbers with the query without blanks: "12
  // 34" looks for "1234". The query must arrive trimmed, as one of blanks alone would become empty
  // here and match everybody.
  const QString number = withoutBlanks(query);
  return colleague.extension.contains(number) || colleague.mobile.value_or(QString()).contains(number);
}

QList<AddPick> addCallColleaguePicks(const QList<contacts::DirectoryEntry>& colleagues, const QString& ownUserId,
                                     const QString& query, const QStringList& busyNumbers) {
  const QString trimmed = query.trimmed();
  QList<AddPick> picks;
  for (const contacts::DirectoryEntry& c : colleagues) {
    if (c.userId == ownUserId || busyNumbers.contains(c.extension) || !colleagueMatchesQuery(c, trimmed)) continue;
    picks.append(AddPick{c.name, c.extension, false});
  }
  return picks;
}

QList<AddPick> addCallContactPicks(const QList<AddContact>& contacts, const QStringList& busyNumbers) {
  QSet<QString> seen;
  // Busy numbers go into the same set as the numbers already listed, so one lookup covers both
  // cases.
  for (const QString& n : busyNumbers)
    if (const QString d = digitsOf(n); !d.isEmpty()) seen.insert(d);
  QList<AddPick> picks;
  for (const AddContact& c : contacts)
    for (const QString& number : c.numbers) {
      const QString digits = digitsOf(number);
      // Text without a digit cannot be compared and is skipped. For the rest the first contact
      // with these digits wins, and its own spelling is what gets dialled.
      if (digits.isEmpty() || seen.contains(digits)) continue;
      seen.insert(digits);
      const QString name = c.name.trimmed();
      picks.append(AddPick{name.isEmpty() ? number : name, number, false});
    }
  // Stable, so contacts with equal labels keep the order of the incoming list.
  std::stable_sort(picks.begin(), picks.end(),
                   [](const AddPick& a, const AddPick& b) { return a.label.toLower() < b.label.toLower(); });
  return picks;
}

QList<AddPick> addCallDialPick(QList<AddPick> picks, const QString& query, const QStringList& busyNumbers) {
  const QString text = withoutBlanks(query.trimmed());
  static const QRegularExpression dialText(QStringLiteral("^\\+?[0-9*#]{2,}$"));
  // Blanks are gone by now but other separators are not: "+49 170" passes as "+49170", while
  // "030-12" and the single "5" add nothing.
  if (!dialText.match(text).hasMatch() || busyNumbers.contains(text)) return picks;
  const QString digits = digitsOf(text);
  for (const AddPick& p : picks)
    if (digitsOf(p.number) == digits) return picks;
  picks.append(AddPick{text, text, true});
  return picks;
}

}  // namespace tarn::call::ui
