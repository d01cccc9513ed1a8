#pragma once
// The running app's light or dark colours: the device's theme mode (themeModeProvider, "velk.
// theme_mode") where the user chose light or dark, else what the desktop asks for.
//
// SystemColourScheme reads the desktop's wish from the desktop portal's appearance setting
// ("org.freedesktop.appearance" "color-scheme": 1 dark, 2 light, 0 no wish), asked once at start
// (bounded) and followed through its change signal; without a portal, or while it states no wish,
// the application palette decides (a dark window colour means dark), followed on every palette
// change. ThemeFollower applies themeIsDark of both whenever either changes, and once at start.
// Threading: event loop only; both objects end with their parent.

#include "app/core/accounts/device_prefs.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

#include <functional>
#include <optional>

class QPalette;

namespace tarn::core {

bool themeIsDark(ThemeMode mode, bool systemDark);
// The portal's "color-scheme" value: dark, light, or no wish (none) for 0 and anything unknown.
std::optional<bool> portalSchemeIsDark(const QVariant& value);
bool paletteIsDark(const QPalette& palette);

class SystemColourScheme final : public QObject {
  Q_OBJECT
 public:
  explicit SystemColourScheme(QObject* parent = nullptr);
  // Reads the palette now, asks the portal and listens to both.
  void start();
  bool prefersDark() const { return portalDark_.value_or(paletteDark_); }
  // What the two sources said last; each setter tells `changed` only on a change of the result.
  void setPortalWish(std::optional<bool> dark);
  void setPaletteDark(bool dark);

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void portalSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);
  void portalAnswered(const QDBusMessage& reply);

 private:
  void update(const std::function<void()>& change);
  std::optional<bool> portalDark_;
  bool paletteDark_ = false;
};

class ThemeFollower final : public QObject {
  Q_OBJECT
 public:
  using Apply = std::function<void(bool dark)>;
  ThemeFollower(platform::ProviderContainer& container, SystemColourScheme& system, Apply apply,
                QObject* parent = nullptr);
  bool dark() const { return dark_.value_or(false); }

 private:
  void follow();
  platform::ProviderContainer& container_;
  SystemColourScheme& system_;
  Apply apply_;
  platform::Subscription mode_;
  std::optional<bool> dark_;
};

}  // namespace tarn::core
