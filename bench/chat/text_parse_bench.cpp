// The hostile bodies and cards of the link and Markdown parsers at 1, 16 and 64 KB: a link
// followed by ")"s, unclosed "**" and "*" openers, runs of "[" and "[](". Prints each one's cost
// per KB at each size and the 64 KB / 1 KB ratio of that cost (about 1 when the parser is
// linear), beside its peer, toHtmlEscaped over the same text, which is one pass by design.
#include "app/chat/message/body_text.h"
#include "app/chat/message/markdown.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace {

QString fill(const QString& head, const QString& unit, int kb) {
  QString out = head;
  while (out.size() < kb * 1024) out += unit;
  out.truncate(kb * 1024);
  return out;
}

const std::pair<const char*, std::pair<const char*, const char*>> kInputs[] = {
    {"body_closing_brackets", {"http://a", ")"}}, {"card_unclosed_strong", {"", "**a "}},
    {"card_unclosed_emphasis", {"", "*a "}},      {"card_open_brackets", {"", "["}},
    {"card_unclosed_links", {"", "[]("}},
};

void BM_Parse(benchmark::State& state) {
  const auto& input = kInputs[state.range(0)];
  const QString text =
      fill(QString::fromLatin1(input.second.first), QString::fromLatin1(input.second.second), int(state.range(1)));
  const bool body = QByteArray(input.first).startsWith("body");
  for (auto _ : state) {
    if (body)
      benchmark::DoNotOptimize(tarn::chat::messageBodySpans(text, {}));
    else
      benchmark::DoNotOptimize(tarn::chat::parseMarkdown(text));
  }
  state.SetLabel(input.first);
}

void BM_Escape(benchmark::State& state) {
  const QString text = fill(QStringLiteral("http://a"), QStringLiteral("<)"), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(text.toHtmlEscaped());
  state.SetLabel("peer_escape");
}

void sizes(benchmark::internal::Benchmark* b, int inputs) {
  for (int i = 0; i < inputs; ++i)
    for (const int kb : {1, 16, 64}) b->Args({i, kb});
}

BENCHMARK(BM_Parse)->Apply([](benchmark::internal::Benchmark* b) { sizes(b, int(std::size(kInputs))); });
BENCHMARK(BM_Escape)->Apply([](benchmark::internal::Benchmark* b) { sizes(b, 1); });

class PerKbReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const std::string name = r.benchmark_name();
      const int kb = std::stoi(name.substr(name.rfind('/') + 1));
      perKb[r.report_label][kb] = r.GetAdjustedRealTime() / kb;  // in the run's time unit (ns)
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::map<int, double>> perKb;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  PerKbReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-24s %12s %12s %12s %10s\n", "input", "1 KB us/KB", "16 KB us/KB", "64 KB us/KB", "64/1");
  for (const auto& [label, byKb] : reporter.perKb) {
    if (!byKb.count(1) || !byKb.count(16) || !byKb.count(64)) continue;
    std::printf("%-24s %12.2f %12.2f %12.2f %10.2f\n", label.c_str(), byKb.at(1) / 1e3, byKb.at(16) / 1e3,
                byKb.at(64) / 1e3, byKb.at(64) / byKb.at(1));
  }
  benchmark::Shutdown();
  return 0;
}
