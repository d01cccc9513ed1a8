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

QString cachedFontCopy(const QString& resource, const QString& folder, const QString& name) {
  if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
  QFile source(resource);
  if (!source.exists()) return {};
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".ttf");
  const QFileInfo cached(path);
  if (cached.isFile() && cached.size() == source.size()) return path;
  if (!source.open(QIODevice::ReadOnly)) return {};
  // Written aside and renamed, so a start that is stopped half-way leaves no short file.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return {};
  const QByteArray bytes = source.readAll();
  if (out.write(bytes) != bytes.size() || !out.commit()) return {};
  return path;
}

}  // namespace tarn::design
