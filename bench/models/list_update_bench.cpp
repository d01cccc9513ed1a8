// One row of a 10,000-row list changes, each iteration a new list as a provider hands it out.
// The keyed model diffs it and reports one changed row; its peer rebuilds a QVariantList of
// QVariantMaps from the same rows and resets a model over it (no view), or reassigns the
// property a ListView's model is bound to (under a real Qt Quick ListView, laid out each
// time). Prints keyed time over rebuilt time for both, and what making the list costs either way.
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using tarn::platform::KeyedListModel;
using tarn::platform::listRole;
using tarn::platform::ListRole;

constexpr int kRows = 10000;

struct Row {
  QString key;
  QString value;
  bool operator==(const Row&) const = default;
};

QList<Row> initialRows() {
  QList<Row> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) rows.append({QStringLiteral("k%1").arg(i), QStringLiteral("value %1").arg(i)});
  return rows;
}

std::unique_ptr<KeyedListModel<Row>> keyedModel() {
  return std::make_unique<KeyedListModel<Row>>(
      [](const Row& r) { return r.key; },
      std::vector<ListRole<Row>>{listRole("key", &Row::key), listRole("value", &Row::value)});
}

// The provider's next list: the previous one with one of the first rows (on screen) changed.
QList<Row> nextList(const QList<Row>& previous, int64_t iteration) {
  QList<Row> rows = previous;
  rows[static_cast<int>(iteration % 10)].value = QStringLiteral("changed %1").arg(iteration);
  return rows;
}

QVariantList variantList(const QList<Row>& rows) {
  QVariantList out;
  out.reserve(rows.size());
  for (const Row& r : rows) out.append(QVariantMap{{QStringLiteral("key"), r.key}, {QStringLiteral("value"), r.value}});
  return out;
}

// A model over a QVariantList that is replaced whole.
class VariantListModel : public QAbstractListModel {
 public:
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const QVariantMap m = rows_[index.row()].toMap();
    return m.value(role == Qt::UserRole + 1 ? QStringLiteral("key") : QStringLiteral("value"));
  }
  QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole + 1, "key"}, {Qt::UserRole + 2, "value"}}; }
  void reset(QVariantList rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }

 private:
  QVariantList rows_;
};

// What both sides share: making the provider's next list.
void BM_NextListOnly(benchmark::State& state) {
  QList<Row> rows = initialRows();
  QList<Row> held = rows;  // the model's copy
  int64_t i = 0;
  for (auto _ : state) {
    rows = nextList(rows, ++i);
    held = rows;
  }
  benchmark::DoNotOptimize(held.size());
}
BENCHMARK(BM_NextListOnly)->Unit(benchmark::kMicrosecond);

void BM_KeyedModelOneRow(benchmark::State& state) {
  auto model = keyedModel();
  QList<Row> rows = initialRows();
  model->setItems(rows);
  int64_t i = 0;
  for (auto _ : state) {
    rows = nextList(rows, ++i);
    model->setItems(rows);
  }
  benchmark::DoNotOptimize(model->rowCount());
}
BENCHMARK(BM_KeyedModelOneRow)->Unit(benchmark::kMicrosecond);

// The same model when the order changes too (the last row moves to the top): the whole diff
// by key runs (one move reported).
void BM_KeyedModelOneRowMoved(benchmark::State& state) {
  auto model = keyedModel();
  QList<Row> rows = initialRows();
  model->setItems(rows);
  for (auto _ : state) {
    rows.prepend(rows.takeLast());
    model->setItems(rows);
  }
  benchmark::DoNotOptimize(model->rowCount());
}
BENCHMARK(BM_KeyedModelOneRowMoved)->Unit(benchmark::kMicrosecond);

void BM_VariantListResetOneRow(benchmark::State& state) {
  VariantListModel model;
  QList<Row> rows = initialRows();
  model.reset(variantList(rows));
  int64_t i = 0;
  for (auto _ : state) {
    rows = nextList(rows, ++i);
    model.reset(variantList(rows));
  }
  benchmark::DoNotOptimize(model.rowCount());
}
BENCHMARK(BM_VariantListResetOneRow)->Unit(benchmark::kMicrosecond);

// A 400 x 400 ListView (about 20 delegates on screen) over `rows` (a QVariantList property)
// or over the model given as `keyed`.
const char* const kViewQml = R"(
import QtQuick
Item {
    id: root
    width: 400; height: 400
    property var rows: []
    property var keyed: null
    property bool useKeyed: false
    ListView {
        objectName: "view"
        anchors.fill: parent
        model: root.useKeyed ? root.keyed : root.rows
        delegate: root.useKeyed ? keyedRow : variantRow
    }
    Component {
        id: keyedRow
        Text { required property string key; required property string value; width: 400; height: 20; text: key + " " + value }
    }
    Component {
        id: variantRow
        Text { required property var modelData; width: 400; height: 20; text: modelData.key + " " + modelData.value }
    }
}
)";

struct View {
  QQmlEngine engine;
  std::unique_ptr<QObject> root;
  QObject* list = nullptr;
  View(QAbstractItemModel* keyed) {
    QQmlComponent component(&engine);
    component.setData(kViewQml, QUrl());
    root.reset(component.createWithInitialProperties(
        {{QStringLiteral("keyed"), QVariant::fromValue(static_cast<QObject*>(keyed))},
         {QStringLiteral("useKeyed"), keyed != nullptr}}));
    if (!root) qFatal("%s", qPrintable(component.errorString()));
    list = root->findChild<QObject*>(QStringLiteral("view"));
    layout();
  }
  void layout() { QMetaObject::invokeMethod(list, "forceLayout"); }
  int shownRows() const { return list->property("count").toInt(); }
};

void BM_KeyedModelOneRowInListView(benchmark::State& state) {
  auto model = keyedModel();
  QList<Row> rows = initialRows();
  model->setItems(rows);
  View view(model.get());
  if (view.shownRows() != kRows) state.SkipWithError("the view does not show the rows");
  int64_t i = 0;
  for (auto _ : state) {
    rows = nextList(rows, ++i);
    model->setItems(rows);
    view.layout();
  }
}
BENCHMARK(BM_KeyedModelOneRowInListView)->Unit(benchmark::kMicrosecond);

void BM_VariantListPropertyOneRowInListView(benchmark::State& state) {
  View view(nullptr);
  QList<Row> rows = initialRows();
  view.root->setProperty("rows", variantList(rows));
  view.layout();
  if (view.shownRows() != kRows) state.SkipWithError("the view does not show the rows");
  int64_t i = 0;
  for (auto _ : state) {
    rows = nextList(rows, ++i);
    view.root->setProperty("rows", variantList(rows));
    view.layout();
  }
}
BENCHMARK(BM_VariantListPropertyOneRowInListView)->Unit(benchmark::kMicrosecond);

using tarn::bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  tarn::bench::initializeRepeated(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.times.count("BM_NextListOnly"))
    std::printf("making the next list (both sides): %s us\n", reporter.spread("BM_NextListOnly").c_str());
  reporter.printRatio("one row of 10000, no view, keyed / rebuilt (us)", "BM_KeyedModelOneRow",
                      "BM_VariantListResetOneRow");
  reporter.printRatio("one row of 10000, ListView, keyed / rebuilt (us)", "BM_KeyedModelOneRowInListView",
                      "BM_VariantListPropertyOneRowInListView");
  // What is kept: a keyed update at least 4 times cheaper than a rebuilt list.
  reporter.printGoalAtMost("BM_KeyedModelOneRow", "BM_VariantListResetOneRow", 0.25, "no view, keyed / rebuilt");
  reporter.printGoalAtMost("BM_KeyedModelOneRowInListView", "BM_VariantListPropertyOneRowInListView", 0.25,
                           "ListView, keyed / rebuilt");
  benchmark::Shutdown();
  return 0;
}
