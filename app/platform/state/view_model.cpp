#include "app/platform/state/view_model.h"

#include <QtCore/QVariant>

namespace tarn::platform {

namespace {
constexpr const char* kContainerProperty = "_tarn_provider_container";
ProviderContainer* gDefault = nullptr;
}  // namespace

ViewModel::ViewModel(QObject* parent) : QObject(parent) {}

ViewModel::~ViewModel() = default;

ProviderContainer& ViewModel::container() {
  if (!container_) container_ = containerFor(this);
  if (!container_) throw ProviderError("view-model has no provider container");
  return *container_;
}

void ViewModel::setDefaultContainer(ProviderContainer* container) { gDefault = container; }

ProviderContainer* ViewModel::defaultContainer() { return gDefault; }

void ViewModel::attachContainer(QObject* scopeObject, ProviderContainer* container) {
  scopeObject->setProperty(kContainerProperty, QVariant::fromValue(static_cast<void*>(container)));
}

ProviderContainer* ViewModel::containerFor(const QObject* object) {
  for (auto* o = object; o; o = o->parent()) {
    auto v = o->property(kContainerProperty);
    if (v.isValid()) {
      if (auto* c = static_cast<ProviderContainer*>(v.value<void*>())) return c;
    }
  }
  return gDefault;
}

}  // namespace tarn::platform
