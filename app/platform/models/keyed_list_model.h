#pragma once
// KeyedListModel<T, K>: the list model a screen shows. Rows are values of T, each with a key
// (K, unique in the list); setItems(list) compares the new list with the shown rows by key and
// tells the views only what happened: rows removed, moved, inserted, and rows whose value
// changed (==). Delegates of untouched rows stay as they are.
//
//   struct Contact { QString id; QString name; bool online = false; bool operator==(const Contact&) const = default; };
//   KeyedListModel<Contact> contacts([](const Contact& c) { return c.id; },
//                                    {listRole("contactId", &Contact::id), listRole("name", &Contact::name),
//                                     listRole("online", &Contact::online)});
//   contacts.setItems(list);  // QML: Repeater { model: contacts; delegate: Row { required property string name } }
//
// Roles are declared once, by name and a reader of T; they are numbered from Qt::UserRole + 1
// in the order given. A list with a repeated key is refused (ListModelError) and the rows stay.
//
// One row in a long list: setRow(from, to, value) gives the row at `from` a new value of the
// same key and, when `to` differs, moves it there (its row after the move). The views hear of
// one move and one change; nothing else of the list is compared or hashed (the key index is
// rebuilt the next time a key is looked up).
//
// Rows added at one place: insertItems(first, items) puts `items` in before row `first` (at the
// end when it is the size); the views hear of one insertion, and the shown rows are neither
// compared nor copied.
//
// Cursor pages: setPageLoader(loader, cursor) makes canFetchMore() true; fetchMore() (views
// call it at the end of the list) asks the loader for the page at the cursor. Its rows are
// merged by key (a row already shown is updated in place, the others appended), its next
// cursor becomes the cursor, and no next cursor ends the pages. One page at a time. A failed
// page keeps the rows and the cursor, and shows its error in pageError; canFetchMore() stays
// false until fetchMore() is called again (a retry), so a view does not retry by itself.
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/async/detach.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarn::platform {

// A list the model cannot show as given (a repeated key), or a change made while the model
// is telling the views about the previous one.
struct ListModelError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// The type-independent part: the views' interface, the diff and the page state. The values
// live in KeyedListModel<T, K>, which applies each step of the diff to its rows.
class KeyedListModelBase : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(bool fetching READ fetching NOTIFY pagingChanged)
  Q_PROPERTY(QString pageError READ pageError NOTIFY pagingChanged)

 public:
  explicit KeyedListModelBase(QList<QByteArray> roleNames, QObject* parent = nullptr);
  ~KeyedListModelBase() override;

  QHash<int, QByteArray> roleNames() const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  bool fetching() const { return fetching_; }
  // The last page's failure ("" when it loaded).
  const QString& pageError() const { return pageError_; }
  bool hasMorePages() const { return cursor_.has_value(); }

 signals:
  void pagingChanged();

 protected:
  // Tells the views of `count` rows put in before row `first`; `store` puts them in.
  void applyInsert(int first, int count, const std::function<void()>& store);
  // Applies the plan for `source` (see plan()) with the hooks below between the model's signals.
  void applyDiff(const std::vector<int>& source);
  // Moves row `from` to row `to` (counted after the move), between the model's move signals.
  void applyMove(int from, int to);
  // Tells the views that row `row` changed.
  void announceChange(int row);
  // The incoming list has the shown keys in the shown order; `changed` rows (ascending) differ.
  void applyChanges(const std::vector<int>& changed);
  void startPages(std::optional<QString> cursor);
  // For the page task: whether its page is still the one asked for, then the page's next
  // cursor or its failure (the cursor stays).
  bool pageCurrent(Generation::Value generation) const { return fetching_ && pages_.isCurrent(generation); }
  void pageDone(std::optional<QString> next);
  void pageFailed(const QString& error);
  bool applying() const { return applying_; }

  // The rows side: each storage step is called between its begin and end signals.
  virtual void eraseStored(int first, int count) = 0;
  virtual void moveStored(int first, int count, int destination) = 0;
  virtual void insertStored(int first, int count) = 0;             // copies new rows first.. of the incoming list
  virtual bool storedDiffers(int shownRow, int newRow) const = 0;  // before any step
  virtual void adoptIncoming() = 0;  // takes the incoming list whole (it equals the rows but for changed values)
  virtual void adoptChanged(const std::vector<int>& changed) = 0;  // the same keys in the same order
  virtual void loadPage(const QString& cursor, Generation::Value generation) = 0;

  Lifetime lifetime_;

 private:
  struct Step {
    enum Kind { remove, move, insert, change } kind;
    int first;
    int count;
    int destination;  // move: the row before which the rows go, counted before the move
  };
  // The steps that turn `shownCount` rows into the new list, in the order applied and as the
  // signals report them: removals (last rows first), moves (fewest: rows outside a longest
  // increasing run; neighbours moved together), insertions, changes. source[i] is the shown
  // row that new row i keeps (same key), or -1 for a new row; each shown row appears at most
  // once. changed(i) tells whether kept row i has a different value.
  static std::vector<Step> plan(int shownCount, const std::vector<int>& source,
                                const std::function<bool(int)>& changed);

  QList<QByteArray> roles_;
  std::optional<QString> cursor_;
  bool fetching_ = false;
  bool failed_ = false;
  QString pageError_;
  Generation pages_;
  bool applying_ = false;
};

template <typename T>
struct ListRole {
  QByteArray name;
  std::function<QVariant(const T&)> read;
};

// A role that reads one member: listRole("login", &Account::login).
template <typename T, typename M>
ListRole<T> listRole(QByteArray name, M T::*member) {
  return {std::move(name), [member](const T& v) { return QVariant::fromValue(v.*member); }};
}

template <typename T>
struct ListPage {
  QList<T> items;
  std::optional<QString> next;  // the following page's cursor; none after the last page
};

template <typename T, typename K = QString>
requires std::equality_comparable<T> && std::equality_comparable<K>
class KeyedListModel : public KeyedListModelBase {
 public:
  using KeyOf = std::function<K(const T&)>;
  using PageLoader = std::function<QCoro::Task<ListPage<T>>(QString cursor)>;

  KeyedListModel(KeyOf key, std::vector<ListRole<T>> roles, QObject* parent = nullptr)
      : KeyedListModelBase(namesOf(roles), parent), key_(std::move(key)), roles_(std::move(roles)) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.parent().isValid() || index.row() >= rows_.size()) return {};
    const auto r = static_cast<size_t>(role - Qt::UserRole - 1);
    if (role <= Qt::UserRole || r >= roles_.size()) return {};
    return roles_[r].read(rows_[index.row()]);
  }

  const QList<T>& items() const { return rows_; }
  const T& at(int row) const { return rows_.at(row); }
  int size() const { return static_cast<int>(rows_.size()); }
  // The row of the key, or -1.
  int indexOf(const K& key) const { return shownIndex().value(key, -1); }

  // Gives the row at `from` the value `value`, which has the row's key, and moves it to row `to`
  // (counted after the move; `from` keeps its place). Throws ListModelError (rows kept) for a
  // row outside the list or another key.
  void setRow(int from, int to, T value) {
    if (applying()) throw ListModelError("list model changed while it reports a change");
    if (from < 0 || from >= rows_.size() || to < 0 || to >= rows_.size())
      throw ListModelError("setRow: a row outside the list");
    if (!(key_(rows_[from]) == key_(value))) throw ListModelError("setRow: the value has another key");
    if (from != to) {
      applyMove(from, to);
      indexStale_ = true;
    }
    if (rows_[to] == value) return;
    rows_[to] = std::move(value);
    announceChange(to);
  }

  // Shows `items`, telling the views only what differs. Throws ListModelError (rows kept)
  // when two items share a key.
  void setItems(QList<T> items) {
    if (applying()) throw ListModelError("list model changed while it reports a change");
    incoming_ = &items;
    struct Clear {
      const QList<T>*& p;
      ~Clear() { p = nullptr; }
    } clear{incoming_};
    // The usual case first: the same keys in the same order, some values changed.
    if (items.size() == rows_.size()) {
      std::vector<int> changed;
      bool sameKeys = true;
      // Read only: a write access would copy a list the caller shares.
      for (qsizetype i = 0; i < items.size() && sameKeys; ++i) {
        const T& shownRow = rows_.at(i);
        const T& newRow = items.at(i);
        if (shownRow == newRow) continue;
        sameKeys = key_(shownRow) == key_(newRow);
        changed.push_back(static_cast<int>(i));
      }
      if (sameKeys) {
        applyChanges(changed);
        return;
      }
    }
    std::vector<K> keys;
    keys.reserve(items.size());
    for (const T& item : items) keys.push_back(key_(item));
    QHash<K, int> next = keyIndex(keys);
    std::vector<int> source(items.size(), -1);
    const QHash<K, int>& shown = shownIndex();
    for (size_t i = 0; i < keys.size(); ++i) source[i] = shown.value(keys[i], -1);
    applyDiff(source);
    index_ = std::move(next);
    indexStale_ = false;
  }

  // Puts `items` in before row `first` (the size: after the last row). Throws ListModelError
  // (rows kept) for a row outside the list or a key that is shown or repeated.
  void insertItems(int first, QList<T> items) {
    if (applying()) throw ListModelError("list model changed while it reports a change");
    if (first < 0 || first > rows_.size()) throw ListModelError("insertItems: a row outside the list");
    if (items.isEmpty()) return;
    std::vector<K> keys;
    keys.reserve(items.size());
    for (const T& item : items) keys.push_back(key_(item));
    keyIndex(keys);  // a repeated key throws
    const QHash<K, int>& shown = shownIndex();
    for (const K& key : keys)
      if (shown.contains(key))
        throw ListModelError(
            QStringLiteral("the key \"%1\" is shown already").arg(QVariant::fromValue(key).toString()).toStdString());
    const int count = static_cast<int>(items.size());
    const bool atEnd = first == rows_.size();
    applyInsert(first, count, [&] {
      if (atEnd) {
        rows_.append(std::move(items));
        return;
      }
      QList<T> out;
      out.reserve(rows_.size() + count);
      out.append(rows_.sliced(0, first));
      out.append(std::move(items));
      out.append(rows_.sliced(first));
      rows_ = std::move(out);
    });
    if (atEnd) {
      for (size_t i = 0; i < keys.size(); ++i) index_.insert(keys[i], first + static_cast<int>(i));
    } else {
      indexStale_ = true;
    }
  }

  // Pages from now on come from `loader`, starting at `cursor`; a page still loading is dropped.
  void setPageLoader(PageLoader loader, QString cursor = {}) {
    loader_ = std::move(loader);
    startPages(std::move(cursor));
  }

 protected:
  void eraseStored(int first, int count) override { rows_.remove(first, count); }
  void moveStored(int first, int count, int destination) override {
    auto b = rows_.begin();
    if (destination < first) {
      std::rotate(b + destination, b + first, b + first + count);
    } else {
      std::rotate(b + first, b + first + count, b + destination);
    }
  }
  void insertStored(int first, int count) override {
    if (first == rows_.size()) {
      rows_.append(incoming_->sliced(first, count));
      return;
    }
    QList<T> out;
    out.reserve(rows_.size() + count);
    out.append(rows_.sliced(0, first));
    out.append(incoming_->sliced(first, count));
    out.append(rows_.sliced(first));
    rows_ = std::move(out);
  }
  bool storedDiffers(int shownRow, int newRow) const override { return !(rows_[shownRow] == (*incoming_)[newRow]); }
  void adoptIncoming() override { rows_ = *incoming_; }
  void adoptChanged(const std::vector<int>& changed) override {
    // A list the caller keeps is not shared: the caller's next edit of it would copy it whole.
    if (incoming_->isDetached()) {
      rows_ = *incoming_;
      return;
    }
    for (const int row : changed) rows_[row] = (*incoming_)[row];
  }

  void loadPage(const QString& cursor, Generation::Value generation) override {
    detach(runPage(this, lifetime_.guard(), loader_, cursor, generation), QStringLiteral("[list] page"));
  }

 private:
  static QList<QByteArray> namesOf(const std::vector<ListRole<T>>& roles) {
    QList<QByteArray> names;
    for (const auto& r : roles) names.append(r.name);
    return names;
  }

  // The shown rows' keys by row (rebuilt after setRow moved rows).
  const QHash<K, int>& shownIndex() const {
    if (indexStale_) {
      index_.clear();
      index_.reserve(rows_.size());
      for (qsizetype i = 0; i < rows_.size(); ++i) index_.insert(key_(rows_[i]), static_cast<int>(i));
      indexStale_ = false;
    }
    return index_;
  }

  static QHash<K, int> keyIndex(const std::vector<K>& keys) {
    QHash<K, int> index;
    index.reserve(static_cast<qsizetype>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
      const auto before = index.size();
      int& slot = index[keys[i]];
      if (index.size() == before) {
        throw ListModelError(QStringLiteral("two rows share the key \"%1\" (rows %2 and %3)")
                                 .arg(QVariant::fromValue(keys[i]).toString())
                                 .arg(slot)
                                 .arg(i)
                                 .toStdString());
      }
      slot = static_cast<int>(i);
    }
    return index;
  }

  // The shown rows with the page's rows merged in by key.
  QList<T> merged(const QList<T>& page) const {
    std::vector<K> keys;
    for (const T& item : page) keys.push_back(key_(item));
    keyIndex(keys);  // a page that repeats a key fails as a whole
    QList<T> out = rows_;
    for (const T& item : page) {
      const int row = indexOf(key_(item));
      if (row >= 0) {
        out[row] = item;
      } else {
        out.append(item);
      }
    }
    return out;
  }

  // A plain function with its arguments by value: nothing of the caller's frame is kept.
  static QCoro::Task<void> runPage(KeyedListModel* self, AliveGuard alive, PageLoader loader, QString cursor,
                                   Generation::Value generation) {
    ListPage<T> page;
    std::exception_ptr error;
    try {
      page = co_await loader(std::move(cursor));
    } catch (...) {
      error = std::current_exception();
    }
    if (!alive || !self->pageCurrent(generation)) co_return;
    if (!error) {
      try {
        self->setItems(self->merged(page.items));
        self->pageDone(std::move(page.next));
        co_return;
      } catch (...) {
        error = std::current_exception();
      }
    }
    self->pageFailed(describeError(error));
  }

  KeyOf key_;
  std::vector<ListRole<T>> roles_;
  QList<T> rows_;
  mutable QHash<K, int> index_;
  mutable bool indexStale_ = false;
  const QList<T>* incoming_ = nullptr;
  PageLoader loader_;
};

}  // namespace tarn::platform
