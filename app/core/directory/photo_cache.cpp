/*
 * Keeps people's photos in memory as file addresses, backed by files on disk and renewed from the
 * server. ensure() starts loadStored(), which shows the file on disk and then runs refresh().
 * refresh() asks with the kept ETag, has new bytes checked and shrunk on a pool thread, writes
 * them to the store and then publishes the new address through put(). State, ids in flight and
 * failure times are touched on the event loop, after a check that the cache is still alive. An
 * empty folder turns the store off, and then no fetched photo is shown.
 */
#include "app/core/directory/photo_cache.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/offline_folder.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/colleague_presence.h"
#include "app/core/directory/logged_outcome.h"
#include "app/core/http/api_client.h"
#include "app/core/offline/media_cache.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/promise.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QThreadPool>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tarn::contacts {

namespace {

constexpr int kRetryAfterSecs = 20;

// Written beside the target, then renamed over it.
bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
  // A reader of the target sees the old file or the new one whole, never a half-written one. A
  // short write or a failed flush, as on a full disk, drops the temporary file and leaves the
  // target as it was.
  const QString tmp = path + QStringLiteral(".tmp");
  QFile file(tmp);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.close();
    QFile::remove(tmp);
    return false;
  }
  file.close();
  // std::rename replaces an existing target on POSIX systems; QFile::rename refuses to, so it
  // could not renew a photo.
  return std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) == 0;
}

}  // namespace

QString photoAddress(const QString& path, int revision) {
  QUrl url = QUrl::fromLocalFile(path);
  url.setQuery(QStringLiteral("v=") + QString::number(revision));
  return url.toString();
}

QString photoFileKey(const QString& userId) { return QString::fromLatin1(platform::sha256(userId.toUtf8()).toHex()); }

bool acceptablePhotoHeader(const QByteArray& bytes) {
  if (bytes.isEmpty()) return false;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!reader.canRead() || !size.isValid() || size.isEmpty()) return false;
  // Both limits are needed: 8192 x 2048 is exactly 16,777,216 pixels and passes, while 8192 x 4096
  // keeps to the side limit but has twice the pixels allowed.
  return size.width() <= kMaxPhotoSide && size.height() <= kMaxPhotoSide &&
         qint64(size.width()) * size.height() <= kMaxPhotoPixels;
}

std::optional<QByteArray> keptPhotoBytes(const QByteArray& bytes) {
  if (!acceptablePhotoHeader(bytes)) return std::nullopt;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  const bool scaled = size.width() > kKeptPhotoSide || size.height() > kKeptPhotoSide;
  // Must be set before read(), so that the reader delivers the small picture. 2000 x 1000 becomes
  // 512 x 256; 8192 x 10 would come out as 512 x 0, which expandedTo lifts to 512 x 1.
  if (scaled) reader.setScaledSize(size.scaled(kKeptPhotoSide, kKeptPhotoSide, Qt::KeepAspectRatio).expandedTo({1, 1}));
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // A photo that fits is kept byte for byte in its own format, but only after the full decode
  // above has shown that its pixels can be read, not just its header.
  if (!scaled) return bytes;
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!image.save(&out, "PNG")) return std::nullopt;
  return png;
}

QCoro::Task<std::optional<QByteArray>> keptPhotoBytesOnWorker(QByteArray bytes) {
  QObject* loop = QCoreApplication::instance();
  // Without an application object there is no event loop to return to, so the work is done right
  // here on the calling thread.
  if (!loop) co_return keptPhotoBytes(bytes);
  platform::Promise<std::optional<QByteArray>> done;
  QPointer<QObject> context(loop);
  // The worker gets its own copy of the bytes and touches no cache state. Its result is posted
  // back as a queued call on the application object, so the promise is resolved on that object's
  // thread and not on the pool's.
  QThreadPool::globalInstance()->start([bytes = std::move(bytes), done, context]() mutable {
    std::optional<QByteArray> kept = keptPhotoBytes(bytes);
    QMetaObject::invokeMethod(
        context.data(), [done, kept = std::move(kept)]() mutable { done.resolve(std::move(kept)); },
        Qt::QueuedConnection);
  });
  co_return co_await done;
}

QString ProfilePhotoStore::imagePath(const QString& userId) const {
  return folder_ + u'/' + photoFileKey(userId) + QStringLiteral(".img");
}

// The image decides whether anything is stored: a tag file without its image is ignored. A missing
// tag gives an empty etag, which later leads to a request without a condition.
std::optional<QByteArray> ProfilePhotoStore::read(const QString& userId, QString* etag) const {
  if (!enabled()) return std::nullopt;
  QFile image(imagePath(userId));
  if (!image.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = image.readAll();
  QFile tag(folder_ + u'/' + photoFileKey(userId) + QStringLiteral(".etag"));
  if (etag) *etag = tag.open(QIODevice::ReadOnly) ? QString::fromUtf8(tag.readAll()) : QString();
  return bytes;
}

bool ProfilePhotoStore::write(const QString& userId, const QByteArray& bytes,
                              const std::optional<QString>& etag) const {
  if (!enabled() || !QDir().mkpath(folder_)) return false;
  QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The image goes first, then its tag. If the run ends between the two, a new image with an old
  // tag costs one more download; the other order could leave an old image under a new tag, and 304
  // replies would then keep it.
  if (!writeFileAtomically(imagePath(userId), bytes)) return false;
  const QString tagPath = folder_ + u'/' + photoFileKey(userId) + QStringLiteral(".etag");
  if (etag) return writeFileAtomically(tagPath, etag->toUtf8());
  // A reply without an ETag must not leave the previous picture's tag beside the new image.
  QFile::remove(tagPath);
  return true;
}

void ProfilePhotoStore::remove(const QString& userId) const {
  if (!enabled()) return;
  QFile::remove(imagePath(userId));
  QFile::remove(folder_ + u'/' + photoFileKey(userId) + QStringLiteral(".etag"));
}

void ProfilePhotoStore::removeAll() const {
  if (!enabled()) return;
  QDir dir(folder_);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) dir.remove(name);
}

qint64 ProfilePhotoStore::bytes() const {
  if (!enabled()) return 0;
  qint64 total = 0;
  for (const QFileInfo& info : QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden)) total += info.size();
  return total;
}

const platform::Provider<QString> photoFolderProvider(QStringLiteral("photoFolderProvider"), [](platform::Ref& ref) {
  const std::optional<QString> account = ref.watch(core::activeAccountIdProvider);
  // Test harnesses keep no files of their own (a test names a folder through an override).
  const QString root = qEnvironmentVariableIsEmpty("TARN_TEST_HARNESS")
                           ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                           : QString();
  if (!account || account->isEmpty() || root.isEmpty()) return QString();
  // Inside the account's media folder, so it goes with the account.
  return core::mediaCacheFolder(root) + u'/' + core::mediaFolderName(*account) + QStringLiteral("/avatars");
});

QCoro::Task<AvatarFetch> fetchAvatar(std::shared_ptr<core::ApiClient> api, QString userId,
                                     std::optional<QString> etag) {
  core::RestGroup group(api->httpClient(), api->baseUrl());
  platform::RequestOptions request =
      group.compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("users")).id(userId).seg("avatar"), {}, {},
                    {{QStringLiteral("If-None-Match"), etag}});
  // The body is picture data, so it is asked for as raw bytes and not as text or JSON.
  request.responseType = platform::ResponseType::bytes;
  // 304 and 404 are answers here, not failures.
  request.validateStatus = [](int status) { return (status >= 200 && status < 300) || status == 304 || status == 404; };
  QCoro::Task<platform::Response> sending = group.send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  if (reply.statusCode == 304) co_return AvatarFetch{AvatarFetchKind::notModified, {}, std::nullopt};
  if (reply.statusCode == 404) co_return AvatarFetch{};
  const QString tag = reply.headers.value(QStringLiteral("ETag"));
  // An absent ETag header reads as empty text and is passed on as none, which makes the store
  // delete its tag file.
  co_return AvatarFetch{AvatarFetchKind::fresh, reply.bytes, tag.isEmpty() ? std::nullopt : std::optional(tag)};
}

QHash<QString, CachedPhoto> ProfilePhotoCache::build(platform::Ref& ref) {
  (void)ref.watch(core::accountEpochProvider);
  api_ = ref.watch(core::apiClientProvider);
  store_ = std::make_shared<ProfilePhotoStore>(ref.watch(photoFolderProvider));
  // A rebuild, for instance for another account, starts with clean bookkeeping. Tasks of the
  // earlier build may have stopped without unmarking their ids or lowering the flags, which would
  // block those requests here.
  inFlight_.clear();
  failedAt_.clear();
  refreshingAll_ = false;
  refreshAllAgain_ = false;
  const std::shared_ptr<ProfilePhotoStore> store = store_;
  // The callbacks hold this build's store, so a clear empties the folder the build was made for.
  // The registration is taken back on dispose, because the clear callback also uses this object.
  const int clearId = core::CacheClearRegistry::instance().add(
      [this, store] {
        store->removeAll();
        failedAt_.clear();
        if (hasState()) setStateIfChanged({});
      },
      [store] { return store->bytes(); });
  ref.onDispose([clearId] { core::CacheClearRegistry::instance().remove(clearId); });
  ref.listen(directoryRefreshCounter,
             [this](const int&) { platform::detach(refreshAll(), QStringLiteral("[contacts] photos")); });
  return {};
}

void ProfilePhotoCache::put(const QString& userId, CachedPhoto photo) {
  QHash<QString, CachedPhoto> next = state();
  next.insert(userId, std::move(photo));
  setStateIfChanged(std::move(next));
}

void ProfilePhotoCache::ensure(const QString& userId) {
  // Avatars may ask for the same person many times; the in-flight mark lets one load run and makes
  // the other calls return at once.
  if (userId.isEmpty() || inFlight_.contains(userId)) return;
  if (!state().contains(userId)) {
    // The mark is set before the task is created, because a QCoro task runs at once up to its
    // first wait. refresh() can finish without waiting, and a mark set afterwards would never be
    // taken off.
    inFlight_.insert(userId);
    platform::detach(loadStored(userId), QStringLiteral("[contacts] photo"));
    return;
  }
  const auto failed = failedAt_.constFind(userId);
  // A person already in the state is asked for again here only after a failure: one at 12:00:00
  // blocks calls up to 12:00:19, and the call at 12:00:20 goes through.
  if (failed != failedAt_.constEnd() && failed->secsTo(now()) >= kRetryAfterSecs) {
    failedAt_.remove(userId);
    inFlight_.insert(userId);
    // The lambda captures nothing and takes what it needs as parameters: those are copied into the
    // coroutine's frame, while captures would be gone with the temporary lambda after the first
    // wait.
    platform::detach(
        [](ProfilePhotoCache* self, QString id, platform::AliveGuard alive) -> QCoro::Task<void> {
          QCoro::Task<void> refreshing = self->refresh(id);
          co_await std::move(refreshing);
          if (alive) self->inFlight_.remove(id);
        }(this, userId, ref().alive()),
        QStringLiteral("[contacts] photo"));
  }
}

QCoro::Task<void> ProfilePhotoCache::loadStored(QString userId) {
  const platform::AliveGuard alive = ref().alive();
  std::shared_ptr<ProfilePhotoStore> store = store_;
  QString etag;
  const std::optional<QByteArray> stored = store->read(userId, &etag);
  if (!alive || !hasState()) co_return;
  // The stored photo is shown as revision 1 before the server answers. A file whose header is not
  // acceptable is skipped, and as no entry is then made, refresh() sends no ETag and gets the
  // whole picture.
  if (stored && acceptablePhotoHeader(*stored))
    put(userId, CachedPhoto{photoAddress(store->imagePath(userId), 1), etag, 1});
  QCoro::Task<void> refreshing = refresh(userId);
  co_await std::move(refreshing);
  if (alive) inFlight_.remove(userId);
}

QCoro::Task<void> ProfilePhotoCache::refresh(QString userId, bool force) {
  const platform::AliveGuard alive = ref().alive();
  std::shared_ptr<core::ApiClient> api = api_;
  std::shared_ptr<ProfilePhotoStore> store = store_;
  if (!api || !hasState()) co_return;
  const std::optional<CachedPhoto> entry =
      state().contains(userId) ? std::optional(state().value(userId)) : std::nullopt;
  const bool shown = entry && !entry->url.isEmpty();
  // A colleague the directory marks as without a photo is not asked for, unless forced.
  bool markedWithout = false;
  for (const DirectoryEntry& e : ref().read(colleagueDirectoryProvider).entries)
    if (e.userId == userId) markedWithout = !e.hasAvatar;
  // The empty entry records that the person was looked up, so ensure() does not load again. When a
  // photo is still shown the request does go out, so that a 404 can remove it and its files.
  if (!force && markedWithout && !shown) {
    if (!entry) put(userId, CachedPhoto{});
    co_return;
  }
  // A forced refresh leaves the ETag out, so the server cannot answer with 304 in place of the
  // picture.
  const std::optional<QString> etag =
      !force && entry && !entry->etag.isEmpty() ? std::optional(entry->etag) : std::nullopt;
  QCoro::Task<platform::Outcome<AvatarFetch>> fetching =
      loggedOutcome([&api, &userId, &etag] { return fetchAvatar(api, userId, etag); }, "photo not fetched");
  const platform::Outcome<AvatarFetch> fetched = co_await std::move(fetching);
  if (!alive || !hasState()) co_return;
  if (!fetched) {
    // A failure keeps the photo already shown. The empty entry for a new person matters too: with
    // it, the next ensure() takes the delayed retry path and not loadStored().
    failedAt_.insert(userId, now());
    if (!state().contains(userId)) put(userId, CachedPhoto{});
    co_return;
  }
  failedAt_.remove(userId);
  switch (fetched->kind) {
    case AvatarFetchKind::none:
      store->remove(userId);
      put(userId, CachedPhoto{});
      break;
    case AvatarFetchKind::notModified:
      if (!state().contains(userId)) put(userId, CachedPhoto{});
      break;
    case AvatarFetchKind::fresh: {
      QCoro::Task<std::optional<QByteArray>> decoding = keptPhotoBytesOnWorker(fetched->bytes);
      const std::optional<QByteArray> kept = co_await std::move(decoding);
      // Decoding was a second wait, so the cache may have been disposed meanwhile. The revision is
      // read after it for the same reason, from the current state and not from the entry copied at
      // the start.
      if (!alive || !hasState()) co_return;
      if (!kept) qInfo().noquote() << "[contacts] a photo was refused: not an image, or too large";
      const int revision = state().value(userId).revision + 1;
      // The file must be in place before the address changes, since the new address makes avatars
      // read it. Stored revision 1 thus becomes "?v=2". If the photo is refused or not written, an
      // existing entry stays.
      if (kept && store->write(userId, *kept, fetched->etag)) {
        put(userId,
            CachedPhoto{photoAddress(store->imagePath(userId), revision), fetched->etag.value_or(QString()), revision});
      } else if (!state().contains(userId)) {
        put(userId, CachedPhoto{});
      }
      break;
    }
  }
}

QCoro::Task<void> ProfilePhotoCache::refreshAll() {
  if (refreshingAll_) {
    refreshAllAgain_ = true;
    co_return;
  }
  const platform::AliveGuard alive = ref().alive();
  refreshingAll_ = true;
  do {
    // Lowered before the ids are read, so a call that arrives during this round leads to one more
    // round with a fresh list, however many such calls there were.
    refreshAllAgain_ = false;
    const QStringList ids = state().keys();
    for (qsizetype at = 0; at < ids.size(); at += 4) {
      std::vector<QCoro::Task<void>> batch;
      // Tasks start when they are created, so filling the batch sends its requests together and
      // the loop below waits for them. Ten people go out as 4, 4 and 2.
      for (qsizetype i = at; i < std::min(at + 4, ids.size()); ++i) batch.push_back(refresh(ids[i]));
      for (QCoro::Task<void>& task : batch) co_await std::move(task);
      if (!alive) co_return;
    }
  } while (refreshAllAgain_);
  refreshingAll_ = false;
}

const platform::NotifierProvider<ProfilePhotoCache> profilePhotoCacheProvider(
    QStringLiteral("profilePhotoCacheProvider"));

}  // namespace tarn::contacts
