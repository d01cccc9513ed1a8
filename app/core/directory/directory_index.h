#pragma once
// The directory index: who owns a number, and each colleague's name, numbers and avatar flag,
// for caller-name lookups and avatars elsewhere in the app.
//
// directoryIndexProvider starts empty in every account epoch (its build watches the epoch, so
// an account switch drops the old account's people). Its state is replaced with
// DirectoryIndex::fromEntries of the fetched rows (DirectoryIndexNotifier::replace) by the load
// of the colleague list, which comes with the people screens; until then it stays empty.

#include "app/core/directory/directory_records.h"
#include "app/platform/state/provider.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarn::contacts {

// The user part of a dial address: trimmed; a leading "sips:", then "sip:", then "tel:" removed
// (ignoring case, each on what is left); cut before the first "@" or ";".
QString normaliseAddress(const QString& address);

struct DirectoryIndex {
  QHash<QString, bool> avatars;         // user id -> has avatar
  QHash<QString, QString> byNumber;     // normalised extension -> user id (a later owner wins)
  QHash<QString, QString> names;        // user id -> name
  QHash<QString, QStringList> numbers;  // user id -> normalised extension, then a non-empty mobile

  static DirectoryIndex fromEntries(const QList<DirectoryEntry>& entries);
  bool operator==(const DirectoryIndex&) const = default;
};

class DirectoryIndexNotifier final : public platform::Notifier<DirectoryIndex> {
 public:
  DirectoryIndex build(platform::Ref& ref) override;
  void replace(DirectoryIndex index) { setStateIfChanged(std::move(index)); }
};

extern const platform::NotifierProvider<DirectoryIndexNotifier> directoryIndexProvider;

}  // namespace tarn::contacts
