#pragma once
// What the desktop shares into the app: text and files handed over by a start with files (the
// desktop entry's %F/%U, or a second start through the single-instance channel) or dropped on
// the window. The share waits in the run's container until the share screen takes it; nothing of
// it is read or sent anywhere before the user sends it. Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace tarn::shell {

struct IncomingFile {
  QString path;  // absolute
  QString name;  // what follows the last "/"
  QString mime;  // by name and content, "" when unknown
  bool operator==(const IncomingFile&) const = default;
};

struct IncomingShare {
  std::optional<QString> text;
  QList<IncomingFile> files;
  std::optional<QString> room;  // a room the sender suggested
  int dropped = 0;              // items that could not be taken (an address of another kind)
  quint64 serial = 0;           // tells two equal shares apart
  bool isEmpty() const { return files.isEmpty() && (!text || text->trimmed().isEmpty()); }
  bool operator==(const IncomingShare&) const = default;
};

// The share waiting for the share screen; none when nothing waits.
extern const platform::StateProvider<std::optional<IncomingShare>> pendingShareProvider;

// A share of what a start or a drop named: local paths (made absolute against `workingDir`) and
// file: addresses are files, whether they can be read or not (the screen names those it cannot
// read); http and https addresses join the text; any other address counts as dropped.
IncomingShare shareFromLocations(const QStringList& items, const QString& workingDir);
IncomingShare shareFromUrls(const QList<QUrl>& urls);

// Places `share` as the waiting one (a new serial); an empty share changes nothing.
bool offerShare(platform::ProviderContainer& container, IncomingShare share);

}  // namespace tarn::shell
