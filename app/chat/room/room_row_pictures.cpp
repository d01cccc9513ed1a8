/*
 * Finds the pictures a list of messages needs and fetches each under its own key. askFor claims a
 * key in urls_ and starts a detached coroutine; the coroutine downloads, turns the bytes into a
 * data URL and hands it to settle, which stores the result and schedules a rebuild. The claim
 * stays in urls_ after a failure too, so repeated rebuilds do not start the same download again.
 */
#include "app/chat/room/room_row_pictures.h"

#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/message/gif_view.h"
#include "app/chat/message/message_bubble.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_images.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

namespace tarn::chat {

namespace {

const QString kFailed = QStringLiteral("failed");

// Thumbnails come as PNG or JPEG; anything that is not PNG is shown as JPEG.
QString thumbnailDataUrl(const QByteArray& bytes) {
  // No bytes means the download gave nothing, which becomes the failed mark and not an empty data
  // URL.
  if (bytes.isEmpty()) return kFailed;
  // Compares the first four bytes with the start of the PNG signature; the hex escape ends at P,
  // which is not a hex digit.
  const QByteArray type =
      bytes.startsWith("\x89PNG") ? QByteArrayLiteral("image/png") : QByteArrayLiteral("image/jpeg");
  return QString::fromLatin1("data:" + type + ";base64," + bytes.toBase64());
}

}  // namespace

void RoomRowPictures::askFor(const QList<ChatMessage>& messages, const QSet<QString>& gifHosts) {
  // Each key is taken before its fetch starts: a rebuild in the meantime asks for it no more.
  const auto take = [this](const QString& key) {
    // Presence of the key is what counts, so a picture that is loading, loaded or failed is
    // refused alike.
    if (urls_.contains(key)) return false;
    urls_.insert(key, QString());
    return true;
  };
  for (const ChatMessage& m : messages) {
    // A deleted message asks for nothing, even if it still carries an attachment or a card.
    if (m.isDeleted()) continue;
    // A message that still has a local id is skipped without claiming a key, so a later call can
    // fetch its attachment.
    if (m.attachment && !isLocalId(m.id)) {
      const bool picture = m.attachment->mediaKind.value_or(QString()) == u"image" ||
                           m.attachment->contentType.startsWith(u"image/") ||
                           m.attachment->hasThumbnail.value_or(false);
      // take must come last in the test: it claims the key, and a claim without a fetch would
      // leave the entry empty for good.
      if (picture && take(m.attachment->id))
        platform::detach(fetchPreview(*m.attachment), QStringLiteral("chat picture"));
    }
    if (m.card && !m.card->contact) {
      for (const QString& id : cardPreviewIds(*m.card)) {
        if (!take(id)) continue;
        ChatAttachment picture;  // a card's picture: fetched whole
        picture.id = id;
        picture.mediaKind = QStringLiteral("image");
        platform::detach(fetchPreview(picture), QStringLiteral("chat card picture"));
      }
    }
    if (m.gif && m.gif->provider == u"velk") {
      if (take(stickerImageKey(m.gif->id)))
        platform::detach(fetchSticker(m.gif->id), QStringLiteral("chat sticker picture"));
    } else if (m.gif) {
      // The moving and the still picture have separate keys. A URL for which gifPictureUrl gives
      // nothing is skipped, and two equal URLs are fetched once because the second take fails.
      for (const std::optional<QString>& url :
           {gifPictureUrl(m.gif->url, gifHosts),
            m.gif->stillUrl ? gifPictureUrl(*m.gif->stillUrl, gifHosts) : std::nullopt}) {
        if (url && take(gifImageKey(*url))) platform::detach(fetchGif(*url), QStringLiteral("chat GIF picture"));
      }
    }
    if (m.linkPreview && m.linkPreview->hasImage && take(QStringLiteral("lp:") + m.linkPreview->id))
      platform::detach(fetchLinkPreview(m.linkPreview->id), QStringLiteral("chat preview image"));
  }
}

void RoomRowPictures::settle(const QString& key, const QString& url) {
  // An empty result is stored as the failed mark, since an empty value would read as still
  // loading.
  urls_.insert(key, url.isEmpty() ? kFailed : url);
  screen_.scheduleRebuild();
}

QCoro::Task<void> RoomRowPictures::fetchPreview(ChatAttachment attachment) {
  // The guard is taken before the first suspension. After co_await this object may be gone, so
  // alive is tested before settle touches a member.
  platform::AliveGuard alive = lifetime_.guard();
  platform::ProviderContainer& c = screen_.container();
  // The attachment's thumbnail when it has one, else the picture itself.
  QCoro::Task<QByteArray> downloading = tilePicture(c.read(chatMediaCacheProvider), c.read(core::apiClientProvider),
                                                    c.read(roomServiceProvider), attachment);
  const QByteArray bytes = co_await std::move(downloading);
  if (alive) settle(attachment.id, thumbnailDataUrl(bytes));
}

// The id is taken by value because the coroutine outlives the caller's loop variable.
QCoro::Task<void> RoomRowPictures::fetchSticker(QString stickerId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatImagesService> service = screen_.container().read(chatImagesServiceProvider);
  QCoro::Task<platform::Outcome<std::optional<QByteArray>>> readTask =
      platform::outcomeOf([&] { return service->stickerImage(stickerId); });
  const platform::Outcome<std::optional<QByteArray>> read = co_await std::move(readTask);
  if (!read)
    qDebug().noquote() << "[chat room] a sticker picture was not read:" << platform::describeError(read.failure());
  // A failed read and a sticker without a picture both end as no bytes, which settle turns into
  // the failed mark.
  const std::optional<QByteArray> bytes = read ? read.value() : std::nullopt;
  if (alive) settle(stickerImageKey(stickerId), bytes ? imageDataUrl(*bytes) : QString());
}

QCoro::Task<void> RoomRowPictures::fetchGif(QString url) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<QString> fetching = fetchGifPicture(url);
  const QString picture = co_await std::move(fetching);
  if (alive) settle(gifImageKey(url), picture);
}

QCoro::Task<void> RoomRowPictures::fetchLinkPreview(QString previewId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatImagesService> service = screen_.container().read(chatImagesServiceProvider);
  // A failure comes back as an empty array, which thumbnailDataUrl maps to the failed mark.
  QCoro::Task<QByteArray> bytesTask =
      platform::valueOr([&] { return service->linkPreviewImage(previewId); }, QByteArray(), "chat room",
                        "the link preview shows without its image");
  const QByteArray bytes = co_await std::move(bytesTask);
  if (alive) settle(QStringLiteral("lp:") + previewId, thumbnailDataUrl(bytes));
}

}  // namespace tarn::chat
