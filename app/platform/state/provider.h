#pragma once
// The state container: providers, notifiers, families, watch / read / listen / select.
//
// A provider is a global, immutable *identity* plus a build step; its value lives in an
// *element* inside a ProviderContainer, created at the first read. Kinds:
//   Provider<T>                 value computed by build(Ref&) -> T
//   NotifierProvider<N>         N : Notifier<S>; S build(Ref&), then N's methods setState();
//                               one N per element, kept across rebuilds (alive() guards async methods)
//   StateProvider<T>            a Notifier<T> whose build gives the initial value
//   FutureProvider<T>           build(Ref&) -> Task<T>; value AsyncValue<T>
//   AsyncNotifierProvider<N>    N : AsyncNotifier<S>; Task<S> build(Ref&); value AsyncValue<S>
//   StreamProvider<T>           build(Ref&, StreamSink<T>); value AsyncValue<T> (loading until
//                               the first event); the build wires sources and registers their release
//   Family<Arg, P>              family(arg) -> the same provider P for equal args (std::map key)
// Inside a build, Ref::watch(p) reads and records a dependency; Ref::read(p) reads once;
// Ref::listen(p, cb) calls cb(previous, next) on each change (optionally at once); select(p, f)
// watches or listens to a projection and wakes only when f's result changes (==).
//
// Deterministic rebuild rule (everything is synchronous, on the event loop thread):
//  1. A build runs at the first read, then again after a provider it watches changed.
//  2. When a watched provider changes, the holder is marked dirty and *released at once*:
//     its onDispose callbacks, ref.listen subscriptions and kept resources are released in
//     registration order, and its dependencies are dropped. A read of a dirty holder rebuilds
//     it first, so nobody sees a stale value.
//  3. Before the operation that caused the change returns (setState, invalidate, a read or an
//     async completion), every dirty holder that something watches or listens to is rebuilt,
//     lowest depth first (depth = 1 + deepest dependency; ties by creation order), so a
//     holder rebuilds once per change and after all it depends on. A dirty holder that nobody
//     observes is rebuilt lazily at its next read.
//  4. A rebuilt value notifies watchers and listeners only when it differs (== where the
//     type has one). Notifier::setState always notifies; setStateIfChanged() compares first.
//  5. Auto-dispose holders are disposed at the next event-loop turn after the last watcher
//     or listener went (or after a read that did not subscribe); kept holders live as long as
//     their container. A container disposes its holders dependents first.
//  6. An async build can run on after its holder was released (rebuilt or disposed): its
//     late result is dropped; code after a co_await checks ref.isAlive() (a notifier: an
//     alive() guard taken before the co_await) before it touches anything; a Ref whose holder
//     is gone throws ProviderError instead of reaching freed memory.
//  7. A build that throws stores the error: reads rethrow it, watchers rebuild (and rethrow),
//     listeners get ListenOptions::onError. A listener that throws is reported to the
//     unhandled-error hook (app/platform/async/detach.h); the others still run.
// Overrides and scopes: a container is made with a list of overrides (p.overrideWith(build),
// p.overrideWithValue(v), p.fresh(), family.overrideWith(maker), family.fresh()). A child
// container (ProviderContainer(parent, overrides)) owns elements only for the providers it
// overrides; every other provider resolves in the nearest ancestor that overrides it, else in
// the root. Reads made by a holder start at the container that owns it, so list in a scope
// every provider that must see the scope's overrides ("fresh" ones included).
// Not thread-safe: one event loop. Destroy child containers before their parent.

#include "app/platform/async/alive.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/promise.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/async_value.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QThread>

#include <QCoro/QCoroTask>

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarn::platform {

class ProviderContainer;
class Ref;
class ElementBase;
template <typename V>
class Element;

// Misuse of the container: a dependency cycle, a read of a disposed holder, setState in build.
struct ProviderError : std::logic_error {
  using std::logic_error::logic_error;
};

enum class Retention { kept, autoDispose };

struct ListenOptions {
  bool fireImmediately = false;  // call once at once with (nullptr, current)
  std::function<void(std::exception_ptr)> onError = {};
};

class ProviderBase {
 public:
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;
  virtual ~ProviderBase() = default;
  const QString& name() const { return name_; }
  bool isAutoDispose() const { return retention_ == Retention::autoDispose; }
  // Identity of the family this provider belongs to, or null.
  const void* family() const { return family_; }
  virtual std::unique_ptr<ElementBase> createElement(ProviderContainer& owner) const = 0;

 protected:
  ProviderBase(QString name, Retention retention) : name_(std::move(name)), retention_(retention) {}

 private:
  template <typename, typename>
  friend class Family;
  QString name_;
  Retention retention_;
  const void* family_ = nullptr;
};

class Override {
 public:
  using Factory = std::function<std::unique_ptr<ElementBase>(const ProviderBase& member, ProviderContainer& owner)>;
  Override(const void* key, Factory make) : key_(key), make_(std::move(make)) {}
  const void* key() const { return key_; }
  const Factory& factory() const { return make_; }

 private:
  const void* key_;
  Factory make_;
};

namespace detail {

// Shared by a container and its children: the dirty queue and the auto-dispose candidates.
class Scheduler {
 public:
  Scheduler();
  ~Scheduler();
  void enqueue(ElementBase* e);
  void dequeue(ElementBase* e);
  void addCandidate(ElementBase* e);
  void enter() { ++batch_; }
  void leave();
  void collectNow();  // disposes unobserved auto-dispose holders (normally deferred)

 private:
  void flush();
  int batch_ = 0;
  bool flushing_ = false;
  bool collectScheduled_ = false;
  std::set<std::tuple<int, std::uint64_t, ElementBase*>> queue_;
  std::vector<std::pair<std::weak_ptr<bool>, ElementBase*>> candidates_;
  std::unique_ptr<QObject> context_;
};

struct Batch {
  explicit Batch(Scheduler& s) : s_(s) { s_.enter(); }
  ~Batch() { s_.leave(); }
  Scheduler& s_;
};

template <typename F, typename V>
void callListener(F& fn, const V* previous, const V& next) {
  if constexpr (std::is_invocable_v<F&, const V*, const V&>) {
    fn(previous, next);
  } else {
    fn(next);
  }
}

template <typename A>
QString argText(const A& a) {
  if constexpr (std::is_convertible_v<A, QString>) {
    return QString(a);
  } else if constexpr (std::is_arithmetic_v<A>) {
    return QString::number(a);
  } else {
    return QStringLiteral("…");
  }
}

}  // namespace detail

// Type-independent part of an element: status, dependencies, release, rebuild.
class ElementBase {
 public:
  ElementBase(const ProviderBase& provider, ProviderContainer& owner);
  virtual ~ElementBase();
  ElementBase(const ElementBase&) = delete;
  ElementBase& operator=(const ElementBase&) = delete;

  const ProviderBase& provider() const { return provider_; }
  ProviderContainer& owner() const { return owner_; }
  Ref& ref() { return *ref_; }
  // Shared so that an async build that outlives its holder still holds a valid (dead) Ref.
  std::shared_ptr<Ref> sharedRef() const { return ref_; }

  // Builds when never built or dirty. Throws ProviderError on a cycle or after disposal.
  void ensureFresh();
  void markDirty();
  void invalidate();
  void dispose();
  bool isDisposed() const { return status_ == Status::disposed; }
  bool isBuilding() const { return status_ == Status::building; }
  bool buildAlive() const { return build_.isAlive() && status_ != Status::disposed; }
  AliveGuard buildGuard() const { return build_.guard(); }
  std::weak_ptr<bool> existsToken() const { return exists_; }
  int depth() const { return depth_; }
  std::uint64_t sequence() const { return seq_; }
  virtual int subscriberCount() const = 0;
  // Bumped at each build (and by an async notifier's own setState): what watchFuture follows.
  std::uint64_t futureSerial() const { return futureSerial_; }

  void addDependency(ElementBase& dep, std::function<void()> unsubscribe);
  void addDisposer(std::function<void()> fn) { disposers_.push_back(std::move(fn)); }
  void maybeCandidate();
  detail::Scheduler& scheduler() const { return *sched_; }

 protected:
  enum class Status { fresh, clean, dirty, building, disposed };
  virtual void performBuild(Ref& ref) = 0;
  virtual void stageError(std::exception_ptr e) = 0;
  virtual void commitBuild(bool first) = 0;
  virtual void onDisposed() {}
  void release();

  Status status_ = Status::fresh;
  std::uint64_t futureSerial_ = 0;

 private:
  friend class detail::Scheduler;
  const ProviderBase& provider_;
  ProviderContainer& owner_;
  std::shared_ptr<bool> exists_ = std::make_shared<bool>(true);  // before ref_, which copies it
  std::shared_ptr<detail::Scheduler> sched_;
  std::shared_ptr<Ref> ref_;
  Lifetime build_;
  std::vector<std::function<void()>> disposers_;
  std::vector<std::pair<ElementBase*, std::function<void()>>> deps_;
  int depth_ = 0;
  std::uint64_t seq_ = 0;
  bool queued_ = false;
  int queuedDepth_ = 0;
  bool rebuildAfterBuild_ = false;
  bool observedWhenDirtied_ = false;
};

// Typed value storage and subscribers.
template <typename V>
class Element : public ElementBase {
 public:
  using Listener = std::function<void(const V* previous, const V& next)>;
  using ErrorListener = std::function<void(std::exception_ptr)>;
  using ElementBase::ElementBase;

  // The value, building first when needed; rethrows a stored build error.
  V current() {
    ensureFresh();
    if (error_) std::rethrow_exception(error_);
    if (!value_) throw ProviderError("provider has no value yet: " + provider().name().toStdString());
    return *value_;
  }
  const V* peek() const { return value_.get(); }
  bool hasError() const { return error_ != nullptr; }
  std::exception_ptr storedError() const { return error_; }

  std::uint64_t subscribe(Listener fn, ErrorListener onError = {}) {
    auto id = nextSub_++;
    subs_.push_back(std::make_shared<Sub>(Sub{id, std::move(fn), std::move(onError)}));
    return id;
  }
  void unsubscribe(std::uint64_t id) {
    for (auto it = subs_.begin(); it != subs_.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->active = false;
        subs_.erase(it);
        break;
      }
    }
    maybeCandidate();
  }
  int subscriberCount() const override { return static_cast<int>(subs_.size()); }

  // A new value from outside a build (notifier setState, async completion).
  void setValue(V v, bool onlyIfChanged) {
    if (isBuilding()) {
      stage(std::move(v));
      return;
    }
    if (status_ == Status::disposed) return;
    detail::Batch batch(scheduler());
    if constexpr (std::equality_comparable<V>) {
      if (onlyIfChanged && value_ && !error_ && *value_ == v) return;
    }
    auto previous = value_;
    value_ = std::make_shared<const V>(std::move(v));
    error_ = nullptr;
    notify(previous);
  }

 protected:
  void stage(V v) {
    pending_.emplace(std::move(v));
    pendingError_ = nullptr;
  }
  void stageError(std::exception_ptr e) override {
    pending_.reset();
    pendingError_ = std::move(e);
  }
  void commitBuild(bool first) override {
    if (pendingError_) {
      error_ = std::exchange(pendingError_, nullptr);
      if (!first) notifyError();
      return;
    }
    if (!pending_) return;
    V v = std::move(*pending_);
    pending_.reset();
    if (first) {
      value_ = std::make_shared<const V>(std::move(v));
      error_ = nullptr;
      afterChange();
      return;
    }
    setValue(std::move(v), true);
  }
  // Runs after each committed change (async kinds settle their waiters here).
  virtual void afterChange() {}

  std::shared_ptr<const V> value_;
  std::exception_ptr error_;

 private:
  struct Sub {
    std::uint64_t id;
    Listener fn;
    ErrorListener onError;
    bool active = true;
  };
  void notify(const std::shared_ptr<const V>& previous) {
    auto next = value_;
    auto subs = subs_;  // callbacks may subscribe and unsubscribe
    for (auto& s : subs) {
      if (!s->active) continue;
      try {
        s->fn(previous.get(), *next);
      } catch (...) {
        reportUnhandled(std::current_exception(), QStringLiteral("listener of ") + provider().name());
      }
    }
    afterChange();
  }
  void notifyError() {
    auto subs = subs_;
    for (auto& s : subs) {
      if (!s->active || !s->onError) continue;
      try {
        s->onError(error_);
      } catch (...) {
        reportUnhandled(std::current_exception(), QStringLiteral("error listener of ") + provider().name());
      }
    }
    afterChange();
  }

  std::optional<V> pending_;
  std::exception_ptr pendingError_;
  std::vector<std::shared_ptr<Sub>> subs_;
  std::uint64_t nextSub_ = 1;
};

// A projection of a provider's value: watch(select(p, f)) / listen(select(p, f), cb).
template <typename P, typename F>
struct Selected {
  const P& provider;
  F fn;
  using Value = std::decay_t<std::invoke_result_t<const F&, const typename P::Value&>>;
  static_assert(std::equality_comparable<Value>, "a selected value must be comparable with ==");
};

template <typename P, typename F>
Selected<P, std::decay_t<F>> select(const P& provider, F&& fn) {
  return {provider, std::forward<F>(fn)};
}

template <typename T>
struct IsSelected : std::false_type {};
template <typename P, typename F>
struct IsSelected<Selected<P, F>> : std::true_type {};

class ProviderContainer {
 public:
  explicit ProviderContainer(std::vector<Override> overrides = {});
  // A scope below parent that owns the overridden providers (see the header comment).
  ProviderContainer(ProviderContainer& parent, std::vector<Override> overrides);
  ~ProviderContainer();
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;

  ProviderContainer* parent() const { return parent_; }

  template <typename P>
  typename P::Value read(const P& p) {
    if constexpr (IsSelected<P>::value) {
      return p.fn(read(p.provider));
    } else {
      detail::Batch batch(*sched_);
      auto& e = element(p);
      auto v = e.current();
      e.maybeCandidate();
      return v;
    }
  }

  // cb(const V* previous, const V& next) or cb(const V& next); keeps the provider alive.
  template <typename P, typename F>
  [[nodiscard]] Subscription listen(const P& p, F cb, ListenOptions options = {});

  template <typename NP>
  typename NP::NotifierType& readNotifier(const NP& p) {
    detail::Batch batch(*sched_);
    auto& e = static_cast<typename NP::ElementType&>(element(p));
    e.ensureFresh();
    auto& n = e.notifier();
    e.maybeCandidate();
    return n;
  }

  // The settled data of an async provider (waits while it loads; throws its error). Keeps
  // the provider alive while waiting; throws ProviderError when it is disposed meanwhile.
  template <typename P>
  QCoro::Task<typename P::Data> future(const P& p) {
    auto keepAlive = listen(p, [](const typename P::Value&) {});
    auto& e = static_cast<typename P::ElementType&>(element(p));
    co_return co_await e.settled();
  }

  // Marks the holder dirty (released at once, rebuilt when observed or at the next read).
  void invalidate(const ProviderBase& p);
  template <typename P>
  typename P::Value refresh(const P& p) {
    invalidate(p);
    return read(p);
  }
  // Whether the provider has a live element in the container that owns it.
  bool exists(const ProviderBase& p) const;
  // Disposes unobserved auto-dispose holders now instead of at the next event-loop turn.
  void collectUnused() { sched_->collectNow(); }

  // Element of p in the container that owns it, created when missing.
  template <typename P>
  Element<typename P::Value>& element(const P& p) {
    return static_cast<Element<typename P::Value>&>(elementBase(p));
  }
  ElementBase& elementBase(const ProviderBase& p);
  ProviderContainer& ownerFor(const ProviderBase& p);
  const ProviderContainer& ownerFor(const ProviderBase& p) const;
  void disposeElement(ElementBase* e);
  const std::shared_ptr<detail::Scheduler>& scheduler() const { return sched_; }

 private:
  const Override* overrideFor(const ProviderBase& p) const;

  ProviderContainer* parent_ = nullptr;
  const QThread* thread_ = QThread::currentThread();
  std::shared_ptr<detail::Scheduler> sched_;
  std::vector<Override> overrides_;
  std::unordered_map<const ProviderBase*, std::unique_ptr<ElementBase>> elements_;
  int children_ = 0;
  bool disposing_ = false;
};

// Handed to builds; a notifier reaches it through ref().
class Ref {
 public:
  Ref(ElementBase& self, std::weak_ptr<bool> exists) : self_(self), exists_(std::move(exists)) {}

  // Reads and records a dependency (allowed while this build is alive, also after a co_await).
  template <typename P>
  typename P::Value watch(const P& p);
  template <typename P>
  typename P::Value read(const P& p) {
    return container().read(p);
  }
  // Listens until this build is released.
  template <typename P, typename F>
  void listen(const P& p, F cb, ListenOptions options = {}) {
    requireAlive("listen");
    auto sub = std::make_shared<Subscription>(container().listen(p, std::move(cb), std::move(options)));
    self_.addDisposer([sub] { sub->cancel(); });
  }
  template <typename NP>
  typename NP::NotifierType& readNotifier(const NP& p) {
    return container().readNotifier(p);
  }
  // The settled data of an async provider, rebuilding this holder when that provider rebuilds.
  template <typename P>
  auto watchFuture(const P& p);
  template <typename P>
  auto readFuture(const P& p) {
    return container().future(p);
  }

  void onDispose(std::function<void()> fn) {
    requireAlive("onDispose");
    self_.addDisposer(std::move(fn));
  }
  // Holds a resource (Timer, Subscription, CancelRegistration, unique_ptr …) until release.
  template <typename R>
  void keep(R resource) {
    requireAlive("keep");
    auto holder = std::make_shared<std::optional<R>>(std::move(resource));
    self_.addDisposer([holder] { holder->reset(); });
  }
  void invalidateSelf() {
    if (exists()) self_.invalidate();
  }
  // False once this build is released (rebuild or disposal).
  AliveGuard alive() const { return exists() ? self_.buildGuard() : AliveGuard(); }
  bool isAlive() const { return exists() && self_.buildAlive(); }
  // The container that resolves this holder's reads (the one that owns it). Throws
  // ProviderError once the holder is gone (an async build that ran on past its disposal).
  ProviderContainer& container() const {
    if (!exists()) throw ProviderError("use of a Ref whose holder was disposed");
    return self_.owner();
  }

 private:
  bool exists() const {
    auto e = exists_.lock();
    return e && *e;
  }
  void requireAlive(const char* what) const {
    if (!isAlive()) throw ProviderError(std::string(what) + " outside a live build");
  }
  ElementBase& self_;
  std::weak_ptr<bool> exists_;
};

// The side every provider kind shares: its element E made from its build B (a build step, or a
// notifier's factory), an override with another one, or a fresh one in a scope.
template <typename E, typename B>
class BuiltProvider : public ProviderBase {
 public:
  using Build = B;
  static std::unique_ptr<ElementBase> makeElement(const ProviderBase& id, ProviderContainer& owner, Build b) {
    return std::make_unique<E>(id, owner, std::move(b));
  }
  std::unique_ptr<ElementBase> createElement(ProviderContainer& owner) const override {
    return makeElement(*this, owner, build_);
  }
  Override overrideWith(Build b) const {
    return Override(this, [b](const ProviderBase& id, ProviderContainer& o) { return makeElement(id, o, b); });
  }
  Override fresh() const { return overrideWith(build_); }

 protected:
  BuiltProvider(QString name, Build build, Retention retention)
      : ProviderBase(std::move(name), retention), build_(std::move(build)) {}

 private:
  Build build_;
};

// ---- value providers ----

template <typename T>
class ValueElement final : public Element<T> {
 public:
  using Build = std::function<T(Ref&)>;
  ValueElement(const ProviderBase& p, ProviderContainer& owner, Build build)
      : Element<T>(p, owner), build_(std::move(build)) {}

 protected:
  void performBuild(Ref& ref) override { this->stage(build_(ref)); }

 private:
  Build build_;
};

template <typename T>
class Provider final : public BuiltProvider<ValueElement<T>, std::function<T(Ref&)>> {
  using Base = BuiltProvider<ValueElement<T>, std::function<T(Ref&)>>;

 public:
  using Value = T;
  using typename Base::Build;
  Provider(QString name, Build build, Retention retention = Retention::kept)
      : Base(std::move(name), std::move(build), retention) {}
  Override overrideWithValue(T v) const {
    return this->overrideWith([v](Ref&) { return v; });
  }
};

// ---- notifiers ----

// The notifier an element of kind Base holds: made by the factory at the first build, kept
// across rebuilds.
template <typename Base, typename N>
class NotifierHolder : public Base {
 public:
  using Factory = std::function<std::unique_ptr<N>()>;
  NotifierHolder(const ProviderBase& p, ProviderContainer& owner, Factory f) : Base(p, owner), factory_(std::move(f)) {}
  N& notifier() {
    this->ensureFresh();
    return *notifier_;
  }

 protected:
  N& builtNotifier() {
    if (!notifier_) {
      notifier_ = factory_();
      notifier_->element_ = this;
    }
    return *notifier_;
  }

 private:
  Factory factory_;
  std::unique_ptr<N> notifier_;
};

template <typename S>
class Notifier {
 public:
  using State = S;
  Notifier() = default;
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;
  virtual ~Notifier() = default;
  // Runs at the first read and after each change of a watched provider; returns the state.
  virtual S build(Ref& ref) = 0;

  // Valid after the first build; throws ProviderError before.
  const S& state() const {
    auto* v = element_ ? element_->peek() : nullptr;
    if (!v) throw ProviderError("notifier state read before its build");
    return *v;
  }
  bool hasState() const { return element_ && element_->peek(); }
  // Replaces the state and notifies watchers and listeners (always).
  void setState(S s) {
    guardSet();
    element_->setValue(std::move(s), false);
  }
  // Replaces and notifies only when the new state differs; true when it did.
  bool setStateIfChanged(S s) requires std::equality_comparable<S> {
    guardSet();
    if (element_->peek() && !element_->hasError() && *element_->peek() == s) return false;
    element_->setValue(std::move(s), false);
    return true;
  }
  Ref& ref() const { return element_->ref(); }
  // False once the notifier is gone (its holder disposed): check it after each co_await
  // in an asynchronous method. ref().alive() also ends at each rebuild.
  AliveGuard alive() const { return lifetime_.guard(); }

 private:
  template <typename, typename>
  friend class NotifierHolder;
  Lifetime lifetime_;
  void guardSet() {
    if (!element_) throw ProviderError("notifier is not attached to a container");
    if (element_->isBuilding()) throw ProviderError("setState inside build; return the state instead");
  }
  Element<S>* element_ = nullptr;
};

template <typename N>
class NotifierElement final : public NotifierHolder<Element<typename N::State>, N> {
 public:
  using NotifierHolder<Element<typename N::State>, N>::NotifierHolder;

 protected:
  void performBuild(Ref& ref) override { this->stage(this->builtNotifier().build(ref)); }
};

// Build is the notifier factory.
template <typename N>
class NotifierProvider : public BuiltProvider<NotifierElement<N>, std::function<std::unique_ptr<N>()>> {
  using Base = BuiltProvider<NotifierElement<N>, std::function<std::unique_ptr<N>()>>;

 public:
  using NotifierType = N;
  using Value = typename N::State;
  using ElementType = NotifierElement<N>;
  using typename Base::Build;
  explicit NotifierProvider(QString name, Retention retention = Retention::kept) requires std::default_initializable<N>
      : NotifierProvider(
            std::move(name), [] { return std::make_unique<N>(); }, retention) {}
  NotifierProvider(QString name, Build factory, Retention retention = Retention::kept)
      : Base(std::move(name), std::move(factory), retention) {}
};

// A notifier whose build gives the initial value; others set it through setState().
template <typename T>
class StateHolder final : public Notifier<T> {
 public:
  explicit StateHolder(std::function<T(Ref&)> initial) : initial_(std::move(initial)) {}
  T build(Ref& ref) override { return initial_(ref); }

 private:
  std::function<T(Ref&)> initial_;
};

template <typename T>
class StateProvider final : public NotifierProvider<StateHolder<T>> {
  using Base = NotifierProvider<StateHolder<T>>;

 public:
  using Build = std::function<T(Ref&)>;  // the initial value
  StateProvider(QString name, Build initial, Retention retention = Retention::kept)
      : Base(std::move(name), factoryFor(initial), retention), initial_(std::move(initial)) {}
  static typename Base::Build factoryFor(Build initial) {
    return [initial] { return std::make_unique<StateHolder<T>>(initial); };
  }
  static std::unique_ptr<ElementBase> makeElement(const ProviderBase& id, ProviderContainer& owner, Build initial) {
    return Base::makeElement(id, owner, factoryFor(std::move(initial)));
  }
  Override overrideWith(Build initial) const {
    return Override(this,
                    [initial](const ProviderBase& id, ProviderContainer& o) { return makeElement(id, o, initial); });
  }
  Override overrideWithValue(T v) const {
    return overrideWith([v](Ref&) { return v; });
  }
  Override fresh() const { return overrideWith(initial_); }

 private:
  Build initial_;
};

// ---- families ----

// family(arg) returns one provider per distinct argument (compared with <), kept for the life
// of the family; its elements follow the family's retention like any provider.
template <typename Arg, typename P>
class Family {
 public:
  using Member = P;
  using Maker = std::function<typename P::Build(const Arg&)>;
  Family(QString name, Maker maker, Retention retention = Retention::kept)
      : name_(std::move(name)), maker_(std::move(maker)), retention_(retention) {}
  Family(const Family&) = delete;
  Family& operator=(const Family&) = delete;

  const P& operator()(const Arg& arg) const {
    auto it = members_.find(arg);
    if (it == members_.end()) {
      auto p = std::make_unique<P>(name_ + "(" + detail::argText(arg) + ")", maker_(arg), retention_);
      p->family_ = this;
      args_.emplace(p.get(), arg);
      it = members_.emplace(arg, std::move(p)).first;
    }
    return *it->second;
  }
  // Every member in the overriding container is built with maker(arg) instead.
  Override overrideWith(Maker maker) const {
    return Override(this, [this, maker](const ProviderBase& member, ProviderContainer& owner) {
      return P::makeElement(member, owner, maker(args_.at(&member)));
    });
  }
  // Every member is local to the overriding container, with the family's own build.
  Override fresh() const { return overrideWith(maker_); }
  const QString& name() const { return name_; }

 private:
  QString name_;
  Maker maker_;
  Retention retention_;
  mutable std::map<Arg, std::unique_ptr<P>> members_;
  mutable std::map<const ProviderBase*, Arg> args_;
};

// ---- template bodies ----

template <typename P, typename F>
Subscription ProviderContainer::listen(const P& p, F cb, ListenOptions options) {
  detail::Batch batch(*sched_);
  if constexpr (IsSelected<P>::value) {
    using R = typename P::Value;
    using V = typename std::decay_t<decltype(p.provider)>::Value;
    auto& e = element(p.provider);
    auto fn = p.fn;
    auto last = std::make_shared<R>(fn(e.current()));
    auto id = e.subscribe(
        [fn, last, cb](const V*, const V& next) mutable {
          R now = fn(next);
          if (now == *last) return;
          R before = std::exchange(*last, now);
          detail::callListener(cb, &before, *last);
        },
        options.onError);
    auto exists = e.existsToken();
    Subscription sub([&e, id, exists] {
      if (!exists.expired()) e.unsubscribe(id);
    });
    if (options.fireImmediately) {
      R now = *last;
      detail::callListener(cb, static_cast<const R*>(nullptr), now);
    }
    return sub;
  } else {
    using V = typename P::Value;
    auto& e = element(p);
    e.ensureFresh();
    auto shared = std::make_shared<F>(std::move(cb));
    auto id = e.subscribe([shared](const V* prev, const V& next) { detail::callListener(*shared, prev, next); },
                          options.onError);
    auto exists = e.existsToken();
    Subscription sub([&e, id, exists] {
      if (!exists.expired()) e.unsubscribe(id);
    });
    if (options.fireImmediately) {
      if (e.hasError()) {
        if (options.onError) options.onError(e.storedError());
      } else if (auto* v = e.peek()) {
        V now = *v;
        detail::callListener(*shared, static_cast<const V*>(nullptr), now);
      }
    }
    return sub;
  }
}

template <typename P>
typename P::Value Ref::watch(const P& p) {
  requireAlive("watch");
  auto& c = container();
  detail::Batch batch(*c.scheduler());
  ElementBase* self = &self_;
  if constexpr (IsSelected<P>::value) {
    using R = typename P::Value;
    using V = typename std::decay_t<decltype(p.provider)>::Value;
    auto& e = c.element(p.provider);
    auto fn = p.fn;
    auto last = std::make_shared<R>(fn(e.current()));
    auto id = e.subscribe(
        [fn, last, self](const V*, const V& next) {
          if (!(fn(next) == *last)) self->markDirty();
        },
        [self](std::exception_ptr) { self->markDirty(); });
    auto exists = e.existsToken();
    self_.addDependency(e, [&e, id, exists] {
      if (!exists.expired()) e.unsubscribe(id);
    });
    return *last;
  } else {
    using V = typename P::Value;
    auto& e = c.element(p);
    // Subscribe before reading so that a build error still leaves the dependency in place.
    e.ensureFresh();
    auto id = e.subscribe([self](const V*, const V&) { self->markDirty(); },
                          [self](std::exception_ptr) { self->markDirty(); });
    auto exists = e.existsToken();
    self_.addDependency(e, [&e, id, exists] {
      if (!exists.expired()) e.unsubscribe(id);
    });
    return e.current();
  }
}

template <typename P>
auto Ref::watchFuture(const P& p) {
  requireAlive("watchFuture");
  auto& c = container();
  using V = typename P::Value;
  auto& e = static_cast<typename P::ElementType&>(c.element(p));
  e.ensureFresh();
  ElementBase* self = &self_;
  auto serial = e.futureSerial();
  ElementBase* dep = &e;
  auto id = e.subscribe([self, serial, dep](const V*, const V&) {
    if (dep->futureSerial() != serial) self->markDirty();
  });
  auto exists = e.existsToken();
  self_.addDependency(e, [&e, id, exists] {
    if (!exists.expired()) e.unsubscribe(id);
  });
  return e.settled();
}

}  // namespace tarn::platform

// The asynchronous kinds (FutureProvider, AsyncNotifierProvider, StreamProvider).
#include "app/platform/state/async_providers.h"
