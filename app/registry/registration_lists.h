#pragma once
// What the registry's parts share: keeping one registration per key, and listing by order.

#include <algorithm>
#include <utility>
#include <vector>

namespace tarn::shell::detail {

// A later registration of the same key takes the earlier one's place.
template <typename T, typename Key>
void replaceOrAppend(std::vector<T>& list, T value, Key key) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const T& e) { return key(e) == key(value); });
  if (it != list.end())
    *it = std::move(value);
  else
    list.push_back(std::move(value));
}

// By order, then id.
template <typename T>
std::vector<T> byOrder(std::vector<T> list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const T& a, const T& b) { return a.order != b.order ? a.order < b.order : a.id < b.id; });
  return list;
}

}  // namespace tarn::shell::detail
