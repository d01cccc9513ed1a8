// The shell's services as features see them (app/registry/shell_services.h): while the app's
// shell exists, its texts, router, tabs, links and network state.
#include "app/registry/feature_registry.h"
#include "app/registry/shell_services.h"
#include "app/shell/app_shell.h"
#include "app/shell/links.h"
#include "app/shell/routes.h"

namespace tarn::shell {

namespace {

class AppShellServices final : public ShellServices {
 public:
  QString text(const QString& key, int revision, const QVariantMap& args) const override {
    return AppShell::instance()->text(key, revision, args);
  }
  platform::Router& router() const override { return AppShell::instance()->router(); }
  void openDeepLink(const QString& location) override { AppShell::instance()->openDeepLink(location); }
  void requestTab(const QString& tab, const QString& filter) override { AppShell::instance()->requestTab(tab, filter); }
  std::optional<QString> takePendingDial() override { return AppShell::instance()->links().takePendingDial(); }
  QMetaObject::Connection onPendingDials(QObject* context, std::function<void()> changed) override {
    return QObject::connect(&AppShell::instance()->links(), &LinkHub::pendingDialsChanged, context, std::move(changed));
  }
  std::optional<QString> takePendingMessage() override { return AppShell::instance()->links().takePendingMessage(); }
  QMetaObject::Connection onPendingMessages(QObject* context, std::function<void()> changed) override {
    return QObject::connect(&AppShell::instance()->links(), &LinkHub::pendingMessagesChanged, context,
                            std::move(changed));
  }
  void showWindow() override { emit AppShell::instance()->links().showWindowRequested(); }
  core::NetStateController& netState() const override { return AppShell::instance()->netState(); }
  void postShellAction(const QString& action) override { AppShell::instance()->postShellAction(action); }
  QString builtPageFor(const QString& path) const override {
    return shell::builtPageFor(FeatureRegistry::instance(), path);
  }
};

const bool sourceSet = [] {
  setShellServicesSource([]() -> ShellServices* {
    static AppShellServices services;
    return AppShell::instance() ? &services : nullptr;
  });
  return true;
}();

}  // namespace

}  // namespace tarn::shell
