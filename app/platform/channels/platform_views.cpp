#include "app/platform/channels/platform_views.h"

#include <stdexcept>

namespace tarn::platform {

PlatformViews& PlatformViews::instance() {
  static PlatformViews views;
  return views;
}

void PlatformViews::registerViewType(const QString& type, Factory factory) {
  if (factory)
    factories_[type] = std::move(factory);
  else
    factories_.erase(type);
}

bool PlatformViews::hasViewType(const QString& type) const { return factories_.count(type) > 0; }

QQuickItem* PlatformViews::create(const QString& type, int viewId, const QVariantMap& params,
                                  QQuickItem* parent) const {
  const auto it = factories_.find(type);
  if (it == factories_.end()) throw std::runtime_error("no host view of type " + type.toStdString());
  QQuickItem* view = it->second(viewId, params, parent);
  if (!view) throw std::runtime_error("the host made no view of type " + type.toStdString());
  return view;
}

}  // namespace tarn::platform
