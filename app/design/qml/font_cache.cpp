#include "app/design/qml/font_cache.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

namespace tarn::design {

QString fontCacheFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  return QDir::isAbsolutePath(base) ? base + QStringLiteral("/fonts") : QString();
}

namespace {
QString copyPath(const QString& folder, const QString& name) {
  return folder + QLatin1Char('/') + name + QStringLiteral(".ttf");
}
}  // namespace

QString fontCopyPath(const QString& resource, const QString& folder, const QString& name) {
  if (folder.isEmpty()) return {};
  const QString path = copyPath(folder, name);
  const QFileInfo cached(path);
  return cached.isFile() && cached.size() == QFileInfo(resource).size() ? path : QString();
}

QString writeFontCopy(const QString& resource, const QString& folder, const QString& name) {
  if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
  QFile source(resource);
  if (!source.open(QIODevice::ReadOnly)) return {};
  // Written aside and renamed, so a run stopped half-way leaves no short file.
  const QString path = copyPath(folder, name);
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return {};
  const QByteArray bytes = source.readAll();
  if (out.write(bytes) != bytes.size() || !out.commit()) return {};
  return path;
}

}  // namespace tarn::design
