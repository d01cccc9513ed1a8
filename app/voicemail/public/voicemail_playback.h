#pragma once
// A screen's voicemail playback: one message at a time. Its audio is fetched through the
// account's REST client (the token stays with the client), prepared for the player (WAV rewritten,
// the container told from its first bytes) and played by the container's one VoicePlayer
// (voicemailPlayerProvider), whose private temporary file goes when playback stops. Every screen
// shares that player, so a play from one screen stops what another was playing; each playback
// still knows only its own message. Toggling the held message pauses or resumes it.
// Threading: event loop only.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::chat {
class VoicePlayer;
}

namespace tarn::voicemail {

// The app's one voicemail player, shared by the calls hub, the voicemail screen, greetings and the
// consoles' media pages; it goes with its container.
extern const platform::Provider<std::shared_ptr<chat::VoicePlayer>> voicemailPlayerProvider;

// The text of a failure of toggle() that names the audio's problem, or none for other failures.
using PlaybackTextLookup = std::function<QString(const QString& key, const QVariantMap& args)>;
std::optional<QString> playbackFailureText(const PlaybackTextLookup& text, const std::exception_ptr& failure);

// A message's audio as it is saved: its bytes and the file extension of their real format
// ("wav", "mp3", ...). Audio that is no known format throws the player's PlaybackException.
struct ExportedAudio {
  QByteArray bytes;
  QString extension;
};
ExportedAudio exportedAudio(const QByteArray& bytes);
// Writes the bytes to `path` whole or not at all: a new "<path>.tmp" (never an existing file),
// flushed, then renamed over the target. False when any step failed (nothing is left behind).
bool saveFileAtomically(const QString& path, const QByteArray& bytes);

class VoicemailPlayback : public QObject {
  Q_OBJECT
 public:
  using AudioSource = std::function<QCoro::Task<QByteArray>(QString messageId)>;
  // Gives the shared player; asked at the first play, so a screen may make its playback before
  // it knows its container.
  using PlayerSource = std::function<std::shared_ptr<chat::VoicePlayer>()>;
  VoicemailPlayback(AudioSource source, PlayerSource player, QObject* parent = nullptr);
  ~VoicemailPlayback() override;

  // Plays, pauses or resumes the message. Returns true when it started from the beginning; a
  // failure throws (PlaybackException for audio the player cannot take or a player that does not
  // start, the REST client's error for a failed download).
  QCoro::Task<bool> toggle(QString messageId);
  // Moves the held message's position; ignored for any other message.
  void seek(const QString& messageId, qint64 ms);
  void stop();

  QString messageId() const { return held_; }
  bool playing() const;
  bool isPlaying(const QString& messageId) const { return playing() && held_ == messageId; }
  qint64 positionMs() const;
  std::optional<qint64> durationMs() const;
  // The message whose playback stopped with a player error after it had started ("" for none).
  QString failedId() const { return failedId_; }

 signals:
  void changed();
  void finished(const QString& messageId);

 private:
  // The player's id for this playback's message: no two playbacks share one.
  QString keyOf(const QString& messageId) const;
  bool holdsPlayer() const;
  void attachPlayer();
  void onPlayerChanged();
  void onPlayerEnd(const QString& key, bool failed);

  AudioSource source_;
  PlayerSource playerSource_;
  std::shared_ptr<chat::VoicePlayer> player_;
  QString owner_;
  bool starting_ = false;
  QTimer tick_;
  QString held_;
  QString failedId_;
  quint64 generation_ = 0;
};

// The shared player of the owner's container, read at the first play.
VoicemailPlayback::PlayerSource sharedPlayerOf(platform::ViewModel* owner);

}  // namespace tarn::voicemail
