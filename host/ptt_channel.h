#pragma once
// The host side of push-to-talk audio: the method channel "com.quorvane.velk/ptt" and the event
// channel "com.quorvane.velk/ptt/events".
//   capabilities   {audio: true} when the Opus encoder (48 kHz mono float, 960 frames a packet,
//                  24000 bit/s) and decoder exist
//   startCapture   opens the default microphone and answers true; every 960 samples become one
//                  {type: "packet", opus: bytes} event. No microphone or codec: the event
//                  {type: "captureFailed", reason: "device"} and false. (Linux asks no
//                  microphone permission, so "permission" never occurs here.)
//   stopCapture    closes the microphone and drops samples not yet encoded
//   play           decodes one packet of 1..1500 bytes (at most 5760 frames) and plays it on the
//                  default output; anything else, and a packet the full player cannot take, is
//                  dropped and counted
//   tone           "granted", "busy" or "end": plays the bundled sound of that name
//                  (assets/tones, at :/tarn/ptt/) on the default output; anything else plays
//                  nothing
//   endPlayback, service, stopService, keys, join, speaker, pushToken: accepted, no effect
//   joined and anything else: not implemented
// A change of the audio inputs reopens the microphone, at most 5 times per capture; the sixth,
// or a reopen that fails, stops the capture with "captureFailed" "device".
// The sound devices are in a module of their own (host/ptt_audio_io.h), loaded on the first
// capture or packet; without it there is no microphone and nothing plays.
// Threading: event loop only (Qt Multimedia delivers microphone data there).

#include "app/platform/channels/channels.h"
#include "host/ptt_audio_io.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>

#include <memory>
#include <vector>

struct OpusEncoder;
struct OpusDecoder;

namespace tarn::host {

inline constexpr const char* kPttChannel = "com.quorvane.velk/ptt";
inline constexpr const char* kPttEventsChannel = "com.quorvane.velk/ptt/events";

class PttAudio : public QObject {
 public:
  static constexpr int kSampleRate = kPttSampleRate;
  static constexpr int kFramesPerPacket = 960;
  static constexpr int kMaxPacketBytes = 1276;
  static constexpr int kMaxDecodedFrames = 5760;
  static constexpr int kMaxReopens = 5;
  static constexpr int kMaxPlayBytes = 1500;

  explicit PttAudio(QObject* parent = nullptr);
  ~PttAudio() override;

  bool audioAvailable() const { return encoder_ && decoder_; }
  bool startCapture();
  void stopCapture();
  bool capturing() const { return capturing_; }
  // Decoded frames of one packet; played when an output exists. 0 for a packet that is dropped
  // (empty, over 1500 bytes, not decodable, or late: the player's buffer is full), counted.
  int play(const QByteArray& packet);
  int droppedPackets() const { return droppedPackets_; }
  // Captured samples (float, mono, 48 kHz) as the microphone delivers them.
  void takeSamples(const char* data, qsizetype bytes);
  // The audio inputs changed: reopen the microphone while capturing.
  void inputsChanged();
  void setEvents(platform::EventSink sink) { events_ = std::move(sink); }
  // The bundled sound of a tone's name, played; false for a name that has none.
  bool playTone(const QString& name);
  // The bundled sound of a tone's name (":/tarn/ptt/ptt_granted.wav"); empty for any other name.
  static QString toneFile(const QString& name);

 protected:
  // The default input at 48 kHz mono float; false when there is none or it cannot be opened.
  virtual bool openMicrophone();
  virtual void closeMicrophone();
  // Plays the sound file on the default output; nothing when there is none.
  virtual void playSound(const QString& file);

 private:
  void failCapture();
  void send(const QVariantMap& event) const;
  // The sound devices, loaded on the first ask; null when the module cannot be had.
  PttAudioIo* io();

  OpusEncoder* encoder_ = nullptr;
  OpusDecoder* decoder_ = nullptr;
  std::unique_ptr<PttAudioIo> io_;
  bool ioTried_ = false;
  std::vector<float> pending_;
  QByteArray partialSample_;  // the bytes of a sample split between two chunks
  bool capturing_ = false;
  int reopens_ = 0;
  int droppedPackets_ = 0;
  platform::EventSink events_;
};

void registerPttChannel(platform::ChannelHub& hub, std::shared_ptr<PttAudio> audio);

}  // namespace tarn::host
