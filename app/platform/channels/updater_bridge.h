#pragma once
// The app's side of the host's updater, over the host channel "com.quorvane.velk/updater".
// A host without an updater (this Linux build) answers "not implemented": the check then says
// so through its result, the flags fall back to their defaults, and nothing is shown as an error.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QVariant>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::platform {

class ChannelHub;

inline constexpr const char* kUpdaterChannel = "com.quorvane.velk/updater";

class UpdaterBridge {
 public:
  virtual ~UpdaterBridge() = default;
  // True when the host's updater ran its check, false when the host has none; any other
  // failure reaches the caller.
  virtual QCoro::Task<bool> checkForUpdates() const = 0;
  virtual QCoro::Task<void> setAutomaticChecks(bool on) const = 0;
  virtual QCoro::Task<bool> getAutomaticChecks() const = 0;
  virtual QCoro::Task<bool> isAutomaticChecksManaged() const = 0;
};

class HostUpdaterBridge final : public UpdaterBridge {
 public:
  explicit HostUpdaterBridge(ChannelHub* hub = nullptr) : hub_(hub) {}
  QCoro::Task<bool> checkForUpdates() const override;
  QCoro::Task<void> setAutomaticChecks(bool on) const override;
  QCoro::Task<bool> getAutomaticChecks() const override;
  QCoro::Task<bool> isAutomaticChecksManaged() const override;

 private:
  ChannelHub* hub_;  // the process's hub when null
};

// What the host's answers mean: automatic checks are on unless the host said exactly false;
// they are managed (by the administrator) only when it said exactly true.
bool automaticChecksFrom(const QVariant& answer);
bool automaticChecksManagedFrom(const QVariant& answer);

// One shared HostUpdaterBridge for the container's life; read for each call to the updater.
extern const Provider<std::shared_ptr<const UpdaterBridge>> updaterBridgeProvider;

}  // namespace tarn::platform
