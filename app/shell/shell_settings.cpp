// The shell's own settings entries: the app lock and help. The settings list orders them with
// every feature's entries.
#include "app/registry/feature_registry.h"

TARN_FEATURE(shell_settings) {
  r.settingsRows().add({QStringLiteral("open-app-lock"), QStringLiteral("app.app_lock.settings_title"),
                        QStringLiteral("/settings/app-lock"), 100});
  r.settingsRows().add(
      {QStringLiteral("open-help"), QStringLiteral("app.me.help_title"), QStringLiteral("/settings/help"), 100});
  // The label of the button that lists them, the one of the features' actions menu and the retry
  // of PanelMessage (the catalogue has none of them yet).
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{{QStringLiteral("app.me.title"), QStringLiteral("Settings")},
                                   {QStringLiteral("app.me.profile"), QStringLiteral("{name}: profile and settings")},
                                   {QStringLiteral("app.shell.actions"), QStringLiteral("New and search")},
                                   {QStringLiteral("app.panels.retry"), QStringLiteral("Retry")}};
  });
}
