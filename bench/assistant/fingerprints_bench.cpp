// 5,000 address-book numbers in mixed national and international forms, turned into keyed
// fingerprints by buildContactFingerprints, against bare HMAC-SHA-256 over the forms they give.
// The ratio printed at the end is the cost of the number forms and the duplicate check.
#include "app/ai/assistant/assistant_contacts.h"
#include "app/platform/addressbook/device_address_book.h"
#include "app/platform/crypto/crypto.h"

#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

const QString kKey = QStringLiteral("bench-key-not-a-secret");

// Cycles through three ways of writing a number: card 0 has "+44 20 1000000", card 1 "020
// 1000037", card 2 "0044 20 1000074". The step of 37 keeps the seven digits different on each
// card, up to 1184963 on the last, so no two cards share a number.
QList<tarn::platform::DeviceCard> book() {
  QList<tarn::platform::DeviceCard> cards;
  for (int i = 0; i < 5000; ++i) {
    const QString n = QString::number(1000000 + i * 37);
    const QString phone = i % 3 == 0   ? QStringLiteral("+44 20 %1").arg(n)
                          : i % 3 == 1 ? QStringLiteral("020 %1").arg(n)
                                       : QStringLiteral("0044 20 %1").arg(n);
    cards.append(tarn::platform::DeviceCard{QString::number(i), QStringLiteral("c"), {}, {phone}, {}});
  }
  return cards;
}

void BM_Fingerprints(benchmark::State& state) {
  const QList<tarn::platform::DeviceCard> cards = book();
  // The cards and the key are made before the loop, so their cost stays out of the time.
  const tarn::types::SecretText key(kKey);
  for (auto _ : state)
    benchmark::DoNotOptimize(tarn::ai::buildContactFingerprints(cards, QStringLiteral("44"), key, 100000));
}

// Works out the number forms before the timed loop, which leaves just the HMAC and its hex text to
// measure. One iteration covers the whole book, as in BM_Fingerprints, so the two times divide
// directly.
void BM_BareHmac(benchmark::State& state) {
  QList<QByteArray> forms;
  for (const tarn::platform::DeviceCard& c : book())
    for (const QString& f : tarn::ai::contactNumberVariants(c.phones.first(), QStringLiteral("44")))
      forms << f.toUtf8();
  const QByteArray key = kKey.toUtf8();
  for (auto _ : state)
    for (const QByteArray& f : forms) benchmark::DoNotOptimize(tarn::platform::hmacSha256(key, f).toHex());
}

BENCHMARK(BM_Fingerprints);
BENCHMARK(BM_BareHmac);

using tarn::bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A benchmark filter on the command line can leave either side out; the ratio is printed only
  // when both have a time.
  if (reporter.times.count("BM_Fingerprints") && reporter.times.count("BM_BareHmac"))
    std::printf("ratio: buildContactFingerprints / bare HMAC = %.2f\n",
                reporter.times["BM_Fingerprints"] / reporter.times["BM_BareHmac"]);
  benchmark::Shutdown();
  return 0;
}
