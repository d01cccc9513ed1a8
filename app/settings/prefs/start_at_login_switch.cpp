/*
 * Mirrors the start-at-login provider in a switch and lets one change run at a time, marked by
 * busy_ from the toggle until finish().
 */
#include "app/settings/prefs/start_at_login_switch.h"

#include "app/desktop/public/start_at_login.h"
#include "app/platform/screens/screen_states.h"

namespace tarn::settings {

StartAtLoginSwitchState::StartAtLoginSwitchState(QObject* parent)
    : ScreenState(QStringLiteral("StartAtLoginSwitch"), parent) {}

StartAtLoginSwitchState::~StartAtLoginSwitchState() { end(); }

void StartAtLoginSwitchState::onStart() {
  watch(desktop::startAtLoginProvider, [this](bool on) {
    on_ = on;
    emit changed();
  });
}

void StartAtLoginSwitchState::set(bool on) {
  // A toggle during a running change is dropped, not queued.
  if (!isShown() || busy_) return;
  busy_ = true;
  emit changed();
  QCoro::Task<void> setting = container().readNotifier(desktop::startAtLoginProvider).set(on);
  // Success and failure both end in finish(); if either skipped it, busy_ would stay set and block
  // later toggles.
  applyWhileShown(
      std::move(setting), [this] { finish(); }, [this](const std::exception_ptr&) { finish(); });
}

void StartAtLoginSwitchState::finish() {
  busy_ = false;
  // The switch shows the re-read value, also when it equals the value before the toggle.
  on_ = container().read(desktop::startAtLoginProvider);
  emit changed();
}

}  // namespace tarn::settings

TARN_SCREEN_STATE(StartAtLoginSwitch) { return new tarn::settings::StartAtLoginSwitchState(); }
