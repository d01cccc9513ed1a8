// The notification centre for the run: read once the container exists, so that it listens to
// its intent source from the start (none without a source).
#include "app/notify/center/notification_center.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"

namespace tarn::notify {
namespace {
class CenterSession final : public shell::SessionPart {
 public:
  explicit CenterSession(std::shared_ptr<NotificationCenter> center) : center_(std::move(center)) {}

 private:
  std::shared_ptr<NotificationCenter> center_;
};
}  // namespace
}  // namespace tarn::notify

TARN_FEATURE(notificationCenter) {
  using namespace tarn;
  r.run().addSessionPart(
      {QStringLiteral("notify.center"),
       85,
       {},
       [](platform::ProviderContainer& container, const shell::RunServices&) -> std::unique_ptr<shell::SessionPart> {
         std::shared_ptr<notify::NotificationCenter> center = container.read(notify::notificationCenterProvider);
         if (!center) return nullptr;
         return std::make_unique<notify::CenterSession>(std::move(center));
       }});
}
