#include "app/core/accounts/offline_folder.h"

#include "app/platform/crypto/crypto.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace tarn::core {

QString offlineFolderName(const QString& accountId) {
  const QByteArray digest = platform::sha256((QStringLiteral("acct:") + accountId).toUtf8());
  return QString::fromLatin1(digest.toHex().left(24));
}

bool isInsideOfflineRoot(const QString& root, const QString& path) {
  if (root.isEmpty() || path.isEmpty()) return false;
  const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
  const QString cleanPath = QDir::cleanPath(QDir(path).absolutePath());
  const QFileInfo info(cleanPath);
  if (QDir::cleanPath(info.absolutePath()) != cleanRoot || info.fileName().isEmpty()) return false;
  if (info.fileName() == u"." || info.fileName() == u"..") return false;
  // A link inside the folder must not lead out of it.
  if (info.isSymLink()) return false;
  const QString realRoot = QFileInfo(cleanRoot).canonicalFilePath();
  const QString realPath = info.canonicalFilePath();
  if (!realRoot.isEmpty() && !realPath.isEmpty()) return QFileInfo(realPath).absolutePath() == realRoot;
  return true;
}

std::optional<QString> accountOfflineFolder(const QString& root, const QString& accountId) {
  if (root.isEmpty()) return std::nullopt;
  const QString path = QDir::cleanPath(QDir(root).absolutePath() + u'/' + offlineFolderName(accountId));
  if (!isInsideOfflineRoot(root, path)) return std::nullopt;
  return path;
}

OfflineWipe wipeOfflinePath(const QString& root, const QString& path) {
  if (!isInsideOfflineRoot(root, path)) return OfflineWipe::refused;
  QDir dir(path);
  if (!dir.exists()) return OfflineWipe::absent;
  return dir.removeRecursively() ? OfflineWipe::removed : OfflineWipe::failed;
}

OfflineWipe wipeAccountOfflineFolder(const QString& root, const QString& accountId) {
  const std::optional<QString> path = accountOfflineFolder(root, accountId);
  if (!path) return OfflineWipe::refused;
  return wipeOfflinePath(root, *path);
}

OfflineWipe wipeOfflineFolder(const QString& root) {
  if (root.isEmpty()) return OfflineWipe::refused;
  QDir dir(root);
  if (!dir.exists()) return OfflineWipe::absent;
  return dir.removeRecursively() ? OfflineWipe::removed : OfflineWipe::failed;
}

QString mediaFolderName(const QString& accountId) {
  return QString::fromLatin1(platform::sha256((QStringLiteral("media:") + accountId).toUtf8()).toHex().left(24));
}

QString mediaCacheFolder(const QString& cacheRoot) {
  return QDir::cleanPath(QDir(cacheRoot).absolutePath() + QStringLiteral("/velk-media"));
}

OfflineWipe wipeAccountMediaFolder(const QString& cacheRoot, const QString& accountId) {
  if (cacheRoot.isEmpty()) return OfflineWipe::refused;
  const QString root = mediaCacheFolder(cacheRoot);
  return wipeOfflinePath(root, QDir::cleanPath(root + u'/' + mediaFolderName(accountId)));
}

OfflineWipe wipeMediaFolders(const QString& cacheRoot) {
  if (cacheRoot.isEmpty()) return OfflineWipe::refused;
  return wipeOfflineFolder(mediaCacheFolder(cacheRoot));
}

QString encryptionFolderName(const QString& accountId) {
  return QString::fromLatin1(platform::sha256((QStringLiteral("e2e:") + accountId).toUtf8()).toHex().left(24));
}

OfflineWipe wipeAccountEncryptionFolder(const QString& e2eRoot, const QString& accountId) {
  if (e2eRoot.isEmpty()) return OfflineWipe::refused;
  return wipeOfflinePath(e2eRoot,
                         QDir::cleanPath(QDir(e2eRoot).absolutePath() + u'/' + encryptionFolderName(accountId)));
}

QString defaultDataFolder() {
  if (!qEnvironmentVariableIsEmpty("TARN_TEST_HARNESS")) return {};
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString defaultOfflineRoot() {
  const QString base = defaultDataFolder();
  if (base.isEmpty()) return {};
  return base + QStringLiteral("/offline");
}

}  // namespace tarn::core
