/*
 * Plays a video note in place, downloading it on the first tap. tap() toggles a live player,
 * starts from the stored file or runs fetchAndPlay(), which writes the bytes into a temporary
 * folder and hands them to startFrom(). A player exists only from there until the end, a failure
 * or a new attachment id; without one the block shows its poster. The file outlives the player, so
 * playing again needs no download.
 */
#include "app/chat/media/video_note_player.h"

#include "app/chat/media/note_recorder.h"
#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/public/video_player.h"
#include "app/chat/service/chat_media.h"
#include "app/platform/async/detach.h"
#include "app/platform/media/video_frame_source.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <algorithm>

namespace tarn::chat::media {

// Characters other than ASCII letters, digits, "-" and "_" become "_", so an id cannot add a path
// separator: "a/b.c" gives "velk-note-a_b_c.mp4".
QString videoNoteFileName(const QString& attachmentId) {
  QString safe = attachmentId;
  for (QChar& c : safe)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_') c = u'_';
  return QStringLiteral("velk-note-") + safe + QStringLiteral(".mp4");
}

double videoNoteProgress(qint64 positionMs, qint64 durationMs) {
  // A length not known yet gives 0 instead of a division by zero. Otherwise 1500 of 6000 ms gives
  // 0.25, and a position past the end is held at 1.
  if (durationMs < 1) return 0;
  return std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0);
}

VideoNotePlayerState::VideoNotePlayerState(QObject* parent) : ViewModel(parent) {}

VideoNotePlayerState::~VideoNotePlayerState() = default;

void VideoNotePlayerState::setAttachmentId(const QString& id) {
  if (id == attachmentId_) return;
  // The player goes before the folder, because it may still be reading the file that dir_ deletes.
  dropPlayer();
  dir_.reset();
  file_.clear();
  attachmentId_ = id;
  failed_ = false;
  emit changed();
}

bool VideoNotePlayerState::playing() const { return player_ && player_->playing(); }

double VideoNotePlayerState::progress() const {
  return player_ ? videoNoteProgress(player_->positionMs(), player_->durationMs()) : 0;
}

QString VideoNotePlayerState::remainingText() const {
  if (!player_) return {};
  // A position reported past the length would give a negative time, so it stops at zero.
  return formatNoteTime(std::max<qint64>(0, player_->durationMs() - player_->positionMs()));
}

QObject* VideoNotePlayerState::frames() const { return player_ ? player_->frames() : nullptr; }

void VideoNotePlayerState::tap() {
  if (player_) {
    if (player_->playing())
      player_->pause();
    else
      player_->play();
    emit changed();
    return;
  }
  if (downloading_ || attachmentId_.isEmpty()) return;
  // The file is checked on disk as well, since temporary files can be removed from outside; then
  // it is downloaded again.
  if (!file_.isEmpty() && QFile::exists(file_)) {
    startFrom(file_);
    return;
  }
  platform::detach(fetchAndPlay(), QStringLiteral("video note"));
}

QCoro::Task<void> VideoNotePlayerState::fetchAndPlay() {
  // The view may be destroyed while the download runs, so after the wait members are reached only
  // through this pointer. The copied id shows whether the bytes still belong to the current
  // attachment.
  QPointer<VideoNotePlayerState> self(this);
  downloading_ = true;
  failed_ = false;
  ++fetches_;
  emit changed();
  const QString id = attachmentId_;
  QCoro::Task<QByteArray> fetching =
      downloadChatFile(container().read(chatMediaCacheProvider), container().read(roomServiceProvider), id);
  const QByteArray bytes = co_await std::move(fetching);
  if (!self || self->attachmentId_ != id) co_return;
  self->downloading_ = false;
  if (bytes.isEmpty()) {
    self->failed_ = true;
    emit self->changed();
    co_return;
  }
  if (!self->dir_) self->dir_ = std::make_unique<QTemporaryDir>();
  QFile file(self->dir_->isValid() ? self->dir_->filePath(videoNoteFileName(id)) : QString());
  // QFile buffers its writes, so a full disk may show only at flush(). Checking both keeps a
  // cut-off file from being played or remembered in file_.
  if (!self->dir_->isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes) != bytes.size() || !file.flush()) {
    qWarning().noquote() << "[chat] video note not written";
    self->failed_ = true;
    emit self->changed();
    co_return;
  }
  file.close();
  self->file_ = file.fileName();
  self->startFrom(self->file_);
}

void VideoNotePlayerState::startFrom(const QString& path) {
  player_ = std::make_unique<ChatVideoPlayer>();
  // Connected before open(), so a change reported while opening is not missed.
  connect(player_.get(), &ChatVideoPlayer::changed, this, &VideoNotePlayerState::onPlayer);
  if (!player_->open(path)) {
    dropPlayer();
    failed_ = true;
    emit changed();
    return;
  }
  player_->play();
  emit changed();
}

// Dropping the player on an end or failure returns the block to its poster, and the next tap
// starts a new one. The second end test catches a player that stopped at its full length without
// reporting completion.
void VideoNotePlayerState::onPlayer() {
  if (!player_) return;
  if (player_->failed()) {
    dropPlayer();
    failed_ = true;
  } else if (player_->completed() || (player_->ready() && !player_->playing() && player_->durationMs() > 0 &&
                                      player_->positionMs() >= player_->durationMs())) {
    // Played to its end: back to the poster.
    dropPlayer();
  }
  emit changed();
}

void VideoNotePlayerState::dropPlayer() {
  if (!player_) return;
  // Disconnected before close(), so signals sent while closing do not come back into onPlayer().
  player_->disconnect(this);
  player_->close();
  // Deleted on the next turn: this may run inside the player's own signal.
  player_.release()->deleteLater();
}

}  // namespace tarn::chat::media
