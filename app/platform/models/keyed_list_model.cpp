#include "app/platform/models/keyed_list_model.h"

#include <algorithm>

namespace tarn::platform {

KeyedListModelBase::KeyedListModelBase(QList<QByteArray> roleNames, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roleNames)) {}

KeyedListModelBase::~KeyedListModelBase() = default;

QHash<int, QByteArray> KeyedListModelBase::roleNames() const {
  QHash<int, QByteArray> names;
  for (qsizetype i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + 1 + static_cast<int>(i), roles_[i]);
  return names;
}

namespace {

// Marks the members of one longest strictly increasing subsequence of `values` (all distinct):
// keep[v] for each value v in it.
std::vector<char> longestIncreasing(const std::vector<int>& values) {
  std::vector<char> keep(values.size(), 0);
  if (values.empty()) return keep;
  std::vector<int> tails;  // tails[k]: position of the smallest last value of a run of length k + 1
  std::vector<int> previous(values.size(), -1);
  for (int p = 0; p < static_cast<int>(values.size()); ++p) {
    auto it = std::lower_bound(tails.begin(), tails.end(), values[p], [&](int at, int v) { return values[at] < v; });
    if (it != tails.begin()) previous[p] = *(it - 1);
    if (it == tails.end()) {
      tails.push_back(p);
    } else {
      *it = p;
    }
  }
  for (int p = tails.back(); p >= 0; p = previous[p]) keep[values[p]] = 1;
  return keep;
}

}  // namespace

std::vector<KeyedListModelBase::Step> KeyedListModelBase::plan(int shownCount, const std::vector<int>& source,
                                                               const std::function<bool(int)>& changed) {
  std::vector<Step> steps;
  const int newCount = static_cast<int>(source.size());

  std::vector<char> kept(shownCount, 0);
  for (int s : source) {
    if (s >= 0) kept[s] = 1;
  }
  for (int i = shownCount - 1; i >= 0;) {
    if (kept[i]) {
      --i;
      continue;
    }
    const int last = i;
    while (i >= 0 && !kept[i]) --i;
    steps.push_back({Step::remove, i + 1, last - i, 0});
  }

  // The kept rows in their shown order, each named by its rank in the new list.
  std::vector<int> compact(shownCount, -1);
  int keptCount = 0;
  for (int i = 0; i < shownCount; ++i) {
    if (kept[i]) compact[i] = keptCount++;
  }
  std::vector<int> ranks(keptCount);
  for (int i = 0, rank = 0; i < newCount; ++i) {
    if (source[i] >= 0) ranks[compact[source[i]]] = rank++;
  }
  std::vector<int> at(keptCount);  // at[rank]: its row now
  for (int p = 0; p < keptCount; ++p) at[ranks[p]] = p;

  // Rows of one longest increasing run stay; each other row goes right after the row before it
  // in the new order, taken in that order (so the rows before it are placed already).
  const std::vector<char> stays = longestIncreasing(ranks);
  for (int rank = 0; rank < keptCount;) {
    if (stays[rank]) {
      ++rank;
      continue;
    }
    const int from = at[rank];
    int count = 1;
    while (rank + count < keptCount && !stays[rank + count] && from + count < keptCount &&
           ranks[from + count] == rank + count)
      ++count;
    const int to = rank == 0 ? 0 : at[rank - 1] + 1;
    if (to != from) {
      steps.push_back({Step::move, from, count, to});
      int low = 0;
      int high = 0;
      if (to < from) {
        std::rotate(ranks.begin() + to, ranks.begin() + from, ranks.begin() + from + count);
        low = to;
        high = from + count;
      } else {
        std::rotate(ranks.begin() + from, ranks.begin() + from + count, ranks.begin() + to);
        low = from;
        high = to;
      }
      for (int p = low; p < high; ++p) at[ranks[p]] = p;
    }
    rank += count;
  }

  for (int i = 0; i < newCount;) {
    if (source[i] >= 0) {
      ++i;
      continue;
    }
    const int first = i;
    while (i < newCount && source[i] < 0) ++i;
    steps.push_back({Step::insert, first, i - first, 0});
  }

  for (int i = 0; i < newCount;) {
    if (source[i] < 0 || !changed(i)) {
      ++i;
      continue;
    }
    const int first = i;
    while (i < newCount && source[i] >= 0 && changed(i)) ++i;
    steps.push_back({Step::change, first, i - first, 0});
  }
  return steps;
}

namespace {

struct Applying {
  explicit Applying(bool& flag) : flag_(flag) { flag_ = true; }
  ~Applying() { flag_ = false; }
  bool& flag_;
};

}  // namespace

void KeyedListModelBase::applyDiff(const std::vector<int>& source) {
  const auto steps = plan(rowCount(), source, [&](int i) { return storedDiffers(source[i], i); });
  Applying applying(applying_);
  bool adopted = false;
  for (const Step& s : steps) {
    const int last = s.first + s.count - 1;
    switch (s.kind) {
      case Step::remove:
        beginRemoveRows(QModelIndex(), s.first, last);
        eraseStored(s.first, s.count);
        endRemoveRows();
        break;
      case Step::move:
        beginMoveRows(QModelIndex(), s.first, last, QModelIndex(), s.destination);
        moveStored(s.first, s.count, s.destination);
        endMoveRows();
        break;
      case Step::insert:
        beginInsertRows(QModelIndex(), s.first, last);
        insertStored(s.first, s.count);
        endInsertRows();
        break;
      case Step::change:
        if (!adopted) adoptIncoming();
        adopted = true;
        emit dataChanged(index(s.first), index(last));
        break;
    }
  }
  // The rows equal the incoming list now; sharing it costs nothing.
  if (!adopted) adoptIncoming();
}

void KeyedListModelBase::applyInsert(int first, int count, const std::function<void()>& store) {
  Applying applying(applying_);
  beginInsertRows(QModelIndex(), first, first + count - 1);
  store();
  endInsertRows();
}

void KeyedListModelBase::applyMove(int from, int to) {
  Applying applying(applying_);
  // The views count the destination before the move.
  const int destination = to > from ? to + 1 : to;
  beginMoveRows(QModelIndex(), from, from, QModelIndex(), destination);
  moveStored(from, 1, destination);
  endMoveRows();
}

void KeyedListModelBase::announceChange(int row) { emit dataChanged(index(row), index(row)); }

void KeyedListModelBase::applyChanges(const std::vector<int>& changed) {
  Applying applying(applying_);
  adoptChanged(changed);
  for (size_t i = 0; i < changed.size();) {
    const int first = changed[i];
    int last = first;
    while (++i < changed.size() && changed[i] == last + 1) ++last;
    emit dataChanged(index(first), index(last));
  }
}

bool KeyedListModelBase::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && cursor_ && !fetching_ && !failed_;
}

void KeyedListModelBase::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || !cursor_ || fetching_) return;
  fetching_ = true;
  failed_ = false;
  pageError_.clear();
  emit pagingChanged();
  loadPage(*cursor_, pages_.next());
}

void KeyedListModelBase::startPages(std::optional<QString> cursor) {
  pages_.next();  // a page still loading is dropped
  cursor_ = std::move(cursor);
  fetching_ = false;
  failed_ = false;
  pageError_.clear();
  emit pagingChanged();
}

void KeyedListModelBase::pageDone(std::optional<QString> next) {
  cursor_ = std::move(next);
  fetching_ = false;
  emit pagingChanged();
}

void KeyedListModelBase::pageFailed(const QString& error) {
  fetching_ = false;
  failed_ = true;
  pageError_ = error.isEmpty() ? QStringLiteral("unknown error") : error;
  emit pagingChanged();
}

}  // namespace tarn::platform
