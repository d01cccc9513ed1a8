#include "app/voicemail/public/voicemail_playback.h"

#include "app/call/engine/call_errors.h"
#include "app/call/public/audio_playback.h"
#include "app/chat/public/voice_recorder.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>

#include <fcntl.h>
#include <unistd.h>

namespace tarn::voicemail {

std::optional<QString> playbackFailureText(const PlaybackTextLookup& text, const std::exception_ptr& failure) {
  return call::playbackErrorText(text, failure);
}

ExportedAudio exportedAudio(const QByteArray& bytes) {
  const call::PreparedAudio sniffed = call::sniffAudio(bytes);
  return {bytes, sniffed.extension};  // the file as the server has it, named by what it is
}

bool saveFileAtomically(const QString& path, const QByteArray& bytes) {
  const QByteArray target = QFile::encodeName(path);
  const QByteArray temporary = target + ".tmp";
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
    if (n <= 0) break;
    written += n;
  }
  const bool ok = written == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (ok && ::rename(temporary.constData(), target.constData()) == 0) return true;
  ::unlink(temporary.constData());
  return false;
}

VoicemailPlayback::VoicemailPlayback(AudioSource source, QObject* parent)
    : QObject(parent), source_(std::move(source)), player_(std::make_unique<chat::VoicePlayer>()) {
  // The position is read from the player while it plays.
  tick_.setInterval(200);
  connect(&tick_, &QTimer::timeout, this, &VoicemailPlayback::changed);
  connect(player_.get(), &chat::VoicePlayer::playingChanged, this, [this] {
    if (playing())
      tick_.start();
    else
      tick_.stop();
    emit changed();
  });
  connect(player_.get(), &chat::VoicePlayer::seeked, this, &VoicemailPlayback::changed);
  connect(player_.get(), &chat::VoicePlayer::ended, this, [this](const QString& id) {
    held_.clear();
    emit changed();
    emit finished(id);
  });
  connect(player_.get(), &chat::VoicePlayer::failed, this, [this](const QString& id) {
    held_.clear();
    failedId_ = id;
    emit changed();
    emit finished(id);
  });
}

VoicemailPlayback::~VoicemailPlayback() = default;

bool VoicemailPlayback::playing() const {
  return !held_.isEmpty() && player_->playing() == held_ && !player_->paused();
}

qint64 VoicemailPlayback::positionMs() const { return held_.isEmpty() ? 0 : player_->positionMs(); }

std::optional<qint64> VoicemailPlayback::durationMs() const {
  return held_.isEmpty() ? std::nullopt : player_->durationMs();
}

QCoro::Task<bool> VoicemailPlayback::toggle(QString messageId) {
  if (!held_.isEmpty() && held_ == messageId && player_->playing() == held_) {
    if (player_->paused())
      player_->resume();
    else
      player_->pause();
    co_return false;
  }
  stop();
  const quint64 generation = ++generation_;
  failedId_.clear();
  QPointer<VoicemailPlayback> self(this);
  QCoro::Task<QByteArray> fetching = source_(messageId);
  QByteArray bytes = co_await std::move(fetching);
  if (!self || generation != generation_) co_return false;  // another message was asked for meanwhile
  QCoro::Task<call::PreparedAudio> preparing = call::prepareAudioForPlayback(std::move(bytes));
  const call::PreparedAudio prepared = co_await std::move(preparing);
  if (!self || generation != generation_) co_return false;
  held_ = messageId;
  if (!player_->play(messageId, prepared.bytes, prepared.extension)) {
    held_.clear();
    emit changed();
    throw call::PlaybackException(call::PlaybackProblem::player);
  }
  co_return true;
}

void VoicemailPlayback::seek(const QString& messageId, qint64 ms) {
  if (held_.isEmpty() || held_ != messageId) return;
  if (player_->seek(ms)) emit changed();
}

void VoicemailPlayback::stop() {
  ++generation_;
  held_.clear();
  player_->stop();
  emit changed();
}

}  // namespace tarn::voicemail
