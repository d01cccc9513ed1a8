#pragma once
// nextSignal(obj, &T::signal): awaits the next emission of one of obj's own signals, or obj's
// end, whichever comes first.
//
//   const std::optional<bool> yes = co_await nextSignal(this, &Sheet::answered);
//   if (!yes) co_return;  // the sheet went away unanswered
//
// The result holds the signal's arguments (none: std::monostate, one: that value, several: a
// tuple), or nothing when obj was destroyed first (or was already gone). A plain qCoro(obj,
// signal) never resumes once obj is gone, so the waiting frame (and what it holds) would stay
// suspended forever. After the signal the coroutine continues on the next turn of the event
// loop (never inside the emitter's call); when obj is destroyed meanwhile, or before any
// emission, it continues at once from obj's destructor, with obj's QPointers already null.
// Only for objects of the awaiting coroutine's own thread.

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <variant>

namespace tarn::platform {

namespace detail {

template <typename... Args>
struct SignalValue {
  using type = std::tuple<std::remove_cvref_t<Args>...>;
};
template <typename Arg>
struct SignalValue<Arg> {
  using type = std::remove_cvref_t<Arg>;
};
template <>
struct SignalValue<> {
  using type = std::monostate;
};

template <typename Signal>
struct SignalOf;
template <typename R, typename C, typename... Args>
struct SignalOf<R (C::*)(Args...)> {
  using Value = typename SignalValue<Args...>::type;
};

}  // namespace detail

template <typename T, typename Signal>
class NextSignal {
 public:
  using Value = typename detail::SignalOf<Signal>::Value;

  NextSignal(T* obj, Signal signal) : obj_(obj), signal_(signal), state_(std::make_shared<State>()) {}
  // Movable (the connections hold the shared state, not the awaiter).
  NextSignal(NextSignal&&) noexcept = default;
  NextSignal& operator=(NextSignal&&) = delete;
  ~NextSignal() {
    // A frame destroyed while it waits is never resumed.
    if (!state_) return;
    state_->waiter = {};
    state_->drop();
  }

  bool await_ready() const noexcept { return obj_.isNull(); }

  void await_suspend(std::coroutine_handle<> waiter) {
    state_->waiter = waiter;
    std::weak_ptr<State> weak = state_;
    T* obj = obj_.data();
    state_->onSignal = QObject::connect(
        obj, signal_, obj,
        [weak, obj](const auto&... args) {
          const std::shared_ptr<State> s = weak.lock();
          if (!s || s->value) return;
          s->value.emplace(args...);
          QObject::disconnect(s->onSignal);
          // Posted to obj: dropped with it, and then its destructor resumes instead.
          QMetaObject::invokeMethod(
              obj,
              [weak] {
                if (const std::shared_ptr<State> later = weak.lock()) later->resume();
              },
              Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    state_->onEnd = QObject::connect(obj, &QObject::destroyed, [weak] {
      if (const std::shared_ptr<State> s = weak.lock()) s->resume();
    });
  }

  std::optional<Value> await_resume() { return std::move(state_->value); }

 private:
  struct State {
    std::coroutine_handle<> waiter;
    std::optional<Value> value;
    QMetaObject::Connection onSignal;
    QMetaObject::Connection onEnd;
    void drop() {
      QObject::disconnect(onSignal);
      QObject::disconnect(onEnd);
    }
    void resume() {
      if (!waiter) return;
      const std::coroutine_handle<> h = waiter;
      waiter = {};
      drop();
      h.resume();
    }
  };

  QPointer<T> obj_;
  Signal signal_;
  std::shared_ptr<State> state_;
};

template <typename T, typename Signal>
NextSignal<T, Signal> nextSignal(T* obj, Signal signal) {
  return NextSignal<T, Signal>(obj, signal);
}

}  // namespace tarn::platform
