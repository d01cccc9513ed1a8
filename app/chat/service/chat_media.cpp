#include "app/chat/service/chat_media.h"

#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/core/offline/media_cache.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/promise.h"

#include <QtCore/QObject>

namespace tarn::chat {

QString chatFileKey(const QString& attachmentId) { return QStringLiteral("chat-file-") + attachmentId; }
QString chatThumbKey(const QString& attachmentId) { return QStringLiteral("chat-thumb-") + attachmentId; }
QString chatLocalKey(const QString& localId) { return QStringLiteral("chat-local-") + localId; }

QCoro::Task<QByteArray> entryBytes(std::shared_ptr<core::MediaCacheEntry> entry) {
  if (entry->bytes()) co_return *entry->bytes();
  platform::Promise<QByteArray> done;
  core::MediaCacheEntry* e = entry.get();
  const QMetaObject::Connection c = QObject::connect(e, &core::MediaCacheEntry::changed, e, [e, done]() mutable {
    if (done.isSettled()) return;
    if (e->bytes())
      done.resolve(*e->bytes());
    else if (e->failed() && !e->loading())
      done.reject(std::make_exception_ptr(DownloadFailed()));
  });
  entry->addListener();
  if (entry->failed() && !entry->loading()) entry->start();
  std::exception_ptr failure;
  QByteArray bytes;
  QCoro::Task<platform::Outcome<void>> attempt =
      platform::outcomeOf([&]() -> QCoro::Task<void> { bytes = co_await done; });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    failure = ran.failure();
  }
  QObject::disconnect(c);
  entry->removeListener();
  if (failure) std::rethrow_exception(failure);
  co_return bytes;
}

QCoro::Task<QByteArray> downloadChatFile(std::shared_ptr<core::MediaCache> cache,
                                         std::shared_ptr<ChatRoomsService> service, QString attachmentId) {
  core::MediaCacheEntry::Loader loader = [service, attachmentId](platform::ProgressCallback progress) {
    return service->messages().downloadAttachment(attachmentId, std::move(progress));
  };
  std::shared_ptr<core::MediaCacheEntry> entry = cache->entryFor(chatFileKey(attachmentId), std::move(loader));
  QCoro::Task<QByteArray> answer = platform::valueOr([entry] { return entryBytes(entry); }, QByteArray(),
                                                     "chat.service", "the media entry reads as empty");
  co_return co_await std::move(answer);
}

}  // namespace tarn::chat
