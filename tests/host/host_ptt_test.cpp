// The host's push-to-talk audio channel: codec capabilities, 960-sample Opus packets from the
// microphone, decoding what arrives, the tones' bundled sounds, the accepted no-op methods, and
// the capture failures (no microphone; too many reopens).
#include "host/ptt_channel.h"

#include "app/platform/channels/channels.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/qt_test_support.h"

using namespace tarn::host;
using tarn::platform::ChannelError;
using tarn::platform::ChannelHub;
using tarn::test::runTask;

namespace {

// A microphone that opens as told, so capture runs without a sound card.
class FakeMicrophone : public PttAudio {
 public:
  bool opens = true;
  int openings = 0;
  QStringList played;  // the sound files the player was given

 protected:
  bool openMicrophone() override {
    ++openings;
    return opens;
  }
  void closeMicrophone() override {}
  void playSound(const QString& file) override { played.append(file); }
};

QByteArray tone(int samples) {
  std::vector<float> pcm(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) pcm[size_t(i)] = 0.3f * float(std::sin(2 * M_PI * 440 * i / 48000.0));
  return QByteArray(reinterpret_cast<const char*>(pcm.data()), qsizetype(pcm.size() * sizeof(float)));
}

struct Ptt : ::testing::Test {
  void SetUp() override {
    registerPttChannel(hub, audio);
    subscription = hub.listen(kPttEventsChannel, {[this](const QVariant& e) { events.append(e.toMap()); }});
  }
  QVariant call(const char* method, const QVariant& args = {}) {
    return runTask(hub.invoke(kPttChannel, QString::fromLatin1(method), args));
  }

  ChannelHub hub;
  std::shared_ptr<FakeMicrophone> audio = std::make_shared<FakeMicrophone>();
  tarn::platform::Subscription subscription;
  QList<QVariantMap> events;
};

}  // namespace

TEST_F(Ptt, CapturedSamplesBecomeOpusPacketsOf960Samples) {
  EXPECT_EQ(call("capabilities").toMap().value("audio"), QVariant(true));
  EXPECT_EQ(call("startCapture"), QVariant(true));
  const QByteArray samples = tone(2000);
  audio->takeSamples(samples.constData(), 1000 * sizeof(float));  // one packet, 40 samples left
  audio->takeSamples(samples.constData() + 1000 * sizeof(float), 1000 * sizeof(float));
  ASSERT_EQ(events.size(), 2);
  for (const QVariantMap& e : events) {
    EXPECT_EQ(e.value("type"), "packet");
    ASSERT_EQ(e.value("opus").typeId(), QMetaType::QByteArray);
    EXPECT_GT(e.value("opus").toByteArray().size(), 0);
    EXPECT_LE(e.value("opus").toByteArray().size(), PttAudio::kMaxPacketBytes);
  }
  // Stopping drops the 80 samples that wait; later samples are not captured.
  EXPECT_FALSE(call("stopCapture").isValid());
  audio->takeSamples(samples.constData(), 900 * sizeof(float));
  EXPECT_TRUE(call("startCapture").toBool());
  audio->takeSamples(samples.constData(), 900 * sizeof(float));
  EXPECT_EQ(events.size(), 2);

  // What arrives decodes into 960 frames; anything but bytes is ignored.
  const QByteArray packet = events.first().value("opus").toByteArray();
  EXPECT_EQ(audio->play(packet), 960);
  EXPECT_EQ(audio->play(QByteArray("\xff\xff\xff", 3)), 0);
  EXPECT_EQ(audio->play(QByteArray(1501, '\x08')), 0);  // over the largest packet a peer sends
  EXPECT_EQ(audio->droppedPackets(), 2);
  EXPECT_FALSE(call("play", packet).isValid());
  EXPECT_FALSE(call("play", QByteArray()).isValid());
  EXPECT_FALSE(call("play", "not bytes").isValid());
}

TEST_F(Ptt, EachToneHasItsBundledSound) {
  const std::pair<const char*, const char*> tones[] = {{"granted", ":/tarn/ptt/ptt_granted.wav"},
                                                       {"busy", ":/tarn/ptt/ptt_busy.wav"},
                                                       {"end", ":/tarn/ptt/ptt_end.wav"}};
  for (const auto& [name, file] : tones) {
    SCOPED_TRACE(name);
    audio->played.clear();
    EXPECT_FALSE(call("tone", QString::fromLatin1(name)).isValid());
    EXPECT_EQ(audio->played, QStringList{QString::fromLatin1(file)});
    // A WAV the player reads: RIFF PCM, mono, 48 kHz, 16 bits, some tenths of a second of sound.
    QFile wav(QString::fromLatin1(file));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    ASSERT_GT(bytes.size(), 44);
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    const auto le = [&](int at, int size) {
      quint32 v = 0;
      for (int i = size - 1; i >= 0; --i) v = (v << 8) | quint8(bytes[at + i]);
      return v;
    };
    EXPECT_EQ(le(20, 2), 1u);      // PCM
    EXPECT_EQ(le(22, 2), 1u);      // mono
    EXPECT_EQ(le(24, 4), 48000u);  // rate
    EXPECT_EQ(le(34, 2), 16u);     // bits
    const double seconds = double(bytes.size() - 44) / (48000 * 2);
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 0.5);
  }
  // Other names (the other platform's sound names among them) play nothing.
  audio->played.clear();
  for (const QVariant& other : {QVariant(QStringLiteral("Tink")), QVariant(QString()), QVariant(3)})
    EXPECT_FALSE(call("tone", other).isValid());
  EXPECT_TRUE(audio->played.isEmpty()) << audio->played.join(", ").toStdString();
}

TEST_F(Ptt, AcceptedMethodsAndTheOthers) {
  for (const char* method : {"endPlayback", "service", "stopService", "keys", "join", "speaker", "pushToken"})
    EXPECT_FALSE(call(method, QStringLiteral("granted")).isValid()) << method;
  for (const char* method : {"joined", "somethingElse"}) {
    try {
      call(method);
      ADD_FAILURE() << method;
    } catch (const ChannelError& e) {
      EXPECT_EQ(e.code(), "not_implemented");
    }
  }
}

TEST_F(Ptt, CaptureFailsWithoutAMicrophoneAndAfterFiveReopens) {
  audio->opens = false;
  EXPECT_EQ(call("startCapture"), QVariant(false));
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0], (QVariantMap{{"type", "captureFailed"}, {"reason", "device"}}));

  audio->opens = true;
  events.clear();
  ASSERT_TRUE(call("startCapture").toBool());
  for (int i = 0; i < PttAudio::kMaxReopens; ++i) audio->inputsChanged();
  EXPECT_TRUE(audio->capturing());
  EXPECT_TRUE(events.isEmpty());
  audio->inputsChanged();  // the sixth change
  EXPECT_FALSE(audio->capturing());
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].value("type"), "captureFailed");

  // A reopen that fails ends the capture at once.
  events.clear();
  ASSERT_TRUE(call("startCapture").toBool());
  audio->opens = false;
  audio->inputsChanged();
  EXPECT_FALSE(audio->capturing());
  EXPECT_EQ(events.size(), 1);
}

TEST(PttChunks, ASampleSplitBetweenTwoChunksKeepsLaterSamplesAligned) {
  // The same tone, once in whole samples and once in chunks that end inside a sample, must give
  // the same packets.
  const QByteArray samples = tone(1920);
  auto packetsOf = [&](const QList<qsizetype>& cuts) {
    ChannelHub hub;
    auto audio = std::make_shared<FakeMicrophone>();
    registerPttChannel(hub, audio);
    QList<QByteArray> packets;
    auto sub = hub.listen(kPttEventsChannel,
                          {[&](const QVariant& e) { packets.append(e.toMap().value("opus").toByteArray()); }});
    EXPECT_TRUE(runTask(hub.invoke(kPttChannel, QStringLiteral("startCapture"))).toBool());
    qsizetype at = 0;
    for (qsizetype cut : cuts) {
      audio->takeSamples(samples.constData() + at, cut - at);
      at = cut;
    }
    return packets;
  };
  const QList<QByteArray> whole = packetsOf({samples.size()});
  const QList<QByteArray> split = packetsOf({1001, 1003, 4095, samples.size()});
  ASSERT_EQ(whole.size(), 2);
  EXPECT_EQ(split, whole);
}
