#pragma once
// The state behind the appearance and sounds pages: the device's theme mode and keypad tones as
// the holders have them, and the user's choices handed to them (which apply at once and are
// stored). A mode the page does not know is refused and changes nothing.
// Threading: event loop only.

#include "app/core/accounts/device_prefs.h"
#include "app/platform/screens/screen_state.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarn::core {

class DevicePrefsState : public platform::ScreenState {
  Q_OBJECT
  // "system", "light" or "dark".
  Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)
  // The modes in the order the page lists them.
  Q_PROPERTY(QStringList themeModes READ themeModes CONSTANT)
  Q_PROPERTY(bool keypadTones READ keypadTones NOTIFY changed)

 public:
  explicit DevicePrefsState(QObject* parent = nullptr);
  ~DevicePrefsState() override;

  QString themeMode() const { return themeModeName(mode_); }
  static QStringList themeModes();
  bool keypadTones() const { return keypadTones_; }

  // False, and nothing changes, for a name that is not a mode.
  Q_INVOKABLE bool chooseThemeMode(const QString& name);
  Q_INVOKABLE void setKeypadTones(bool on);

 signals:
  void changed();

 protected:
  void onStart() override;

 private:
  ThemeMode mode_ = ThemeMode::system;
  bool keypadTones_ = true;
};

}  // namespace tarn::core
