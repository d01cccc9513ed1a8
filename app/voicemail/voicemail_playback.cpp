#include "app/voicemail/public/voicemail_playback.h"

#include "app/call/audio/audio_playback.h"
#include "app/call/engine/call_errors.h"
#include "app/chat/room/voice_recorder.h"

#include <QtCore/QPointer>

namespace tarn::voicemail {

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
