#pragma once
// What the add-call sheet offers to tick: colleagues from the directory and the number typed
// into its search field, never someone already on a call.

#include "app/core/directory/directory_records.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarn::call::ui {

struct AddPick {
  QString label;
  QString number;     // what is dialled
  bool dial = false;  // the typed number itself
  bool operator==(const AddPick&) const = default;
};

// An empty query, or the name (ignoring case), the extension or the mobile holding it (the
// numbers compared without blanks). The query comes trimmed.
bool colleagueMatchesQuery(const contacts::DirectoryEntry& colleague, const QString& query);
// In the list's order, without the user and colleagues whose extension is on a call.
QList<AddPick> addCallColleaguePicks(const QList<contacts::DirectoryEntry>& colleagues, const QString& ownUserId,
                                     const QString& query, const QStringList& busyNumbers);
// A contact of a phone book as the sheet searches it: its name and its numbers in order.
struct AddContact {
  QString name;
  QStringList numbers;
  bool operator==(const AddContact&) const = default;
};
// Each number once (by its digits), none on a call, sorted by label ignoring case; a contact
// without a name is listed under the number.
QList<AddPick> addCallContactPicks(const QList<AddContact>& contacts, const QStringList& busyNumbers);
// The typed number as a last pick: two or more of digits, "*" and "#" (a leading "+"), not on a
// call and not the digits of a pick already listed.
QList<AddPick> addCallDialPick(QList<AddPick> picks, const QString& query, const QStringList& busyNumbers);

}  // namespace tarn::call::ui
