// 20,000 colleagues shown as people rows, grouped by presence. Each iteration one colleague's
// presence changes as the realtime stream reports it (available, on a call, away, do not
// disturb, in turn), so the row changes in place or moves to another group. The people screen's
// path changes that row in its keyed model (applyPresenceChange); its peer, in the same run,
// builds the rows and the model again from nothing (what a rebuilt list costs). Both take the
// new presence as the screen gets it, a copy with the change. Prints keyed over rebuilt, the two
// sides repeated in turns (bench/ratio_reporter.h).
#include "app/contacts/people_screen_state.h"
#include "bench/bare_rows.h"
#include "bench/ratio_reporter.h"

#include <QtCore/QAbstractListModel>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarn::contacts;

constexpr int kColleagues = 20000;

QList<DirectoryEntry> directory() {
  QList<DirectoryEntry> entries;
  entries.reserve(kColleagues);
  for (int i = 0; i < kColleagues; ++i) {
    const QString n = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
    entries.append(DirectoryEntry{QStringLiteral("Department %1").arg(i % 40), QStringLiteral("g-") + n,
                                  QStringLiteral("Person ") + n, QString::number(10000 + i), QStringLiteral("Engineer"),
                                  std::nullopt, false});
  }
  return entries;
}

DirectoryPresenceState snapshot() {
  DirectoryPresenceState s;
  s.live = true;
  for (int i = 0; i < kColleagues; i += 3)
    s.presence.insert(QStringLiteral("g-%1").arg(i, 5, 10, QLatin1Char('0')),
                      DirectoryPresence{i % 2 ? PresenceStatus::away : PresenceStatus::available});
  return s;
}

// The presence after update i: one colleague, spread over the list, takes the next status.
void applyUpdate(DirectoryPresenceState& s, int64_t i) {
  const int who = static_cast<int>((i * 7919) % kColleagues);
  DirectoryPresence p;
  switch (i % 4) {
    case 0:
      p.status = PresenceStatus::available;
      break;
    case 1:
      p.status = PresenceStatus::available;
      p.onCall = true;
      break;
    case 2:
      p.status = PresenceStatus::away;
      p.note = QStringLiteral("Back at three");
      break;
    default:
      p.status = PresenceStatus::doNotDisturb;
  }
  s.presence.insert(QStringLiteral("g-%1").arg(who, 5, 10, QLatin1Char('0')), p);
}

std::unique_ptr<tarn::platform::KeyedListModel<PersonRow>> model() {
  return std::make_unique<tarn::platform::KeyedListModel<PersonRow>>(
      [](const PersonRow& r) { return r.userId; },
      std::vector<tarn::platform::ListRole<PersonRow>>{tarn::platform::listRole("name", &PersonRow::name),
                                                       tarn::platform::listRole("group", &PersonRow::group),
                                                       tarn::platform::listRole("dot", &PersonRow::dot)});
}

void BM_KeyedPresenceUpdate(benchmark::State& state) {
  const QList<DirectoryEntry> entries = directory();
  const QHash<QString, int> positions = directoryPositions(entries);
  DirectoryPresenceState presence = snapshot();
  const FavouritesState favourites;
  const QString query;
  const QHash<QString, CachedPhoto> photos;
  auto m = model();
  m->setItems(peopleRows(entries, presence, favourites, query));
  int64_t i = 0;
  for (auto _ : state) {
    DirectoryPresenceState next = presence;
    applyUpdate(next, i++);
    if (!applyPresenceChange(*m, {entries, positions, favourites, query, photos}, presence, next)) {
      state.SkipWithError("the change was not applied row by row");
      break;
    }
    presence = std::move(next);
    benchmark::DoNotOptimize(m->size());
  }
}

void BM_RebuiltPresenceUpdate(benchmark::State& state) {
  const QList<DirectoryEntry> entries = directory();
  DirectoryPresenceState presence = snapshot();
  const FavouritesState favourites;
  int64_t i = 0;
  for (auto _ : state) {
    DirectoryPresenceState next = presence;
    applyUpdate(next, i++);
    presence = std::move(next);
    auto m = model();
    m->setItems(peopleRows(entries, presence, favourites, QString()));
    benchmark::DoNotOptimize(m->size());
  }
}

// What a change to the list's rows costs at the least: the row operations the keyed path made
// for each update (a row moved, rows changed), replayed on a bare list model of the same rows.
struct RowStep {
  int from = -1, to = -1;  // a move, counted as the views count it; -1 for a changed row
  int row = -1;
  PersonRow value;
};

constexpr int kRecorded = 2000;

// The steps of the first kRecorded updates, as the keyed path told its views.
const std::vector<std::vector<RowStep>>& recordedSteps() {
  static const std::vector<std::vector<RowStep>> steps = [] {
    const QList<DirectoryEntry> entries = directory();
    const QHash<QString, int> positions = directoryPositions(entries);
    DirectoryPresenceState presence = snapshot();
    const FavouritesState favourites;
    const QHash<QString, CachedPhoto> photos;
    auto m = model();
    m->setItems(peopleRows(entries, presence, favourites, QString()));
    std::vector<std::vector<RowStep>> out(kRecorded);
    std::vector<RowStep>* now = nullptr;
    QObject::connect(m.get(), &QAbstractItemModel::rowsMoved,
                     [&](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                       now->push_back({from, to, -1, {}});
                     });
    QObject::connect(m.get(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& first, const QModelIndex&) {
      now->push_back({-1, -1, first.row(), m->at(first.row())});
    });
    for (int i = 0; i < kRecorded; ++i) {
      now = &out[i];
      DirectoryPresenceState next = presence;
      applyUpdate(next, i);
      applyPresenceChange(*m, {entries, positions, favourites, QString(), photos}, presence, next);
      presence = std::move(next);
    }
    return out;
  }();
  return steps;
}

void BM_BareRowUpdate(benchmark::State& state) {
  const std::vector<std::vector<RowStep>>& steps = recordedSteps();
  tarn::bench::BareRows<PersonRow> m(peopleRows(directory(), snapshot(), FavouritesState(), QString()));
  int64_t i = 0;
  for (auto _ : state) {
    for (const RowStep& s : steps[i++ % kRecorded]) {
      if (s.row < 0)
        m.move(s.from, s.to);
      else
        m.set(s.row, s.value);
    }
    benchmark::DoNotOptimize(m.rowCount());
  }
}

BENCHMARK(BM_KeyedPresenceUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuiltPresenceUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareRowUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  tarn::bench::initializeRepeated(&argc, argv);
  tarn::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string of = "presence update of 1 in " + std::to_string(kColleagues);
  if (!reporter.printRatio((of + ": keyed / rebuilt (us)").c_str(), "BM_KeyedPresenceUpdate",
                           "BM_RebuiltPresenceUpdate"))
    return 1;
  // The calls hub's keyed updates cost 0.14-0.18 of a rebuild; a presence change should too.
  reporter.printGoalAtMost("BM_KeyedPresenceUpdate", "BM_RebuiltPresenceUpdate", 0.18, "keyed / rebuilt");
  // A rebuild is no floor: the same rows touched on a bare model are.
  if (!reporter.printRatio((of + ": keyed / bare rows (us)").c_str(), "BM_KeyedPresenceUpdate", "BM_BareRowUpdate"))
    return 1;
  reporter.printGoalAtMost("BM_KeyedPresenceUpdate", "BM_BareRowUpdate", 2.0, "keyed / bare rows");
  benchmark::Shutdown();
  return 0;
}
