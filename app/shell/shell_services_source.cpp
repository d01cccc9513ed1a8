// The shell's services as features see them (app/registry/shell_services.h): while the app's
// shell exists, its texts, router, tabs, links and network state.
#include "app/auth/ui/auth_services_qml.h"
#include "app/registry/feature_registry.h"
#include "app/registry/shell_services.h"
#include "app/registry/shell_services_qml.h"
#include "app/shell/app_shell.h"
#include "app/shell/links.h"
#include "app/shell/routes.h"
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_pages.h"
#include "app/shell/shell_status.h"
#include "app/shell/shell_texts.h"

namespace tarn::shell {

namespace {

// Holds no state: each call looks up the current shell again, so one object can serve whichever
// shell exists. The methods do not test for a missing shell; the source set below hands this
// object out only while there is one, so callers should ask again instead of keeping the pointer
// past the shell's end.
class AppShellServices final : public ShellServices {
 public:
  QString text(const QString& key, int revision, const QVariantMap& args) const override {
    return AppShell::instance()->texts()->text(key, revision, args);
  }
  platform::Router& router() const override { return AppShell::instance()->router(); }
  void openDeepLink(const QString& location) override { AppShell::instance()->navigation()->openDeepLink(location); }
  void requestTab(const QString& tab, const QString& filter) override {
    AppShell::instance()->navigation()->requestTab(tab, filter);
  }
  std::optional<QString> takePendingDial() override { return links().takePendingDial(); }
  // The signal only says that something changed; the receiver then calls takePendingDial() for the
  // value. The connection ends with the context object, or earlier through the returned handle.
  QMetaObject::Connection onPendingDials(QObject* context, std::function<void()> changed) override {
    return QObject::connect(&links(), &LinkHub::pendingDialsChanged, context, std::move(changed));
  }
  std::optional<QString> takePendingMessage() override { return links().takePendingMessage(); }
  // Works as onPendingDials() does, paired with takePendingMessage().
  QMetaObject::Connection onPendingMessages(QObject* context, std::function<void()> changed) override {
    return QObject::connect(&links(), &LinkHub::pendingMessagesChanged, context, std::move(changed));
  }
  // Only emits the request on the hub; raising the window is up to whoever is connected to it.
  void showWindow() override { emit links().showWindowRequested(); }
  core::NetStateController& netState() const override { return AppShell::instance()->status()->netState(); }
  void postShellAction(const QString& action) override { AppShell::instance()->navigation()->postShellAction(action); }
  QString builtPageFor(const QString& path) const override {
    // The shell:: qualifier is needed: a bare name would find this one-argument member first and
    // hide the free function.
    return shell::builtPageFor(FeatureRegistry::instance(), path);
  }

 private:
  static LinkHub& links() { return AppShell::instance()->navigation()->links(); }
};

// What QML screens reach as ShellServices: the shell's own members, its signals passed on.
class AppShellQmlServices final : public QmlShellServices {
 public:
  // The shell becomes the parent, which is how servicesOf() finds this object again and what ends
  // it with the shell. Each signal is forwarded to its counterpart in the base class, where QML
  // connects, so a new notifying signal of the shell needs its own line here.
  explicit AppShellQmlServices(AppShell& shell) : QmlShellServices(&shell), shell_(shell) {
    connect(&shell, &AppShell::textsChanged, this, &QmlShellServices::textsChanged);
    connect(&shell, &AppShell::netStateChanged, this, &QmlShellServices::netStateChanged);
    connect(&shell, &AppShell::authChanged, this, &QmlShellServices::authChanged);
    connect(&shell, &AppShell::busyChanged, this, &QmlShellServices::busyChanged);
    connect(&shell, &AppShell::brandingChanged, this, &QmlShellServices::brandingChanged);
  }

  platform::Router* router() const override { return shell_.navigation()->routerObject(); }
  AdaptiveSheets* sheets() const override { return shell_.sheetsObject(); }
  int textRevision() const override { return shell_.texts()->textRevision(); }
  QString netState() const override { return shell_.status()->netStateName(); }
  QString loginName() const override { return shell_.accounts()->loginName(); }
  bool addingAccount() const override { return shell_.accounts()->addingAccount(); }
  bool busy() const override { return shell_.accounts()->busy(); }
  QString brandLogoSource() const override { return shell_.texts()->brandLogoSource(); }
  QString brandLogoLabel() const override { return shell_.texts()->brandLogoLabel(); }
  QString text(const QString& key, int revision, const QVariantMap& args) const override {
    return shell_.texts()->text(key, revision, args);
  }
  bool go(const QString& location) override { return shell_.navigation()->go(location); }
  bool push(const QString& location) override { return shell_.navigation()->push(location); }
  bool pushFrom(QQuickItem* from, const QString& location) override {
    return shell_.navigation()->pushFrom(from, location);
  }
  void requestTab(const QString& tab, const QString& filter) override { shell_.navigation()->requestTab(tab, filter); }
  bool openInShell(const QString& location, const QString& pageUrl, const QVariantMap& props, QObject* detail,
                   QQmlComponent* builder) override {
    return shell_.navigation()->openInShell(location, pageUrl, props, detail, builder);
  }
  bool openExternalLink(const QString& url) override { return shell_.navigation()->openExternalLink(url); }
  QString featurePage(const QString& id) const override { return shell_.navigation()->featurePage(id); }
  // Each call makes a new object without a parent, so the caller must take ownership.
  QObject* newDiagnostics() override { return shell_.pages()->newDiagnostics(); }
  void signOut() override { shell_.accounts()->signOut(); }
  void cancelAddAccount() override { shell_.accounts()->cancelAddAccount(); }

 private:
  AppShell& shell_;
};

// What QML screens reach as AuthServices: the shell's sign-in objects and outbox.
class AppShellAuthServices final : public auth::QmlAuthServices {
 public:
  // Parented to the shell for the same reason as the class above. No signals are forwarded here;
  // the getters hand out the shell's own objects.
  explicit AppShellAuthServices(AppShell& shell) : QmlAuthServices(&shell), shell_(shell) {}

  auth::SignInScreenState* signIn() const override { return shell_.signInObject(); }
  auth::RecoveryCodesHolder* recovery() const override { return shell_.recoveryObject(); }
  auth::StepUpPrompter* stepUp() const override { return shell_.stepUpObject(); }
  auth::AccountActions* accountActions() const override { return shell_.accounts()->accountActions(); }
  core::OutboxStatus* outbox() const override { return shell_.status()->outbox(); }

 private:
  AppShell& shell_;
};

// The shell QML would have made (AppShell::create), with `Services` as its child.
template <typename Services, typename Base>
Base* servicesOf(QQmlEngine* engine) {
  // Going through create() lets a screen ask for the services before anything else in QML has
  // touched the shell.
  AppShell* shell = AppShell::create(engine, nullptr);
  // Searches by Base, since Services declares no Q_OBJECT and so has no meta-object of its own to
  // match. Only direct children count. The first request makes the object and later ones find it,
  // which leaves one per shell and kind.
  auto* services = shell->findChild<Base*>(QString(), Qt::FindDirectChildrenOnly);
  // Not a leak: the constructor hands the new object to the shell as a child.
  return services ? services : new Services(*shell);
}

// The lambda runs during static initialization, and the bool exists only to trigger it. It
// registers functions, not objects, because no shell exists at that point; they do their work when
// they are called.
const bool sourceSet = [] {
  setQmlShellServicesSource(servicesOf<AppShellQmlServices, QmlShellServices>);
  auth::setQmlAuthServicesSource(servicesOf<AppShellAuthServices, auth::QmlAuthServices>);
  setShellServicesSource([]() -> ShellServices* {
    // Built on the first call and kept until the program ends. What changes is the answer: null
    // while no shell exists, this same object otherwise.
    static AppShellServices services;
    return AppShell::instance() ? &services : nullptr;
  });
  return true;
}();

}  // namespace

}  // namespace tarn::shell
