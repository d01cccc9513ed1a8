#include "app/platform/models/keyed_list_model.h"
#include "app/platform/async/promise.h"
#include "app/platform/models/first_of_each_key.h"
#include "app/platform/models/list_binding.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QStringList>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <random>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace tarn::platform;

namespace {

struct Row {
  QString key;
  QString value;
  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.key.toStdString() << ":" << r.value.toStdString(); }

using Model = KeyedListModel<Row>;

const int kKeyRole = Qt::UserRole + 1;
const int kValueRole = Qt::UserRole + 2;

std::unique_ptr<Model> makeModel() {
  return std::make_unique<Model>(
      [](const Row& r) { return r.key; },
      std::vector<ListRole<Row>>{listRole("key", &Row::key), listRole("value", &Row::value)});
}

// "a b:2 c" -> rows a, b and c; a row's value is "1" unless given after the colon.
QList<Row> rows(const QString& text) {
  QList<Row> out;
  for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
    const auto parts = word.split(':');
    out.append({parts[0], parts.size() > 1 ? parts[1] : QStringLiteral("1")});
  }
  return out;
}

QList<Row> shown(const QAbstractItemModel& m) {
  QList<Row> out;
  for (int i = 0; i < m.rowCount(); ++i) {
    out.append({m.index(i, 0).data(kKeyRole).toString(), m.index(i, 0).data(kValueRole).toString()});
  }
  return out;
}

// Follows the model only through its signals, as a view does, and writes down each one.
class Recorder {
 public:
  explicit Recorder(QAbstractItemModel& m) : model_(m), mirror_(shown(m)) {
    QObject::connect(&m, &QAbstractItemModel::rowsRemoved, &context_, [this](const QModelIndex&, int first, int last) {
      log("remove", first, last);
      mirror_.remove(first, last - first + 1);
    });
    QObject::connect(&m, &QAbstractItemModel::rowsInserted, &context_, [this](const QModelIndex&, int first, int last) {
      log("insert", first, last);
      for (int i = first; i <= last; ++i) mirror_.insert(i, read(i));
    });
    QObject::connect(&m, &QAbstractItemModel::rowsMoved, &context_,
                     [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                       events_ << QStringLiteral("move %1+%2>%3").arg(first).arg(last - first + 1).arg(to);
                       movedRows_ += last - first + 1;
                       auto b = mirror_.begin();
                       if (to < first) {
                         std::rotate(b + to, b + first, b + last + 1);
                       } else {
                         std::rotate(b + first, b + last + 1, b + to);
                       }
                     });
    QObject::connect(&m, &QAbstractItemModel::dataChanged, &context_,
                     [this](const QModelIndex& top, const QModelIndex& bottom) {
                       log("change", top.row(), bottom.row());
                       changedRows_ += bottom.row() - top.row() + 1;
                       for (int i = top.row(); i <= bottom.row(); ++i) mirror_[i] = read(i);
                     });
    QObject::connect(&m, &QAbstractItemModel::modelReset, &context_, [this] {
      events_ << "reset";
      mirror_ = shown(model_);
    });
  }
  QString events() const { return events_.join("; "); }
  const QList<Row>& mirror() const { return mirror_; }
  int movedRows() const { return movedRows_; }
  int changedRows() const { return changedRows_; }
  void clear() {
    events_.clear();
    movedRows_ = 0;
    changedRows_ = 0;
  }

 private:
  Row read(int i) const {
    return {model_.index(i, 0).data(kKeyRole).toString(), model_.index(i, 0).data(kValueRole).toString()};
  }
  void log(const char* kind, int first, int last) {
    events_ << QStringLiteral("%1 %2+%3").arg(QLatin1String(kind)).arg(first).arg(last - first + 1);
  }
  QAbstractItemModel& model_;
  QObject context_;
  QList<Row> mirror_;
  QStringList events_;
  int movedRows_ = 0;
  int changedRows_ = 0;
};

// The model checker's complaints (it reports through warnings of its own category).
class CheckerLog {
 public:
  CheckerLog() {
    messages() = {};
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
      if (type != QtDebugMsg && ctx.category && QLatin1String(ctx.category).startsWith(QLatin1String("qt.modeltest")))
        messages() << text;
    });
  }
  ~CheckerLog() { qInstallMessageHandler(previous_); }
  static QStringList& messages() {
    static QStringList m;
    return m;
  }

 private:
  QtMessageHandler previous_;
};

// Length of a longest increasing run of the kept rows' shown positions in their new order:
// the rows that need not move.
int rowsThatStay(const QList<Row>& before, const QList<Row>& after) {
  std::vector<int> order;
  for (const Row& r : after) {
    auto it = std::find_if(before.begin(), before.end(), [&](const Row& b) { return b.key == r.key; });
    if (it != before.end()) order.push_back(static_cast<int>(it - before.begin()));
  }
  std::vector<int> best(order.size(), 1);
  int longest = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (order[j] < order[i]) best[i] = std::max(best[i], best[j] + 1);
    }
    longest = std::max(longest, best[i]);
  }
  return longest;
}

struct DiffCase {
  const char* name;
  const char* before;
  const char* after;
  const char* events;
};

const DiffCase kDiffCases[] = {
    {"empty to full", "", "a b c", "insert 0+3"},
    {"full to empty", "a b c", "", "remove 0+3"},
    {"same list", "a b c", "a b c", ""},
    {"one value", "a b c", "a b:2 c", "change 1+1"},
    {"runs of values", "a b c d", "a:2 b:2 c d:2", "change 0+2; change 3+1"},
    {"removed run", "a b c d", "a d", "remove 1+2"},
    {"removed apart, last first", "a b c d e", "a c e", "remove 3+1; remove 1+1"},
    {"inserted apart", "a b", "a x b y", "insert 1+1; insert 3+1"},
    {"swap", "a b", "b a", "move 0+1>2"},
    {"last to first", "a b c d", "d a b c", "move 3+1>0"},
    {"first to last", "a b c d", "b c d a", "move 0+1>4"},
    {"block moved together", "a b c d e", "d e a b c", "move 3+2>0"},
    {"reversed", "a b c d", "d c b a", "move 2+1>4; move 1+1>4; move 0+1>4"},
    {"all kinds", "a b c d", "d:2 x a c", "remove 1+1; move 2+1>0; insert 1+1; change 0+1"},
    {"new keys only", "a b", "c d", "remove 0+2; insert 0+2"},
    {"value and order", "a b c", "a:2 c b", "move 1+1>3; change 0+1"},
};

void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }

class KeyedListDiff : public testing::TestWithParam<DiffCase> {};

}  // namespace

TEST_P(KeyedListDiff, EmitsOnlyWhatChangedAndEndsAtTheNewList) {
  const DiffCase& c = GetParam();
  CheckerLog checker;
  auto model = makeModel();
  QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
  model->setItems(rows(c.before));
  Recorder recorder(*model);
  model->setItems(rows(c.after));
  EXPECT_EQ(recorder.events(), QString::fromLatin1(c.events));
  EXPECT_EQ(recorder.mirror(), rows(c.after));
  EXPECT_EQ(model->items(), rows(c.after));
  EXPECT_EQ(shown(*model), rows(c.after));
  EXPECT_TRUE(checker.messages().isEmpty()) << checker.messages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lists, KeyedListDiff, testing::ValuesIn(kDiffCases), [](const auto& info) {
  std::string name;
  for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

TEST(KeyedListModel, RandomListsArriveExactlyWithTheFewestMovesAndNoUntouchedRowReported) {
  CheckerLog checker;
  std::mt19937 random(17);
  auto model = makeModel();
  QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
  QList<Row> before;
  for (int round = 0; round < 300; ++round) {
    // A fresh draw from 60 keys, some shown ones kept with a new value, shuffled.
    std::vector<int> keys(60);
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), random);
    keys.resize(std::uniform_int_distribution<int>(0, round % 3 == 0 ? 60 : 25)(random));
    QList<Row> after;
    int changed = 0;
    int kept = 0;
    for (int k : keys) {
      Row r{QString::number(k), QString::number(std::uniform_int_distribution<int>(0, 3)(random))};
      auto old = std::find_if(before.begin(), before.end(), [&](const Row& b) { return b.key == r.key; });
      if (old != before.end()) {
        ++kept;
        if (!(*old == r)) ++changed;
      }
      after.append(r);
    }
    Recorder recorder(*model);
    model->setItems(after);
    ASSERT_EQ(recorder.mirror(), after) << "round " << round;
    ASSERT_EQ(model->items(), after) << "round " << round;
    EXPECT_EQ(recorder.changedRows(), changed) << "round " << round;
    EXPECT_EQ(recorder.movedRows(), kept - rowsThatStay(before, after)) << "round " << round;
    EXPECT_FALSE(recorder.events().contains("reset"));
    for (int i = 0; i < after.size(); ++i) ASSERT_EQ(model->indexOf(after[i].key), i);
    before = after;
  }
  EXPECT_TRUE(checker.messages().isEmpty()) << checker.messages().join('\n').toStdString();
}

// A row that counts its copies.
struct CountedRow {
  static inline int copies = 0;
  QString key;
  int value = 0;
  CountedRow(QString k, int v) : key(std::move(k)), value(v) {}
  CountedRow(const CountedRow& o) : key(o.key), value(o.value) { ++copies; }
  CountedRow& operator=(const CountedRow& o) {
    key = o.key;
    value = o.value;
    ++copies;
    return *this;
  }
  CountedRow(CountedRow&&) = default;
  CountedRow& operator=(CountedRow&&) = default;
  bool operator==(const CountedRow& o) const { return key == o.key && value == o.value; }
};

// A caller that keeps its list and edits it in place: comparing it copies nothing, the model
// takes the changed rows alone and leaves the list the caller's, so its next edit copies nothing
// either; a list handed over is taken as it is. The views hear of the changed rows only.
TEST(KeyedListModel, OneChangedRowOfAKeptListCopiesThatRowAlone) {
  QList<CountedRow> list;
  for (int i = 0; i < 100; ++i) list.append({QString::number(i), 0});
  KeyedListModel<CountedRow> model([](const CountedRow& r) { return r.key; },
                                   {listRole("key", &CountedRow::key), listRole("value", &CountedRow::value)});
  model.setItems(list);
  list[5].value = 1;  // parts from the shown rows here, once
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  CountedRow::copies = 0;
  model.setItems(list);
  EXPECT_EQ(CountedRow::copies, 1);
  list[7].value = 1;
  model.setItems(list);
  EXPECT_EQ(CountedRow::copies, 2);
  EXPECT_EQ(model.items(), list);

  QList<CountedRow> handed = list;
  handed[9].value = 1;
  CountedRow::copies = 0;
  model.setItems(std::move(handed));
  EXPECT_EQ(CountedRow::copies, 0);
  ASSERT_EQ(changed.size(), 3);
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 5);
  EXPECT_EQ(changed[1][0].value<QModelIndex>().row(), 7);
  EXPECT_EQ(changed[2][0].value<QModelIndex>().row(), 9);
  EXPECT_EQ(model.at(9).value, 1);
}

TEST(KeyedListModel, AListWithARepeatedKeyIsRefusedAndTheRowsStay) {
  auto model = makeModel();
  model->setItems(rows("a b c"));
  Recorder recorder(*model);
  try {
    model->setItems(rows("x a y a:2"));
    FAIL() << "a repeated key was taken";
  } catch (const ListModelError& e) {
    EXPECT_STREQ(e.what(), "two rows share the key \"a\" (rows 1 and 3)");
  }
  EXPECT_EQ(recorder.events(), "");
  EXPECT_EQ(model->items(), rows("a b c"));
  model->setItems(rows("c a"));  // still usable
  EXPECT_EQ(recorder.mirror(), rows("c a"));
}

// Rows put in at one place: the views hear of that insertion alone, the rows around keep their
// values, the keys find their rows after; a key already shown or repeated is refused whole.
TEST(KeyedListModel, InsertedRowsAreOneInsertionAndARepeatedKeyIsRefused) {
  struct Case {
    const char* name;
    int first;
    const char* items;
    const char* after;   // "" when refused
    const char* events;  // or the error
  };
  const Case cases[] = {
      {"at the end", 3, "d e", "a b c d e", "insert 3+2"},
      {"at the start", 0, "d", "d a b c", "insert 0+1"},
      {"in the middle", 1, "d e", "a d e b c", "insert 1+2"},
      {"nothing", 2, "", "a b c", ""},
      {"a key shown already", 3, "d b", "", "the key \"b\" is shown already"},
      {"a key twice", 3, "d d", "", "two rows share the key \"d\" (rows 0 and 1)"},
      {"past the end", 4, "d", "", "insertItems: a row outside the list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = makeModel();
    model->setItems(rows("a b c"));
    Recorder recorder(*model);
    CheckerLog checker;
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    try {
      model->insertItems(c.first, rows(QString::fromLatin1(c.items)));
      EXPECT_EQ(recorder.events(), QString::fromLatin1(c.events));
      EXPECT_EQ(recorder.mirror(), rows(QString::fromLatin1(c.after)));
    } catch (const ListModelError& e) {
      EXPECT_STREQ(*c.after ? "" : c.events, e.what());
      EXPECT_EQ(recorder.events(), "");
      EXPECT_EQ(model->items(), rows("a b c"));
    }
    for (int i = 0; i < model->size(); ++i) EXPECT_EQ(model->indexOf(model->at(i).key), i);
    EXPECT_TRUE(checker.messages().isEmpty()) << checker.messages().join('\n').toStdString();
  }
}

TEST(KeyedListModel, FirstOfEachKeyKeepsARepeatedKeysFirstRowUpToTheLimit) {
  struct Case {
    const char* given;
    qsizetype limit;
    const char* kept;
  };
  const Case cases[] = {
      {"", -1, ""},
      {"a b c", -1, "a b c"},
      {"a b:2 a:3 c b:4", -1, "a b:2 c"},
      {"a a:2 a:3", -1, "a"},
      {"a b:2 a:3 c b:4 d", 3, "a b:2 c"},  // a repeat does not count towards the limit
      {"a b c", 5, "a b c"},
      {"a b c", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.given) + " limit " + std::to_string(c.limit));
    const QList<Row> kept = firstOfEachKey(rows(QString::fromUtf8(c.given)), &Row::key, c.limit);
    EXPECT_EQ(kept, rows(QString::fromUtf8(c.kept)));
    auto model = makeModel();
    model->setItems(kept);  // fit for the model as it is
    EXPECT_EQ(shown(*model), kept);
  }
}

TEST(KeyedListModel, RolesAreTheDeclaredNamesAndUnknownRolesOrRowsReadAsNothing) {
  auto model = makeModel();
  model->setItems(rows("a:x"));
  const auto names = model->roleNames();
  EXPECT_EQ(names.size(), 2);
  EXPECT_EQ(names.value(kKeyRole), "key");
  EXPECT_EQ(names.value(kValueRole), "value");
  EXPECT_EQ(model->index(0, 0).data(kValueRole).toString(), "x");
  EXPECT_FALSE(model->index(0, 0).data(Qt::UserRole + 3).isValid());
  EXPECT_FALSE(model->index(0, 0).data(Qt::DisplayRole).isValid());
  EXPECT_FALSE(model->index(1, 0).data(kKeyRole).isValid());
}

namespace {

// Pages answered by the test: each request waits until answer() or fail().
class FakePages {
 public:
  Model::PageLoader loader() {
    return [this](QString cursor) -> QCoro::Task<ListPage<Row>> {
      asked << cursor;
      Promise<ListPage<Row>> p;
      pending_.push_back(p);
      co_return co_await p;
    };
  }
  void answer(const QString& items, std::optional<QString> next) {
    take().resolve(ListPage<Row>{rows(items), std::move(next)});
  }
  void fail(const char* what) { take().reject(std::make_exception_ptr(std::runtime_error(what))); }
  bool waiting() const { return !pending_.empty(); }
  QStringList asked;

 private:
  Promise<ListPage<Row>> take() {
    auto p = pending_.front();
    pending_.erase(pending_.begin());
    return p;
  }
  std::vector<Promise<ListPage<Row>>> pending_;
};

}  // namespace

TEST(KeyedListPages, PagesAppendByKeyOneAtATimeUntilTheLastOne) {
  CheckerLog checker;
  FakePages pages;
  auto model = makeModel();
  QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
  EXPECT_FALSE(model->canFetchMore({}));  // no loader
  model->setItems(rows("a b"));
  model->setPageLoader(pages.loader(), "c1");
  Recorder recorder(*model);
  ASSERT_TRUE(model->canFetchMore({}));

  model->fetchMore({});
  EXPECT_TRUE(model->fetching());
  EXPECT_FALSE(model->canFetchMore({}));
  model->fetchMore({});  // no second request while one loads
  EXPECT_EQ(pages.asked, QStringList{"c1"});

  // A row already shown is updated where it is; the others go at the end.
  pages.answer("b:2 c d", "c2");
  EXPECT_EQ(recorder.events(), "insert 2+2; change 1+1");
  EXPECT_EQ(model->items(), rows("a b:2 c d"));
  EXPECT_FALSE(model->fetching());
  ASSERT_TRUE(model->canFetchMore({}));

  recorder.clear();
  model->fetchMore({});
  pages.answer("e", std::nullopt);
  EXPECT_EQ(pages.asked, (QStringList{"c1", "c2"}));
  EXPECT_EQ(recorder.events(), "insert 4+1");
  EXPECT_EQ(recorder.mirror(), rows("a b:2 c d e"));
  EXPECT_FALSE(model->canFetchMore({}));
  EXPECT_FALSE(model->hasMorePages());
  model->fetchMore({});
  EXPECT_FALSE(pages.waiting());
  EXPECT_TRUE(checker.messages().isEmpty()) << checker.messages().join('\n').toStdString();
}

TEST(KeyedListPages, AFailedPageKeepsTheRowsAndTheCursorAndWaitsForARetry) {
  FakePages pages;
  auto model = makeModel();
  model->setItems(rows("a"));
  model->setPageLoader(pages.loader(), "c1");
  Recorder recorder(*model);
  int pagingSignals = 0;
  QObject::connect(model.get(), &KeyedListModelBase::pagingChanged, [&] { ++pagingSignals; });

  model->fetchMore({});
  pages.fail("server unavailable");
  EXPECT_EQ(model->items(), rows("a"));
  EXPECT_EQ(recorder.events(), "");
  EXPECT_EQ(model->pageError(), "server unavailable");
  EXPECT_FALSE(model->fetching());
  EXPECT_FALSE(model->canFetchMore({}));  // a view does not retry by itself
  EXPECT_TRUE(model->hasMorePages());
  EXPECT_EQ(pagingSignals, 2);

  // A page that repeats a key fails as a whole.
  model->fetchMore({});
  EXPECT_EQ(model->pageError(), "");
  pages.answer("b c b", "c2");
  EXPECT_EQ(model->pageError(), "two rows share the key \"b\" (rows 0 and 2)");
  EXPECT_EQ(model->items(), rows("a"));

  model->fetchMore({});
  pages.answer("b", std::nullopt);
  EXPECT_EQ(pages.asked, (QStringList{"c1", "c1", "c1"}));
  EXPECT_EQ(model->items(), rows("a b"));
  EXPECT_EQ(model->pageError(), "");
  EXPECT_FALSE(model->canFetchMore({}));
}

TEST(KeyedListPages, APageThatArrivesAfterANewLoaderOrTheModelIsDropped) {
  FakePages pages;
  auto model = makeModel();
  model->setPageLoader(pages.loader(), "old");
  model->fetchMore({});
  model->setPageLoader(pages.loader(), "new");
  EXPECT_TRUE(model->canFetchMore({}));
  pages.answer("late", "stale");
  EXPECT_TRUE(model->items().isEmpty());
  model->fetchMore({});
  EXPECT_EQ(pages.asked, (QStringList{"old", "new"}));

  model.reset();
  pages.answer("gone", std::nullopt);  // nothing left to touch
}

namespace {

struct Entry {
  int id;
  QString name;
  bool operator==(const Entry&) const = default;
};
const StateProvider<QList<Entry>> entriesProvider("entries", [](Ref&) { return QList<Entry>{{1, "one"}, {2, "two"}}; });

}  // namespace

TEST(ListBinding, TheModelFollowsTheProviderAndAProjectionOfIt) {
  ProviderContainer c;
  KeyedListModel<Entry, int> model([](const Entry& e) { return e.id; }, {listRole("name", &Entry::name)});
  KeyedListModel<Entry, int> named([](const Entry& e) { return e.id; }, {listRole("name", &Entry::name)});
  auto sub = bindList(c, entriesProvider, model);
  auto onlyNamedT = bindList(c,
                             select(entriesProvider,
                                    [](const QList<Entry>& all) {
                                      QList<Entry> out;
                                      for (const Entry& e : all) {
                                        if (e.name.startsWith('t')) out.append(e);
                                      }
                                      return out;
                                    }),
                             named);
  EXPECT_EQ(model.size(), 2);
  EXPECT_EQ(named.items(), (QList<Entry>{{2, "two"}}));

  Recorder recorder(model);
  c.readNotifier(entriesProvider).setState({{2, "two"}, {3, "three"}, {1, "one"}});
  EXPECT_EQ(recorder.events(), "move 0+1>2; insert 1+1");
  EXPECT_EQ(named.items(), (QList<Entry>{{2, "two"}, {3, "three"}}));

  // A repeated key is refused: the rows stay and the refusal is reported.
  QStringList reported;
  auto previous = setUnhandledErrorHook(
      [&](std::exception_ptr e, const QString& context) { reported << context + ": " + describeError(e); });
  c.readNotifier(entriesProvider).setState({{4, "four"}, {4, "four"}});
  setUnhandledErrorHook(previous);
  EXPECT_EQ(model.size(), 3);
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported[0].contains("entries")) << reported[0].toStdString();
  EXPECT_TRUE(reported[0].contains("two rows share the key \"4\"")) << reported[0].toStdString();

  sub.cancel();
  c.readNotifier(entriesProvider).setState({});
  EXPECT_EQ(model.size(), 3);
  EXPECT_EQ(named.size(), 0);
}
