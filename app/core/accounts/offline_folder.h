#pragma once
// The offline folder: one sub-folder per account (offline cache and outbox files), named by a
// digest of the account id so that no id text ever becomes a path; the media cache's folders
// follow the same rule. Wiping is scoped: an account's wipe deletes only its own folder, and a
// path that would not lie directly inside its root is refused.
// Threading: any (plain file operations).

#include <QtCore/QString>

#include <optional>

namespace tarn::core {

// The first 24 lower-case hexadecimal characters of SHA-256 of "acct:" followed by the id.
QString offlineFolderName(const QString& accountId);

// `root`/offlineFolderName(id), or none when `root` is empty or the result would not be a
// direct child of `root` (after resolving "." and "..").
std::optional<QString> accountOfflineFolder(const QString& root, const QString& accountId);

// Whether `path` names a folder directly inside `root` (lexically, and with links resolved when
// both exist). Both are cleaned first; `root` itself and its parents are never inside.
bool isInsideOfflineRoot(const QString& root, const QString& path);

enum class OfflineWipe { removed, absent, refused, failed };

// Deletes the folder `path` recursively when it lies directly inside `root`; never anything else.
OfflineWipe wipeOfflinePath(const QString& root, const QString& path);
// Deletes the account's own folder inside `root`.
OfflineWipe wipeAccountOfflineFolder(const QString& root, const QString& accountId);
// Deletes the whole offline folder `root` (no account left on the device).
OfflineWipe wipeOfflineFolder(const QString& root);

// The media cache keeps each account's files in `cacheRoot`/velk-media/mediaFolderName(id), the
// first 24 hexadecimal characters of SHA-256 of "media:" followed by the id.
QString mediaFolderName(const QString& accountId);
QString mediaCacheFolder(const QString& cacheRoot);  // `cacheRoot`/velk-media
// Deletes the account's media folder (nothing when `cacheRoot` is empty: refused).
OfflineWipe wipeAccountMediaFolder(const QString& cacheRoot, const QString& accountId);
// Deletes every account's media folder (no account left on the device).
OfflineWipe wipeMediaFolders(const QString& cacheRoot);

// Each account's encryption-state files are in `e2eRoot`/encryptionFolderName(id), the first 24
// hexadecimal characters of SHA-256 of "e2e:" followed by the id.
QString encryptionFolderName(const QString& accountId);
// Deletes the account's encryption-state folder (nothing when `e2eRoot` is empty: refused).
OfflineWipe wipeAccountEncryptionFolder(const QString& e2eRoot, const QString& accountId);

// The application's data folder of this user; empty while the test harness's marker
// (TARN_TEST_HARNESS) is set, so tests never touch a real user's files.
QString defaultDataFolder();
// The offline folder of this user: "offline" in the data folder (empty as above).
QString defaultOfflineRoot();

}  // namespace tarn::core
