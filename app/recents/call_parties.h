#pragma once
// CallParties: what the calls tab knows of the other party of a number: its name in the books
// or the team, the colleague whose extension it is, its phone book contact, and the stars.
// The hub's watches fill it; the list, the detail, the menu and the voicemail rows read it.
// Threading: event loop only.

#include "app/core/history/caller_names.h"
#include "app/core/history/dial_helpers.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarn::recents {

struct CallParties {
  bool namedByBook = false;
  CallerNameIndex names;
  // The colleagues the voicemail's last load named the messages after.
  QList<DialColleague> team;
  QHash<QString, QString> colleagueByExtension;  // extension -> user id
  QStringList favouriteColleagues;
  QSet<QString> favouriteContacts;
  bool smsNumbers = false;  // the user has numbers to text from
  // By number: the contact's route ("" when the books have none); absent until looked up.
  QHash<QString, QString> contactRoutes;
  QHash<QString, QString> contactIds;  // number -> the id of its phone book contact

  // A number's name as the rows give it: the user's books first, then the colleagues.
  static QString knownName(const CallerNameIndex& books, const QList<DialColleague>& team, const QString& number);
  QString knownName(const QString& number) const { return knownName(names, team, number); }
  // The colleague of the team with this number ("" for none).
  QString teamName(const QString& number) const;
};

}  // namespace tarn::recents
