#pragma once
// The console's quick actions for the operating system (night mode, who is on a call): the
// actions whose tab the grants allow (no system scopes), published as "key=label|key=label"
// whenever that text changes, and cleared when the publisher ends. The bridge to the system is
// a provider; this desktop host has none (null), so nothing is sent. Bridge failures are
// ignored. Threading: event loop only.

#include "app/admin/people/console/admin_gate.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>

namespace tarn::admin {

class AdminQuickActionBridge {
 public:
  virtual ~AdminQuickActionBridge() = default;
  virtual void publish(const QString& actions) = 0;
  virtual void clear() = 0;
};

// None on this host.
extern const platform::Provider<std::shared_ptr<AdminQuickActionBridge>> adminQuickActionBridgeProvider;

using QuickActionLabel = std::function<QString(const QString& key)>;
QString adminQuickActionsText(const PermissionState& state, const QuickActionLabel& label);

class AdminQuickActionPublisher {
 public:
  AdminQuickActionPublisher(platform::ProviderContainer& container, QuickActionLabel label);
  ~AdminQuickActionPublisher();
  const QString& lastPublished() const { return last_; }
  // What a change of the grants runs.
  void publish(const PermissionState& state);

 private:
  std::shared_ptr<AdminQuickActionBridge> bridge_;
  QuickActionLabel label_;
  QString last_;
  bool published_ = false;
  platform::Subscription subscription_;
};

}  // namespace tarn::admin
