/*
 * Asks the server to forget this device's activity token when the user signs out. Constructing the
 * hook object stores its container in hookContainer and registers one callback on the controller;
 * at sign-out that callback looks up hookContainer and runs forgetActivityTokenCallers with it.
 * The callback holds no container of its own, so the destructor can turn it into a no-op by
 * clearing the shared pointer.
 */
#include "app/ai/assistant/activity_token.h"

#include "app/ai/assistant/assistant_api.h"
#include "app/auth/auth_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::ai {

const platform::Provider<std::optional<QString>> activityTokenDeviceKeyProvider(
    QStringLiteral("activityTokenDeviceKeyProvider"), [](platform::Ref&) { return std::optional<QString>(); });

QCoro::Task<void> forgetActivityTokenCallers(platform::ProviderContainer& container) {
  const std::optional<QString> key = container.read(activityTokenDeviceKeyProvider);
  if (!key || key->isEmpty()) co_return;
  std::shared_ptr<core::ApiClient> api = container.read(core::apiClientProvider);
  if (!api) co_return;
  auto attempt =
      platform::outcomeOf([&] { return api->group<AssistantApi>().forgetActivityToken(*key, std::nullopt); });
  const platform::Outcome<void> forgot = co_await std::move(attempt);
  if (!forgot)
    qWarning().noquote() << "[assistant] activity token not forgotten:" << platform::describeError(forgot.failure());
}

namespace {
platform::ProviderContainer* hookContainer = nullptr;
}  // namespace

ActivityTokenSignOutHook::ActivityTokenSignOutHook(auth::AuthController& controller,
                                                   platform::ProviderContainer& container)
    : container_(&container) {
  hookContainer = container_;
  static const char* const kAdded = "tarn.assistant.activityTokenHook";
  // The mark sits on the controller, so a second hook on the same controller only swaps
  // hookContainer and adds no second callback.
  if (controller.property(kAdded).toBool()) return;
  controller.setProperty(kAdded, true);
  controller.addCleanupHook([]() -> QCoro::Task<void> {
    if (!hookContainer) co_return;
    QCoro::Task<void> forgetting = forgetActivityTokenCallers(*hookContainer);
    co_await std::move(forgetting);
  });
}

ActivityTokenSignOutHook::~ActivityTokenSignOutHook() {
  // With hooks A then B on different containers, destroying A leaves B's in place.
  if (hookContainer == container_) hookContainer = nullptr;
}

}  // namespace tarn::ai
