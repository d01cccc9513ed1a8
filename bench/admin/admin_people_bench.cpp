// A company of 10,000 users and 10,000 extensions in the users list: the join of users and
// extensions shown in the list model, a search narrowing it, and one changed row, each through
// the users list's keyed model (the views hear only what moved, changed or went) against a bare
// list model reset with the same rows. Prints both times and their ratio, side by side.
#include "app/admin/people/users/admin_users.h"
#include "app/admin/people/users/admin_users_state.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QCoreApplication>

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

constexpr int kCompany = 10000;

QList<tarn::contacts::AdminUser> users() {
  QList<tarn::contacts::AdminUser> out;
  for (int i = 0; i < kCompany; ++i) {
    tarn::contacts::AdminUser u;
    u.id = QStringLiteral("u-%1").arg(i, 5, 10, QLatin1Char('0'));
    u.firstName = QStringLiteral("Person%1").arg(i, 5, 10, QLatin1Char('0'));
    u.lastName = QStringLiteral("Staff");
    u.email = QStringLiteral("p%1@example.com").arg(i);
    u.status = i % 7 ? QStringLiteral("active") : QStringLiteral("disabled");
    out.append(u);
  }
  return out;
}

QList<LinkedExtension> extensions() {
  QList<LinkedExtension> out;
  for (int i = 0; i < kCompany; ++i)
    out.append({QStringLiteral("e-%1").arg(10000 + i), QString::number(10000 + i),
                QStringLiteral("u-%1").arg(i, 5, 10, QLatin1Char('0'))});
  return out;
}

UserListRowView viewOf(const UserRow& r) {
  return {r.id,
          userDisplayName(r),
          r.email + QStringLiteral(" · ") + r.extensionNumber.value_or(QString()),
          r.active,
          r.extensionId.value_or(QString()),
          r.email};
}

QList<UserListRowView> views(const QList<UserRow>& rows) {
  QList<UserListRowView> out;
  out.reserve(rows.size());
  for (const UserRow& r : rows) out.append(viewOf(r));
  return out;
}

std::unique_ptr<KeyedListModel<UserListRowView>> keyedModel() {
  return std::make_unique<KeyedListModel<UserListRowView>>(
      [](const UserListRowView& r) { return r.id; },
      std::vector<ListRole<UserListRowView>>{
          listRole("userId", &UserListRowView::id), listRole("rowTitle", &UserListRowView::title),
          listRole("rowSubtitle", &UserListRowView::subtitle), listRole("userActive", &UserListRowView::active)});
}

// The peer: the same rows, the whole model reset on each change.
class BareListModel : public QAbstractListModel {
 public:
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  QVariant data(const QModelIndex& index, int) const override {
    return index.row() < rows_.size() ? QVariant(rows_.at(index.row()).title) : QVariant();
  }
  void reset(QList<UserListRowView> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }

 private:
  QList<UserListRowView> rows_;
};

const QList<tarn::contacts::AdminUser>& theUsers() {
  static const QList<tarn::contacts::AdminUser> u = users();
  return u;
}
const QList<LinkedExtension>& theExtensions() {
  static const QList<LinkedExtension> e = extensions();
  return e;
}

// The join of 10,000 users with 10,000 extensions, shown in a list that held the last join.
void BM_JoinKeyed(benchmark::State& state) {
  auto m = keyedModel();
  m->setItems(views(joinUserRows(theUsers(), theExtensions())));
  for (auto _ : state) m->setItems(views(joinUserRows(theUsers(), theExtensions())));
  benchmark::DoNotOptimize(m->rowCount());
}
void BM_JoinBare(benchmark::State& state) {
  BareListModel m;
  for (auto _ : state) m.reset(views(joinUserRows(theUsers(), theExtensions())));
  benchmark::DoNotOptimize(m.rowCount());
}

// A search typed into the whole list ("person0" keeps 1,000 rows), then cleared again.
void BM_SearchKeyed(benchmark::State& state) {
  const QList<UserRow> all = joinUserRows(theUsers(), theExtensions());
  auto m = keyedModel();
  m->setItems(views(all));
  for (auto _ : state) {
    m->setItems(views(filterUserRows(all, QStringLiteral("person0"), QStringLiteral("all"), false)));
    m->setItems(views(all));
  }
  benchmark::DoNotOptimize(m->rowCount());
}
void BM_SearchBare(benchmark::State& state) {
  const QList<UserRow> all = joinUserRows(theUsers(), theExtensions());
  BareListModel m;
  for (auto _ : state) {
    m.reset(views(filterUserRows(all, QStringLiteral("person0"), QStringLiteral("all"), false)));
    m.reset(views(all));
  }
  benchmark::DoNotOptimize(m.rowCount());
}

// One user disabled in the whole list (a row changes, nothing moves).
void BM_OneRowKeyed(benchmark::State& state) {
  QList<UserListRowView> list = views(joinUserRows(theUsers(), theExtensions()));
  auto m = keyedModel();
  m->setItems(list);
  int64_t i = 0;
  for (auto _ : state) {
    ++i;
    list[static_cast<int>(i % 10)].active = (i % 2) == 0;
    m->setItems(list);
  }
  benchmark::DoNotOptimize(m->rowCount());
}
// The same change told as that one row (what a detail page's change can hand the list).
void BM_OneRowSetRow(benchmark::State& state) {
  QList<UserListRowView> list = views(joinUserRows(theUsers(), theExtensions()));
  auto m = keyedModel();
  m->setItems(list);
  int64_t i = 0;
  for (auto _ : state) {
    ++i;
    const int at = static_cast<int>(i % 10);
    list[at].active = (i % 2) == 0;
    m->setRow(at, at, list[at]);
  }
  benchmark::DoNotOptimize(m->rowCount());
}
void BM_OneRowBare(benchmark::State& state) {
  QList<UserListRowView> list = views(joinUserRows(theUsers(), theExtensions()));
  BareListModel m;
  int64_t i = 0;
  for (auto _ : state) {
    ++i;
    list[static_cast<int>(i % 10)].active = (i % 2) == 0;
    m.reset(list);
  }
  benchmark::DoNotOptimize(m.rowCount());
}

BENCHMARK(BM_JoinKeyed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeyed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneRowKeyed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneRowSetRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneRowBare)->Unit(benchmark::kMicrosecond);

using tarn::bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  tarn::bench::initializeRepeated(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("10,000 users joined with 10,000 extensions: keyed / bare (ms)", "BM_JoinKeyed", "BM_JoinBare");
  reporter.printRatio("a search to 1,000 rows and back: keyed / bare (ms)", "BM_SearchKeyed", "BM_SearchBare");
  if (!reporter.printRatio("one row of 10,000 changed, the list compared: keyed / bare (us)", "BM_OneRowKeyed",
                           "BM_OneRowBare"))
    return 1;
  // Telling the views one row should cost well under resetting them.
  reporter.printGoalAtMost("BM_OneRowKeyed", "BM_OneRowBare", 0.5, "compared / reset");
  reporter.printRatio("one row of 10,000 changed, told as that row: keyed / bare (us)", "BM_OneRowSetRow",
                      "BM_OneRowBare");
  benchmark::Shutdown();
  return 0;
}
