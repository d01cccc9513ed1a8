/*
 * Finds the bytes a chat tile shows and stores the thumbnails made on this device, with the
 * account's media cache between the views and the server. tilePicture is the reading side: a
 * pending attachment is looked up in the cache alone, another one tries its thumbnail and then the
 * whole picture. sendThumbnail and keepQueuedUpload are the writing side after an upload, the
 * first for replies with a server id, the second for queued ones. Both write under the
 * chatThumbKey that tilePicture reads, so the sender's own tile can find its picture there.
 */
#include "app/chat/message/attachment_thumbnails.h"
#include "app/platform/async/handled_failure.h"

#include "app/chat/model/account_purgers.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/chat_images.h"
#include "app/chat/service/chat_media.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/offline/media_cache.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QDebug>

namespace tarn::chat {

namespace {
// The purge step holds the cache weakly, so being registered does not keep a replaced cache and
// its bytes alive; lock() then holds it for the length of clear().
QCoro::Task<void> purgeMediaCache(std::weak_ptr<core::MediaCache> weak) {
  if (std::shared_ptr<core::MediaCache> cache = weak.lock()) cache->clear();
  co_return;
}
}  // namespace

const platform::Provider<std::shared_ptr<core::MediaCache>> chatMediaCacheProvider(
    QStringLiteral("chatMediaCacheProvider"), [](platform::Ref& ref) {
      ref.watch(core::apiClientProvider);  // a new cache for every account client
      auto cache = std::make_shared<core::MediaCache>(QString(), QString(), core::MediaCache::Limits{});
      // The account's data going takes this cache's bytes with it; a disposed cache is left alone.
      auto step = std::make_shared<platform::Subscription>(
          ref.read(accountDataPurgersProvider)->add([weak = std::weak_ptr<core::MediaCache>(cache)] {
            return purgeMediaCache(weak);
          }));
      // Withdraws the purge step together with the cache, so that steps of replaced caches do not
      // pile up in the purger list.
      ref.onDispose([step] { step->cancel(); });
      return cache;
    });

namespace {

// What the cache holds under the key, without asking anyone for it.
std::optional<QByteArray> keptBytes(core::MediaCache& cache, const QString& key) {
  // The loader handed to entryFor yields no bytes, so nothing goes to the server even if the cache
  // runs it. An entry that is still loading or is empty counts as not kept, and the disk copy is
  // tried instead.
  if (cache.inMemory(key) || cache.hasEntry(key)) {
    std::shared_ptr<core::MediaCacheEntry> entry =
        cache.entryFor(key, [](platform::ProgressCallback) -> QCoro::Task<QByteArray> { co_return QByteArray(); });
    if (entry->bytes() && !entry->bytes()->isEmpty()) return entry->bytes();
  }
  return cache.readDisk(key);
}

}  // namespace

// The default is an empty std::function, so a reader must test it before calling; calling it empty
// throws std::bad_function_call.
const platform::Provider<OutboxSource> chatOutboxProvider(QStringLiteral("chatOutboxProvider"),
                                                          [](platform::Ref&) { return OutboxSource(); });

QCoro::Task<QByteArray> AttachmentThumbnailsApi::fetch(QString attachmentId) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"),
              core::ApiPath(QStringLiteral("chat/attachments")).id(attachmentId).seg(QStringLiteral("thumbnail")));
  request.responseType = platform::ResponseType::bytes;
  // A thumbnail the server does not have is an answer, not a failure: the tile keeps its placeholder.
  request.validateStatus = [](int status) { return status == 200 || status == 404; };
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  // The body of a 404 is dropped, so an error text is not taken for a picture; the caller sees
  // empty bytes and goes on to the whole file.
  co_return reply.statusCode == 200 ? reply.bytes : QByteArray();
}

QCoro::Task<void> AttachmentThumbnailsApi::upload(QString attachmentId, QByteArray jpeg) const {
  platform::RequestOptions request =
      compose(QStringLiteral("PUT"),
              core::ApiPath(QStringLiteral("chat/attachments")).id(attachmentId).seg(QStringLiteral("thumbnail")), {},
              platform::RequestBody::bytes(jpeg), {{QStringLiteral("Content-Type"), QStringLiteral("image/jpeg")}});
  QCoro::Task<platform::Response> sending = send(std::move(request));
  (void)co_await std::move(sending);
}

// The arguments are taken by value because the coroutine suspends: its frame then keeps the cache,
// client and service alive until the bytes arrive. Empty bytes mean that there is nothing to show.
QCoro::Task<QByteArray> tilePicture(std::shared_ptr<core::MediaCache> cache, std::shared_ptr<core::ApiClient> api,
                                    std::shared_ptr<ChatRoomsService> service, ChatAttachment attachment) {
  const QString id = attachment.id;
  if (isPendingId(id)) {
    // Nothing on the server yet: what the upload kept, if this account's cache still has it.
    if (!cache) co_return QByteArray();
    if (std::optional<QByteArray> thumb = keptBytes(*cache, chatThumbKey(id))) co_return *thumb;
    // The limit is inclusive: a queued picture of 5 242 880 bytes is shown whole, one byte more
    // shows none. A video without a kept thumbnail ends here too.
    if (playableKind(attachment) != u"image" || attachment.sizeBytes > kWholeTilePictureBytes) co_return QByteArray();
    co_return keptBytes(*cache, chatFileKey(id)).value_or(QByteArray());
  }
  if (attachment.hasThumbnail.value_or(false)) {
    // Captures the client and the id by value, since the cache entry may hold the loader longer
    // than this call runs.
    core::MediaCacheEntry::Loader loader = [api, id](platform::ProgressCallback) {
      return api->group<AttachmentThumbnailsApi>().fetch(id);
    };
    QByteArray bytes;
    // The lambda refers to this frame's locals. That holds because the task is awaited below,
    // before any of them goes out of scope. Only one branch uses the loader, so moving it into the
    // cache leaves nothing to call afterwards.
    QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
      if (cache) {
        std::shared_ptr<core::MediaCacheEntry> entry = cache->entryFor(chatThumbKey(id), std::move(loader));
        QCoro::Task<QByteArray> waiting = entryBytes(entry);
        bytes = co_await std::move(waiting);
      } else {
        QCoro::Task<QByteArray> fetching = loader({});
        bytes = co_await std::move(fetching);
      }
    });
    const platform::Outcome<void> ran = co_await std::move(attempt);
    if (!ran) {
      platform::noteHandledFailure("chat", "the thumbnail is not read; the whole file is tried", ran.failure());
      // A failed read ends like a 404, with empty bytes, so both fall through to the whole
      // picture.
      bytes.clear();
    }
    if (!bytes.isEmpty()) co_return bytes;
  }
  if (playableKind(attachment) != u"image" || attachment.sizeBytes > kWholeTilePictureBytes) co_return QByteArray();
  if (cache) {
    QCoro::Task<QByteArray> downloading = downloadChatFile(cache, service, id);
    co_return co_await std::move(downloading);
  }
  QByteArray whole;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QByteArray> downloading = service->messages().downloadAttachment(id);
    whole = co_await std::move(downloading);
  });
  // A failed download becomes empty bytes instead of an exception in the tile that asked.
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat", "the picture shows as not loaded", ran.failure());
    whole.clear();
  }
  co_return whole;
}

QCoro::Task<void> sendThumbnail(std::shared_ptr<core::MediaCache> cache, std::shared_ptr<core::ApiClient> api,
                                ChatMessage sent, QByteArray thumbnail) {
  // The attachment is tested here because the id is read from it on the next line. Queued replies
  // have no server id to upload to and belong to keepQueuedUpload.
  if (thumbnail.isEmpty() || !sent.attachment || sent.id.startsWith(u"pending:")) co_return;
  const QString id = sent.attachment->id;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<void> uploading = api->group<AttachmentThumbnailsApi>().upload(id, thumbnail);
    co_await std::move(uploading);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    qWarning().noquote() << "[chat] a thumbnail was not stored:"
                         << qUtf8Printable(platform::describeError(ran.failure()));
    co_return;
  }
  // Comes after the failure check, so the cache takes the thumbnail only once the upload has gone
  // through.
  if (cache) cache->putBytes(chatThumbKey(id), thumbnail);
}

QCoro::Task<bool> keepQueuedUpload(std::shared_ptr<core::MediaCache> cache, std::shared_ptr<core::Outbox> outbox,
                                   ChatMessage sent, QByteArray bytes, QByteArray thumbnail) {
  if (!isPendingId(sent.id) || !sent.attachment) co_return false;
  const QString id = sent.attachment->id;
  if (cache) {
    // File and thumbnail are kept independently: with no thumbnail, tilePicture can still show a
    // small enough picture from the file key.
    if (!bytes.isEmpty()) cache->putBytes(chatFileKey(id), bytes);
    if (!thumbnail.isEmpty()) cache->putBytes(chatThumbKey(id), thumbnail);
  }
  // False speaks of the outbox entry alone; the cache may have been filled just above.
  if (!outbox || thumbnail.isEmpty()) co_return false;
  // The outbox entry is addressed by the message id, while the cache keys above use the attachment
  // id.
  QCoro::Task<bool> attaching = outbox->attachThumbnail(sent.id, thumbnail);
  co_return co_await std::move(attaching);
}

}  // namespace tarn::chat
