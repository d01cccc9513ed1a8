#pragma once
// Chat media in the account's media cache: the keys chat uses, waiting for an entry's bytes,
// and the download of an attachment through the cache (one request per key, however many
// views ask at once).
//   "chat-file-<attachment id>"   the whole attachment (downloaded, or the bytes just sent)
//   "chat-thumb-<attachment id>"  its thumbnail
//   "chat-local-<local id>"       a pending local upload's bytes, shown before the echo

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

namespace tarn::core {
class MediaCache;
class MediaCacheEntry;
}  // namespace tarn::core

namespace tarn::chat {

class ChatRoomsService;

QString chatFileKey(const QString& attachmentId);
QString chatThumbKey(const QString& attachmentId);
QString chatLocalKey(const QString& localId);

struct DownloadFailed : std::runtime_error {
  DownloadFailed() : std::runtime_error("download failed") {}
};

// The entry's bytes, waiting for its running download; a failed entry starts again. Throws
// DownloadFailed when the download fails.
QCoro::Task<QByteArray> entryBytes(std::shared_ptr<core::MediaCacheEntry> entry);

// The attachment's bytes through the cache; a failed download gives no bytes.
QCoro::Task<QByteArray> downloadChatFile(std::shared_ptr<core::MediaCache> cache,
                                         std::shared_ptr<ChatRoomsService> service, QString attachmentId);

}  // namespace tarn::chat
