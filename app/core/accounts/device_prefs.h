#pragma once
// Preferences of the device (secure store keys without an account prefix):
//   "velk.theme_mode"   "light" | "dark" | "system"  (default system)  themeModeProvider
//   "velk.keypad_tones" "1" | "0"                      (default on)      keypadTonesProvider
// (The crash-report opt-in, "velk.crash_opt_in", is read by app/core/crash.)
// The holders start from the default and load the stored value in the background; a choice the
// user made meanwhile wins over the load. Setters persist (a failing write is ignored).
//
// PrefsSync offers and takes the theme, keypad tones and servers over the host channel
// "com.quorvane.velk/prefs_sync" ("readAll", "write" {key, value}; the host calls "changed"
// {keys}). The desktop host has no such channel: every call fails quietly and sync does nothing.
// Records: {"v": value, "t": ms since the epoch}; only "servers", "theme" and "keypad_tones".

#include "app/core/accounts/secure_store.h"
#include "app/platform/async/subscription.h"
#include "app/platform/channels/channels.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {

enum class ThemeMode { system, light, dark };
QString themeModeName(ThemeMode mode);
std::optional<ThemeMode> themeModeFromName(const QString& name);

class ThemeModeNotifier final : public platform::Notifier<ThemeMode> {
 public:
  ThemeMode build(platform::Ref& ref) override;
  void setThemeMode(ThemeMode mode);

 private:
  bool chosen_ = false;
  SecureStore* store_ = nullptr;
};

class KeypadTonesNotifier final : public platform::Notifier<bool> {
 public:
  bool build(platform::Ref& ref) override;
  void setKeypadTones(bool on);

 private:
  bool chosen_ = false;
  SecureStore* store_ = nullptr;
};

extern const platform::NotifierProvider<ThemeModeNotifier> themeModeProvider;
extern const platform::NotifierProvider<KeypadTonesNotifier> keypadTonesProvider;

class PrefsSync {
 public:
  struct Hooks {
    std::function<void(ThemeMode)> setTheme;
    std::function<void(bool)> setKeypadTones;
    std::function<void()> serversChanged;
    std::function<QDateTime()> now;
  };
  PrefsSync(Hooks hooks, platform::ChannelHub& hub);
  ~PrefsSync();

  // Offers the local values that are not defaults when the host has none, then follows it.
  QCoro::Task<void> start(std::optional<ThemeMode> localTheme, std::optional<bool> localKeypadTones);
  QCoro::Task<QHash<QString, QString>> readAll();
  QCoro::Task<void> write(QString key, QString wireText);
  void pushTheme(ThemeMode mode);
  void pushKeypadTones(bool on);
  void apply(const QHash<QString, QString>& records, const QStringList& keys);
  bool isReady() const { return ready_; }

  static QString recordText(const QJsonValue& value, const QDateTime& at);

 private:
  Hooks hooks_;
  platform::ChannelHub& hub_;
  platform::MethodChannel channel_;
  bool ready_ = false;
  std::optional<QString> lastTheme_;
  std::optional<bool> lastKeypadTones_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const platform::Provider<std::shared_ptr<PrefsSync>> prefsSyncProvider;

}  // namespace tarn::core
