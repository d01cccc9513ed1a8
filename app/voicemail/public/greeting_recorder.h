#pragma once
// Greetings recorded from the microphone through GStreamer: 16 kHz, one channel, 16-bit PCM
// with automatic gain, echo cancellation and noise suppression off, an input level every
// 100 ms ((dBFS + 50) / 50, 0..1). The samples go to "greeting-<µs>.pcm" in a private folder
// (0700, created exclusively under a random name) that is removed when the recording ends;
// finishing hands back the WAV bytes with our own RIFF header. Under 300 ms is refused.
// Threading: event loop; GStreamer's bus messages are posted back to it.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

class QTemporaryDir;
typedef struct _GstElement GstElement;

namespace tarn::platform::media {
struct Relay;
}

namespace tarn::voicemail {

inline constexpr int kGreetingRate = 16000;
inline constexpr qint64 kGreetingShortestMs = 300;
inline constexpr qint64 kGreetingLongestMs = 60000;

// A RIFF/WAVE file of 16-bit little-endian PCM: the 44-byte header, then the samples.
QByteArray wavFromPcm(const QByteArray& pcm, int rate, int channels);
// The length of such a file's samples in milliseconds; none when it is not one (a wrong size
// in its header included).
std::optional<qint64> wavDurationMs(const QByteArray& wav);

enum class GreetingRecordStart { denied, started };

class GreetingRecorder : public QObject {
  Q_OBJECT
 public:
  explicit GreetingRecorder(QObject* parent = nullptr);
  ~GreetingRecorder() override;

  // `source` is the GStreamer source element's description (the microphone by default). The
  // desktop asks no permission; a recorder that cannot start throws std::runtime_error.
  GreetingRecordStart start(const QString& source = QStringLiteral("pulsesrc"));
  // Ends the recording; `finished` follows with the WAV bytes, or none (too short: tooShort()).
  void stop();
  // Stops without keeping anything; no `finished` follows.
  void cancel();
  bool recording() const { return pipeline_ != nullptr; }
  bool tooShort() const { return tooShort_; }
  // The folder of the running recording ("" while none runs).
  QString folder() const;

 signals:
  void level(double value);
  // The same sample as its peak in dBFS (0 is full scale).
  void levelDb(double dbfs);
  void finished(std::optional<QByteArray> wav);

 private:
  void end(bool keep);

  GstElement* pipeline_ = nullptr;
  std::shared_ptr<platform::media::Relay> relay_;
  std::unique_ptr<QTemporaryDir> dir_;
  QString path_;
  bool stopping_ = false;
  bool tooShort_ = false;
};

}  // namespace tarn::voicemail
