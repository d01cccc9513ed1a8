// The desktop shell for the run: one DesktopShell once the run's container exists, with the
// shell's catalogue as its texts.
#include "app/desktop/shell/desktop_shell.h"
#include "app/platform/channels/channels.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"
#include "app/registry/shell_services.h"

namespace tarn::desktop {

namespace {

class DesktopShellSession final : public shell::SessionPart {
 public:
  explicit DesktopShellSession(platform::ProviderContainer& container)
      : shell_(container, platform::ChannelHub::instance(), [](const QString& key, const QVariantMap& args) {
          const shell::ShellServices* app = shell::shellServices();
          return app ? app->text(key, 0, args) : key;
        }) {}

  void windowShown() override { shell_.windowShown(); }

 private:
  DesktopShell shell_;
};

}  // namespace

}  // namespace tarn::desktop

TARN_FEATURE(desktopShell) {
  using namespace tarn;
  // After the features whose parts it shows (their parts start at lower orders).
  r.run().addSessionPart(
      {QStringLiteral("desktop.shell"), 90, {}, [](platform::ProviderContainer& c, const shell::RunServices&) {
         return std::unique_ptr<shell::SessionPart>(std::make_unique<desktop::DesktopShellSession>(c));
       }});
}
