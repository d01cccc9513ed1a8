/*
 * Encodes microphone samples into Opus packets for App and decodes the packets App hands over for
 * the speaker. registerPttChannel routes the method calls to one PttAudio; captured bytes enter
 * through takeSamples, gather in pending_ and leave as events through send. Both directions reach
 * the devices through io(), which loads their module on first use. capturing_ gates the input
 * side: takeSamples and inputsChanged do nothing without it, so bytes that arrive after
 * stopCapture are ignored.
 */
#include "host/ptt_channel.h"

#include "app/platform/modules/own_module.h"

#include <QtCore/QDebug>
#include <QtCore/QVariantMap>

#include <opus/opus.h>

#include <cstring>

namespace tarn::host {

namespace {

QVariantMap deviceFailure() {
  return {{QStringLiteral("type"), QStringLiteral("captureFailed")},
          {QStringLiteral("reason"), QStringLiteral("device")}};
}

}  // namespace

PttAudio::PttAudio(QObject* parent) : QObject(parent) {
  int error = OPUS_OK;
  encoder_ = opus_encoder_create(kSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
  // A codec that could not be made stays null; audioAvailable is then false and startCapture
  // reports the device failure.
  if (error != OPUS_OK) encoder_ = nullptr;
  // A packet of 960 frames lasts 20 ms, so this rate comes to about 60 bytes a packet, far below
  // kMaxPacketBytes.
  if (encoder_) opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(24000));
  decoder_ = opus_decoder_create(kSampleRate, 1, &error);
  if (error != OPUS_OK) decoder_ = nullptr;
}

PttAudio::~PttAudio() {
  // The microphone and the devices go before the codecs, because their callbacks lead into
  // takeSamples, which uses encoder_.
  closeMicrophone();
  io_.reset();
  if (encoder_) opus_encoder_destroy(encoder_);
  if (decoder_) opus_decoder_destroy(decoder_);
}

bool PttAudio::startCapture() {
  if (capturing_) return true;
  // The codecs are checked first, so without them the sound module is not even loaded.
  if (!audioAvailable() || !openMicrophone()) {
    send(deviceFailure());
    return false;
  }
  capturing_ = true;
  // The count starts again with each capture that opens; a second startCapture during one returns
  // above and leaves it alone.
  reopens_ = 0;
  pending_.clear();
  partialSample_.clear();
  return true;
}

void PttAudio::stopCapture() {
  closeMicrophone();
  capturing_ = false;
  pending_.clear();
  partialSample_.clear();
}

PttAudioIo* PttAudio::io() {
  if (!ioTried_) {
    // Set before the attempt, so a module that failed to load is not looked for again at each
    // packet.
    ioTried_ = true;
    if (auto make = reinterpret_cast<MakePttAudioIo>(platform::ownModuleEntry(kPttAudioModuleFile, kMakePttAudioIo)))
      io_.reset(make([this] { inputsChanged(); }));
  }
  return io_.get();
}

bool PttAudio::openMicrophone() {
  PttAudioIo* devices = io();
  return devices && devices->openMicrophone([this](const char* data, qsizetype bytes) { takeSamples(data, bytes); });
}

void PttAudio::closeMicrophone() {
  // Uses io_ and not io(), so that closing never loads the module.
  if (io_) io_->closeMicrophone();
}

QString PttAudio::toneFile(const QString& name) {
  // Only these names are put into a resource path; any other text from App ends as an empty string
  // and playTone answers false.
  static const QStringList tones = {QStringLiteral("granted"), QStringLiteral("busy"), QStringLiteral("end")};
  return tones.contains(name) ? QStringLiteral(":/tarn/ptt/ptt_%1.wav").arg(name) : QString();
}

bool PttAudio::playTone(const QString& name) {
  const QString file = toneFile(name);
  if (file.isEmpty()) return false;
  playSound(file);
  return true;
}

void PttAudio::playSound(const QString& file) {
  if (PttAudioIo* devices = io()) devices->playSound(file);
}

void PttAudio::takeSamples(const char* data, qsizetype bytes) {
  if (!capturing_ || !encoder_) return;
  // A chunk need not end on a sample: its last bytes wait for the next one, so later samples
  // stay aligned.
  QByteArray chunk = std::exchange(partialSample_, {});
  chunk.append(data, bytes);
  // With 4-byte samples, a chunk of 4098 bytes gives 1024 samples and leaves 2 bytes in
  // partialSample_. If pending_ was empty, one packet takes 960 of them and 64 stay for the next
  // chunk.
  const qsizetype count = chunk.size() / qsizetype(sizeof(float));
  partialSample_ = chunk.mid(count * qsizetype(sizeof(float)));
  const size_t start = pending_.size();
  pending_.resize(start + size_t(count));
  // A chunk of less than one sample adds none; with nothing pending the vector has no storage,
  // and memcpy takes no null pointer even for no bytes.
  if (count > 0) std::memcpy(pending_.data() + start, chunk.constData(), size_t(count) * sizeof(float));
  size_t used = 0;
  QByteArray packet(kMaxPacketBytes, Qt::Uninitialized);
  while (pending_.size() - used >= size_t(kFramesPerPacket)) {
    const int n = opus_encode_float(encoder_, pending_.data() + used, kFramesPerPacket,
                                    reinterpret_cast<unsigned char*>(packet.data()), kMaxPacketBytes);
    // The samples count as used even when the encoder failed (n is 0 or negative): that packet is
    // skipped and the loop still ends.
    used += kFramesPerPacket;
    if (n > 0) send({{QStringLiteral("type"), QStringLiteral("packet")}, {QStringLiteral("opus"), packet.left(n)}});
  }
  pending_.erase(pending_.begin(), pending_.begin() + qsizetype(used));
}

void PttAudio::inputsChanged() {
  if (!capturing_) return;
  closeMicrophone();
  // The count rises before the test, so reopens 1 to 5 try the microphone and the sixth change
  // fails without trying.
  if (++reopens_ > kMaxReopens || !openMicrophone()) failCapture();
}

void PttAudio::failCapture() {
  qInfo().noquote() << "[ptt] the microphone could not be reopened";
  // Stopped before the event goes out, so whoever hears it already finds capturing() false.
  stopCapture();
  send(deviceFailure());
}

int PttAudio::play(const QByteArray& packet) {
  // Only whole packets a peer may send (1..1500 bytes) are decoded, into at most 120 ms.
  if (!decoder_ || packet.isEmpty() || packet.size() > kMaxPlayBytes) {
    ++droppedPackets_;
    return 0;
  }
  // kMaxDecodedFrames is 120 ms at 48 kHz, the longest an Opus packet can last, so a valid packet
  // always fits.
  std::vector<float> pcm(kMaxDecodedFrames);
  const int frames = opus_decode_float(decoder_, reinterpret_cast<const unsigned char*>(packet.constData()),
                                       opus_int32(packet.size()), pcm.data(), kMaxDecodedFrames, 0);
  if (frames <= 0 || frames > kMaxDecodedFrames) {
    ++droppedPackets_;
    return 0;
  }
  PttAudioIo* devices = io();
  const qint64 free = devices ? devices->speakerBytesFree() : -1;
  // Without an output the packet still counts as decoded, not as dropped.
  if (free < 0) return frames;  // nowhere to play it
  // The player's buffer bounds the delay: a packet that does not fit is late and is dropped,
  // never queued behind the others.
  const qint64 bytes = qint64(frames) * qint64(sizeof(float));
  // A packet of 960 frames needs 3840 free bytes. It is played whole or not at all.
  if (free < bytes) {
    ++droppedPackets_;
    return 0;
  }
  devices->playOnSpeaker(reinterpret_cast<const char*>(pcm.data()), bytes);
  return frames;
}

void PttAudio::send(const QVariantMap& event) const {
  // Events are not kept for later: without a listener they are gone.
  if (events_.isActive()) events_.success(event);
}

void registerPttChannel(platform::ChannelHub& hub, std::shared_ptr<PttAudio> audio) {
  // The handlers share ownership of the PttAudio, so it lives at least as long as the hub keeps
  // them.
  hub.setMethodHandler(QString::fromLatin1(kPttChannel),
                       [audio](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                         if (method == u"capabilities")
                           co_return QVariantMap{{QStringLiteral("audio"), audio->audioAvailable()}};
                         if (method == u"startCapture") co_return audio->startCapture();
                         if (method == u"stopCapture") {
                           audio->stopCapture();
                           co_return QVariant();
                         }
                         if (method == u"tone") {
                           audio->playTone(args.toString());
                           co_return QVariant();
                         }
                         if (method == u"play") {
                           // Arguments of another type are ignored and do not count as a dropped
                           // packet.
                           if (args.typeId() == QMetaType::QByteArray) audio->play(args.toByteArray());
                           co_return QVariant();
                         }
                         static const QStringList accepted = {QStringLiteral("endPlayback"), QStringLiteral("service"),
                                                              QStringLiteral("stopService"), QStringLiteral("keys"),
                                                              QStringLiteral("join"),        QStringLiteral("speaker"),
                                                              QStringLiteral("pushToken")};
                         if (accepted.contains(method)) co_return QVariant();
                         throw platform::ChannelNotImplemented(QString::fromLatin1(kPttChannel), method);
                       });
  hub.setEventHandler(QString::fromLatin1(kPttEventsChannel),
                      {[audio](const QVariant&, platform::EventSink sink) { audio->setEvents(std::move(sink)); },
                       [audio] { audio->setEvents({}); }});
}

}  // namespace tarn::host
