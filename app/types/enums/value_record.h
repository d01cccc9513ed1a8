#pragma once
// Value equality and hashing of immutable records.
//
// Records compare by value: same type and every field equal (lists element by element, in
// order); the hash combines every field in declaration order. A record lists its fields once:
//   struct CaptionLine {
//     CaptionSpeaker speaker; int seq; QString text; bool isFinal; std::optional<QString> language;
//     auto fields() const { return std::tie(speaker, seq, text, isFinal, language); }
//     TARN_VALUE_RECORD(CaptionLine)
//   };
// Field types need operator== and a hash: Qt types, enumerations, WireEnum, SecretText, optionals
// and lists of those, VersionNumber, and other value records.

#include <QtCore/qhashfunctions.h>

#include <cstddef>
#include <optional>
#include <tuple>
#include <vector>

namespace tarn::types {

namespace detail {
constexpr size_t combineHash(size_t seed, size_t h) noexcept {
  return seed ^ (h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

template <class T>
size_t hashOne(const T& v, size_t seed) {
  using ::qHash;
  return qHash(v, seed);
}
template <class T>
size_t hashOne(const std::optional<T>& v, size_t seed) {
  return v ? combineHash(seed, hashOne(*v, seed)) : combineHash(seed, 0x51ed);
}
template <class T>
size_t hashOne(const std::vector<T>& list, size_t seed) {
  size_t h = combineHash(seed, list.size());
  for (const T& item : list) h = combineHash(h, hashOne(item, seed));
  return h;
}
}  // namespace detail

template <class... Fields>
size_t hashFields(size_t seed, const Fields&... fields) {
  size_t h = seed;
  ((h = detail::combineHash(h, detail::hashOne(fields, seed))), ...);
  return h;
}

template <class... Fields>
size_t hashTuple(const std::tuple<Fields...>& fields, size_t seed) {
  return std::apply([seed](const auto&... f) { return hashFields(seed, f...); }, fields);
}

}  // namespace tarn::types

#define TARN_VALUE_RECORD(Type)                                                             \
  friend bool operator==(const Type& a, const Type& b) { return a.fields() == b.fields(); } \
  friend size_t qHash(const Type& r, size_t seed = 0) { return ::tarn::types::hashTuple(r.fields(), seed); }
