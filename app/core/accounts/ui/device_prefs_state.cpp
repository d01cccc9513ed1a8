#include "app/core/accounts/ui/device_prefs_state.h"

namespace tarn::core {

DevicePrefsState::DevicePrefsState(QObject* parent) : ScreenState(QStringLiteral("DevicePrefsScreen"), parent) {}

DevicePrefsState::~DevicePrefsState() { end(); }

QStringList DevicePrefsState::themeModes() {
  return {themeModeName(ThemeMode::system), themeModeName(ThemeMode::light), themeModeName(ThemeMode::dark)};
}

void DevicePrefsState::onStart() {
  watch(themeModeProvider, [this](const ThemeMode& mode) {
    if (mode == mode_) return;
    mode_ = mode;
    emit changed();
  });
  watch(keypadTonesProvider, [this](const bool& on) {
    if (on == keypadTones_) return;
    keypadTones_ = on;
    emit changed();
  });
}

bool DevicePrefsState::chooseThemeMode(const QString& name) {
  const std::optional<ThemeMode> mode = themeModeFromName(name);
  if (!mode || !isShown()) return false;
  container().readNotifier(themeModeProvider).setThemeMode(*mode);
  return true;
}

void DevicePrefsState::setKeypadTones(bool on) {
  if (isShown()) container().readNotifier(keypadTonesProvider).setKeypadTones(on);
}

}  // namespace tarn::core
