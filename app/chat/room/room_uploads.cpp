/*
 * Sends files, voice messages and video notes to the room, each kind through a detached coroutine
 * of its own. Files are read into a batch and uploaded in turn; those that fail are held in
 * failed_, which failedMessages() turns into room messages and retry() and remove() empty. Voice
 * clips arrive by the recorder's finished signal, and a failed clip or note is only reported. The
 * coroutines hold the room state by shared pointer and check the alive guard after an upload
 * before they touch the screen again. An upload that went through ends with fetchNewer() on the
 * history.
 */
#include "app/chat/room/room_uploads.h"

#include "app/chat/composer/composer_rules.h"
#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/message/voice_player.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/image_prep.h"
#include "app/chat/room/media_send.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_history.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/offline/media_cache.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <cmath>

namespace tarn::chat {

namespace {

// The largest file the room reads and sends.
constexpr qint64 kMaxAttachmentFileBytes = 16'777'216;

// The chat error a failed send shows: its own, else the generic one (the cause logged).
ChatError sendFailureOf(const std::exception_ptr& failure, const char* what) {
  // A ChatError is returned without a log line, as the user is shown it; for other errors the log
  // is the only place that names the cause.
  if (const auto* e = platform::errorAs<ChatError>(failure)) return *e;
  qWarning().noquote() << "[chat room]" << what << platform::describeError(failure);
  return ChatError{};
}

}  // namespace

RoomUploads::RoomUploads(ChatRoomScreen& screen)
    : QObject(&screen), screen_(screen), recorder_(std::make_unique<VoiceRecorder>()) {
  // Four signals a second while recording, so the elapsed time moves on even when no new level
  // comes in.
  voiceTick_.setInterval(250);
  connect(&voiceTick_, &QTimer::timeout, this, &RoomUploads::voiceChanged);
  connect(recorder_.get(), &VoiceRecorder::levelsChanged, this, &RoomUploads::voiceChanged);
  // The upload starts here and not in sendVoice(), which only asks the recorder to finish. No clip
  // means there is nothing to send, but the tick stops and the view is told either way.
  connect(recorder_.get(), &VoiceRecorder::finished, this, [this](std::optional<VoiceClip> clip) {
    voiceTick_.stop();
    emit voiceChanged();
    if (clip) platform::detach(runVoiceUpload(std::move(*clip)), QStringLiteral("chat voice message"));
  });
  connect(recorder_.get(), &VoiceRecorder::failed, this,
          [this](const QString& key) { screen_.sendLine()->showNotice(key); });
}

RoomUploads::~RoomUploads() = default;

void RoomUploads::count(int step) {
  // A sum and not a flag, because a batch, a voice message and a video note may run at once;
  // uploading() holds while it is above zero.
  uploads_ += step;
  emit changed();
}

bool RoomUploads::retry(const QString& id) {
  for (qsizetype i = 0; i < failed_.size(); ++i) {
    // The id is the row's, so the stored client id is put in its local form before the comparison.
    if (localId(failed_[i].clientId) != id) continue;
    // Taken out before the rebuild, so the failed row goes at once and a second retry of the same
    // id finds nothing and returns false. If the upload fails again, runUpload() puts it back,
    // with the same client id.
    const PendingUpload u = failed_.takeAt(i);
    screen_.rebuild();
    platform::detach(runUpload(u), QStringLiteral("chat attachment again"));
    return true;
  }
  return false;
}

bool RoomUploads::remove(const QString& id) {
  for (qsizetype i = 0; i < failed_.size(); ++i) {
    if (localId(failed_[i].clientId) != id) continue;
    // Only the local entry goes, with the bytes it held; the server is not told.
    failed_.removeAt(i);
    screen_.rebuild();
    return true;
  }
  return false;
}

void RoomUploads::attachFiles(const QList<QUrl>& urls, const QString& caption, bool keepSource) {
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  if (!room || !screen_.standing()->mayPost() || urls.isEmpty()) return;
  // Uploads are not encrypted: none goes to a room whose messages are (or may be).
  if (room->e2eEnabled() != false) {
    screen_.sendLine()->showNotice(QStringLiteral("app.chat_x.e2e_attachments_off"));
    return;
  }
  platform::detach(runUploads(urls, caption.trimmed(), keepSource), QStringLiteral("chat attachments"));
}

// Arguments are taken by value because the coroutine is detached and outlives the caller's. All
// files are read before the first is sent, and a refused one gives a notice without stopping the
// rest.
QCoro::Task<void> RoomUploads::runUploads(QList<QUrl> urls, QString caption, bool keepSource) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = screen_.room();
  // Every file has its client id before the first upload, so a retry is recognised.
  QList<PendingUpload> batch;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    QFile file(url.toLocalFile());
    // Checked before opening, so an oversized file is not read at all. The limit itself still
    // passes: 16777216 bytes go, 16777217 are refused.
    if (attachmentFileSize(file.fileName()) > kMaxAttachmentFileBytes) {
      screen_.sendLine()->showNotice(QStringLiteral("app.chat_extras.file_refused"));
      continue;
    }
    if (!file.open(QIODevice::ReadOnly)) {
      screen_.sendLine()->showNotice(QStringLiteral("app.chat.attach_unreadable"));
      continue;
    }
    PendingUpload u;
    u.clientId = platform::newClientId();
    u.fileName = QFileInfo(file).fileName();
    // The read is capped as well, which bounds the memory used even if the file grew after the
    // size check.
    u.bytes = file.read(kMaxAttachmentFileBytes);
    u.image = attachmentKindOf(QString(), u.fileName) == u"image";
    u.createdAt = core::nowFor(screen_);
    // The batch is still empty only for the first file accepted, not the first picked: if that one
    // is refused, the caption goes with the next.
    if (batch.isEmpty()) u.caption = caption;
    u.keepSource = keepSource;
    batch.append(u);
  }
  // The whole batch counts as one running upload, however many files it has.
  count(1);
  // Each upload is awaited before the next starts, so files go out in the order picked.
  // runUpload() takes in a failed send itself, and the loop goes on to the next file.
  for (const PendingUpload& u : batch) {
    QCoro::Task<void> sending = runUpload(u);
    co_await std::move(sending);
    if (!alive || s->disposed()) co_return;
  }
  count(-1);
}

// Sends one file, for a batch or for a retry. The upload is a by-value parameter since retry()
// passes a local that is gone by the first resume. A retry comes here directly and so does not
// raise the running count.
QCoro::Task<void> RoomUploads::runUpload(PendingUpload u) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = screen_.room();
  std::shared_ptr<ChatRoomsService> service = screen_.container().read(roomServiceProvider);
  AttachmentUpload upload;
  upload.fileName = u.fileName;
  upload.bytes = u.bytes;
  upload.clientId = u.clientId;
  if (!u.caption.isEmpty()) upload.caption = u.caption;
  std::shared_ptr<core::MediaCache> cache = screen_.container().read(chatMediaCacheProvider);
  ChatMessage copy;
  QByteArray thumb;
  bool sent = false;
  // Exceptions thrown inside end up in the outcome. Capturing by reference works because this
  // frame waits for the task before it leaves. An early return inside is no failure to the
  // outcome, so the separate sent flag tells whether the end was reached.
  QCoro::Task<platform::Outcome<void>> sendingTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
    if (u.image) {
      upload.kind = QStringLiteral("image");
      QCoro::Task<std::optional<PreparedImage>> preparing = prepareImageOnWorker(u.bytes, u.fileName, u.keepSource);
      const std::optional<PreparedImage> prepared = co_await std::move(preparing);
      // Preparing a picture takes time on a worker; if the screen or room ended meanwhile, nothing
      // is uploaded.
      if (!alive || s->disposed()) co_return;
      // Without a result the picture goes out as read, with no width or height. A result without
      // bytes keeps the original bytes but still gives the name and the size.
      if (prepared) {
        if (prepared->bytes) upload.bytes = *prepared->bytes;
        upload.fileName = prepared->fileName;
        upload.width = prepared->width;
        upload.height = prepared->height;
      }
      // The picture goes first, since the thumbnail step needs the message that the upload
      // returns.
      QCoro::Task<ChatMessage> sending = service->messages().uploadAttachment(screen_.roomId(), upload);
      copy = co_await std::move(sending);
      thumb = prepared ? prepared->thumbnail : QByteArray();
      QCoro::Task<void> thumbnail =
          sendThumbnail(cache, screen_.container().read(core::apiClientProvider), copy, thumb);
      co_await std::move(thumbnail);
    } else {
      QCoro::Task<ChatMessage> sending =
          service->messages().uploadFile(screen_.roomId(), u.fileName, u.bytes, upload.caption, u.clientId);
      copy = co_await std::move(sending);
    }
    // Queued while the server is away: shown from what was sent until the outbox delivers it.
    if (isPendingId(copy.id)) {
      const OutboxSource outbox = screen_.container().read(chatOutboxProvider);
      // Kept before the message is put into the room, so its row has the content at hand. The
      // bytes are the prepared ones, as sent.
      QCoro::Task<bool> keeping = keepQueuedUpload(cache, outbox ? outbox() : nullptr, copy, upload.bytes, thumb);
      co_await std::move(keeping);
      if (alive && !s->disposed()) s->upsertMessage(copy);
    }
    sent = true;
  });
  const platform::Outcome<void> sending = co_await std::move(sendingTask);
  if (!sending) {
    if (!alive) co_return;
    screen_.sendLine()->showChatError(sendFailureOf(sending.failure(), "attachment not sent:"),
                                      u.image ? FailedSendKind::photo : FailedSendKind::file);
  }
  if (!alive || s->disposed()) co_return;
  if (!sent) {
    // What is kept is the upload as it was read, not the prepared picture, so a retry prepares it
    // again under the same client id.
    failed_.append(u);
    screen_.rebuild();
    co_return;
  }
  QCoro::Task<void> fetching = s->history().fetchNewer();
  co_await std::move(fetching);
}

// Failed files are dressed as server messages and parsed by the same fromJson, so the room can
// show them like the others. The local id serves as both message and attachment id, and it is what
// retry() and remove() are called with.
QList<ChatMessage> RoomUploads::failedMessages() const {
  QList<ChatMessage> out;
  // Added to 2^41 below, so the first failed file gets seq 2199024255552 and the second
  // 2199024255553: they keep the order in which they failed and sort after the loaded messages.
  qint64 position = 1'000'000;  // after the composer's pending messages
  for (const PendingUpload& u : failed_) {
    const QString id = localId(u.clientId);
    const QString type = u.image ? QStringLiteral("image/jpeg") : QStringLiteral("application/octet-stream");
    QJsonObject attachment{{QStringLiteral("id"), id},
                           {QStringLiteral("file_name"), u.fileName},
                           {QStringLiteral("content_type"), type},
                           {QStringLiteral("size_bytes"), qint64(u.bytes.size())}};
    if (u.image) attachment.insert(QStringLiteral("media_kind"), QStringLiteral("image"));
    out.append(ChatMessage::fromJson(
        QJsonObject{{QStringLiteral("id"), id},
                    {QStringLiteral("room_id"), screen_.roomId()},
                    {QStringLiteral("body"), u.caption},
                    {QStringLiteral("created_at"), ChatTime::fromDateTime(u.createdAt.toUTC()).text()},
                    {QStringLiteral("mentions"), QJsonArray()},
                    {QStringLiteral("reactions"), QJsonArray()},
                    {QStringLiteral("reply_count"), 0},
                    {QStringLiteral("seq"), (qint64(1) << 41) + position++},
                    {QStringLiteral("version"), 0},
                    {QStringLiteral("sender_user_id"), screen_.myUserId()},
                    {QStringLiteral("attachment"), attachment}}));
  }
  return out;
}

bool RoomUploads::recordingVoice() const { return recorder_->recording(); }

QString RoomUploads::voiceElapsed() const { return formatPlayerTime(recorder_->elapsedMs()); }

QVariantList RoomUploads::voiceLevels() const {
  const QList<double>& levels = recorder_->levels();
  QVariantList out;
  // Starts 40 from the end but never below 0: with 100 levels at index 60, with 25 at index 0. A
  // level of 0.5 becomes 128, as lround rounds 127.5 up.
  for (qsizetype i = std::max<qsizetype>(0, levels.size() - 40); i < levels.size(); ++i)
    out.append(int(std::lround(levels[i] * 255)));
  return out;
}

void RoomUploads::startVoice() {
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  // A call while a recording runs is ignored, so it neither restarts nor cuts off that recording.
  if (!room || !screen_.standing()->mayPost() || recorder_->recording()) return;
  if (room->e2eEnabled() != false) {
    screen_.sendLine()->showNotice(QStringLiteral("app.chat_x.e2e_attachments_off"));
    return;
  }
  // The tick starts only after the recorder did; a refused start shows the recorder's own reason
  // and leaves nothing running.
  if (!recorder_->start()) {
    screen_.sendLine()->showNotice(recorder_->lastError());
    return;
  }
  voiceTick_.start();
  emit voiceChanged();
}

// Only ends the recording; the clip comes back through the finished signal, whose handler in the
// constructor uploads it.
void RoomUploads::sendVoice() { recorder_->finish(); }

void RoomUploads::cancelVoice() {
  recorder_->cancel();
  // The tick is stopped here directly, without waiting for a signal from the recorder.
  voiceTick_.stop();
  emit voiceChanged();
}

// Sends one recorded clip. A failure is shown in the send line and the clip is dropped: it gets no
// entry in failed_, so retry() does not know it.
QCoro::Task<void> RoomUploads::runVoiceUpload(VoiceClip clip) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = screen_.room();
  if (!s) co_return;
  std::shared_ptr<ChatRoomsService> service = screen_.container().read(roomServiceProvider);
  AttachmentUpload upload;
  upload.fileName = QStringLiteral("voice-%1.m4a").arg(core::nowFor(screen_).toMSecsSinceEpoch());
  upload.bytes = clip.bytes;
  upload.kind = QStringLiteral("voice");
  upload.durationMs = clip.durationMs;
  upload.waveform = clip.waveform;
  // Raised after the early return above, so that path has nothing to take back.
  count(1);
  QCoro::Task<platform::Outcome<ChatMessage>> sentTask =
      platform::outcomeOf([&] { return service->messages().uploadAttachment(screen_.roomId(), upload); });
  const platform::Outcome<ChatMessage> sent = co_await std::move(sentTask);
  if (!sent) {
    if (!alive) co_return;
    if (const auto* e = platform::errorAs<ChatError>(sent.failure())) {
      screen_.sendLine()->showChatError(*e, FailedSendKind::voice);
    } else {
      qWarning().noquote() << "[chat room] voice message not sent:" << platform::describeError(sent.failure());
      screen_.sendLine()->showNotice(QStringLiteral("app.chat.err.generic"));
    }
  }
  if (!alive) co_return;
  // Lowered after failure and success alike, and before the disposed check, so the indicator goes
  // out even when the room ended during the upload.
  count(-1);
  if (s->disposed()) co_return;
  QCoro::Task<void> fetching = s->history().fetchNewer();
  co_await std::move(fetching);
}

void RoomUploads::sendVideoNote(const VideoNote& note) {
  // Nothing starts without a live room; the coroutine then takes its own reference to the state.
  if (!screen_.room() || screen_.room()->disposed()) return;
  platform::detach(runVideoNoteUpload(note), QStringLiteral("chat video note"));
}

QCoro::Task<void> RoomUploads::runVideoNoteUpload(VideoNote note) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = screen_.room();
  if (!s) co_return;
  std::shared_ptr<ChatRoomsService> service = screen_.container().read(roomServiceProvider);
  std::shared_ptr<core::MediaCache> cache = screen_.container().read(chatMediaCacheProvider);
  AttachmentUpload upload;
  upload.fileName = QStringLiteral("video-note-%1.mp4").arg(core::nowFor(screen_).toMSecsSinceEpoch());
  upload.bytes = note.bytes;
  upload.kind = QStringLiteral("video_note");
  // One side length serves for both, as the note's picture is square.
  upload.width = note.side;
  upload.height = note.side;
  upload.durationMs = note.durationMs;
  upload.clientId = platform::newClientId();
  count(1);
  QCoro::Task<platform::Outcome<void>> sendingTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<ChatMessage> uploading = service->messages().uploadAttachment(screen_.roomId(), upload);
    const ChatMessage sent = co_await std::move(uploading);
    // The note plays from what was sent, and its poster shows before anything is fetched.
    if (cache && sent.attachment && !isPendingId(sent.id))
      cache->putMemory(QStringLiteral("chat-file-") + sent.attachment->id, note.bytes);
    // A queued note hands its poster to the local store together with the bytes; a delivered one
    // sends the poster after it, which needs the returned message.
    if (isPendingId(sent.id)) {
      const OutboxSource outbox = screen_.container().read(chatOutboxProvider);
      QCoro::Task<bool> keeping = keepQueuedUpload(cache, outbox ? outbox() : nullptr, sent, note.bytes, note.poster);
      co_await std::move(keeping);
      if (alive && !s->disposed()) s->upsertMessage(sent);
    } else {
      QCoro::Task<void> poster =
          sendThumbnail(cache, screen_.container().read(core::apiClientProvider), sent, note.poster);
      co_await std::move(poster);
    }
  });
  const platform::Outcome<void> sending = co_await std::move(sendingTask);
  if (!sending) {
    // Called before the alive check, so an unexpected cause is logged even when the screen has
    // closed and nothing can be shown.
    const ChatError e = sendFailureOf(sending.failure(), "video note not sent:");
    if (alive && !s->disposed()) {
      // This one code has a toast of its own; other failures go to the send line, worded as for a
      // photo.
      if (e.code == u"VELK-CHAT-VIDEO-NOTE-INVALID")
        screen_.showToast(QStringLiteral("app.msg3v.note_invalid"));
      else
        screen_.sendLine()->showChatError(e, FailedSendKind::photo);
    }
  }
  if (!alive) co_return;
  count(-1);
  if (s->disposed()) co_return;
  QCoro::Task<void> fetching = s->history().fetchNewer();
  co_await std::move(fetching);
}

}  // namespace tarn::chat
