// Desktop push for the run: the push service holds the host's device token for the call
// engine, and the registrar asks the host for it once the container exists (not awaited).
#include "app/notify/push/desktop_push.h"
#include "app/platform/async/detach.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"

namespace tarn::notify {

namespace {

class PushSession final : public shell::SessionPart {
 public:
  explicit PushSession(std::shared_ptr<MacosPushWake> push) {
    // No call engine renews a registration for an accepted token on this build: the engine
    // reads it through the push parameter source when it registers.
    registrar_ = std::make_unique<DesktopPushRegistrar>(std::move(push), DesktopPushRegistrar::Reregister{});
    platform::detach(registrar_->bootstrap(), QStringLiteral("[push] desktop push"));
  }

 private:
  std::unique_ptr<DesktopPushRegistrar> registrar_;
};

}  // namespace

}  // namespace tarn::notify

TARN_FEATURE(pushSession) {
  using namespace tarn;
  // Last: the registrar starts once every other service of the run stands.
  r.run().addSessionPart(
      {QStringLiteral("notify.desktop-push"), 90,
       [](const shell::RunServices&) {
         return notify::desktopPushOverrides(std::make_shared<notify::MacosPushWake>());
       },
       [](platform::ProviderContainer& container, const shell::RunServices&) -> std::unique_ptr<shell::SessionPart> {
         // The run's push service, when the overrides above put it in (a test may replace it).
         auto push = std::dynamic_pointer_cast<notify::MacosPushWake>(container.read(notify::pushServiceProvider));
         if (!push) return nullptr;
         return std::make_unique<notify::PushSession>(std::move(push));
       }});
}
