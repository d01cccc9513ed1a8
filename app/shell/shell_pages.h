#pragma once
// ShellPages: the state objects of the shell's own pages (Shell.pages in QML): the diagnostics
// page, the permissions page with the permission onboarding, the password reset; and the
// settings entries the features registered, as the menus list them.
// Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::auth {
class ForgotPasswordScreenState;
}  // namespace tarn::auth

namespace tarn::platform {
class ProviderContainer;
}  // namespace tarn::platform

namespace tarn::shell {

class AppShell;
class PermissionsPanelState;

// A settings entry the features registered, as the shell's menus list it (roles entryId,
// titleKey, route), in the registry's order.
struct SettingsRow {
  QString entryId;
  QString titleKey;
  QString route;
  QString subtitleKey;
  bool operator==(const SettingsRow&) const = default;
};
using SettingsListModel = platform::KeyedListModel<SettingsRow>;

class ShellPages : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the shell")
  Q_PROPERTY(QAbstractListModel* settingsEntries READ settingsEntriesModel CONSTANT)

 public:
  explicit ShellPages(AppShell& shell);

  QAbstractListModel* settingsEntriesModel() const { return settingsEntries_; }
  // Lists the settings entries again (an entry may be listed only for some users).
  Q_INVOKABLE void refreshSettings();
  // A new state object for the diagnostics page (owned by the page that asked).
  Q_INVOKABLE QObject* newDiagnostics();
  // A new, unstarted state object for the permissions page (ScreenStateHost "PermissionsPanel").
  PermissionsPanelState* newPermissionsState();
  // A new, unstarted state object for the password reset (ScreenStateHost "ForgotPasswordScreen").
  auth::ForgotPasswordScreenState* newForgotPasswordState();
  // The permission onboarding is over: it is no longer due, the done flag is stored, and the
  // user goes home.
  Q_INVOKABLE void endPermissionOnboarding();
  bool permissionOnboardingDue() const { return onboardingDue_; }
  // Never set by this desktop host's start; tests and a host that asks permissions set it.
  void setPermissionOnboardingDue(bool due);
  // Keeps the permission state (with its "config" stream while signed in) observed while the
  // run's container lives; forget() lets it go first.
  void follow(platform::ProviderContainer& container);
  void forget();

 private:
  AppShell& shell_;
  SettingsListModel* settingsEntries_ = nullptr;  // a child
  bool onboardingDue_ = false;
  platform::Subscription permissionsSubscription_;
};

}  // namespace tarn::shell
