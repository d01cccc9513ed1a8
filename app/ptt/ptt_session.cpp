// Push-to-talk's part of the run: on the return to the front, a service that was joined from
// the background is marked in the front and tells the host's panel of its channel again. The
// hook only looks at a service the run already made; it never starts one.
#include "app/ptt/ptt_session.h"

#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/screens/resume_hooks.h"
#include "app/ptt/ptt_providers.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"

namespace tarn::ptt {

namespace {

class PttResumeSession final : public shell::SessionPart {
 public:
  PttResumeSession(platform::ProviderContainer& container, platform::AppLifecycleHub& hub)
      : hook_(platform::installPttResumeHook(hub, target(&container))) {}

 private:
  static platform::PttResumeTarget target(platform::ProviderContainer* c) {
    const auto service = [c]() -> std::shared_ptr<PttService> {
      return c->exists(pttServiceProvider) ? c->read(pttServiceProvider) : nullptr;
    };
    return {[service] {
              const std::shared_ptr<PttService> s = service();
              return s && s->panel().inBackground();
            },
            [service] {
              if (const std::shared_ptr<PttService> s = service()) s->panel().markForeground(false);
            },
            [service] {
              const std::shared_ptr<PttService> s = service();
              return s && s->panel().canAnnounce();
            },
            [service] {
              if (const std::shared_ptr<PttService> s = service()) s->panel().announce();
            }};
  }

  platform::Subscription hook_;
};

}  // namespace

std::unique_ptr<shell::SessionPart> makePttResumeSession(platform::ProviderContainer& container,
                                                         platform::AppLifecycleHub& hub) {
  return std::make_unique<PttResumeSession>(container, hub);
}

}  // namespace tarn::ptt

TARN_FEATURE(pttSession) {
  r.run().addSessionPart({QStringLiteral("ptt.resume"),
                          70,
                          {},
                          [](tarn::platform::ProviderContainer& container, const tarn::shell::RunServices&) {
                            return tarn::ptt::makePttResumeSession(container,
                                                                   tarn::platform::AppLifecycleHub::instance());
                          }});
}
