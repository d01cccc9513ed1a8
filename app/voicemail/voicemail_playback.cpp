/*
 * Plays voicemail audio through a player shared between screens, and writes exported audio to
 * disk. toggle() fetches the bytes, prepares them and gives them to the player under a key of its
 * own; the player's signals then come back to onPlayerChanged() and onPlayerEnd(). held_ is the
 * message this object gave the player, and holdsPlayer() checks that the player still has it.
 * generation_ marks the latest request, so that a slow fetch can't start after a newer play or a
 * stop.
 */
#include "app/voicemail/public/voicemail_playback.h"

#include "app/call/media/call_errors.h"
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

// Writes to a file beside the target and renames it over the target, so a reader sees the old
// content or the complete new one. On failure the target keeps its old content and the temporary
// file is removed.
bool saveFileAtomically(const QString& path, const QByteArray& bytes) {
  const QByteArray target = QFile::encodeName(path);
  const QByteArray temporary = target + ".tmp";
  // O_EXCL refuses a name that exists, so two saves to the same path can't write into one
  // temporary file. Mode 0600 leaves the recording readable by its owner alone.
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  qsizetype written = 0;
  // write() may take fewer bytes than offered, so the loop goes on from where it stopped. An error
  // ends it early, and the size test below then counts the save as failed.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
    if (n <= 0) break;
    written += n;
  }
  // The bytes must reach the disk before the rename; otherwise a crash could leave the new name on
  // an incomplete file.
  const bool ok = written == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (ok && ::rename(temporary.constData(), target.constData()) == 0) return true;
  ::unlink(temporary.constData());
  return false;
}

const platform::Provider<std::shared_ptr<chat::VoicePlayer>> voicemailPlayerProvider(
    QStringLiteral("voicemailPlayerProvider"), [](platform::Ref&) { return std::make_shared<chat::VoicePlayer>(); });

// The owner is held weakly, as the returned function may outlive the screen. With the owner gone
// it throws, and the exception comes out of the toggle() that asked for the player.
VoicemailPlayback::PlayerSource sharedPlayerOf(platform::ViewModel* owner) {
  return [owner = QPointer<platform::ViewModel>(owner)] {
    if (!owner) throw call::PlaybackException(call::PlaybackProblem::player);
    return owner->container().read(voicemailPlayerProvider);
  };
}

VoicemailPlayback::VoicemailPlayback(AudioSource source, PlayerSource player, QObject* parent)
    : QObject(parent), source_(std::move(source)), playerSource_(std::move(player)) {
  static quint64 playbacks = 0;
  // Gives each playback its own prefix. If two screens play message m7, the keys are "1/m7" and
  // "2/m7", and neither takes the other's playback for its own.
  owner_ = QString::number(++playbacks) + QLatin1Char('/');
  // The position is read from the player while it plays.
  tick_.setInterval(200);
  connect(&tick_, &QTimer::timeout, this, &VoicemailPlayback::changed);
}

VoicemailPlayback::~VoicemailPlayback() {
  // Leaving the screen ends its own message, never another screen's.
  if (holdsPlayer()) {
    // Emptied first, so that signals the player sends during stop() find no held message and lead
    // to no `finished`.
    held_.clear();
    player_->stop();
  }
}

QString VoicemailPlayback::keyOf(const QString& messageId) const { return owner_ + messageId; }

// False as soon as another screen plays something, even though held_ is still set, because the
// player's key is then a different one.
bool VoicemailPlayback::holdsPlayer() const {
  return player_ && !held_.isEmpty() && player_->playing() == keyOf(held_);
}

// Connects once, at the first play. If the source throws, player_ stays null and the next play
// tries again.
void VoicemailPlayback::attachPlayer() {
  if (player_) return;
  player_ = playerSource_();
  connect(player_.get(), &chat::VoicePlayer::playingChanged, this, &VoicemailPlayback::onPlayerChanged);
  connect(player_.get(), &chat::VoicePlayer::seeked, this, [this] {
    if (holdsPlayer()) emit changed();
  });
  connect(player_.get(), &chat::VoicePlayer::ended, this, [this](const QString& key) { onPlayerEnd(key, false); });
  connect(player_.get(), &chat::VoicePlayer::failed, this, [this](const QString& key) { onPlayerEnd(key, true); });
}

// Starts the position timer while this message plays and stops it on pause, end or loss of the
// player.
void VoicemailPlayback::onPlayerChanged() {
  if (playing())
    tick_.start();
  else
    tick_.stop();
  // Another screen's play took the player: this message has stopped.
  if (!starting_ && !held_.isEmpty() && player_->playing() != keyOf(held_)) {
    // The id is saved and held_ cleared before the signals go out, so a slot may start another
    // message at once. Whichever of this handler and onPlayerEnd() comes first clears held_, and
    // `finished` is sent at most once for a play.
    const QString id = held_;
    held_.clear();
    emit changed();
    emit finished(id);
    return;
  }
  emit changed();
}

void VoicemailPlayback::onPlayerEnd(const QString& key, bool failed) {
  if (held_.isEmpty() || key != keyOf(held_)) return;
  const QString id = held_;
  held_.clear();
  if (failed) failedId_ = id;
  emit changed();
  emit finished(id);
}

bool VoicemailPlayback::playing() const { return holdsPlayer() && !player_->paused(); }

qint64 VoicemailPlayback::positionMs() const { return holdsPlayer() ? player_->positionMs() : 0; }

std::optional<qint64> VoicemailPlayback::durationMs() const {
  return holdsPlayer() ? player_->durationMs() : std::nullopt;
}

// Pauses or resumes the held message and returns false; otherwise loads the message and returns
// true once it plays. A failed fetch or start comes out as an exception. The id is taken by value
// because it is needed after the waits.
QCoro::Task<bool> VoicemailPlayback::toggle(QString messageId) {
  if (held_ == messageId && holdsPlayer()) {
    if (player_->paused())
      player_->resume();
    else
      player_->pause();
    co_return false;
  }
  stop();
  // stop() has raised the counter as well. From 0, a tap on A takes number 2 and a tap on B takes
  // 4; when A's audio arrives, 2 differs from 4 and it is dropped.
  const quint64 generation = ++generation_;
  failedId_.clear();
  QPointer<VoicemailPlayback> self(this);
  QCoro::Task<QByteArray> fetching = source_(messageId);
  QByteArray bytes = co_await std::move(fetching);
  // self is tested first, since generation_ can't be read once this object is gone.
  if (!self || generation != generation_) co_return false;  // another message was asked for meanwhile
  QCoro::Task<call::PreparedAudio> preparing = call::prepareAudioForPlayback(std::move(bytes));
  const call::PreparedAudio prepared = co_await std::move(preparing);
  if (!self || generation != generation_) co_return false;
  // Comes before held_ is set, so a source that throws leaves no message marked as held.
  attachPlayer();
  held_ = messageId;
  // The player stops what it held first; that stop is not the end of this message.
  starting_ = true;
  // Without starting_, the player's stop of its former sound would find held_ already set to the
  // new message and the keys different, and onPlayerChanged() would report the new message as
  // finished.
  const bool started = player_->play(keyOf(messageId), prepared.bytes, prepared.extension);
  starting_ = false;
  if (!started) {
    held_.clear();
    emit changed();
    throw call::PlaybackException(call::PlaybackProblem::player);
  }
  co_return true;
}

void VoicemailPlayback::seek(const QString& messageId, qint64 ms) {
  if (held_ != messageId || !holdsPlayer()) return;
  if (player_->seek(ms)) emit changed();
}

// Raising the counter also cancels a message still loading, which holds no player yet. `mine` must
// be read before held_ is cleared, because holdsPlayer() needs it.
void VoicemailPlayback::stop() {
  ++generation_;
  const bool mine = holdsPlayer();
  held_.clear();
  if (mine) player_->stop();
  emit changed();
}

}  // namespace tarn::voicemail
