#pragma once
// Shared<T>: an optional field of a declared record (record.h) held behind a shared pointer. A
// record with large parts that most of its values lack (a message's card, poll or attachment)
// then costs one pointer per part, and copies of it (lists handed between threads and models)
// share the parts. It reads like std::optional<T>; a change through it copies the part first
// when another record shares it. The reader and writer treat it as std::optional (record_io.h).

#include "app/types/enums/value_record.h"

#include <memory>
#include <optional>
#include <utility>

namespace tarn::core::records {

template <class T>
class Shared {
 public:
  using value_type = T;

  Shared() = default;
  Shared(std::nullopt_t) {}                                       // NOLINT: reads like std::optional
  Shared(T value) : p_(std::make_shared<T>(std::move(value))) {}  // NOLINT
  Shared(const std::optional<T>& value) {                         // NOLINT
    if (value) p_ = std::make_shared<T>(*value);
  }
  Shared(std::optional<T>&& value) {  // NOLINT
    if (value) p_ = std::make_shared<T>(std::move(*value));
  }

  bool has_value() const { return p_ != nullptr; }
  explicit operator bool() const { return p_ != nullptr; }
  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_.get(); }
  T& operator*() { return own(); }
  T* operator->() { return &own(); }
  const T& value() const {
    if (!p_) throw std::bad_optional_access();
    return *p_;
  }
  T& value() {
    if (!p_) throw std::bad_optional_access();
    return own();
  }
  template <class U>
  T value_or(U&& fallback) const {
    return p_ ? *p_ : T(std::forward<U>(fallback));
  }
  template <class... Args>
  T& emplace(Args&&... args) {
    p_ = std::make_shared<T>(std::forward<Args>(args)...);
    return *p_;
  }
  void reset() { p_.reset(); }
  operator std::optional<T>() const { return p_ ? std::optional<T>(*p_) : std::nullopt; }  // NOLINT

  friend bool operator==(const Shared& a, const Shared& b) {
    if (a.p_ == b.p_) return true;
    return a.p_ && b.p_ && *a.p_ == *b.p_;
  }
  friend bool operator==(const Shared& a, std::nullopt_t) { return !a.p_; }
  friend bool operator==(const Shared& a, const T& b) { return a.p_ && *a.p_ == b; }
  friend bool operator==(const Shared& a, const std::optional<T>& b) { return b ? a == *b : !a.p_; }
  // As std::optional<T> hashes, so a record's hash does not change with the holder.
  friend size_t qHash(const Shared& v, size_t seed = 0) {
    return v.p_ ? types::detail::combineHash(seed, types::detail::hashOne(*v.p_, seed))
                : types::detail::combineHash(seed, 0x51ed);
  }

 private:
  // Written through: shared with another record, the part is copied first.
  T& own() {
    if (p_.use_count() > 1) p_ = std::make_shared<T>(*p_);
    return *p_;
  }

  std::shared_ptr<T> p_;
};

}  // namespace tarn::core::records
