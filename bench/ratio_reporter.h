#pragma once
// Keeps each benchmark's adjusted real time by name, so a program can print its figure as a
// ratio of two runs after they have all been reported.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tarn::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace tarn::bench
