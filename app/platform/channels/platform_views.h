#pragma once
// Views the host draws inside App's window, by type name ("com.quorvane.velk/map"). The host
// registers a factory per type; a control of App asks for a view with a fresh view id and the
// creation parameters (standard codec values), and talks to it afterwards over the per-view
// method channel the type names. Event loop only; the created item belongs to the parent given.

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <map>

class QQuickItem;

namespace tarn::platform {

class PlatformViews {
 public:
  // Returns the new view, or throws when the host cannot make it.
  using Factory = std::function<QQuickItem*(int viewId, const QVariantMap& params, QQuickItem* parent)>;

  static PlatformViews& instance();

  // An empty factory removes the type.
  void registerViewType(const QString& type, Factory factory);
  bool hasViewType(const QString& type) const;
  // Throws std::runtime_error for an unknown type, and what the factory throws.
  QQuickItem* create(const QString& type, int viewId, const QVariantMap& params, QQuickItem* parent) const;
  // Ids are never reused within a run, so a late call for a gone view reaches no newer one.
  int nextViewId() { return ++lastId_; }

 private:
  std::map<QString, Factory> factories_;
  int lastId_ = 0;
};

}  // namespace tarn::platform
