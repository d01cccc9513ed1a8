#pragma once
// Guards for results that arrive late.
//
// Lifetime / AliveGuard: a holder owns a Lifetime and hands out AliveGuards; once the
// Lifetime ends (end() or destruction) every guard reads false. Use: "apply the result only
// while the holder is alive".
// Generation: a counter bumped by each new request; a result applies only when the
// generation it started with is still current ("no newer request has started").
//   auto g = gen_.next(); auto v = co_await load(); if (!alive || !gen_.isCurrent(g)) co_return;

#include <cstdint>
#include <memory>

namespace tarn::platform {

class AliveGuard {
 public:
  AliveGuard() = default;  // never alive
  explicit AliveGuard(std::weak_ptr<const bool> flag) : flag_(std::move(flag)) {}
  bool isAlive() const {
    auto f = flag_.lock();
    return f && *f;
  }
  explicit operator bool() const { return isAlive(); }

 private:
  std::weak_ptr<const bool> flag_;
};

class Lifetime {
 public:
  Lifetime() : flag_(std::make_shared<bool>(true)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime() { end(); }
  AliveGuard guard() const { return AliveGuard(flag_); }
  bool isAlive() const { return *flag_; }
  void end() { *flag_ = false; }
  // A new lifetime: guards of the old one stay dead.
  void renew() {
    end();
    flag_ = std::make_shared<bool>(true);
  }

 private:
  std::shared_ptr<bool> flag_;
};

class Generation {
 public:
  using Value = std::uint64_t;
  Value next() { return ++current_; }
  Value current() const { return current_; }
  bool isCurrent(Value g) const { return g == current_; }

 private:
  Value current_ = 0;
};

}  // namespace tarn::platform
