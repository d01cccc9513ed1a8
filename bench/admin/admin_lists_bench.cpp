// The audit log's and the call history's rows at 10,000 entries: appending the next page of 50
// and changing one row, each through the keyed list model (which tells views only what was
// inserted or changed) against rebuilding a QVariantList of QVariantMaps and resetting a model
// over it, and against a bare model told only those rows. Prints each ratio with its spread.
#include "app/admin/people/calls/admin_call_history_state.h"
#include "app/admin/people/logs/admin_logs_state.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QCoreApplication>
#include <QtCore/QVariantMap>

#include "bench/bare_rows.h"
#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace tarn::admin;
using tarn::platform::KeyedListModel;
using tarn::platform::ListRole;
using tarn::platform::listRole;

// The total after the append, not before it: the append runs start from 10,000 - 50 = 9,950 rows.
// The labels in main spell out 50 and 10000 as text, so a change here needs one there too.
constexpr int kRows = 10000;
constexpr int kPage = 50;

// The same i gives an equal row each time, and the id differs for each i, which matters because
// the keyed model uses it as the row's key. i % 7 == 3 marks rows 3, 10, 17 and so on as failed.
AuditRowView auditRow(int i) {
  return {QStringLiteral("a-%1").arg(i),
          QStringLiteral("User · update"),
          QStringLiteral("Dec 28, 10:%1").arg(i % 60),
          QStringLiteral("actor_user"),
          QStringLiteral("console"),
          i % 7 == 3,
          QStringLiteral("audit_outcome_success")};
}

// Adding i to 1000000 keeps the number's tail at seven digits for the whole range: row 42 becomes
// +49301000042.
AdminCallRowView callRow(int i) {
  return {QStringLiteral("cdr-%1").arg(i),
          QStringLiteral("+4930%1 → 201").arg(1000000 + i),
          QStringLiteral("Dec 28, 10:%1 · 1:05").arg(i % 60),
          QStringLiteral("incoming"),
          QString(),
          QStringLiteral("answered")};
}

// Declared without a general body, so a new row type needs its own specialization before
// variants() can be used with it.
template <typename V>
QVariantMap variant(const V& v);
// Seven entries a row, so one rebuild of 10,000 audit rows fills 70,000 map entries.
template <>
QVariantMap variant(const AuditRowView& r) {
  return {{"entryId", r.id},           {"rowTitle", r.title},  {"when", r.when},
          {"actorKey", r.actorKey},    {"channel", r.channel}, {"failed", r.failed},
          {"outcomeKey", r.outcomeKey}};
}
template <>
QVariantMap variant(const AdminCallRowView& r) {
  return {{"callId", r.id},     {"rowTitle", r.title}, {"rowSubtitle", r.subtitle},
          {"iconName", r.icon}, {"tone", r.tone},      {"callResult", r.result}};
}

// The pointer is never read. Its type alone picks the overload, which lets the templates below ask
// for the model of V with a null pointer.
std::unique_ptr<KeyedListModel<AuditRowView>> model(const AuditRowView*) {
  return std::make_unique<KeyedListModel<AuditRowView>>(
      [](const AuditRowView& r) { return r.id; },
      std::vector<ListRole<AuditRowView>>{listRole("entryId", &AuditRowView::id),
                                          listRole("rowTitle", &AuditRowView::title),
                                          listRole("when", &AuditRowView::when)});
}
std::unique_ptr<KeyedListModel<AdminCallRowView>> model(const AdminCallRowView*) {
  return std::make_unique<KeyedListModel<AdminCallRowView>>(
      [](const AdminCallRowView& r) { return r.id; },
      std::vector<ListRole<AdminCallRowView>>{listRole("callId", &AdminCallRowView::id),
                                              listRole("rowTitle", &AdminCallRowView::title),
                                              listRole("rowSubtitle", &AdminCallRowView::subtitle)});
}

// Its single way to change is a full reset, so a view learns nothing about which rows differ.
class VariantListModel : public QAbstractListModel {
 public:
  // A flat list: rows have no children, so a valid parent answers 0.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  // The role is ignored and the whole map comes back. value() gives an invalid QVariant for a row
  // out of range instead of asserting.
  QVariant data(const QModelIndex& index, int) const override { return rows_.value(index.row()); }
  // Taken by value and moved in, so a freshly built list is not copied. The swap has to stay
  // between begin and end, since views may not use their old indexes across it.
  void reset(QVariantList rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }

 private:
  QVariantList rows_;
};

// V is deduced from the maker: auditRow gives a QList of AuditRowView.
template <typename V>
QList<V> rows(int n, V (*make)(int)) {
  QList<V> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) out.append(make(i));
  return out;
}

template <typename V>
QVariantList variants(const QList<V>& list) {
  QVariantList out;
  out.reserve(list.size());
  for (const V& v : list) out.append(variant(v));
  return out;
}

// The list holds 10,000 - 50 rows; each iteration appends the last page and takes it off again
// outside the timing.
template <typename V>
void keyedAppend(benchmark::State& state, V (*make)(int)) {
  const QList<V> all = rows(kRows, make);
  const QList<V> start = all.first(kRows - kPage);
  auto m = model(static_cast<const V*>(nullptr));
  for (auto _ : state) {
    state.PauseTiming();
    // Without this step, the second pass would hand the model a list it already holds and time no
    // insertion.
    m->setItems(start);
    state.ResumeTiming();
    // The model gets all 10,000 rows, not just the page, so finding the 50 new ones is part of the
    // time.
    m->setItems(all);
  }
  benchmark::DoNotOptimize(m->rowCount());
}

// No starting state is restored here, because a reset replaces everything whatever the model held.
// Converting the rows to maps is timed along with the reset.
template <typename V>
void rebuiltAppend(benchmark::State& state, V (*make)(int)) {
  const QList<V> all = rows(kRows, make);
  VariantListModel m;
  for (auto _ : state) {
    m.reset(variants(all));
  }
  benchmark::DoNotOptimize(m.rowCount());
}

template <typename V>
void bareAppend(benchmark::State& state, V (*make)(int)) {
  const QList<V> all = rows(kRows, make);
  const QList<V> start = all.first(kRows - kPage);
  // The last 50 rows, from index 9,950 on. The bare model is handed these directly and has nothing
  // to compare.
  const QList<V> page = all.sliced(kRows - kPage);
  tarn::bench::BareRows<V> m;
  for (auto _ : state) {
    state.PauseTiming();
    m.setRows(start);
    state.ResumeTiming();
    m.append(page);
  }
  benchmark::DoNotOptimize(m.rowCount());
}

template <typename V>
void keyedOneRow(benchmark::State& state, V (*make)(int)) {
  QList<V> list = rows(kRows, make);
  auto m = model(static_cast<const V*>(nullptr));
  m->setItems(list);
  int64_t i = 0;
  for (auto _ : state) {
    ++i;
    // The counter makes each title new, so every pass is a real change and nothing has to be
    // undone. Passes cycle through the first ten rows: i = 1 writes "changed 1" to row 1, i = 10
    // goes to row 0, and i = 11 writes "changed 11" to row 1 again.
    list[static_cast<int>(i % 10)].title = QStringLiteral("changed %1").arg(i);
    m->setItems(list);
  }
  benchmark::DoNotOptimize(m->rowCount());
}

template <typename V>
void rebuiltOneRow(benchmark::State& state, V (*make)(int)) {
  QList<V> list = rows(kRows, make);
  VariantListModel m;
  int64_t i = 0;
  for (auto _ : state) {
    ++i;
    list[static_cast<int>(i % 10)].title = QStringLiteral("changed %1").arg(i);
    // One title changed, yet all 10,000 rows are converted again.
    m.reset(variants(list));
  }
  benchmark::DoNotOptimize(m.rowCount());
}

template <typename V>
void bareOneRow(benchmark::State& state, V (*make)(int)) {
  QList<V> list = rows(kRows, make);
  tarn::bench::BareRows<V> m;
  m.setRows(list);
  int64_t i = 0;
  for (auto _ : state) {
    ++i;
    // The position is passed along with the row, so no search is timed. Writing the title is timed
    // in all three one-row variants alike.
    const int at = static_cast<int>(i % 10);
    list[at].title = QStringLiteral("changed %1").arg(i);
    m.set(at, list[at]);
  }
  benchmark::DoNotOptimize(m.rowCount());
}

// The function name is also the benchmark's registered name. main puts it together from a prefix
// and Keyed, Rebuilt or Bare, so a rename must keep that pattern.
void BM_AuditAppendKeyed(benchmark::State& s) { keyedAppend(s, auditRow); }
void BM_AuditAppendBare(benchmark::State& s) { bareAppend(s, auditRow); }
void BM_AuditOneRowBare(benchmark::State& s) { bareOneRow(s, auditRow); }
void BM_CallsAppendBare(benchmark::State& s) { bareAppend(s, callRow); }
void BM_CallsOneRowBare(benchmark::State& s) { bareOneRow(s, callRow); }
void BM_AuditAppendRebuilt(benchmark::State& s) { rebuiltAppend(s, auditRow); }
void BM_AuditOneRowKeyed(benchmark::State& s) { keyedOneRow(s, auditRow); }
void BM_AuditOneRowRebuilt(benchmark::State& s) { rebuiltOneRow(s, auditRow); }
void BM_CallsAppendKeyed(benchmark::State& s) { keyedAppend(s, callRow); }
void BM_CallsAppendRebuilt(benchmark::State& s) { rebuiltAppend(s, callRow); }
void BM_CallsOneRowKeyed(benchmark::State& s) { keyedOneRow(s, callRow); }
void BM_CallsOneRowRebuilt(benchmark::State& s) { rebuiltOneRow(s, callRow); }
BENCHMARK(BM_AuditAppendKeyed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditAppendRebuilt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditOneRowKeyed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditOneRowRebuilt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallsAppendKeyed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallsAppendRebuilt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallsOneRowKeyed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallsOneRowRebuilt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditAppendBare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditOneRowBare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallsAppendBare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallsOneRowBare)->Unit(benchmark::kMicrosecond);

using tarn::bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  tarn::bench::initializeRepeated(&argc, argv);
  RatioReporter reporter;
  // The reporter has to see the runs before printRatio can be asked about them.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::pair<const char*, const char*> cases[] = {{"audit log, a page of 50 appended", "BM_AuditAppend"},
                                                       {"audit log, one row of 10000 changed", "BM_AuditOneRow"},
                                                       {"call history, a page of 50 appended", "BM_CallsAppend"},
                                                       {"call history, one row of 10000 changed", "BM_CallsOneRow"}};
  // A rebuild is no floor: the same rows told to a bare model are.
  for (const char* peer : {"Rebuilt", "Bare"})
    for (const auto& [what, name] : cases) {
      // The first letter tells the two peers apart, so another peer starting with B would also be
      // labelled "bare rows".
      const std::string label = std::string(what) + ": keyed / " + (peer[0] == 'B' ? "bare rows" : "rebuilt") + " (us)";
      // Keyed comes first, so a ratio below 1 means the keyed model was faster. For the first case
      // and peer this pairs BM_AuditAppendKeyed with BM_AuditAppendRebuilt.
      reporter.printRatio(label.c_str(), std::string(name) + "Keyed", std::string(name) + peer);
    }
  benchmark::Shutdown();
  // No limit is applied to the ratios: they are printed for reading and do not affect the exit
  // code.
  return 0;
}
