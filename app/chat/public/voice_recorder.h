#pragma once
// Voice messages: recorded from the system microphone with GStreamer (Opus in an MP4 file,
// ".m4a", one channel), with an input level every 100 ms ((dBFS + 50) / 50, 0..1); finishing
// hands back the file's bytes, the duration and the stored waveform (voiceWaveform). The file
// lives in a private temporary folder (0700, random name) that goes with the recorder. The
// elapsed time and the duration count from the first sound the microphone gave (a busy sound
// server may take seconds to give it); finished before that, nothing was recorded.
// VoicePlayer plays a voice message's bytes through GStreamer (playbin), from a file in a private
// temporary folder that goes when playback stops; it pauses, resumes and seeks.
// Threading: event loop; GStreamer's bus messages are posted back to it.

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

class QTemporaryDir;
typedef struct _GstElement GstElement;

namespace tarn::platform::media {
struct Relay;
}

namespace tarn::chat {

// At most 64 bars 0..255, each the loudest level of its share of the samples, the loudest
// bar 255.
QList<qint64> voiceWaveform(const QList<double>& levels);
// dBFS to the recorder's 0..1 level.
double levelOfDb(double db);

struct VoiceClip {
  QByteArray bytes;
  qint64 durationMs = 0;
  QList<qint64> waveform;
};

class VoiceRecorder : public QObject {
  Q_OBJECT
 public:
  explicit VoiceRecorder(QObject* parent = nullptr);
  ~VoiceRecorder() override;

  // `source` is the GStreamer source element's description (the microphone by default).
  bool start(const QString& source = QStringLiteral("pulsesrc"));
  // Stops and hands back the clip (none: nothing was recorded, or it was shorter than 0.7 s,
  // see lastError()).
  void finish();
  void cancel();
  bool recording() const { return pipeline_ != nullptr; }
  qint64 elapsedMs() const { return recording() && clock_.isValid() ? clock_.elapsed() : 0; }
  const QList<double>& levels() const { return levels_; }
  QString lastError() const { return error_; }

 signals:
  void levelsChanged();
  void finished(std::optional<tarn::chat::VoiceClip> clip);
  void failed(const QString& errorKey);

 private:
  void onEos();
  void onError(const QString& text);
  void onFirstSound();
  void endEmpty(const QString& errorKey);
  void stopPipeline();

  GstElement* pipeline_ = nullptr;
  std::shared_ptr<platform::media::Relay> relay_;
  std::unique_ptr<QTemporaryDir> dir_;
  QString path_;
  QElapsedTimer clock_;
  qint64 durationMs_ = 0;
  QList<double> levels_;
  QString error_;
  bool finishing_ = false;
};

// The speed button's next speed: 1.0, 1.5, 2.0 and round again; any other speed gives 1.0.
double nextVoiceSpeed(double speed);
// Where a seek to a share of the message lands: the fraction held to 0…1 of a known length;
// none while the length is not known.
std::optional<qint64> voiceSeekMs(std::optional<qint64> durationMs, double fraction);

// Plays one voice message at a time from its bytes, at the speed set (kept from one message to
// the next).
class VoicePlayer : public QObject {
  Q_OBJECT
 public:
  explicit VoicePlayer(QObject* parent = nullptr);
  ~VoicePlayer() override;
  // `extension` names the temporary file, from which playbin finds the container.
  bool play(const QString& id, const QByteArray& bytes, const QString& extension = QStringLiteral("m4a"));
  void stop();
  bool pause();
  bool resume();
  // A seek settles later (the pipeline prerolls again): until then the position reads the target.
  bool seek(qint64 ms);
  // Takes effect at once on the message held (from where it is), and on the next ones.
  void setRate(double rate);
  double rate() const { return rate_; }
  // The speed of the pipeline's current segment; none without a message or before it prerolled.
  std::optional<double> segmentRate() const;
  QString playing() const { return playing_; }
  bool paused() const { return paused_; }
  qint64 positionMs() const;
  // None while the length is not known yet.
  std::optional<qint64> durationMs() const;

 signals:
  void playingChanged();
  // The held message played to its end, or playback failed after it had started; both stop.
  void ended(const QString& id);
  void failed(const QString& id);
  // A seek has settled: the position read now is the pipeline's own again.
  void seeked();

 private:
  GstElement* pipeline_ = nullptr;
  std::shared_ptr<platform::media::Relay> relay_;
  void onBusEnd(bool error);
  void onAsyncDone();
  bool sendSeek();
  bool stateChanging() const;
  std::unique_ptr<QTemporaryDir> dir_;
  QString playing_;
  bool paused_ = false;
  // The target of a seek that has not settled, and whether it still waits for a state change
  // to end before it can be sent.
  std::optional<qint64> seekTarget_;
  bool seekWaiting_ = false;
  double rate_ = 1.0;
};

}  // namespace tarn::chat
