// 10,000 call records shown as calls hub rows. Each iteration the history changes as it does in
// use: a new call arrives at the top, or one shown call changes (its talk time). The keyed model
// gets the new row list and reports one inserted or one changed row; its peer, in the same run,
// builds every row and the model again from nothing (what a rebuilt list costs). The keyed side
// works as the hub does: rows of unchanged records come from its row cache. Prints keyed over
// rebuilt for both changes, and over a bare model told only the rows that came, went or changed;
// the sides repeated in turns (bench/ratio_reporter.h).
#include "app/recents/calls_hub.h"
#include "bench/bare_rows.h"
#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using tarn::recents::CallRecord;
using tarn::recents::HubRow;
using tarn::recents::hubRowOf;

constexpr int kRows = 10000;

CallRecord recordAt(int i) {
  CallRecord r;
  r.id = QStringLiteral("cdr-%1").arg(i);
  r.direction = i % 2 ? QStringLiteral("inbound") : QStringLiteral("outbound");
  r.disposition = i % 3 ? QStringLiteral("answered") : QStringLiteral("no_answer");
  r.caller = QStringLiteral("+4930%1").arg(1000000 + i);
  r.callerE164 = r.caller;
  r.callee = QStringLiteral("201");
  r.callerName = i % 4 ? QStringLiteral("Caller %1").arg(i) : QString();
  r.startTime = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC).addSecs(-60LL * i);
  r.talkMs = (i % 3) ? 1000 * (i % 300) : 0;
  r.legCount = 1;
  return r;
}

QString text(const QString& key) { return key; }

QList<HubRow> rowsOf(const QList<CallRecord>& records) {
  QList<HubRow> rows;
  rows.reserve(records.size());
  for (const CallRecord& r : records) rows.append(hubRowOf(r, text));
  return rows;
}

QList<CallRecord> history() {
  QList<CallRecord> records;
  records.reserve(kRows);
  for (int i = 0; i < kRows; ++i) records.append(recordAt(i));
  return records;
}

std::unique_ptr<tarn::platform::KeyedListModel<HubRow>> model() {
  return std::make_unique<tarn::platform::KeyedListModel<HubRow>>(
      [](const HubRow& r) { return r.key; },
      std::vector<tarn::platform::ListRole<HubRow>>{tarn::platform::listRole("label", &HubRow::label),
                                                    tarn::platform::listRole("kind", &HubRow::kind)});
}

// The history after one more iteration: a new call in front, or a changed one.
QList<CallRecord> next(const QList<CallRecord>& previous, int64_t i, bool newCall) {
  QList<CallRecord> records = previous;
  if (newCall) {
    CallRecord fresh = recordAt(kRows + static_cast<int>(i));
    fresh.startTime = records.first().startTime.addSecs(60);
    records.prepend(fresh);
    records.removeLast();
  } else {
    CallRecord& changed = records[static_cast<int>(i % 10)];
    changed.talkMs += 1000;
  }
  return records;
}

// As the hub does it: rows of unchanged records come from the cache, the model gets the diff.
QList<HubRow> cachedRowsOf(tarn::recents::HubRowCache& cache, const QList<CallRecord>& records) {
  QList<HubRow> rows;
  rows.reserve(records.size());
  for (const CallRecord& r : records) rows.append(cache.rowOf(r, text, std::nullopt));
  cache.sweep();
  return rows;
}

void keyed(benchmark::State& state, bool newCall) {
  QList<CallRecord> records = history();
  tarn::recents::HubRowCache cache;
  auto m = model();
  m->setItems(cachedRowsOf(cache, records));
  int64_t i = 0;
  for (auto _ : state) {
    records = next(records, i++, newCall);
    m->setItems(cachedRowsOf(cache, records));
    benchmark::DoNotOptimize(m->size());
  }
}

void rebuilt(benchmark::State& state, bool newCall) {
  QList<CallRecord> records = history();
  int64_t i = 0;
  for (auto _ : state) {
    records = next(records, i++, newCall);
    auto m = model();
    m->setItems(rowsOf(records));
    benchmark::DoNotOptimize(m->size());
  }
}

// The floor: a bare model told the one row that came (and the one that went) or changed, that
// row made from its record as both other sides make it.
void bare(benchmark::State& state, bool newCall) {
  QList<CallRecord> records = history();
  tarn::bench::BareRows<HubRow> m(rowsOf(records));
  int64_t i = 0;
  for (auto _ : state) {
    records = next(records, i, newCall);
    if (newCall) {
      m.insert(0, hubRowOf(records.first(), text));
      m.remove(m.rowCount() - 1);
    } else {
      const int at = static_cast<int>(i % 10);
      m.set(at, hubRowOf(records.at(at), text));
    }
    ++i;
    benchmark::DoNotOptimize(m.rowCount());
  }
}

void BM_KeyedNewRow(benchmark::State& s) { keyed(s, true); }
void BM_RebuiltNewRow(benchmark::State& s) { rebuilt(s, true); }
void BM_KeyedChangedRow(benchmark::State& s) { keyed(s, false); }
void BM_RebuiltChangedRow(benchmark::State& s) { rebuilt(s, false); }
void BM_BareNewRow(benchmark::State& s) { bare(s, true); }
void BM_BareChangedRow(benchmark::State& s) { bare(s, false); }
BENCHMARK(BM_KeyedNewRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuiltNewRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyedChangedRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuiltChangedRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareNewRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareChangedRow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  tarn::bench::initializeRepeated(&argc, argv);
  tarn::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("new row of 10000: keyed / rebuilt (us)", "BM_KeyedNewRow", "BM_RebuiltNewRow");
  reporter.printRatio("changed row of 10000: keyed / rebuilt (us)", "BM_KeyedChangedRow", "BM_RebuiltChangedRow");
  // A rebuild is no floor: the same rows told to a bare model are.
  reporter.printRatio("new row of 10000: keyed / bare rows (us)", "BM_KeyedNewRow", "BM_BareNewRow");
  reporter.printRatio("changed row of 10000: keyed / bare rows (us)", "BM_KeyedChangedRow", "BM_BareChangedRow");
  // What is kept: a keyed update at least 4 times cheaper than a rebuilt list.
  reporter.printGoalAtMost("BM_KeyedNewRow", "BM_RebuiltNewRow", 0.25, "new row, keyed / rebuilt");
  reporter.printGoalAtMost("BM_KeyedChangedRow", "BM_RebuiltChangedRow", 0.25, "changed row, keyed / rebuilt");
  benchmark::Shutdown();
  return 0;
}
