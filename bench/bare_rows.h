#pragma once
// The floor of a list update: a bare list model told exactly which rows came, went, moved or
// changed, with nothing to compare. A keyed model that finds those rows itself is judged
// against it (a rebuilt list is no floor). No view reads the rows, so `data` gives nothing.
#include <QtCore/QAbstractListModel>
#include <QtCore/QList>

namespace tarn::bench {

template <typename V>
class BareRows : public QAbstractListModel {
 public:
  BareRows() = default;
  explicit BareRows(QList<V> rows) : rows_(std::move(rows)) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  QVariant data(const QModelIndex&, int) const override { return {}; }

  void setRows(QList<V> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  void append(const QList<V>& page) {
    const int at = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), at, at + static_cast<int>(page.size()) - 1);
    rows_.append(page);
    endInsertRows();
  }
  void insert(int row, const V& value) {
    beginInsertRows(QModelIndex(), row, row);
    rows_.insert(row, value);
    endInsertRows();
  }
  void remove(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    rows_.removeAt(row);
    endRemoveRows();
  }
  // `to` as the views count it: the row's place before the move.
  void move(int from, int to) {
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
    rows_.move(from, to > from ? to - 1 : to);
    endMoveRows();
  }
  void set(int row, const V& value) {
    rows_[row] = value;
    emit dataChanged(index(row), index(row));
  }

 private:
  QList<V> rows_;
};

}  // namespace tarn::bench
