// The room's media: the voice messages heard, and the pictures rows show (previews, stickers,
// GIFs, link previews).
#include "app/chat/room/chat_room_screen.h"

#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/message/gif_view.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/heard_voice.h"
#include "app/chat/service/chat_images.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

namespace tarn::chat {

void ChatRoomScreen::showNotice(const QString& key) {
  noticeKey_ = key;
  emit changed();
}

QCoro::Task<void> ChatRoomScreen::markHeard(QString id) {
  heard_ = withHeard(heard_, id);
  rebuild();
  const HeardVoicePersistence persistence = container().read(heardVoicePersistenceProvider);
  QCoro::Task<void> saving = persistence.save(heard_);
  co_await std::move(saving);
}

QCoro::Task<void> ChatRoomScreen::fetchPreview(ChatAttachment attachment) {
  platform::AliveGuard alive = lifetime_.guard();
  const QString attachmentId = attachment.id;
  // The attachment's thumbnail when it has one, else the picture itself.
  QCoro::Task<QByteArray> downloading =
      tilePicture(container().read(chatMediaCacheProvider), container().read(core::apiClientProvider),
                  container().read(roomServiceProvider), attachment);
  const QByteArray bytes = co_await std::move(downloading);
  if (!alive) co_return;
  if (bytes.isEmpty()) {
    // Not asked again while the screen lives; the row keeps its file line.
    previews_.insert(attachmentId, QStringLiteral("failed"));
    scheduleRebuild();
    co_return;
  }
  // Shown from memory: the bytes never touch the disk in the clear.
  const QByteArray type =
      bytes.startsWith("\x89PNG") ? QByteArrayLiteral("image/png") : QByteArrayLiteral("image/jpeg");
  previews_.insert(attachmentId, QString::fromLatin1("data:" + type + ";base64," + bytes.toBase64()));
  scheduleRebuild();
}

QCoro::Task<void> ChatRoomScreen::fetchStickerImage(QString stickerId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatImagesService> service = container().read(chatImagesServiceProvider);
  QCoro::Task<platform::Outcome<std::optional<QByteArray>>> readTask =
      platform::outcomeOf([&] { return service->stickerImage(stickerId); });
  const platform::Outcome<std::optional<QByteArray>> read = co_await std::move(readTask);
  if (!read)
    qDebug().noquote() << "[chat room] a sticker picture was not read:" << platform::describeError(read.failure());
  const std::optional<QByteArray> bytes = read ? read.value() : std::nullopt;
  if (!alive) co_return;
  const QString key = stickerImageKey(stickerId);
  const QString url = bytes ? imageDataUrl(*bytes) : QString();
  previews_.insert(key, url.isEmpty() ? QStringLiteral("failed") : url);
  scheduleRebuild();
}

QCoro::Task<void> ChatRoomScreen::fetchGif(QString url) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<QString> fetching = fetchGifPicture(url);
  const QString picture = co_await std::move(fetching);
  if (!alive) co_return;
  previews_.insert(gifImageKey(url), picture.isEmpty() ? QStringLiteral("failed") : picture);
  scheduleRebuild();
}

QCoro::Task<void> ChatRoomScreen::fetchLinkPreviewImage(QString previewId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatImagesService> service = container().read(chatImagesServiceProvider);
  QCoro::Task<QByteArray> bytesTask =
      platform::valueOr([&] { return service->linkPreviewImage(previewId); }, QByteArray(), "chat room",
                        "the link preview shows without its image");
  const QByteArray bytes = co_await std::move(bytesTask);
  if (!alive) co_return;
  const QString key = QStringLiteral("lp:") + previewId;
  if (bytes.isEmpty()) {
    previews_.insert(key, QStringLiteral("failed"));
  } else {
    const QByteArray type =
        bytes.startsWith("\x89PNG") ? QByteArrayLiteral("image/png") : QByteArrayLiteral("image/jpeg");
    previews_.insert(key, QString::fromLatin1("data:" + type + ";base64," + bytes.toBase64()));
  }
  scheduleRebuild();
}

}  // namespace tarn::chat
