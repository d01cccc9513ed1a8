#pragma once
// ShellStatus: what the shell's status strip and gates show (Shell.status in QML): whether the
// account's server can be reached, the outbox, why the sign-in stays in memory only, the update
// offer (a mandatory one covers the app while no call is live) and whether a call is under way.
// `changed` says any of the first changed; `callUnderWayChanged` the last.
// Threading: event loop only.

#include "app/platform/async/subscription.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarn::core {
class ConnectivityWatcher;
class NetStateController;
class OfflineServices;
class OutboxStatus;
}  // namespace tarn::core
namespace tarn::platform {
class ProviderContainer;
}  // namespace tarn::platform

namespace tarn::shell {

class AppShell;

class ShellStatus : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the shell")
  Q_MOC_INCLUDE("app/core/offline/outbox_status.h")
  // The outbox's counts and retry (OutboxStatus: waiting, failed, retry(id), retryFailed()).
  Q_PROPERTY(tarn::core::OutboxStatus* outbox READ outbox CONSTANT)
  // Whether the account's server can be reached: "online", "reconnecting" or "offline".
  Q_PROPERTY(QString netState READ netStateName NOTIFY changed)
  // The text key of why this run keeps its sign-in in memory only; empty while the key store works.
  Q_PROPERTY(QString storeNotice READ storeNotice NOTIFY changed)
  // A mandatory update offer while no call is live: the gate covers the app.
  Q_PROPERTY(bool mandatoryUpdate READ mandatoryUpdate NOTIFY changed)
  Q_PROPERTY(QString updateVersion READ updateVersion NOTIFY changed)
  Q_PROPERTY(QString updateUrl READ updateUrl NOTIFY changed)

 public:
  explicit ShellStatus(AppShell& shell);
  ~ShellStatus() override;

  core::NetStateController& netState() const { return *net_; }
  core::OfflineServices& offline() const { return *offline_; }
  core::OutboxStatus* outbox() const { return outbox_; }
  QString netStateName() const;
  QString storeNotice() const { return storeNotice_; }
  bool mandatoryUpdate() const { return mandatoryUpdate_; }
  QString updateVersion() const { return updateVersion_; }
  QString updateUrl() const { return updateUrl_; }
  // Whether a call of the phone rings or runs (the app lock leaves the window to it).
  bool callUnderWay() const { return callUnderWay_; }
  Q_INVOKABLE void openUpdateLink() const;
  // "Later" on an optional offer: it is not offered again for a while.
  Q_INVOKABLE void snoozeUpdate();

  // Follows the system's network reachability from now on (loading its backend asks the system
  // bus, so the entry point calls this once the window is up). Later calls do nothing.
  void watchConnectivity();
  // Follows the run's container: the update check and the call state for the gate, the returns
  // online it counts.
  void follow(platform::ProviderContainer& container);
  // Stops following the container (it may go first).
  void forget();

 signals:
  void changed();
  void callUnderWayChanged();

 private:
  // The key store fell back to memory, or saved again (the notice goes).
  void noteMemoryOnly(const QString& noticeKey);
  void noteStored();
  void followUpdateGate();
  void setCallUnderWay(bool live);

  AppShell& shell_;
  std::unique_ptr<core::NetStateController> net_;
  std::unique_ptr<core::ConnectivityWatcher> connectivity_;
  std::shared_ptr<core::OfflineServices> offline_;  // the account services keep it too
  core::OutboxStatus* outbox_ = nullptr;            // a child
  platform::ProviderContainer* container_ = nullptr;
  QString storeNotice_;
  bool mandatoryUpdate_ = false;
  QString updateVersion_;
  QString updateUrl_;
  bool callUnderWay_ = false;
  platform::Subscription updateSubscription_;
  platform::Subscription callLiveSubscription_;
  platform::Subscription updateForeground_;
};

}  // namespace tarn::shell
