#include "app/platform/state/view_model.h"

#include <QtCore/QHash>
#include <QtCore/QVariant>

namespace tarn::platform {

namespace {
constexpr const char* kContainerProperty = "_tarn_provider_container";
ProviderContainer* gDefault = nullptr;
// Scopes that their view-models keep alive, by their address.
QHash<const ProviderContainer*, std::weak_ptr<ProviderContainer>>& sharedScopes() {
  static QHash<const ProviderContainer*, std::weak_ptr<ProviderContainer>> scopes;
  return scopes;
}
}  // namespace

ViewModel::ViewModel(QObject* parent) : QObject(parent) {}

ViewModel::~ViewModel() = default;

ProviderContainer& ViewModel::container() {
  if (!container_) {
    container_ = containerFor(this);
    const auto shared = sharedScopes().constFind(container_);
    if (shared != sharedScopes().constEnd()) keep_ = shared->lock();
  }
  if (!container_) throw ProviderError("view-model has no provider container");
  return *container_;
}

void ViewModel::setDefaultContainer(ProviderContainer* container) { gDefault = container; }

ProviderContainer* ViewModel::defaultContainer() { return gDefault; }

void ViewModel::attachContainer(QObject* scopeObject, ProviderContainer* container) {
  scopeObject->setProperty(kContainerProperty, QVariant::fromValue(static_cast<void*>(container)));
}

void ViewModel::attachContainer(QObject* scopeObject, const std::shared_ptr<ProviderContainer>& container) {
  // Entries of ended scopes go as new ones come: an address may be reused.
  for (auto it = sharedScopes().begin(); it != sharedScopes().end();)
    it = it->expired() ? sharedScopes().erase(it) : std::next(it);
  sharedScopes().insert(container.get(), container);
  attachContainer(scopeObject, container.get());
}

ProviderContainer* ViewModel::containerFor(const QObject* object) {
  // Up the owners; where an object has none (a delegate a view made), up its visual parent.
  const auto next = [](const QObject* o) -> const QObject* {
    if (QObject* owner = o->parent()) return owner;
    return o->property("parent").value<QObject*>();
  };
  for (auto* o = object; o; o = next(o)) {
    auto v = o->property(kContainerProperty);
    if (v.isValid()) {
      if (auto* c = static_cast<ProviderContainer*>(v.value<void*>())) return c;
    }
  }
  return gDefault;
}

}  // namespace tarn::platform
