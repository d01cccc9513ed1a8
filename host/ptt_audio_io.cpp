// The push-to-talk sound devices through Qt Multimedia: the module libtarn_ptt_audio.so.
#include "host/ptt_audio_io.h"

#include <QtCore/QFile>
#include <QtCore/QIODevice>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioFormat>
#include <QtMultimedia/QAudioSink>
#include <QtMultimedia/QAudioSource>
#include <QtMultimedia/QMediaDevices>

#include <memory>
#include <optional>
#include <unordered_map>

namespace tarn::host {
namespace {

QAudioFormat pttFormat() {
  QAudioFormat format;
  format.setSampleRate(kPttSampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Float);
  return format;
}

// A WAV file's 16-bit PCM samples and their format; nothing for any other file.
struct Sound {
  QAudioFormat format;
  QByteArray pcm;
};

std::optional<Sound> readWav(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = in.readAll();
  if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return std::nullopt;
  Sound sound;
  for (qsizetype at = 12; at + 8 <= bytes.size();) {
    const QByteArray id = bytes.mid(at, 4);
    const qsizetype size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
    const qsizetype body = at + 8;
    if (size > bytes.size() - body) return std::nullopt;
    if (id == "fmt " && size >= 16) {
      const char* f = bytes.constData() + body;
      if (qFromLittleEndian<quint16>(f) != 1 || qFromLittleEndian<quint16>(f + 14) != 16) return std::nullopt;
      sound.format.setChannelCount(qFromLittleEndian<quint16>(f + 2));
      sound.format.setSampleRate(int(qFromLittleEndian<quint32>(f + 4)));
      sound.format.setSampleFormat(QAudioFormat::Int16);
    } else if (id == "data") {
      sound.pcm = bytes.mid(body, size);
    }
    at = body + size + (size & 1);
  }
  if (!sound.format.isValid() || sound.pcm.isEmpty()) return std::nullopt;
  return sound;
}

class QtPttAudioIo final : public QObject, public PttAudioIo {
 public:
  explicit QtPttAudioIo(std::function<void()> inputsChanged) {
    connect(&devices_, &QMediaDevices::audioInputsChanged, this, std::move(inputsChanged));
    toneFeed_.setInterval(kFeedMs);
    connect(&toneFeed_, &QTimer::timeout, this, [this] { feedTone(); });
  }
  ~QtPttAudioIo() override {
    endTone();
    closeMicrophone();
    output_.reset();
  }

  bool openMicrophone(std::function<void(const char*, qsizetype)> samples) override {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    const QAudioFormat format = pttFormat();
    if (device.isNull() || !device.isFormatSupported(format)) return false;
    source_ = std::make_unique<QAudioSource>(device, format);
    microphone_ = source_->start();
    if (!microphone_ || source_->error() != QAudio::NoError) {
      closeMicrophone();
      return false;
    }
    connect(microphone_, &QIODevice::readyRead, this, [this, samples = std::move(samples)] {
      const QByteArray bytes = microphone_->readAll();
      samples(bytes.constData(), bytes.size());
    });
    return true;
  }

  void closeMicrophone() override {
    if (source_) source_->stop();
    source_.reset();
    microphone_ = nullptr;
  }

  qint64 speakerBytesFree() override {
    if (!output_) {
      const QAudioDevice device = QMediaDevices::defaultAudioOutput();
      if (device.isNull()) return -1;  // looked for again at the next packet
      output_ = std::make_unique<QAudioSink>(device, pttFormat());
      speaker_ = output_->start();
    }
    return speaker_ ? output_->bytesFree() : -1;
  }

  void playOnSpeaker(const char* data, qint64 bytes) override {
    if (speaker_) speaker_->write(data, bytes);
  }

  // Each sound is read once and kept. Its stream stays open until what was written has been
  // played: a sink stopped as soon as it has taken the last sample (as QSoundEffect does) drops
  // the sound's last tenth of a second, still queued in the sound server. The sink object
  // itself outlives its streams: Qt's PulseAudio sink that ran dry has a drain in flight whose
  // answer reaches it later, and must still find it.
  void playSound(const QString& file) override {
    std::optional<Sound>& sound = sounds_[file];
    if (!sound) sound = readWav(file);
    if (!sound) return;
    endTone();
    if (!tone_ || tone_->format() != sound->format) {
      const QAudioDevice device = QMediaDevices::defaultAudioOutput();
      if (device.isNull()) return;
      tone_ = std::make_unique<QAudioSink>(device, sound->format);
    }
    toneOut_ = tone_->start();
    if (!toneOut_) return;
    toneLeft_ = sound->pcm;
    toneLength_ = sound->format.durationForBytes(qint32(sound->pcm.size()));
    toneFeeds_ = 0;
    feedTone();
    toneFeed_.start();
  }

 private:
  static constexpr int kFeedMs = 20;

  // Writes what the stream takes of the sound; ends it once it has been played, or when it has
  // taken two seconds longer than its length (a stalled server).
  void feedTone() {
    if (!toneOut_) return;
    if (!toneLeft_.isEmpty()) toneLeft_.remove(0, qsizetype(toneOut_->write(toneLeft_)));
    const bool played = toneLeft_.isEmpty() && tone_->processedUSecs() >= toneLength_;
    if (played || ++toneFeeds_ * kFeedMs * 1000 > toneLength_ + 2'000'000) endTone();
  }
  void endTone() {
    toneFeed_.stop();
    if (toneOut_) tone_->stop();
    toneOut_ = nullptr;
    toneLeft_.clear();
  }

  QMediaDevices devices_;
  std::unique_ptr<QAudioSource> source_;
  QIODevice* microphone_ = nullptr;
  std::unique_ptr<QAudioSink> output_;
  QIODevice* speaker_ = nullptr;
  std::unordered_map<QString, std::optional<Sound>> sounds_;
  std::unique_ptr<QAudioSink> tone_;
  QIODevice* toneOut_ = nullptr;
  QByteArray toneLeft_;    // what the stream has not taken yet
  qint64 toneLength_ = 0;  // microseconds
  int toneFeeds_ = 0;
  QTimer toneFeed_;
};

}  // namespace
}  // namespace tarn::host

extern "C" __attribute__((visibility("default"))) tarn::host::PttAudioIo* tarn_ptt_audio_io_make(
    std::function<void()> inputsChanged) {
  return new tarn::host::QtPttAudioIo(std::move(inputsChanged));
}
