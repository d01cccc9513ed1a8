// The room's media: file uploads, voice messages and video notes, playback, and the pictures rows
// show (previews, stickers, GIFs, link previews).
#include "app/chat/room/chat_room_screen.h"

#include "app/chat/composer/composer_rules.h"
#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/message/gif_view.h"
#include "app/chat/message/voice_player.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/heard_voice.h"
#include "app/chat/room/image_prep.h"
#include "app/chat/room/media_send.h"
#include "app/chat/room/sticker_favourites.h"
#include "app/chat/service/chat_images.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/offline/media_cache.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace tarn::chat {

namespace {

// The largest file the room reads and sends.
constexpr qint64 kMaxAttachmentFileBytes = 16'777'216;

// The chat error a failed send shows: its own, else the generic one (the cause logged).
ChatError sendFailureOf(const std::exception_ptr& failure, const char* what) {
  if (const auto* e = platform::errorAs<ChatError>(failure)) return *e;
  qWarning().noquote() << "[chat room]" << what << platform::describeError(failure);
  return ChatError{};
}

}  // namespace

void ChatRoomScreen::attachFiles(const QList<QUrl>& urls, const QString& caption, bool keepSource) {
  if (!state_ || !mayPost_ || urls.isEmpty()) return;
  // Uploads are not encrypted: none goes to a room whose messages are (or may be).
  if (state_->e2eEnabled() != false) {
    noticeKey_ = QStringLiteral("app.chat_x.e2e_attachments_off");
    emit changed();
    return;
  }
  platform::detach(runUploads(urls, caption.trimmed(), keepSource), QStringLiteral("chat attachments"));
}

QCoro::Task<void> ChatRoomScreen::runUploads(QList<QUrl> urls, QString caption, bool keepSource) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  // Every file has its client id before the first upload, so a retry is recognised.
  QList<PendingUpload> batch;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    QFile file(url.toLocalFile());
    if (attachmentFileSize(file.fileName()) > kMaxAttachmentFileBytes) {
      noticeKey_ = QStringLiteral("app.chat_extras.file_refused");
      continue;
    }
    if (!file.open(QIODevice::ReadOnly)) {
      noticeKey_ = QStringLiteral("app.chat.attach_unreadable");
      continue;
    }
    PendingUpload u;
    u.clientId = platform::newClientId();
    u.fileName = QFileInfo(file).fileName();
    u.bytes = file.read(kMaxAttachmentFileBytes);
    u.image = attachmentKindOf(QString(), u.fileName) == u"image";
    u.createdAt = core::nowFor(*this);
    if (batch.isEmpty()) u.caption = caption;
    u.keepSource = keepSource;
    batch.append(u);
  }
  ++uploads_;
  emit changed();
  for (const PendingUpload& u : batch) {
    QCoro::Task<void> sending = runUpload(u);
    co_await std::move(sending);
    if (!alive || s->disposed()) co_return;
  }
  --uploads_;
  emit changed();
}

QCoro::Task<void> ChatRoomScreen::runUpload(PendingUpload u) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
  AttachmentUpload upload;
  upload.fileName = u.fileName;
  upload.bytes = u.bytes;
  upload.clientId = u.clientId;
  if (!u.caption.isEmpty()) upload.caption = u.caption;
  std::shared_ptr<core::MediaCache> cache = container().read(chatMediaCacheProvider);
  ChatMessage copy;
  QByteArray thumb;
  bool sent = false;
  QCoro::Task<platform::Outcome<void>> sendingTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
    if (u.image) {
      upload.kind = QStringLiteral("image");
      QCoro::Task<std::optional<PreparedImage>> preparing = prepareImageOnWorker(u.bytes, u.fileName, u.keepSource);
      const std::optional<PreparedImage> prepared = co_await std::move(preparing);
      if (!alive || s->disposed()) co_return;
      if (prepared) {
        if (prepared->bytes) upload.bytes = *prepared->bytes;
        upload.fileName = prepared->fileName;
        upload.width = prepared->width;
        upload.height = prepared->height;
      }
      QCoro::Task<ChatMessage> sending = service->uploadAttachment(roomId_, upload);
      copy = co_await std::move(sending);
      thumb = prepared ? prepared->thumbnail : QByteArray();
      QCoro::Task<void> thumbnail = sendThumbnail(cache, container().read(core::apiClientProvider), copy, thumb);
      co_await std::move(thumbnail);
    } else {
      QCoro::Task<ChatMessage> sending = service->uploadFile(roomId_, u.fileName, u.bytes, upload.caption, u.clientId);
      copy = co_await std::move(sending);
    }
    // Queued while the server is away: shown from what was sent until the outbox delivers it.
    if (isPendingId(copy.id)) {
      const OutboxSource outbox = container().read(chatOutboxProvider);
      QCoro::Task<bool> keeping = keepQueuedUpload(cache, outbox ? outbox() : nullptr, copy, upload.bytes, thumb);
      co_await std::move(keeping);
      if (alive && !s->disposed()) s->upsertMessage(copy);
    }
    sent = true;
  });
  const platform::Outcome<void> sending = co_await std::move(sendingTask);
  if (!sending) {
    if (!alive) co_return;
    showChatError(sendFailureOf(sending.failure(), "attachment not sent:"),
                  u.image ? FailedSendKind::photo : FailedSendKind::file);
  }
  if (!alive || s->disposed()) co_return;
  if (!sent) {
    failedUploads_.append(u);
    rebuild();
    co_return;
  }
  QCoro::Task<void> fetching = s->fetchNewer();
  co_await std::move(fetching);
}

QList<ChatMessage> ChatRoomScreen::failedUploadMessages() const {
  QList<ChatMessage> out;
  qint64 position = 1'000'000;  // after the composer's pending messages
  for (const PendingUpload& u : failedUploads_) {
    const QString id = localId(u.clientId);
    const QString type = u.image ? QStringLiteral("image/jpeg") : QStringLiteral("application/octet-stream");
    QJsonObject attachment{{QStringLiteral("id"), id},
                           {QStringLiteral("file_name"), u.fileName},
                           {QStringLiteral("content_type"), type},
                           {QStringLiteral("size_bytes"), qint64(u.bytes.size())}};
    if (u.image) attachment.insert(QStringLiteral("media_kind"), QStringLiteral("image"));
    out.append(ChatMessage::fromJson(
        QJsonObject{{QStringLiteral("id"), id},
                    {QStringLiteral("room_id"), roomId_},
                    {QStringLiteral("body"), u.caption},
                    {QStringLiteral("created_at"), ChatTime::fromDateTime(u.createdAt.toUTC()).text()},
                    {QStringLiteral("mentions"), QJsonArray()},
                    {QStringLiteral("reactions"), QJsonArray()},
                    {QStringLiteral("reply_count"), 0},
                    {QStringLiteral("seq"), (qint64(1) << 41) + position++},
                    {QStringLiteral("version"), 0},
                    {QStringLiteral("sender_user_id"), myUserId_},
                    {QStringLiteral("attachment"), attachment}}));
  }
  return out;
}

bool ChatRoomScreen::recordingVoice() const { return recorder_->recording(); }

QString ChatRoomScreen::voiceElapsed() const { return formatPlayerTime(recorder_->elapsedMs()); }

QVariantList ChatRoomScreen::voiceLevels() const {
  const QList<double>& levels = recorder_->levels();
  QVariantList out;
  for (qsizetype i = std::max<qsizetype>(0, levels.size() - 40); i < levels.size(); ++i)
    out.append(int(std::lround(levels[i] * 255)));
  return out;
}

void ChatRoomScreen::startVoice() {
  if (!state_ || !mayPost_ || recorder_->recording()) return;
  if (state_->e2eEnabled() != false) {
    noticeKey_ = QStringLiteral("app.chat_x.e2e_attachments_off");
    emit changed();
    return;
  }
  if (!recorder_->start()) {
    noticeKey_ = recorder_->lastError();
    emit changed();
    return;
  }
  voiceTick_.start();
  emit voiceChanged();
}

void ChatRoomScreen::sendVoice() { recorder_->finish(); }

void ChatRoomScreen::cancelVoice() {
  recorder_->cancel();
  voiceTick_.stop();
  emit voiceChanged();
}

QCoro::Task<void> ChatRoomScreen::runVoiceUpload(VoiceClip clip) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  if (!s) co_return;
  std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
  AttachmentUpload upload;
  upload.fileName = QStringLiteral("voice-%1.m4a").arg(core::nowFor(*this).toMSecsSinceEpoch());
  upload.bytes = clip.bytes;
  upload.kind = QStringLiteral("voice");
  upload.durationMs = clip.durationMs;
  upload.waveform = clip.waveform;
  ++uploads_;
  emit changed();
  QCoro::Task<platform::Outcome<ChatMessage>> sentTask =
      platform::outcomeOf([&] { return service->uploadAttachment(roomId_, upload); });
  const platform::Outcome<ChatMessage> sent = co_await std::move(sentTask);
  if (!sent) {
    if (!alive) co_return;
    if (const auto* e = platform::errorAs<ChatError>(sent.failure())) {
      showChatError(*e, FailedSendKind::voice);
    } else {
      qWarning().noquote() << "[chat room] voice message not sent:" << platform::describeError(sent.failure());
      noticeKey_ = QStringLiteral("app.chat.err.generic");
    }
  }
  if (!alive) co_return;
  --uploads_;
  emit changed();
  if (s->disposed()) co_return;
  QCoro::Task<void> fetching = s->fetchNewer();
  co_await std::move(fetching);
}

void ChatRoomScreen::sendVideoNote(const VideoNote& note) {
  if (!state_ || state_->disposed()) return;
  platform::detach(runVideoNoteUpload(note), QStringLiteral("chat video note"));
}

QCoro::Task<void> ChatRoomScreen::runVideoNoteUpload(VideoNote note) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  if (!s) co_return;
  std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
  std::shared_ptr<core::MediaCache> cache = container().read(chatMediaCacheProvider);
  AttachmentUpload upload;
  upload.fileName = QStringLiteral("video-note-%1.mp4").arg(core::nowFor(*this).toMSecsSinceEpoch());
  upload.bytes = note.bytes;
  upload.kind = QStringLiteral("video_note");
  upload.width = note.side;
  upload.height = note.side;
  upload.durationMs = note.durationMs;
  upload.clientId = platform::newClientId();
  ++uploads_;
  emit changed();
  QCoro::Task<platform::Outcome<void>> sendingTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<ChatMessage> uploading = service->uploadAttachment(roomId_, upload);
    const ChatMessage sent = co_await std::move(uploading);
    // The note plays from what was sent, and its poster shows before anything is fetched.
    if (cache && sent.attachment && !isPendingId(sent.id))
      cache->putMemory(QStringLiteral("chat-file-") + sent.attachment->id, note.bytes);
    if (isPendingId(sent.id)) {
      const OutboxSource outbox = container().read(chatOutboxProvider);
      QCoro::Task<bool> keeping = keepQueuedUpload(cache, outbox ? outbox() : nullptr, sent, note.bytes, note.poster);
      co_await std::move(keeping);
      if (alive && !s->disposed()) s->upsertMessage(sent);
    } else {
      QCoro::Task<void> poster = sendThumbnail(cache, container().read(core::apiClientProvider), sent, note.poster);
      co_await std::move(poster);
    }
  });
  const platform::Outcome<void> sending = co_await std::move(sendingTask);
  if (!sending) {
    const ChatError e = sendFailureOf(sending.failure(), "video note not sent:");
    if (alive && !s->disposed()) {
      if (e.code == u"VELK-CHAT-VIDEO-NOTE-INVALID")
        showToast(QStringLiteral("app.msg3v.note_invalid"));
      else
        showChatError(e, FailedSendKind::photo);
    }
  }
  if (!alive) co_return;
  --uploads_;
  emit changed();
  if (s->disposed()) co_return;
  QCoro::Task<void> fetching = s->fetchNewer();
  co_await std::move(fetching);
}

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
