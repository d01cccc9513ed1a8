// The push-to-talk sound devices through Qt Multimedia: the module libtarn_ptt_audio.so.
#include "host/ptt_audio_io.h"

#include <QtCore/QIODevice>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioFormat>
#include <QtMultimedia/QAudioSink>
#include <QtMultimedia/QAudioSource>
#include <QtMultimedia/QMediaDevices>
#include <QtMultimedia/QSoundEffect>

#include <memory>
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

class QtPttAudioIo final : public QObject, public PttAudioIo {
 public:
  explicit QtPttAudioIo(std::function<void()> inputsChanged) {
    connect(&devices_, &QMediaDevices::audioInputsChanged, this, std::move(inputsChanged));
  }
  ~QtPttAudioIo() override {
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

  void playSound(const QString& file) override {
    // Each sound is decoded once and kept.
    std::unique_ptr<QSoundEffect>& effect = sounds_[file];
    if (!effect) {
      effect = std::make_unique<QSoundEffect>();
      effect->setSource(file.startsWith(u':') ? QUrl(QStringLiteral("qrc") + file) : QUrl::fromLocalFile(file));
    }
    effect->stop();
    effect->play();
  }

 private:
  QMediaDevices devices_;
  std::unique_ptr<QAudioSource> source_;
  QIODevice* microphone_ = nullptr;
  std::unique_ptr<QAudioSink> output_;
  QIODevice* speaker_ = nullptr;
  std::unordered_map<QString, std::unique_ptr<QSoundEffect>> sounds_;
};

}  // namespace
}  // namespace tarn::host

extern "C" __attribute__((visibility("default"))) tarn::host::PttAudioIo* tarn_ptt_audio_io_make(
    std::function<void()> inputsChanged) {
  return new tarn::host::QtPttAudioIo(std::move(inputsChanged));
}
