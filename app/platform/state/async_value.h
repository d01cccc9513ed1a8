#pragma once
// AsyncValue<T>: the value of an asynchronous provider: loading, data or error.
//
// Loading and error keep the previous data when there was any (hasValue() stays true), so a
// screen keeps showing the last list while it reloads or after a failed refresh.
// value() throws std::logic_error when there is no data; valueOr() does not.

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>

namespace tarn::platform {

template <typename T>
class AsyncValue {
 public:
  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T v) {
    AsyncValue a;
    a.loading_ = false;
    a.value_.emplace(std::move(v));
    return a;
  }
  static AsyncValue error(std::exception_ptr e) {
    AsyncValue a;
    a.loading_ = false;
    a.error_ = std::move(e);
    return a;
  }

  // The same state, carrying previous's data when this one has none.
  AsyncValue withPrevious(const AsyncValue& previous) const {
    AsyncValue a = *this;
    if (!a.value_ && previous.value_) a.value_ = previous.value_;
    return a;
  }

  bool isLoading() const { return loading_; }
  bool hasError() const { return error_ != nullptr; }
  bool hasValue() const { return value_.has_value(); }
  // Settled data: not loading and no error.
  bool isData() const { return !loading_ && !error_; }
  const T& value() const {
    if (!value_) throw std::logic_error("AsyncValue has no data");
    return *value_;
  }
  T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
  const std::optional<T>& maybeValue() const { return value_; }
  std::exception_ptr error() const { return error_; }

  friend bool operator==(const AsyncValue& a, const AsyncValue& b) requires std::equality_comparable<T> {
    return a.loading_ == b.loading_ && a.error_ == b.error_ && a.value_ == b.value_;
  }

 private:
  AsyncValue() = default;
  bool loading_ = true;
  std::optional<T> value_;
  std::exception_ptr error_;
};

}  // namespace tarn::platform
