#pragma once
// The small files a host's system extensions read from a folder it shares with them: the
// recipients (colleagues with their numbers) and, per account, the people (names, and the
// titles of rooms that are not direct chats). This Linux host shares no folder and the
// recipients export is off, so nothing is written here (sharedExportFolderProvider is none);
// the formats and the cleaning of what goes into them are those any host with a folder uses.
//   recipients.json  {"v": 1, "people": [{"id", "n", "x": [numbers]}]}  at most 5,000 people
//   people.json      {"v": 1, "people": {id: {"n", "p"}}, "rooms": {id: {"t", "g": true}}}
// Threading: event loop only.

#include "app/core/directory/directory_records.h"
#include "app/platform/state/provider.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <utility>

namespace tarn::contacts {

inline constexpr int kExportPeopleLimit = 5000;
inline constexpr int kExportRoomsLimit = 500;

// Control characters, DEL and the direction marks removed, trimmed, at most 80 code points;
// none when nothing is left.
std::optional<QString> cleanDisplayName(const std::optional<QString>& name);
// Every character but A-Z, a-z, 0-9, "_" and "-" becomes "_"; "" becomes "default".
QString sanitizeCacheKey(const QString& key);
// 1 to 64 of A-Z, a-z, 0-9 and "-".
bool isExportableId(const QString& id);
// Blanks and ( ) . - / removed; none unless an optional "+" and 1 to 32 digits.
std::optional<QString> exportNumber(const QString& number);

struct ExportPerson {
  QString id, name;
  QStringList numbers;
};
// In the given order (the directory's); numbers without repeats, at most 4 a person.
QJsonObject buildRecipientsJson(const QList<ExportPerson>& people);
// The colleagues in the list's order, with their extension and mobile.
QList<ExportPerson> exportPeopleOf(const QList<DirectoryEntry>& colleagues);
// `withPicture`: the users whose picture file was written or kept.
QJsonObject buildPeopleJson(const QList<ExportPerson>& people, const QList<std::pair<QString, QString>>& rooms,
                            const QSet<QString>& withPicture);

// The folder shared with the host's extensions; none on this host.
extern const platform::Provider<std::optional<QString>> sharedExportFolderProvider;
// Always false on this build.
extern const platform::Provider<bool> recipientsExportEnabledProvider;

}  // namespace tarn::contacts
