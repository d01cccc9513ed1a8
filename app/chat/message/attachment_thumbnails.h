#pragma once
// Thumbnails of chat attachments: the small JPEG the device makes of a picture before it is sent
// goes to the server after the upload, and views that show a picture as a tile read the
// attachment's thumbnail when it has one (the whole file otherwise). An upload the outbox queued
// while the server was away keeps its file and thumbnail in the media cache under its "pending:"
// id, so that its bubble shows the picture at once, and the thumbnail with the outbox entry,
// which sends it after the file.
//   fetch   GET chat/attachments/{id}/thumbnail  -> the bytes; 404 gives none
//   upload  PUT chat/attachments/{id}/thumbnail  image/jpeg body
// Ids go into the path as single encoded segments.

#include "app/chat/model/chat_message.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace tarn::core {
class MediaCache;
class Outbox;
}  // namespace tarn::core

namespace tarn::chat {

class ChatRoomsService;

// The account's media cache for chat views (in memory), made again with the account's client.
extern const platform::Provider<std::shared_ptr<core::MediaCache>> chatMediaCacheProvider;
// The account's offline outbox, when the app has one (none by default).
using OutboxSource = std::function<std::shared_ptr<core::Outbox>()>;
extern const platform::Provider<OutboxSource> chatOutboxProvider;

class AttachmentThumbnailsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QByteArray> fetch(QString attachmentId) const;
  QCoro::Task<void> upload(QString attachmentId, QByteArray jpeg) const;
};

// A picture of at most this many bytes is shown whole when it has no thumbnail; a video only
// by its thumbnail.
inline constexpr qint64 kWholeTilePictureBytes = 5'242'880;

// The bytes a tile shows for the attachment, through the cache ("chat-thumb-" or "chat-file-"
// + id): its thumbnail when the attachment has one and the server gives it, else the whole
// picture when it is small enough; none when neither. Without a cache the bytes are fetched
// for this one caller.
QCoro::Task<QByteArray> tilePicture(std::shared_ptr<core::MediaCache> cache, std::shared_ptr<core::ApiClient> api,
                                    std::shared_ptr<ChatRoomsService> service, ChatAttachment attachment);

// After an upload: the thumbnail goes to the server under the attachment the reply names, and
// into the cache under its "chat-thumb-" key. Nothing for an empty thumbnail or a reply without
// an attachment or with a queued ("pending:") id; a failure is logged and changes nothing.
QCoro::Task<void> sendThumbnail(std::shared_ptr<core::MediaCache> cache, std::shared_ptr<core::ApiClient> api,
                                ChatMessage sent, QByteArray thumbnail);

// After an upload the outbox queued (a "pending:" reply with an attachment): the bytes sent and
// the thumbnail go into the cache under the reply's attachment id, and the thumbnail to the
// outbox entry (true when an entry took it). Nothing for any other reply.
QCoro::Task<bool> keepQueuedUpload(std::shared_ptr<core::MediaCache> cache, std::shared_ptr<core::Outbox> outbox,
                                   ChatMessage sent, QByteArray bytes, QByteArray thumbnail);

}  // namespace tarn::chat
