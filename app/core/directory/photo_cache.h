#pragma once
// The people's profile photos: fetched one person at a time (GET /api/v1/users/{id}/avatar with
// If-None-Match), kept as files in the account's media folder so that the next start shows them
// at once, and handed to avatars as file addresses.
//
// Files: <media folder of the account>/avatars/<key>.img and <key>.etag, where the key is the
// SHA-256 of the user id in hex, so no two people ever share a file and no id reaches the file
// system. Files are replaced through ".tmp" and a rename. A 304 keeps the photo, a 404 removes
// it and its files, bytes that do not decode as an image are never kept; a photo is
// read on the image-decoding worker, refused when its header states too large a picture and kept
// scaled down when it is larger than an avatar shows. The files count as a
// cache of the storage page (CacheClearRegistry): its clear removes them and the state. A failed request marks
// the person; ensure() tries again 20 s later at the earliest. A directory change asks again for
// everyone shown (refreshAll). The address carries the picture's revision ("?v=N"): a new
// picture keeps its file name, and the changed address is what makes an avatar load it again.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include "app/platform/async/clock.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::contacts {

struct CachedPhoto {
  QString url;  // a file address of the photo; "" when the person has none
  QString etag;
  int revision = 0;  // bumped with each new picture, so an avatar reloads the same file name
  bool operator==(const CachedPhoto&) const = default;
};

QString photoFileKey(const QString& userId);

// Photos come from other people: a header that states more than kMaxPhotoSide on a side or
// kMaxPhotoPixels in all is refused before a pixel is decoded (a small file can state a huge
// picture), and a photo over kKeptPhotoSide on a side is kept scaled down to it, as a PNG.
inline constexpr int kKeptPhotoSide = 512;  // as large as an uploaded avatar
inline constexpr int kMaxPhotoSide = 8192;
inline constexpr qint64 kMaxPhotoPixels = 4096LL * 4096;
// The header names an image format and a size within the limits (nothing is decoded).
bool acceptablePhotoHeader(const QByteArray& bytes);
// The bytes to keep for a fetched photo, none when it is refused or does not decode. Plain
// data in and out, so it runs on the image-decoding worker; the task resumes on the event loop.
std::optional<QByteArray> keptPhotoBytes(const QByteArray& bytes);
QCoro::Task<std::optional<QByteArray>> keptPhotoBytesOnWorker(QByteArray bytes);

class ProfilePhotoStore {
 public:
  explicit ProfilePhotoStore(QString folder) : folder_(std::move(folder)) {}
  bool enabled() const { return !folder_.isEmpty(); }
  QString imagePath(const QString& userId) const;
  std::optional<QByteArray> read(const QString& userId, QString* etag) const;
  bool write(const QString& userId, const QByteArray& bytes, const std::optional<QString>& etag) const;
  void remove(const QString& userId) const;
  // Every stored photo, and what they hold on disk (the storage page's clear).
  void removeAll() const;
  qint64 bytes() const;

 private:
  QString folder_;
};

// The avatars folder of the active account ("" in test harnesses and without an account).
extern const platform::Provider<QString> photoFolderProvider;

enum class AvatarFetchKind { fresh, notModified, none };
struct AvatarFetch {
  AvatarFetchKind kind = AvatarFetchKind::none;
  QByteArray bytes;
  std::optional<QString> etag;
};
QCoro::Task<AvatarFetch> fetchAvatar(std::shared_ptr<core::ApiClient> api, QString userId, std::optional<QString> etag);

class ProfilePhotoCache final : public platform::Notifier<QHash<QString, CachedPhoto>> {
 public:
  QHash<QString, CachedPhoto> build(platform::Ref& ref) override;
  // The person is wanted on screen: loads the stored photo, then asks the server.
  void ensure(const QString& userId);
  QCoro::Task<void> refresh(QString userId, bool force = false);
  QCoro::Task<void> forceRefresh(QString userId) { return refresh(std::move(userId), true); }
  // Everyone in the state, four requests at a time; a call while one runs runs once more after it.
  QCoro::Task<void> refreshAll();
  std::function<QDateTime()> now = [] { return platform::systemClock().now().toUTC(); };

 private:
  QCoro::Task<void> loadStored(QString userId);
  void put(const QString& userId, CachedPhoto photo);

  std::shared_ptr<core::ApiClient> api_;
  std::shared_ptr<ProfilePhotoStore> store_;
  QSet<QString> inFlight_;
  QHash<QString, QDateTime> failedAt_;
  QHash<QString, bool> hasAvatar_;
  bool refreshingAll_ = false;
  bool refreshAllAgain_ = false;
};
// The address an avatar shows for a stored picture of this revision.
QString photoAddress(const QString& path, int revision);
extern const platform::NotifierProvider<ProfilePhotoCache> profilePhotoCacheProvider;

}  // namespace tarn::contacts
