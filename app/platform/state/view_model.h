#pragma once
// QML bridge: view-models that show provider values as Q_PROPERTYs.
//
// A ViewModel finds its container at first use: the one set with setContainer(), else the
// nearest QObject ancestor marked with attachContainer() (a scope such as an account scope),
// else the default container the entry point installed. WatchedValue<T> backs one property:
//
//   Q_PROPERTY(QString server READ server NOTIFY serverChanged)
//   QString server() const { return server_.get(); }
//   WatchedValue<QString> server_{this, &MyVm::serverChanged};
//   void start() { server_.watch(container(), serverBaseUrlProvider); }
//
// The change signal is emitted only when the value differs (== where the type has one).
// Subscriptions end when the WatchedValue / ViewModel is destroyed (or release() is called),
// so a destroyed screen keeps nothing alive; auto-dispose providers then go away.

#include "app/platform/state/provider.h"

#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <vector>

namespace tarn::platform {

class ViewModel : public QObject {
  Q_OBJECT

 public:
  explicit ViewModel(QObject* parent = nullptr);
  ~ViewModel() override;

  // Throws ProviderError when no container can be found.
  ProviderContainer& container();
  void setContainer(ProviderContainer* container) { container_ = container; }

  static void setDefaultContainer(ProviderContainer* container);
  static ProviderContainer* defaultContainer();
  // Marks scopeObject so that view-models below it (QObject parents, or the visual parents of an
  // item without one) use container.
  static void attachContainer(QObject* scopeObject, ProviderContainer* container);
  // The same for a scope the view-models that pick it keep alive: it ends after the last of them
  // (and its other owners), so a page's parts may end in any order.
  static void attachContainer(QObject* scopeObject, const std::shared_ptr<ProviderContainer>& container);
  static ProviderContainer* containerFor(const QObject* object);

  // Calls onValue(value) now and on each change until this view-model is destroyed.
  template <typename P, typename F>
  void watch(const P& p, F onValue) {
    auto& c = container();
    onValue(c.read(p));
    subscriptions_.push_back(c.listen(p, [onValue](const typename P::Value& v) mutable { onValue(v); }));
  }
  // Ends every subscription taken through watch().
  void releaseSubscriptions() { subscriptions_.clear(); }

 private:
  // Declared first: a scope this view-model keeps ends after its subscriptions.
  std::shared_ptr<ProviderContainer> keep_;
  ProviderContainer* container_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

template <typename T>
class WatchedValue {
 public:
  template <typename Owner>
  WatchedValue(Owner* owner, void (Owner::*changed)(), T initial = T())
      : value_(std::move(initial)), emit_([owner, changed] { (owner->*changed)(); }) {}

  const T& get() const { return value_; }

  // Follows p (or select(p, f)) from now on; replaces an earlier watch.
  template <typename P>
  void watch(ProviderContainer& c, const P& p) {
    subscription_.cancel();
    assign(c.read(p));
    subscription_ = c.listen(p, [this](const T& v) { assign(v); });
  }
  void release() { subscription_.cancel(); }

 private:
  void assign(const T& v) {
    if constexpr (std::equality_comparable<T>) {
      if (v == value_) return;
    }
    value_ = v;
    emit_();
  }
  T value_;
  std::function<void()> emit_;
  Subscription subscription_;
};

}  // namespace tarn::platform
