// Push-to-talk audio through real parts: a 440 Hz tone is played into a PulseAudio null sink
// whose monitor is the talker's microphone; the host's channel captures and Opus-encodes it,
// the push-to-talk service sends it on the floor it was granted, the stand-in server relays it,
// and a second device decodes it with the host's player into another null sink, where it is
// recorded and measured; and each push-to-talk tone plays in the speaker.
#include "app/platform/media/media_engine.h"
#include "app/ptt/ptt_providers.h"
#include "host/ptt_channel.h"
#include "tests/call/audio/pulse_sinks.h"
#include "tests/call/audio/sink_recorder.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioFormat>
#include <QtMultimedia/QMediaDevices>
#include <QtWebSockets/QWebSocket>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace tarn;
using test::waitFor;

namespace {

// Power of one frequency in S16 48 kHz samples (Goertzel), relative to the signal's power.
double toneShareAt(const QByteArray& pcm, double hz) {
  const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
  const qsizetype n = pcm.size() / 2;
  if (n == 0) return 0;
  const double w = 2 * M_PI * hz / 48000.0, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0, energy = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const double x = s[i] / 32768.0;
    energy += x * x;
    const double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  return energy > 0 ? 2 * power / (double(n) * energy) : 0;
}

// The same share over 25 ms pieces (440 Hz fits them whole), the median of the pieces that are
// not silence: a piece broken by a late packet on a busy machine weighs no more than its length.
// A piece's share is that of the strongest of `hz`, for a sound of beeps one after another.
double medianToneShareAt(const QByteArray& pcm, const std::vector<double>& hz) {
  constexpr qsizetype kPiece = 1200 * 2;
  std::vector<double> shares;
  for (qsizetype at = 0; at + kPiece <= pcm.size(); at += kPiece) {
    const QByteArray piece = pcm.mid(at, kPiece);
    if (test::rms(piece) <= 0.01) continue;
    double best = 0;
    for (const double f : hz) best = std::max(best, toneShareAt(piece, f));
    shares.push_back(best);
  }
  if (shares.empty()) return 0;
  std::nth_element(shares.begin(), shares.begin() + shares.size() / 2, shares.end());
  return shares[shares.size() / 2];
}

bool pactl(const QStringList& args) { return QProcess::execute(QStringLiteral("pactl"), args) == 0; }

// A second of what the sink plays is the 440 Hz tone. A lossy codec, two resamplers and the
// first packets' silence leave about 40 % in the one bin.
void expectASecondOfTheTone(test::SinkRecorder& heard) {
  QByteArray pcm;
  ASSERT_TRUE(waitFor(
      "a second of the tone in the sink",
      [&] {
        pcm.append(heard.take());
        return pcm.size() >= 48000 * 2;
      },
      std::chrono::seconds(60)));
  EXPECT_GT(test::rms(pcm), 0.02);
  EXPECT_GT(medianToneShareAt(pcm, {440}), 0.25) << "what is heard is the 440 Hz tone";
  EXPECT_LT(medianToneShareAt(pcm, {1000}), 0.02);
  EXPECT_LT(medianToneShareAt(pcm, {300}), 0.02);
}

TEST(PttAudioPeers, ToneTravelsFromOneMicrophoneToTheOtherSpeaker) {
  platform::media::ensureGstreamer();
  test::PulseSinks pulse;
  if (!pulse.ready()) GTEST_SKIP() << "no PulseAudio server for the test: " << pulse.why();
  // The talker's microphone is a source made from sink "one" (players list no monitors as
  // microphones); the listener plays to "two".
  ASSERT_TRUE(pactl({"load-module", "module-remap-source", "master=one.monitor", "source_name=mic",
                     "source_properties=device.description=Mic"}));
  ASSERT_TRUE(pactl({"set-default-source", "mic"}));
  ASSERT_TRUE(pactl({"set-default-sink", "two"}));
  GstElement* tone = gst_parse_launch(
      "audiotestsrc freq=440 volume=0.5 is-live=true ! audioconvert ! audioresample ! "
      "pulsesink device=one",
      nullptr);
  ASSERT_NE(tone, nullptr);
  gst_element_set_state(tone, GST_STATE_PLAYING);

  platform::ChannelHub hub;
  auto talkerAudio = std::make_shared<host::PttAudio>();
  ASSERT_TRUE(talkerAudio->audioAvailable());
  host::registerPttChannel(hub, talkerAudio);
  test::SignedInSession session{
      {ptt::pttBridgeProvider.overrideWithValue(std::make_shared<ptt::PttNativeBridge>(hub))}};
  session.signIn();
  std::shared_ptr<ptt::PttService> talker = session.container->read(ptt::pttServiceProvider);
  ASSERT_TRUE(waitFor("the talker's link", [&] { return talker->state().link == ptt::PttLinkStatus::ready; }));

  // The second device: its own socket, the host's decoder and player.
  host::PttAudio listenerAudio;
  QWebSocket listener;
  int relayed = 0;
  QObject::connect(&listener, &QWebSocket::binaryMessageReceived, [&](const QByteArray& frame) {
    ++relayed;
    listenerAudio.play(frame.mid(4));
  });
  const auto login =
      session.server.plain("POST", "/api/v1/auth/login", R"({"login":"demo@example.com","password":"demo"})");
  const QString token = QJsonDocument::fromJson(login.body).object().value("access_token").toString();
  QObject::connect(&listener, &QWebSocket::connected,
                   [&] { listener.sendTextMessage(QStringLiteral(R"({"op":"auth","token":"%1"})").arg(token)); });
  listener.open(QUrl(session.server.baseUrl().replace("http://", "ws://") + "/api/v1/me/ptt/channels/c-ops/audio"));
  ASSERT_TRUE(waitFor("the listener's socket", [&] { return listener.state() == QAbstractSocket::ConnectedState; }));

  test::SinkRecorder heard(QStringLiteral("two"));
  test::runTask(talker->floor().requestTalk());
  ASSERT_TRUE(waitFor("talking", [&] { return talker->state().talk == ptt::PttTalk::talking; }))
      << "audio " << talker->state().audioAvailable << ", capturing " << talkerAudio->capturing() << ", notice "
      << (talker->state().notice ? ptt::toString(*talker->state().notice).toStdString() : "none") << ", inputs "
      << QMediaDevices::audioInputs().size() << " default "
      << QMediaDevices::defaultAudioInput().description().toStdString() << " float "
      << QMediaDevices::defaultAudioInput().isFormatSupported([] {
           QAudioFormat f;
           f.setSampleRate(48000);
           f.setChannelCount(1);
           f.setSampleFormat(QAudioFormat::Float);
           return f;
         }());
  ASSERT_TRUE(waitFor(
      "a second of packets at the listener", [&] { return relayed >= 50; }, std::chrono::seconds(60)));
  heard.drain();
  expectASecondOfTheTone(heard);
  test::runTask(talker->floor().release());
  gst_element_set_state(tone, GST_STATE_NULL);
  gst_object_unref(tone);
}

// Packets another client's GStreamer encoder made (opusenc, 20 ms frames at 24000 bit/s) reach
// this client over the stand-in relay while someone else holds the floor, and the host's player
// makes the tone of them in the speaker.
TEST(PttAudioPeers, OpusencPacketsFromAnotherTalkerPlayInTheClient) {
  platform::media::ensureGstreamer();
  test::PulseSinks pulse;
  if (!pulse.ready()) GTEST_SKIP() << "no PulseAudio server for the test: " << pulse.why();
  ASSERT_TRUE(pactl({"set-default-sink", "two"}));

  // A second and a half of a 440 Hz tone, one Opus packet per buffer.
  QList<QByteArray> packets;
  GstElement* encoder = gst_parse_launch(
      "audiotestsrc freq=440 volume=0.5 num-buffers=75 samplesperbuffer=960 ! "
      "audio/x-raw,rate=48000,channels=1 ! opusenc frame-size=20 bitrate=24000 ! "
      "fakesink name=out signal-handoffs=true sync=false",
      nullptr);
  ASSERT_NE(encoder, nullptr);
  GstElement* out = gst_bin_get_by_name(GST_BIN(encoder), "out");
  g_signal_connect(out, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer* buffer, GstPad*, gpointer list) {
                     GstMapInfo map;
                     if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
                     static_cast<QList<QByteArray>*>(list)->append(
                         QByteArray(reinterpret_cast<const char*>(map.data), qsizetype(map.size)));
                     gst_buffer_unmap(buffer, &map);
                   }),
                   &packets);
  gst_element_set_state(encoder, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(encoder);
  GstMessage* end =
      gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  ASSERT_EQ(GST_MESSAGE_TYPE(end), GST_MESSAGE_EOS);
  gst_message_unref(end);
  gst_object_unref(bus);
  gst_element_set_state(encoder, GST_STATE_NULL);
  gst_object_unref(out);
  gst_object_unref(encoder);
  ASSERT_GE(packets.size(), 70);
  for (const QByteArray& p : packets) ASSERT_TRUE(p.size() >= 1 && p.size() <= 1500) << p.size();

  platform::ChannelHub hub;
  auto audio = std::make_shared<host::PttAudio>();
  ASSERT_TRUE(audio->audioAvailable());
  host::registerPttChannel(hub, audio);
  test::SignedInSession session{
      {ptt::pttBridgeProvider.overrideWithValue(std::make_shared<ptt::PttNativeBridge>(hub))}};
  session.signIn();
  std::shared_ptr<ptt::PttService> client = session.container->read(ptt::pttServiceProvider);
  ASSERT_TRUE(waitFor("the link", [&] { return client->state().link == ptt::PttLinkStatus::ready; }));

  test::SinkRecorder heard(QStringLiteral("two"));
  session.server.control("POST", "ptt/floor",
                         {{"channel_id", "c-ops"}, {"user_id", "u-ana"}, {"display_name", "Ana Lima"}});
  ASSERT_TRUE(waitFor("Ana on air", [&] { return client->state().current.has_value(); }));
  heard.drain();
  // At the talker's pace, a packet each 20 ms (a burst would overrun the bounded player).
  qsizetype next = 0;
  QTimer talk;
  talk.setTimerType(Qt::PreciseTimer);
  QObject::connect(&talk, &QTimer::timeout, [&] {
    const QByteArray& p = packets[next++ % packets.size()];
    session.server.control("POST", "ptt/audio",
                           {{"channel_id", "c-ops"}, {"base64", QString::fromLatin1(p.toBase64())}});
  });
  talk.start(20);
  expectASecondOfTheTone(heard);
  talk.stop();
  EXPECT_EQ(client->link().droppedFrames(), 0);
  session.server.control("POST", "ptt/floor", {{"channel_id", "c-ops"}, {"release", true}});
}

// Each tone's bundled sound plays in the speaker (the default sink, recorded from its monitor):
// heard after the call, whole, then silence, at the tone's own frequencies.
TEST(PttAudioPeers, EachToneIsHeardInTheSpeaker) {
  platform::media::ensureGstreamer();
  test::PulseSinks pulse;
  if (!pulse.ready()) GTEST_SKIP() << "no PulseAudio server for the test: " << pulse.why();
  platform::ChannelHub hub;
  host::registerPttChannel(hub, std::make_shared<host::PttAudio>());
  // The server's first sink is its default.
  test::SinkRecorder heard(QStringLiteral("one"));

  const struct {
    const char* name;
    std::vector<double> hz;
    int ms;  // the sound's length
  } tones[] = {{"granted", {880, 1320}, 140}, {"busy", {420}, 260}, {"end", {660, 440}, 160}};
  for (const auto& tone : tones) {
    SCOPED_TRACE(tone.name);
    heard.drain();
    test::runTask(
        hub.invoke(QString::fromLatin1(host::kPttChannel), QStringLiteral("tone"), QString::fromLatin1(tone.name)));
    // Recorded until the sound has come and 100 ms of silence followed it, and measured from
    // its first sample: the pieces then hold the beeps, not the silence before the sound came.
    QByteArray pcm;
    qsizetype first = -1;
    constexpr qsizetype kQuiet = 4800 * 2;
    ASSERT_TRUE(waitFor(
        "the tone, then silence",
        [&] {
          pcm.append(heard.take());
          const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
          for (qsizetype i = 0; first < 0 && i < pcm.size() / 2; ++i)
            if (std::abs(s[i]) > 328) first = i * 2;  // 0.01 of full scale
          return first >= 0 && pcm.size() - first > 48000 * 2 / 10 && test::rms(pcm.right(kQuiet)) < 0.001;
        },
        std::chrono::seconds(30)));
    const QByteArray sound = pcm.mid(first);
    // Whole, to its last beep: the fades at either end are below the level looked for.
    const auto* s = reinterpret_cast<const qint16*>(sound.constData());
    qsizetype last = sound.size() / 2 - 1;
    while (last > 0 && std::abs(s[last]) <= 328) --last;
    EXPECT_GE(last * 1000 / 48000, tone.ms - 20) << "heard for as long as the sound lasts";
    EXPECT_GT(medianToneShareAt(sound, tone.hz), 0.25) << "what is heard is the tone's own";
    EXPECT_LT(medianToneShareAt(sound, {2500}), 0.05);
  }
}

}  // namespace
