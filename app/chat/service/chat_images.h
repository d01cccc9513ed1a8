#pragma once
// Images that chat messages point at: stickers from the server's own store, GIFs of the outside
// provider (fetched only over https from the hosts the server names for it, without the
// account's token) and link-preview images (always from the server, never from the linked
// site). Also which player an attachment needs.

#include "app/chat/model/chat_message.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/promise.h"
#include "app/platform/state/provider.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

bool isServerSticker(const ChatGif& gif);
// The address to load a GIF of the outside provider from: its url when that is https, on the
// default port, without user information, and its host is exactly one of `providerHosts`.
// None otherwise (the view shows the broken-image icon), and always none for server stickers.
std::optional<QUrl> gifImageUrl(const ChatGif& gif, const QSet<QString>& providerHosts);
// "image", "video", "voice", "video_note", or none when no player fits.
std::optional<QString> playableKind(const ChatAttachment& attachment);

class ChatImagesService {
 public:
  explicit ChatImagesService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  // A sticker of the server's store; an empty body gives no bytes (none). HTTP failures are
  // ApiFailure (forbidden or missing route only).
  QCoro::Task<std::optional<QByteArray>> stickerImage(QString stickerId);
  // A failed request gives empty bytes; other errors pass on.
  QCoro::Task<QByteArray> linkPreviewImage(QString previewId);

 private:
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<ChatImagesService>> chatImagesServiceProvider;

// The preview images of one open room: each id is asked once while the room lives; later
// askers share the answer (or the error) of that one request.
class LinkPreviewImages {
 public:
  explicit LinkPreviewImages(std::shared_ptr<ChatImagesService> service) : service_(std::move(service)) {}
  QCoro::Task<QByteArray> image(QString previewId);
  int requested() const { return requested_; }

 private:
  std::shared_ptr<ChatImagesService> service_;
  QHash<QString, platform::Promise<QByteArray>> entries_;
  int requested_ = 0;
};

}  // namespace tarn::chat
