#pragma once
// Between push-to-talk audio and its sound devices: the microphone and the speaker through Qt
// Multimedia, in a module of their own (libtarn_ptt_audio.so beside libApp), loaded when a
// capture or a packet first needs them. Qt Multimedia brings the sound server's client and its
// file codecs, a dozen libraries a start that never talks has no use for.
// Threading: event loop only; the samples and the inputs' changes arrive there.

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <functional>
#include <memory>

namespace tarn::host {

inline constexpr int kPttSampleRate = 48000;

class PttAudioIo {
 public:
  virtual ~PttAudioIo() = default;
  // The default input at 48 kHz mono float; false when there is none or it cannot be opened.
  // Its samples go to `samples` as they come.
  virtual bool openMicrophone(std::function<void(const char* data, qsizetype bytes)> samples) = 0;
  virtual void closeMicrophone() = 0;
  // What the default output (48 kHz mono float, opened on the first ask) takes now without
  // waiting, in bytes; -1 when there is no output to play on.
  virtual qint64 speakerBytesFree() = 0;
  virtual void playOnSpeaker(const char* data, qint64 bytes) = 0;
  // Plays a WAV file (a resource path ":/…" or a file) on the default output, beside the speaker's
  // stream; a sound still playing starts again.
  virtual void playSound(const QString& file) = 0;
};

// `inputsChanged` runs when the computer's audio inputs change.
using MakePttAudioIo = PttAudioIo* (*)(std::function<void()> inputsChanged);

inline constexpr const char* kPttAudioModuleFile = "libtarn_ptt_audio.so";
inline constexpr const char* kMakePttAudioIo = "tarn_ptt_audio_io_make";

}  // namespace tarn::host
