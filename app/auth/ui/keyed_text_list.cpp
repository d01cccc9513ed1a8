#include "app/auth/ui/keyed_text_list.h"

#include <algorithm>

namespace tarn::auth {

QVariant KeyedTextList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= items_.size()) return {};
  const KeyedText& item = items_.at(index.row());
  if (role == KeyRole) return item.key;
  if (role == LabelRole || role == Qt::DisplayRole) return item.label;
  return {};
}

QHash<int, QByteArray> KeyedTextList::roleNames() const { return {{KeyRole, "key"}, {LabelRole, "label"}}; }

void KeyedTextList::setItems(const QList<KeyedText>& next) {
  const int before = count();
  auto indexOf = [this](const QString& key, int from) {
    for (int j = from; j < items_.size(); ++j)
      if (items_.at(j).key == key) return j;
    return -1;
  };
  // Rows whose keys are gone leave first.
  for (int i = int(items_.size()) - 1; i >= 0; --i) {
    const QString& key = items_.at(i).key;
    const bool kept = std::any_of(next.cbegin(), next.cend(), [&](const KeyedText& n) { return n.key == key; });
    if (kept) continue;
    beginRemoveRows({}, i, i);
    items_.removeAt(i);
    endRemoveRows();
  }
  // Then, row by row, the wanted key is moved up or inserted, and its label brought up to date.
  for (int i = 0; i < next.size(); ++i) {
    const int at = indexOf(next.at(i).key, i);
    if (at < 0) {
      beginInsertRows({}, i, i);
      items_.insert(i, next.at(i));
      endInsertRows();
      continue;
    }
    if (at != i) {
      beginMoveRows({}, at, at, {}, i);
      items_.move(at, i);
      endMoveRows();
    }
    if (items_.at(i).label != next.at(i).label) {
      items_[i].label = next.at(i).label;
      emit dataChanged(index(i), index(i), {LabelRole});
    }
  }
  if (count() != before) emit countChanged();
}

}  // namespace tarn::auth
