#pragma once
// The state container's asynchronous providers: FutureProvider, AsyncNotifierProvider and
// StreamProvider, whose values are AsyncValue<T> (the rules are provider.h's). Included by
// provider.h; include that one.

#include "app/platform/state/provider.h"

namespace tarn::platform {

// Shared by FutureProvider, AsyncNotifierProvider and StreamProvider elements.
template <typename T>
class AsyncElementBase : public Element<AsyncValue<T>> {
 public:
  using Element<AsyncValue<T>>::Element;

  QCoro::Task<T> settled() {
    while (true) {
      this->ensureFresh();
      const AsyncValue<T>* v = this->peek();
      if (v && !v->isLoading()) {
        if (v->hasError()) std::rethrow_exception(v->error());
        co_return v->value();
      }
      Promise<void> waiting = waiters_;
      co_await waiting;  // rejected when the holder is disposed
    }
  }

  // Applies a result of the build that the guard belongs to (dropped when that build ended).
  void complete(const AliveGuard& guard, AsyncValue<T> next) {
    if (!guard) return;
    const AsyncValue<T>* cur = this->peek();
    if (cur) next = next.withPrevious(*cur);
    this->setValue(std::move(next), false);
  }
  void setExternally(AsyncValue<T> next) {
    ++this->futureSerial_;
    this->setValue(std::move(next), false);
  }

 protected:
  void stageLoading() {
    const AsyncValue<T>* cur = this->peek();
    auto l = AsyncValue<T>::loading();
    this->stage(cur ? l.withPrevious(*cur) : l);
  }
  // A build that throws before it returns its task: an error value, previous data kept.
  void stageAsyncError(std::exception_ptr e) {
    const AsyncValue<T>* cur = this->peek();
    auto err = AsyncValue<T>::error(std::move(e));
    this->stage(cur ? err.withPrevious(*cur) : err);
  }
  void drive(QCoro::Task<T> task) {
    auto guard = this->buildGuard();
    auto* self = this;
    [](QCoro::Task<T> t, AliveGuard g, AsyncElementBase* e) -> QCoro::Task<void> {
      std::optional<AsyncValue<T>> result;
      try {
        result = AsyncValue<T>::data(co_await std::move(t));
      } catch (...) {
        result = AsyncValue<T>::error(std::current_exception());
      }
      if (g) e->complete(g, std::move(*result));  // e is gone when the guard is dead
    }(std::move(task), guard, self);
  }
  void afterChange() override {
    const AsyncValue<T>* v = this->peek();
    if (v && !v->isLoading()) {
      auto p = std::exchange(waiters_, Promise<void>());
      p.resolve();
    }
  }
  void onDisposed() override {
    auto p = std::exchange(waiters_, Promise<void>());
    p.reject(std::make_exception_ptr(ProviderError("provider disposed: " + this->provider().name().toStdString())));
  }

 private:
  Promise<void> waiters_;
};

template <typename T>
class FutureElement final : public AsyncElementBase<T> {
 public:
  using Build = std::function<QCoro::Task<T>(Ref&)>;
  FutureElement(const ProviderBase& p, ProviderContainer& owner, Build b)
      : AsyncElementBase<T>(p, owner), build_(std::move(b)) {}

 protected:
  void performBuild(Ref& ref) override {
    ++this->futureSerial_;
    this->stageLoading();
    this->drive(runBuild(build_, this->sharedRef()));
  }

 private:
  // The frame keeps the closure and the Ref alive while the build runs, even past disposal.
  static QCoro::Task<T> runBuild(Build build, std::shared_ptr<Ref> ref) { co_return co_await build(*ref); }
  Build build_;
};

template <typename T>
class FutureProvider final : public BuiltProvider<FutureElement<T>, std::function<QCoro::Task<T>(Ref&)>> {
  using Base = BuiltProvider<FutureElement<T>, std::function<QCoro::Task<T>(Ref&)>>;

 public:
  using Value = AsyncValue<T>;
  using Data = T;
  using ElementType = AsyncElementBase<T>;
  using typename Base::Build;
  FutureProvider(QString name, Build build, Retention retention = Retention::kept)
      : Base(std::move(name), std::move(build), retention) {}
  Override overrideWithValue(T v) const {
    return this->overrideWith([v](Ref&) -> QCoro::Task<T> { co_return v; });
  }
};

template <typename S>
class AsyncNotifier {
 public:
  using State = S;
  AsyncNotifier() = default;
  AsyncNotifier(const AsyncNotifier&) = delete;
  AsyncNotifier& operator=(const AsyncNotifier&) = delete;
  virtual ~AsyncNotifier() = default;
  // The state is loading (with the previous data) until this task completes.
  virtual QCoro::Task<S> build(Ref& ref) = 0;

  AsyncValue<S> state() const {
    auto* v = element_ ? element_->peek() : nullptr;
    return v ? *v : AsyncValue<S>::loading();
  }
  // Replaces the state and notifies (always). setError keeps the previous data.
  void setState(AsyncValue<S> s) { element_->setExternally(std::move(s)); }
  void setData(S s) { setState(AsyncValue<S>::data(std::move(s))); }
  void setError(std::exception_ptr e) {
    auto cur = state();
    setState(AsyncValue<S>::error(std::move(e)).withPrevious(cur));
  }
  void setLoading() { setState(AsyncValue<S>::loading().withPrevious(state())); }
  Ref& ref() const { return element_->ref(); }
  // As Notifier::alive().
  AliveGuard alive() const { return lifetime_.guard(); }

 private:
  template <typename, typename>
  friend class NotifierHolder;
  Lifetime lifetime_;
  AsyncElementBase<S>* element_ = nullptr;
};

template <typename N>
class AsyncNotifierElement final : public NotifierHolder<AsyncElementBase<typename N::State>, N> {
 public:
  using NotifierHolder<AsyncElementBase<typename N::State>, N>::NotifierHolder;

 protected:
  void performBuild(Ref& ref) override {
    N& notifier = this->builtNotifier();
    ++this->futureSerial_;
    this->stageLoading();
    try {
      this->drive(notifier.build(ref));
    } catch (...) {
      this->stageAsyncError(std::current_exception());
    }
  }
};

template <typename N>
class AsyncNotifierProvider final : public BuiltProvider<AsyncNotifierElement<N>, std::function<std::unique_ptr<N>()>> {
  using Base = BuiltProvider<AsyncNotifierElement<N>, std::function<std::unique_ptr<N>()>>;

 public:
  using NotifierType = N;
  using Data = typename N::State;
  using Value = AsyncValue<Data>;
  using ElementType = AsyncNotifierElement<N>;
  using typename Base::Build;
  explicit AsyncNotifierProvider(QString name,
                                 Retention retention = Retention::kept) requires std::default_initializable<N>
      : AsyncNotifierProvider(
            std::move(name), [] { return std::make_unique<N>(); }, retention) {}
  AsyncNotifierProvider(QString name, Build factory, Retention retention = Retention::kept)
      : Base(std::move(name), std::move(factory), retention) {}
};

// Feeds a StreamProvider; events after the build was released are dropped.
template <typename T>
class StreamSink {
 public:
  StreamSink(AsyncElementBase<T>* e, AliveGuard g) : element_(e), guard_(std::move(g)) {}
  void add(T v) const { element_->complete(guard_, AsyncValue<T>::data(std::move(v))); }
  void addError(std::exception_ptr e) const { element_->complete(guard_, AsyncValue<T>::error(std::move(e))); }
  bool isAlive() const { return guard_.isAlive(); }

 private:
  AsyncElementBase<T>* element_;
  AliveGuard guard_;
};

template <typename T>
class StreamElement final : public AsyncElementBase<T> {
 public:
  using Build = std::function<void(Ref&, StreamSink<T>)>;
  StreamElement(const ProviderBase& p, ProviderContainer& owner, Build b)
      : AsyncElementBase<T>(p, owner), build_(std::move(b)) {}

 protected:
  void performBuild(Ref& ref) override {
    ++this->futureSerial_;
    this->stageLoading();
    try {
      build_(ref, StreamSink<T>(this, this->buildGuard()));
    } catch (...) {
      this->stageAsyncError(std::current_exception());
    }
  }

 private:
  Build build_;
};

template <typename T>
class StreamProvider final : public BuiltProvider<StreamElement<T>, std::function<void(Ref&, StreamSink<T>)>> {
  using Base = BuiltProvider<StreamElement<T>, std::function<void(Ref&, StreamSink<T>)>>;

 public:
  using Value = AsyncValue<T>;
  using Data = T;
  using ElementType = AsyncElementBase<T>;
  using typename Base::Build;
  StreamProvider(QString name, Build build, Retention retention = Retention::kept)
      : Base(std::move(name), std::move(build), retention) {}
};

}  // namespace tarn::platform
