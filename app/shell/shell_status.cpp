/*
 * Collects the conditions the shell reports: whether the server is reachable, whether sign-ins can
 * be saved, which update is offered and whether a call is live. The constructor wires up the
 * services that exist without a run. follow() then attaches to the run's container and forget()
 * detaches; without a container the update methods do nothing. Values are compared before they are
 * stored, so signals go out only on a real change.
 */
#include "app/shell/shell_status.h"

#include "app/auth/auth_controller.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/offline_folder.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/accounts/update_check.h"
#include "app/core/offline/net_providers.h"
#include "app/core/offline/net_state.h"
#include "app/core/offline/offline_services.h"
#include "app/core/offline/outbox.h"
#include "app/core/offline/outbox_status.h"
#include "app/core/state/call_presence.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/provider.h"
#include "app/shell/app_shell.h"

#include <QtCore/QPointer>
#include <QtGui/QDesktopServices>

namespace tarn::shell {

namespace {

// An empty key means that there is nothing to report.
QString storeNoticeKey(core::SecureStore::MemoryOnlyCause cause) {
  switch (cause) {
    case core::SecureStore::MemoryOnlyCause::unreadable:
      return QStringLiteral("app.vault.unreadable");
    case core::SecureStore::MemoryOnlyCause::writeFailed:
      return QStringLiteral("app.vault.not_saved");
    case core::SecureStore::MemoryOnlyCause::damaged:
      return QStringLiteral("app.vault.damaged");
    case core::SecureStore::MemoryOnlyCause::none:
      break;
  }
  return {};
}

}  // namespace

ShellStatus::ShellStatus(AppShell& shell) : QObject(&shell), shell_(shell) {
  core::AccountServices& services = shell_.accountServices();
  core::SecureStore& store = shell_.secureStore();
  // The store keeps a sign-in it could not save for the run: the user is told why until it saves.
  store.setOnMemoryOnly([self = QPointer<ShellStatus>(this)](core::SecureStore::MemoryOnlyCause cause) {
    if (!self) return;
    // Queued, so the notice is taken up from the event loop and not in the middle of the store's
    // own call. This object may be gone by then, hence the second check of self.
    QMetaObject::invokeMethod(
        self.data(),
        [self, cause] {
          if (self) self->noteMemoryOnly(storeNoticeKey(cause));
        },
        Qt::QueuedConnection);
  });
  store.setOnStored([self = QPointer<ShellStatus>(this)] {
    if (self) self->noteStored();
  });
  // The probe reads the server address on each run, so a changed address needs no new controller.
  // net_ must exist before offline_, which is built on it, as outbox_ is on offline_.
  net_ = std::make_unique<core::NetStateController>(
      [services = &services] { return core::probeServer(services->serverBaseUrl()); }, platform::systemTimers());
  connect(net_.get(), &core::NetStateController::stateChanged, this, &ShellStatus::changed);
  // Coming back online before follow() or after forget() has no container to go to and is dropped
  // here.
  connect(net_.get(), &core::NetStateController::backOnline, this, [this](int returns) {
    if (container_) container_->readNotifier(core::backOnlineProvider).setState(returns);
  });
  connect(&services, &core::AccountServices::serverBaseUrlChanged, this, [this] {
    // Without a signed-in user a new address starts no probe.
    if (auth::hasUserSession(shell_.auth().state())) net_->startProbe();
  });
  offline_ =
      std::make_shared<core::OfflineServices>(services, *net_, core::defaultOfflineRoot(), platform::systemClock());
  services.setOfflineLayer(offline_);
  outbox_ = new core::OutboxStatus(*offline_, this);
}

// Defined here because the types held by unique_ptr are complete in this file.
ShellStatus::~ShellStatus() = default;

QString ShellStatus::netStateName() const { return types::memberName(net_->state()); }

void ShellStatus::watchConnectivity() {
  // Repeated calls keep the first watcher.
  if (!connectivity_) connectivity_ = std::make_unique<core::ConnectivityWatcher>(*net_);
}

void ShellStatus::noteMemoryOnly(const QString& noticeKey) {
  if (storeNotice_ == noticeKey) return;
  storeNotice_ = noticeKey;
  emit changed();
}

void ShellStatus::noteStored() {
  // Without a standing notice a save is routine and nothing below is needed.
  if (storeNotice_.isEmpty()) return;
  // Must be read before the notice is cleared. After a failed write, for example, it is false: the
  // outbox is written again, but the session is not started.
  const bool wasUnread = storeNotice_ == storeNoticeKey(core::SecureStore::MemoryOnlyCause::unreadable);
  storeNotice_.clear();
  emit changed();
  // What waits to be sent could not be sealed without the store's key: it is written now.
  if (const std::shared_ptr<core::Outbox> outbox = offline_ ? offline_->outbox() : nullptr)
    outbox->setEntries(outbox->entries());
  // The saved accounts were out of reach at the start: their session is looked at now, unless
  // the user signed in meanwhile.
  auth::AuthController& auth = shell_.auth();
  const auto* out = std::get_if<auth::AuthSignedOut>(&auth.state());
  // Each condition rules out disturbing the user: a sign-in in progress, an account being added,
  // or accounts already listed all leave the session as it is.
  if (wasUnread && out && !out->signingIn && !auth.isAdding() &&
      shell_.accountServices().accountList().accounts.isEmpty())
    platform::detach(auth.start(), QStringLiteral("[auth] the saved session"));
}

void ShellStatus::follow(platform::ProviderContainer& container) {
  container_ = &container;
  updateSubscription_ =
      container.listen(core::updateCheckProvider, [this](const core::UpdateCheckState&) { followUpdateGate(); });
  // A call matters twice: it holds back a mandatory update and it drives callUnderWay.
  callLiveSubscription_ = container.listen(types::anyCallLiveProvider, [this](bool live) {
    followUpdateGate();
    setCallUnderWay(live);
  });
  // Takes in what the container already holds, in case nothing changes after the subscriptions are
  // made.
  followUpdateGate();
  setCallUnderWay(container.read(types::anyCallLiveProvider));
  // Captures the container by reference, so forget() must run before the container is destroyed.
  updateForeground_ = platform::AppLifecycleHub::instance().observe([&container](platform::AppLifecycle state) {
    if (state == platform::AppLifecycle::resumed) container.readNotifier(core::updateCheckProvider).foregrounded();
  });
}

void ShellStatus::forget() {
  updateSubscription_ = {};
  callLiveSubscription_ = {};
  callUnderWay_ = false;
  updateForeground_ = {};
  container_ = nullptr;
}

void ShellStatus::setCallUnderWay(bool live) {
  if (live == callUnderWay_) return;
  callUnderWay_ = live;
  emit callUnderWayChanged();
}

// Recomputes everything from the container instead of using the values passed to the listeners, so
// either listener can call it.
void ShellStatus::followUpdateGate() {
  if (!container_) return;
  const core::UpdateCheckState update = container_->read(core::updateCheckProvider);
  const bool live = container_->read(types::anyCallLiveProvider);
  // A live call suspends the mandatory state. If such an offer arrives during a call this is
  // false; when the call ends the listener runs again, it turns true and changed() goes out.
  const bool mandatory = update.hasMandatoryOffer() && !live;
  // No offer, or an offer without a version, gives an empty string; the link is treated the same
  // way.
  const QString version = update.offer ? update.offer->version.value_or(QString()) : QString();
  const std::optional<QUrl> link = update.offer ? core::updateLinkToOpen(*update.offer) : std::nullopt;
  const QString url = link ? link->toString() : QString();
  if (mandatory == mandatoryUpdate_ && version == updateVersion_ && url == updateUrl_) return;
  mandatoryUpdate_ = mandatory;
  updateVersion_ = version;
  updateUrl_ = url;
  emit changed();
}

void ShellStatus::openUpdateLink() const {
  if (!container_) return;
  // Only a web page: the address comes from the server or the store.
  if (const std::optional<QUrl> url = container_->readNotifier(core::updateCheckProvider).updateLink())
    QDesktopServices::openUrl(*url);
}

void ShellStatus::snoozeUpdate() {
  // Only starts the snooze. The fields here change when followUpdateGate() next runs.
  if (!container_) return;
  platform::detach(container_->readNotifier(core::updateCheckProvider).snooze(),
                   QStringLiteral("[shell] snoozing the update offer"));
}

}  // namespace tarn::shell
