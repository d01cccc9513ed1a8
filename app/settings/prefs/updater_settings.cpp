/*
 * Reads the updater's settings from the host into a provider and shows them in a section that can
 * also start an update check. The notifier begins with defaults, loads after its build, and
 * publishes both values together with the loaded flag. A toggle goes from the section to the
 * notifier, which changes the state before the host has answered; a failure makes the section load
 * again.
 */
#include "app/settings/prefs/updater_settings.h"

#include "app/core/accounts/update_check.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/channels/updater_bridge.h"
#include "app/platform/screens/screen_states.h"

namespace tarn::settings {

UpdaterSettings UpdaterSettingsNotifier::build(platform::Ref&) {
  // Started after the build: a host that answers at once must not set the state inside it.
  platform::deferred(alive(), [this] { platform::detach(load(), QStringLiteral("[settings] updater settings")); });
  // The defaults have loaded false, so the section's switch is not changeable until load() has
  // ended.
  return {};
}

QCoro::Task<void> UpdaterSettingsNotifier::load() {
  // The notifier can go away during an await. The guard is a local of the coroutine, so it can be
  // tested before state() or setStateIfChanged is touched again.
  const platform::AliveGuard guard = alive();
  const std::shared_ptr<const platform::UpdaterBridge> updater = ref().read(platform::updaterBridgeProvider);
  UpdaterSettings read = state();
  try {
    QCoro::Task<bool> automatic = updater->getAutomaticChecks();
    read.automatic = co_await std::move(automatic);
    QCoro::Task<bool> managed = updater->isAutomaticChecksManaged();
    read.managed = co_await std::move(managed);
  } catch (...) {
    platform::noteHandledFailure("settings", "the updater's settings were not read; the defaults hold");
    if (!guard) co_return;
    // Drops a half-finished read: if automatic came back false and the managed call then failed,
    // automatic returns to the value in the state.
    read = state();
  }
  if (!guard) co_return;
  // Set after a failed read too, otherwise the switch would stay locked on a host that does not
  // answer.
  read.loaded = true;
  setStateIfChanged(read);
}

QCoro::Task<void> UpdaterSettingsNotifier::setAutomatic(bool on) {
  // A managed setting ends the call quietly: no state change, no host call and no error.
  if (state().managed) co_return;
  UpdaterSettings next = state();
  next.automatic = on;
  setStateIfChanged(next);
  const std::shared_ptr<const platform::UpdaterBridge> updater = ref().read(platform::updaterBridgeProvider);
  QCoro::Task<void> sending = updater->setAutomaticChecks(on);
  // A host failure is rethrown here to the caller, with the new value already in the state.
  co_await std::move(sending);
}

const platform::NotifierProvider<UpdaterSettingsNotifier> updaterSettingsProvider(
    QStringLiteral("updaterSettingsProvider"));

DesktopUpdaterSectionState::DesktopUpdaterSectionState(QObject* parent)
    : ScreenState(QStringLiteral("DesktopUpdaterSection"), parent) {}

DesktopUpdaterSectionState::~DesktopUpdaterSectionState() { end(); }

QString DesktopUpdaterSectionState::hintKey() const {
  return settings_.managed ? QStringLiteral("app.desktop.update.managed")
                           : QStringLiteral("app.desktop.update.automatic_hint");
}

void DesktopUpdaterSectionState::onStart() {
  watch(updaterSettingsProvider, [this](const UpdaterSettings& s) {
    settings_ = s;
    emit changed();
  });
}

void DesktopUpdaterSectionState::setAutomatic(bool on) {
  if (!isShown() || !changeable()) return;
  QCoro::Task<void> setting = container().readNotifier(updaterSettingsProvider).setAutomatic(on);
  applyWhileShown(
      std::move(setting), [] {},
      [this](const std::exception_ptr&) {
        // The host refused: the switch shows the host's setting again.
        platform::detach(container().readNotifier(updaterSettingsProvider).load(),
                         QStringLiteral("[settings] updater settings"));
      });
}

void DesktopUpdaterSectionState::checkNow() {
  // One check at a time. Both callbacks below clear checking_, which this test relies on to let
  // the next check start.
  if (!isShown() || checking_) return;
  checking_ = true;
  emit changed();
  QCoro::Task<QString> checking = core::checkForAppUpdates(container());
  applyWhileShown(
      std::move(checking),
      [this](const QString& key) {
        checking_ = false;
        emit changed();
        // An empty key means there is nothing to tell the user, so only the busy mark is cleared.
        if (!key.isEmpty()) emit notice(key);
      },
      [this](const std::exception_ptr&) {
        checking_ = false;
        emit changed();
        emit notice(QStringLiteral("app.appupdate.check_failed"));
      });
}

}  // namespace tarn::settings

TARN_SCREEN_STATE(DesktopUpdaterSection) { return new tarn::settings::DesktopUpdaterSectionState(); }
