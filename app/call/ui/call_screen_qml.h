#pragma once
// The call screen's state and the call host's routing as QML types.
#include "app/call/ui/call_screen_state.h"
#include "app/call/ui/desktop_prefs_state.h"
#include "app/shell/app_shell.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::call::ui {

// The shell's texts for the call screens (the shell lives in App, beside these types).
inline void useShellTexts() {
  installAppText([](const QString& key, const QVariantMap& args) {
    const shell::AppShell* app = shell::AppShell::instance();
    return app ? app->text(key, 0, args) : key;
  });
}

class CallScreenStateQml : public CallScreenState {
  Q_OBJECT
  QML_NAMED_ELEMENT(CallScreenState)
 public:
  explicit CallScreenStateQml(QObject* parent = nullptr) : CallScreenState(parent) { useShellTexts(); }
};

class CallRouteFollowerQml : public CallRouteFollower {
  Q_OBJECT
  QML_NAMED_ELEMENT(CallRouteFollower)
 public:
  explicit CallRouteFollowerQml(QObject* parent = nullptr) : CallRouteFollower(parent) { useShellTexts(); }
};

class DesktopPrefsStateQml : public DesktopPrefsState {
  Q_OBJECT
  QML_NAMED_ELEMENT(DesktopPrefsState)
 public:
  explicit DesktopPrefsStateQml(QObject* parent = nullptr) : DesktopPrefsState(parent) {}
};

}  // namespace tarn::call::ui
