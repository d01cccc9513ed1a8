#pragma once
// Keeps each benchmark's adjusted real time by name, every repetition of it, so a program can
// print its figure as a ratio of two runs after they have all been reported: the median of the
// repetitions, their spread, and the ratio of each pair of repetitions. `initializeRepeated`
// asks for repetitions with random interleaving, so the two sides of a ratio take their turns
// through the run and a busy spell of the machine falls on both alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace tarn::bench {

inline double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Every goal a bench checks is printed this one way: "  goal <what> at most <most>: met" (or
// "not met"). Returns `met`.
inline bool printGoal(const char* what, double most, bool met) {
  std::printf("  goal%s%s at most %.2f: %s\n", *what ? " " : "", what, most, met ? "met" : "not met");
  return met;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
        std::vector<double>& kept = samples[r.benchmark_name()];
        kept.push_back(r.GetAdjustedRealTime());
        times[r.benchmark_name()] = medianOf(kept);
      }
    ConsoleReporter::ReportRuns(runs);
  }
  // "median (lowest–highest, n)" of one benchmark's repetitions, in its time unit.
  std::string spread(const std::string& name) const {
    const auto it = samples.find(name);
    if (it == samples.end() || it->second.empty()) return "no samples";
    return spreadText(it->second, "%.3g");
  }
  // Repetition i of `a` over repetition i of `b`, for every i both have.
  std::vector<double> pairRatios(const std::string& a, const std::string& b) const {
    std::vector<double> out;
    const auto ia = samples.find(a), ib = samples.find(b);
    if (ia == samples.end() || ib == samples.end()) return out;
    for (size_t i = 0; i < std::min(ia->second.size(), ib->second.size()); ++i)
      if (ib->second[i] > 0) out.push_back(ia->second[i] / ib->second[i]);
    return out;
  }
  // One line: both sides with their spread and the ratio of the pairs; false when either is
  // missing.
  bool printRatio(const char* label, const std::string& a, const std::string& b) const {
    const std::vector<double> ratios = pairRatios(a, b);
    if (ratios.empty()) return false;
    std::printf("%s: %s / %s, ratio per pair %s\n", label, spread(a).c_str(), spread(b).c_str(),
                spreadText(ratios, "%.3f").c_str());
    return true;
  }
  // The goal line for the median of the pairs' ratios a / b: at most `most`. Not met when
  // either side has no samples.
  bool printGoalAtMost(const std::string& a, const std::string& b, double most, const char* what = "") const {
    const std::vector<double> ratios = pairRatios(a, b);
    return printGoal(what, most, !ratios.empty() && medianOf(ratios) <= most);
  }
  static std::string spreadText(const std::vector<double>& v, const char* format) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const std::string f = std::string(format) + " (" + format + "–" + format + ", n=%zu)";
    char text[160];
    std::snprintf(text, sizeof text, f.c_str(), medianOf(v), *lo, *hi, v.size());
    return text;
  }

  std::map<std::string, double> times;  // the median of the repetitions
  std::map<std::string, std::vector<double>> samples;
};

// benchmark::Initialize with `repetitions` repetitions in random interleaving, unless the
// command line sets either itself.
inline void initializeRepeated(int* argc, char** argv, int repetitions = 5) {
  static std::vector<std::string> added;
  static std::vector<char*> args;
  bool reps = false, interleave = false;
  for (int i = 1; i < *argc; ++i) {
    reps = reps || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    interleave = interleave || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
  }
  args.assign(argv, argv + *argc);
  if (!reps) added.push_back("--benchmark_repetitions=" + std::to_string(repetitions));
  if (!interleave) added.push_back("--benchmark_enable_random_interleaving=true");
  for (std::string& a : added) args.push_back(a.data());
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  *argc = count;
}

}  // namespace tarn::bench
