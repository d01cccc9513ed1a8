#pragma once
// Points the desktop's downloads folder at `folder` for this run. QStandardPaths reads it from
// xdg-user-dirs ($XDG_CONFIG_HOME/user-dirs.dirs, private to the run), so nothing a test keeps
// lands in the home folder.

#include <QtCore/QFile>
#include <QtCore/QString>

namespace tarn::test {

[[nodiscard]] inline bool useDownloadFolder(const QString& folder) {
  QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
  return dirs.open(QIODevice::WriteOnly) && dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(folder) + "\"\n") > 0;
}

}  // namespace tarn::test
