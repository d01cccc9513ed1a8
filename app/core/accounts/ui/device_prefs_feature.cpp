// The device's own preferences in the settings: the appearance page (system, light or dark)
// and the sounds page with the keypad tones switch. The appearance entry names the current mode.
#include "app/core/accounts/device_prefs.h"
#include "app/core/accounts/ui/device_prefs_state.h"
#include "app/platform/screens/screen_states.h"
#include "app/registry/feature_registry.h"

TARN_SCREEN_STATE(DevicePrefsSection) { return new tarn::core::DevicePrefsState(); }

TARN_FEATURE(devicePrefs) {
  r.addRoute({QStringLiteral("/settings/appearance"), QStringLiteral("qrc:/Tarn/Core/ThemeModePage.qml"), false});
  r.addRoute({QStringLiteral("/settings/sounds"), QStringLiteral("qrc:/Tarn/Core/SoundsPage.qml"), false});
  r.settingsRows().add(
      {QStringLiteral("open-sounds"), QStringLiteral("app.me.sounds_title"), QStringLiteral("/settings/sounds"), 21});
  tarn::shell::SettingsEntry theme{QStringLiteral("settings-theme"), QStringLiteral("app.settings.appearance.theme"),
                                   QStringLiteral("/settings/appearance"), 22};
  theme.subtitleKey = [](tarn::platform::ProviderContainer& c) {
    return QStringLiteral("app.settings.appearance.") +
           tarn::core::themeModeName(c.read(tarn::core::themeModeProvider));
  };
  r.settingsRows().add(std::move(theme));
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{
        {QStringLiteral("app.settings.appearance.theme"), QStringLiteral("Appearance")},
        {QStringLiteral("app.settings.appearance.system"), QStringLiteral("System")},
        {QStringLiteral("app.settings.appearance.light"), QStringLiteral("Light")},
        {QStringLiteral("app.settings.appearance.dark"), QStringLiteral("Dark")},
        {QStringLiteral("app.me.sounds_title"), QStringLiteral("Sounds")},
        {QStringLiteral("app.settings.audio.keypad_tones"), QStringLiteral("Keypad tones")},
        {QStringLiteral("app.settings.audio.keypad_tones_hint"),
         QStringLiteral("Play a tone for each key of the keypad")},
    };
  });
}
