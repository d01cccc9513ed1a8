#pragma once
// AppShell: what the entry point builds once per run and the root view reads — the secure
// store, the account services and the sign-in objects, and the parts that each keep one concern:
// the texts (ShellTexts), where the user goes (ShellNavigation), who is signed in (ShellAccounts),
// the status strip and gates (ShellStatus) and the shell's own pages (ShellPages). The shell's
// own QML sees it as the singleton `Shell` and its parts as Shell.texts, Shell.navigation, ...
// (features see ShellServices and AuthServices, which it implements). The features' session
// parts are a part of their own for C++ alone (ShellSessionParts). The shell ties the parts
// together: a sign-in that changes moves the router, the network probe, the features' session
// parts and the places that waited for it.
// Owns everything it creates; one instance per run (instance()).
// Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace tarn::core {
class AccountServices;
class KeyStoreBackend;
class SecureStore;
}  // namespace tarn::core
namespace tarn::platform {
class ProviderContainer;
class Router;
}  // namespace tarn::platform
namespace tarn::shell {
class AdaptiveSheets;
class ShellSessionParts;
struct RunServices;
}  // namespace tarn::shell
namespace tarn::auth {
class AuthController;
class ExternalSignIn;
class RecoveryCodesHolder;
class SignInScreenState;
class StepUpPrompter;
}  // namespace tarn::auth

namespace tarn::shell {

class ShellAccounts;
class ShellNavigation;
class ShellPages;
class ShellStatus;
class ShellTexts;

// "Dev" and "Staging" for those flavours; the production flavour has no label.
QString flavourLabel(types::AppFlavor flavor);
QString flavourName(types::AppFlavor flavor);

class AppShell : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Shell)
  QML_SINGLETON
  // Typed so that QML (and its linter) see their members; only the moc file includes them.
  Q_MOC_INCLUDE("app/auth/ui/sign_in_screen_state.h")
  Q_MOC_INCLUDE("app/auth/ui/step_up_prompter.h")
  Q_MOC_INCLUDE("app/registry/adaptive_sheet.h")
  Q_PROPERTY(tarn::auth::SignInScreenState* signIn READ signInObject CONSTANT)
  Q_PROPERTY(tarn::auth::RecoveryCodesHolder* recovery READ recoveryObject CONSTANT)
  // Step-up re-authentication before a protected action: Shell.stepUp.ensureStepUp(page, forced, done).
  Q_PROPERTY(tarn::auth::StepUpPrompter* stepUp READ stepUpObject CONSTANT)
  // The action sheet: Shell.sheets.showAdaptiveSheet({title, message, items}, done).
  Q_PROPERTY(tarn::shell::AdaptiveSheets* sheets READ sheetsObject CONSTANT)
  Q_MOC_INCLUDE("app/shell/shell_texts.h")
  Q_MOC_INCLUDE("app/shell/shell_status.h")
  Q_MOC_INCLUDE("app/shell/shell_pages.h")
  Q_MOC_INCLUDE("app/shell/shell_accounts.h")
  Q_MOC_INCLUDE("app/shell/shell_navigation.h")
  // Where the user goes: the router, the home shell's tabs and actions, links from outside.
  Q_PROPERTY(tarn::shell::ShellNavigation* navigation READ navigation CONSTANT)
  // The texts, the window's title, the product name and the brand logo.
  Q_PROPERTY(tarn::shell::ShellTexts* texts READ texts CONSTANT)
  // The status strip's and the gates' state: the network, the outbox, the key store, updates.
  Q_PROPERTY(tarn::shell::ShellStatus* status READ status CONSTANT)
  // The shell's own pages' state objects and the settings entries.
  Q_PROPERTY(tarn::shell::ShellPages* pages READ pages CONSTANT)
  // Who is signed in, the saved accounts and the account actions.
  Q_PROPERTY(tarn::shell::ShellAccounts* accounts READ accounts CONSTANT)
  // The window has drawn its first frame (or started hidden): what no one sees before that is
  // made from then on.
  Q_PROPERTY(bool windowShown READ windowShown NOTIFY windowShownChanged)

 public:
  struct Options {
    std::shared_ptr<core::KeyStoreBackend> keyStore;  // none: the Secret Service, else memory
    QString userName;
    QString version;
    types::AppFlavor flavor = types::AppFlavor::prod;
  };

  explicit AppShell(Options options, QObject* parent = nullptr);
  ~AppShell() override;

  // The run's shell (null before the entry point made one or after it ended).
  static AppShell* instance();
  static AppShell* create(QQmlEngine*, QJSEngine*);

  // Reads the saved accounts and the stored session, loads the texts; the router then leaves "/".
  QCoro::Task<void> start();

  core::SecureStore& secureStore() const { return *store_; }
  core::AccountServices& accountServices() const { return *services_; }
  auth::AuthController& auth() const { return *auth_; }
  auth::SignInScreenState& signInState() const { return *signIn_; }
  auth::RecoveryCodesHolder& recoveryCodes() const { return *recovery_; }
  auth::ExternalSignIn& externalSignIn() const;
  // Where protected actions ask for a step-up (StepUpPrompter::ensure).
  auth::StepUpPrompter& stepUp() const { return *stepUp_; }
  AdaptiveSheets& sheets() const { return *sheets_; }
  // Keeps the store, the account services and the sign-in objects alive while held.
  std::shared_ptr<void> keepAlive() const;
  // The router, as navigation() holds it.
  platform::Router& router() const;

  // Follows the run's state container: the server's branding sets the product name; then
  // starts the features' session parts (`run` is what sessionParts().runServices gave), which
  // the shell tells of each session change and lifecycle change and destroys (in reverse
  // order) before it goes.
  void attachContainer(platform::ProviderContainer& container, const RunServices& run);
  // The features' session parts: what the shell hands them, what the start-up waits for.
  ShellSessionParts& sessionParts() const { return *sessionParts_; }
  const Options& options() const { return options_; }
  ShellNavigation* navigation() const { return navigation_; }
  ShellTexts* texts() const { return texts_; }
  ShellStatus* status() const { return status_; }
  ShellPages* pages() const { return pages_; }
  ShellAccounts* accounts() const { return accounts_; }

  auth::SignInScreenState* signInObject() const;
  auth::RecoveryCodesHolder* recoveryObject() const;
  auth::StepUpPrompter* stepUpObject() const;
  AdaptiveSheets* sheetsObject() const { return sheets_; }

  bool windowShown() const { return windowShown_; }
  // Called by the entry point once the window's first frame is on the screen; later calls do
  // nothing.
  void setWindowShown();

 signals:
  void textsChanged();
  void authChanged();
  void accountsChanged();
  void busyChanged();
  void brandingChanged();
  void netStateChanged();
  void otherAccountsActivityChanged();
  void callUnderWayChanged();
  void windowShownChanged();

 private:
  void onAuthChanged();

  Options options_;
  // The store, the account services and the sign-in objects: shared with the tasks that use
  // them, so that a task still running when the shell goes (start-up cut short, a sign-out in
  // flight at exit) finishes on live objects.
  struct Core;
  std::shared_ptr<Core> core_;
  core::SecureStore* store_ = nullptr;
  core::AccountServices* services_ = nullptr;
  auth::RecoveryCodesHolder* recovery_ = nullptr;
  auth::AuthController* auth_ = nullptr;
  auth::SignInScreenState* signIn_ = nullptr;
  auth::StepUpPrompter* stepUp_ = nullptr;  // a child
  AdaptiveSheets* sheets_ = nullptr;        // a child
  platform::ProviderContainer* codesContainer_ = nullptr;
  platform::Subscription recoverySubscription_;
  bool hadUserSession_ = false;
  ShellTexts* texts_ = nullptr;            // a child, ended last
  ShellStatus* status_ = nullptr;          // a child
  ShellPages* pages_ = nullptr;            // a child
  ShellNavigation* navigation_ = nullptr;  // a child
  ShellAccounts* accounts_ = nullptr;      // a child
  bool windowShown_ = false;
  std::unique_ptr<ShellSessionParts> sessionParts_;
};

}  // namespace tarn::shell
