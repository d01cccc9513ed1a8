#pragma once
// firstOfEachKey(items, key, limit): a list the server may name a record twice in, made fit
// for KeyedListModel::setItems (which refuses a repeated key): the first item of each key,
// in their order, and at most `limit` of them (no limit when negative; a repeat does not
// count towards it).
//
//   rows_->setItems(platform::firstOfEachKey(std::move(rows), &Row::key, 5));

#include <QtCore/QList>
#include <QtCore/QSet>

#include <functional>
#include <type_traits>
#include <utility>

namespace tarn::platform {

template <typename T, typename KeyFn>
QList<T> firstOfEachKey(QList<T> items, KeyFn&& key, qsizetype limit = -1) {
  using K = std::decay_t<std::invoke_result_t<KeyFn&, const T&>>;
  QSet<K> seen;
  qsizetype kept = 0;
  for (qsizetype i = 0; i < items.size() && (limit < 0 || kept < limit); ++i) {
    K k = std::invoke(key, std::as_const(items[i]));
    if (seen.contains(k)) continue;
    seen.insert(std::move(k));
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  items.resize(kept);
  return items;
}

}  // namespace tarn::platform
