// Formats one plural message (cached after its first use) with the same inputs through
// renderMessage and through a prepared icu::MessageFormat, and prints our time over ICU's.
#include "app/core/l10n/message_format.h"

#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <unicode/msgfmt.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const char16_t* const kPattern =
    u"{count, plural, =0{No new messages} one{# new message from {name}} other{# new messages from {name}}}";
const char16_t* const kRuPattern =
    u"{count, plural, one{# новое сообщение} few{# новых сообщения} many{# новых сообщений} other{# новых сообщения}}";
const std::vector<int> kCounts = {0, 1, 2, 5, 21, 1234, 112, 1000000};

QString q(const char16_t* s) { return QString::fromUtf16(s); }

void runTarn(benchmark::State& state, const char16_t* pattern, const char* tag) {
  const QString message = q(pattern);
  const QString language = QString::fromLatin1(tag);
  std::vector<QVariantMap> args;
  for (int n : kCounts) args.push_back({{QStringLiteral("count"), n}, {QStringLiteral("name"), QStringLiteral("Ana")}});
  size_t k = 0;
  for (auto _ : state) {
    QString out = tarn::core::renderMessage(message, args[k], language);
    benchmark::DoNotOptimize(out);
    k = (k + 1) % args.size();
  }
}

void runIcu(benchmark::State& state, const char16_t* pattern, const char* tag) {
  UErrorCode status = U_ZERO_ERROR;
  icu::MessageFormat fmt(pattern, icu::Locale(tag), status);
  if (U_FAILURE(status)) {
    state.SkipWithError("ICU rejected the pattern");
    return;
  }
  const icu::UnicodeString names[] = {u"count", u"name"};
  std::vector<std::vector<icu::Formattable>> args;
  for (int n : kCounts) args.push_back({icu::Formattable(static_cast<int32_t>(n)), icu::Formattable(u"Ana")});
  size_t k = 0;
  for (auto _ : state) {
    icu::UnicodeString out;
    fmt.format(names, args[k].data(), 2, out, status);
    benchmark::DoNotOptimize(out);
    k = (k + 1) % args.size();
  }
}

void BM_TarnPluralEn(benchmark::State& s) { runTarn(s, kPattern, "en"); }
void BM_IcuPluralEn(benchmark::State& s) { runIcu(s, kPattern, "en"); }
void BM_TarnPluralRu(benchmark::State& s) { runTarn(s, kRuPattern, "ru"); }
void BM_IcuPluralRu(benchmark::State& s) { runIcu(s, kRuPattern, "ru"); }
BENCHMARK(BM_TarnPluralEn);
BENCHMARK(BM_IcuPluralEn);
BENCHMARK(BM_TarnPluralRu);
BENCHMARK(BM_IcuPluralRu);

// Keeps each run's time per iteration so the ratios can be printed at the end.
using tarn::bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* lang : {"En", "Ru"}) {
    const std::string ours = std::string("BM_TarnPlural") + lang, icu = std::string("BM_IcuPlural") + lang;
    if (reporter.times.count(ours) && reporter.times.count(icu)) {
      std::printf("ratio %s: renderMessage / icu::MessageFormat = %.2f\n", lang,
                  reporter.times[ours] / reporter.times[icu]);
    }
  }
  benchmark::Shutdown();
  return 0;
}
