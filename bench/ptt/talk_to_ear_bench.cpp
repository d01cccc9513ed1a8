// Talk-to-ear delay of push-to-talk: tone bursts are played into a PulseAudio null sink whose
// monitor is the talker's microphone, and timed until they sound in the listener's null sink.
// The app's path: the host's capture and Opus encoder, the push-to-talk service on the floor,
// the stand-in server's relay, a second signed-in service and the host's player. Beside it the
// same path built bare: a Qt microphone, libopus, a bare WebSocket relay, libopus, a Qt player.
// The bursts and the listener's sink are recorded in one stereo stream (one clock), so a burst's
// delay is the distance of its onsets in samples. Prints p50 and p99 of 50 bursts for each path
// and their ratio; then the app keeps talking for two minutes and the delay at the end must not
// have grown (the player's buffer is bounded: a late packet is dropped, never queued). Exit code
// 1 when it grew, 2 when it could not measure. TARN_PTT_BENCH_DUMP=<prefix> keeps each
// recording as <prefix><n>.raw (stereo S16LE, 48 kHz) to look at.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/media/media_engine.h"
#include "app/ptt/ptt_providers.h"
#include "host/ptt_channel.h"
#include "tests/call/audio/pulse_sinks.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioFormat>
#include <QtMultimedia/QAudioSink>
#include <QtMultimedia/QAudioSource>
#include <QtMultimedia/QMediaDevices>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <gst/gst.h>
#include <opus/opus.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace tarn;
using std::chrono::milliseconds;

namespace {

constexpr int kRate = 48000;
constexpr int kBursts = 50;
constexpr int kPeriodMs = 1000;  // a burst of 100 ms each second
constexpr int kBurstMs = 100;
constexpr int kLongTalkMs = 120000;

QAudioFormat floatMono() {
  QAudioFormat f;
  f.setSampleRate(kRate);
  f.setChannelCount(1);
  f.setSampleFormat(QAudioFormat::Float);
  return f;
}

// The tone bursts and their recording in one pipeline, so one clock: a 1 kHz tone, muted but
// for 100 ms each second, goes into sink "one" (whose monitor is the talker's microphone) and,
// as the same samples, into the left side of a stereo stream whose right side is what sink
// "two" (the listener's speaker) plays. A burst's delay is the distance of its onsets in
// samples; PulseAudio's way into sink "one" (20 ms of buffer) is in it for both paths alike.
// (Recording the talker's side back from PulseAudio instead lost most bursts: the mixer got only
// pieces of that second reader's stream.)
class BurstRig {
 public:
  BurstRig() {
    GError* error = nullptr;
    pipeline_ = gst_parse_launch(
        "audiotestsrc freq=1000 volume=0.5 is-live=true samplesperbuffer=240 ! volume name=v mute=true ! "
        "audio/x-raw,format=S16LE,rate=48000,channels=1 ! tee name=t "
        "t. ! queue ! audioconvert ! audioresample ! pulsesink device=one buffer-time=20000 latency-time=5000 "
        "t. ! queue ! audiopanorama panorama=-1 ! m. "
        "pulsesrc device=two.monitor ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=1 ! "
        "audiopanorama panorama=1 ! m. "
        "audiomixer name=m latency=300000000 ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! appsink name=out "
        "sync=false max-buffers=0 drop=false",
        &error);
    if (error) {
      std::printf("the burst pipeline: %s\n", error->message);
      g_error_free(error);
    }
    if (!pipeline_) return;
    sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
    volume_ = gst_bin_get_by_name(GST_BIN(pipeline_), "v");
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    gst_element_get_state(pipeline_, nullptr, nullptr, 5 * GST_SECOND);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      g_object_set(volume_, "mute", FALSE, nullptr);
      QTimer::singleShot(kBurstMs, Qt::PreciseTimer, &timer_, [this] { g_object_set(volume_, "mute", TRUE, nullptr); });
    });
  }
  ~BurstRig() {
    if (!pipeline_) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    if (sink_) gst_object_unref(sink_);
    if (volume_) gst_object_unref(volume_);
    gst_object_unref(pipeline_);
  }
  bool ok() const { return sink_ && volume_; }
  void start() { timer_.start(kPeriodMs); }
  void stop() {
    timer_.stop();
    g_object_set(volume_, "mute", TRUE, nullptr);
  }
  // Interleaved left/right samples recorded since the last call.
  QByteArray take() {
    QByteArray out;
    GstSample* sample = nullptr;
    while ((g_signal_emit_by_name(sink_, "try-pull-sample", GstClockTime(0), &sample), sample)) {
      GstMapInfo map;
      if (gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
        out.append(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
        gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
      }
      gst_sample_unref(sample);
      sample = nullptr;
    }
    return out;
  }

 private:
  GstElement* pipeline_ = nullptr;
  GstElement* sink_ = nullptr;
  GstElement* volume_ = nullptr;
  QTimer timer_;
};

// Sample positions where a channel rises from at least 200 ms of quiet to a burst.
std::vector<qint64> onsets(const QByteArray& stereo, int channel) {
  const auto* s = reinterpret_cast<const qint16*>(stereo.constData());
  const qint64 frames = stereo.size() / 4;
  constexpr int window = 96;  // 2 ms
  std::vector<qint64> out;
  qint64 quietSince = 0;
  bool loud = false;
  for (qint64 start = 0; start + window <= frames; start += window) {
    double sum = 0;
    for (int i = 0; i < window; ++i) {
      const double x = s[(start + i) * 2 + channel] / 32768.0;
      sum += x * x;
    }
    const bool now = std::sqrt(sum / window) > 0.03;
    if (now && !loud && start - quietSince >= kRate / 5) out.push_back(start);
    if (!now && loud) quietSince = start;
    loud = now;
  }
  return out;
}

// The delay of each burst in milliseconds: its onset at the microphone to the next one heard.
std::vector<double> delays(const QByteArray& stereo) {
  const std::vector<qint64> talk = onsets(stereo, 0), heard = onsets(stereo, 1);
  std::vector<double> out;
  for (const qint64 t : talk) {
    const auto h = std::upper_bound(heard.begin(), heard.end(), t);
    if (h != heard.end() && *h - t < qint64(kRate) * (kPeriodMs - kBurstMs) / 1000)
      out.push_back(double(*h - t) * 1000.0 / kRate);
  }
  return out;
}

// Runs the event loop for a while, asleep between events: a busy loop here would take a core
// from the paths being timed.
void runFor(milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Records while bursts play until `count` delays were measured (or the limit passes).
std::vector<double> measure(BurstRig& rig, int count, milliseconds limit) {
  rig.take();
  rig.start();
  QByteArray stereo;
  std::vector<double> out;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < limit.count()) {
    runFor(milliseconds(100));
    stereo.append(rig.take());
    out = delays(stereo);
    if (int(out.size()) >= count) break;
  }
  rig.stop();
  if (const QByteArray dump = qgetenv("TARN_PTT_BENCH_DUMP"); !dump.isEmpty()) {
    static int n = 0;
    QFile f(QString::fromLocal8Bit(dump) + QString::number(++n) + QStringLiteral(".raw"));
    if (f.open(QIODevice::WriteOnly)) f.write(stereo);
  }
  if (int(out.size()) > count) out.resize(size_t(count));
  return out;
}

// One signed-in device of the app: its own accounts, state container and host audio.
struct AppDevice {
  explicit AppDevice(const QString& server, const QString& login, const QString& password) {
    host::registerPttChannel(hub, audio);
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        core::accountServicesProvider.overrideWithValue(services.get()),
        auth::authControllerProvider.overrideWithValue(controller.get()),
        core::timersProvider.overrideWithValue(&clock), core::clockProvider.overrideWithValue(&clock),
        ptt::pttBridgeProvider.overrideWithValue(std::make_shared<ptt::PttNativeBridge>(hub))});
    test::runTask(controller->signInWithPassword(server, login, password));
    service = container->read(ptt::pttServiceProvider);
  }
  ~AppDevice() {
    service.reset();
    container.reset();
  }
  bool ready() {
    return test::waitUntil([&] { return service->state().link == ptt::PttLinkStatus::ready; },
                           std::chrono::seconds(20));
  }

  platform::ChannelHub hub;
  std::shared_ptr<host::PttAudio> audio = std::make_shared<host::PttAudio>();
  platform::FakeClock clock;
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  std::unique_ptr<core::AccountServices> services = std::make_unique<core::AccountServices>(store);
  std::unique_ptr<auth::AuthController> controller = std::make_unique<auth::AuthController>(*services);
  std::unique_ptr<platform::ProviderContainer> container;
  std::shared_ptr<ptt::PttService> service;
};

// The bare path: a microphone read into libopus, a relay that passes each binary frame to the
// other sockets, libopus and a player.
class BarePath {
 public:
  BarePath() {
    int error = 0;
    encoder_ = opus_encoder_create(kRate, 1, OPUS_APPLICATION_VOIP, &error);
    opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(24000));
    decoder_ = opus_decoder_create(kRate, 1, &error);
    relay_.listen(QHostAddress::LocalHost);
    QObject::connect(&relay_, &QWebSocketServer::newConnection, [this] {
      QWebSocket* s = relay_.nextPendingConnection();
      peers_.push_back(s);
      QObject::connect(s, &QWebSocket::binaryMessageReceived, [this, s](const QByteArray& frame) {
        for (QWebSocket* p : peers_)
          if (p != s) p->sendBinaryMessage(frame);
      });
    });
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1").arg(relay_.serverPort()));
    talker_.open(url);
    listener_.open(url);
    QObject::connect(&listener_, &QWebSocket::binaryMessageReceived, [this](const QByteArray& packet) {
      std::vector<float> pcm(5760);
      const int n = opus_decode_float(decoder_, reinterpret_cast<const unsigned char*>(packet.constData()),
                                      opus_int32(packet.size()), pcm.data(), 5760, 0);
      if (n > 0 && speaker_ && output_->bytesFree() >= n * qsizetype(sizeof(float)))
        speaker_->write(reinterpret_cast<const char*>(pcm.data()), n * qsizetype(sizeof(float)));
    });
  }
  ~BarePath() {
    if (source_) source_->stop();
    if (output_) output_->stop();
    opus_encoder_destroy(encoder_);
    opus_decoder_destroy(decoder_);
  }
  bool start() {
    if (!test::waitUntil([&] {
          return talker_.state() == QAbstractSocket::ConnectedState &&
                 listener_.state() == QAbstractSocket::ConnectedState && peers_.size() == 2;
        }))
      return false;
    output_ = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), floatMono());
    speaker_ = output_->start();
    source_ = std::make_unique<QAudioSource>(QMediaDevices::defaultAudioInput(), floatMono());
    microphone_ = source_->start();
    if (!speaker_ || !microphone_) return false;
    QObject::connect(microphone_, &QIODevice::readyRead, [this] {
      pending_.append(microphone_->readAll());
      constexpr qsizetype frameBytes = 960 * sizeof(float);
      while (pending_.size() >= frameBytes) {
        unsigned char packet[1276];
        const int n = opus_encode_float(encoder_, reinterpret_cast<const float*>(pending_.constData()), 960, packet,
                                        sizeof packet);
        pending_.remove(0, frameBytes);
        if (n > 0) talker_.sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(packet), n));
      }
    });
    return true;
  }

 private:
  OpusEncoder* encoder_ = nullptr;
  OpusDecoder* decoder_ = nullptr;
  QWebSocketServer relay_{QStringLiteral("bare relay"), QWebSocketServer::NonSecureMode};
  std::vector<QWebSocket*> peers_;
  QWebSocket talker_, listener_;
  std::unique_ptr<QAudioSource> source_;
  QIODevice* microphone_ = nullptr;
  std::unique_ptr<QAudioSink> output_;
  QIODevice* speaker_ = nullptr;
  QByteArray pending_;
};

void print(const char* what, const std::vector<double>& d) {
  std::printf("%-28s %2zu bursts  p50 %7.1f ms  p99 %7.1f ms\n", what, d.size(), percentile(d, 0.5),
              percentile(d, 0.99));
}

bool pactl(const QStringList& args) { return QProcess::execute(QStringLiteral("pactl"), args) == 0; }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  platform::media::ensureGstreamer();
  test::PulseSinks pulse;
  if (!pulse.ready()) {
    std::printf("no PulseAudio server: %s\n", pulse.why().c_str());
    return 2;
  }
  // The microphone is a source made of sink "one" (players list no monitors as microphones); the
  // speaker is sink "two".
  if (!pactl({"load-module", "module-remap-source", "master=one.monitor", "source_name=mic",
              "source_properties=device.description=Mic"}) ||
      !pactl({"set-default-source", "mic"}) || !pactl({"set-default-sink", "two"}))
    return 2;
  BurstRig rig;
  if (!rig.ok()) return 2;

  std::vector<double> bare;
  {
    BarePath path;
    if (!path.start()) return 2;
    runFor(milliseconds(500));
    bare = measure(rig, kBursts, milliseconds(kBursts * kPeriodMs * 3));
  }
  runFor(milliseconds(500));

  test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/tests/core/realtime/fixtures"),
                                 QStringLiteral(TARN_SOURCE_DIR "/bench/ptt/fixtures")}};
  AppDevice talker(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo"));
  AppDevice listener(server.baseUrl(), QStringLiteral("kim@example.com"), QStringLiteral("kim"));
  if (!talker.ready() || !listener.ready()) {
    std::printf("the push-to-talk links did not come up\n");
    return 2;
  }
  test::runTask(talker.service->floor().requestTalk());
  if (!test::waitUntil([&] { return talker.service->state().talk == ptt::PttTalk::talking; })) {
    std::printf("the floor was not granted\n");
    return 2;
  }
  runFor(milliseconds(500));
  const std::vector<double> first = measure(rig, kBursts, milliseconds(kBursts * kPeriodMs * 3));
  // Talk on; the last bursts of the two minutes.
  runFor(milliseconds(kLongTalkMs - kBursts * kPeriodMs - 10 * kPeriodMs));
  const std::vector<double> late = measure(rig, 10, milliseconds(10 * kPeriodMs * 3));
  test::runTask(talker.service->floor().release());

  print("bare libopus and relay", bare);
  print("app, first 50 bursts", first);
  print("app, after two minutes", late);
  std::printf("ratio p50 %.2f  p99 %.2f (app / bare)\n", percentile(first, 0.5) / percentile(bare, 0.5),
              percentile(first, 0.99) / percentile(bare, 0.99));
  std::printf("packets dropped by the listener's player: %d\n", listener.audio->droppedPackets());
  if (bare.size() < kBursts / 2 || first.size() < kBursts / 2 || late.size() < 5) {
    std::printf("too few bursts were heard\n");
    return 2;
  }
  const double growth = percentile(late, 0.5) - percentile(std::vector<double>(first.begin(), first.begin() + 10), 0.5);
  std::printf("delay after two minutes minus the first ten bursts': %.1f ms\n", growth);
  // More than one packet's worth of extra delay means the player queues instead of dropping.
  return growth > 40 ? 1 : 0;
}
