// The receive path of push-to-talk audio: one frame of the audio socket (4-byte header, one
// Opus packet) read, handed over the host channel and decoded by the host's player, beside bare
// opus_decode_float on the same packets. Printed as a ratio of the two.
#include "app/platform/channels/channels.h"
#include "app/ptt/ptt_records.h"
#include "host/ptt_channel.h"

#include <QtGui/QGuiApplication>

#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <opus/opus.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// 50 frames (one second) of a 440 Hz tone as the host's encoder makes them, behind a header.
const QList<QByteArray>& frames() {
  static const QList<QByteArray> out = [] {
    int error = 0;
    OpusEncoder* enc = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
    opus_encoder_ctl(enc, OPUS_SET_BITRATE(24000));
    QList<QByteArray> list;
    std::vector<float> pcm(960);
    for (int f = 0; f < 50; ++f) {
      for (int i = 0; i < 960; ++i) pcm[i] = 0.4f * std::sin(2 * M_PI * 440 * (f * 960 + i) / 48000.0);
      unsigned char packet[1276];
      const int n = opus_encode_float(enc, pcm.data(), 960, packet, sizeof packet);
      list.append(QByteArray(4, '\0') + QByteArray(reinterpret_cast<const char*>(packet), n));
    }
    opus_encoder_destroy(enc);
    return list;
  }();
  return out;
}

void BM_AppReceivePath(benchmark::State& state) {
  tarn::platform::ChannelHub hub;
  auto audio = std::make_shared<tarn::host::PttAudio>();
  tarn::host::registerPttChannel(hub, audio);
  qsizetype i = 0;
  for (auto _ : state) {
    const auto message = tarn::ptt::decodeBinaryFrame(frames()[i++ % frames().size()]);
    const QByteArray packet = std::get<tarn::ptt::msg::Audio>(*message).packet;
    benchmark::DoNotOptimize(
        QCoro::waitFor(hub.invoke(QStringLiteral("com.quorvane.velk/ptt"), QStringLiteral("play"), packet)));
  }
}
BENCHMARK(BM_AppReceivePath)->Unit(benchmark::kMicrosecond);

void BM_BareOpusDecode(benchmark::State& state) {
  int error = 0;
  OpusDecoder* dec = opus_decoder_create(48000, 1, &error);
  std::vector<float> pcm(5760);
  qsizetype i = 0;
  for (auto _ : state) {
    const QByteArray& frame = frames()[i++ % frames().size()];
    benchmark::DoNotOptimize(opus_decode_float(dec, reinterpret_cast<const unsigned char*>(frame.constData()) + 4,
                                               opus_int32(frame.size() - 4), pcm.data(), 5760, 0));
  }
  opus_decoder_destroy(dec);
}
BENCHMARK(BM_BareOpusDecode)->Unit(benchmark::kMicrosecond);

using tarn::bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.times.count("BM_AppReceivePath") && reporter.times.count("BM_BareOpusDecode"))
    std::printf(
        "receive path, frame to decoded samples: app %.2f us, bare opus_decode_float %.2f us, app / bare = %.2f\n",
        reporter.times["BM_AppReceivePath"], reporter.times["BM_BareOpusDecode"],
        reporter.times["BM_AppReceivePath"] / reporter.times["BM_BareOpusDecode"]);
  benchmark::Shutdown();
  return 0;
}
