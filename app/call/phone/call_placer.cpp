/*
 * Hands out the installed call placer, or a fallback that is never ready and refuses to dial, so
 * readers of callPlacerProvider always get an object and need no null check.
 */
#include "app/call/phone/call_placer.h"

namespace tarn::recents {

namespace {
class NoCallEngine : public CallPlacer {
 public:
  bool ready() const override { return false; }
  QStringList callIds() const override { return {}; }
  bool hasActionError() const override { return true; }
  QCoro::Task<void> dial(QString, bool) override {
    throw CallPlacerUnavailable("the phone is not set up on this device");
    // Never reached, but it makes dial() a coroutine: the exception is then delivered to whoever
    // awaits the task, not thrown from the call itself.
    co_return;
  }
  QCoro::Task<void> hangUp(QString) override { co_return; }
};
}  // namespace

const platform::StateProvider<std::shared_ptr<CallPlacer>> installedCallPlacerProvider(
    QStringLiteral("installedCallPlacerProvider"), [](platform::Ref&) { return std::shared_ptr<CallPlacer>(); });

const platform::Provider<std::shared_ptr<CallPlacer>> callPlacerProvider(
    QStringLiteral("callPlacerProvider"), [](platform::Ref& ref) -> std::shared_ptr<CallPlacer> {
      // Watched, not read once, so a later installation replaces the fallback.
      std::shared_ptr<CallPlacer> installed = ref.watch(installedCallPlacerProvider);
      return installed ? installed : std::make_shared<NoCallEngine>();
    });

}  // namespace tarn::recents
