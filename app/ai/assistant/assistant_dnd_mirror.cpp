/*
 * Carries out the do-not-disturb plan: reads the choice and the memo from the host bridge,
 * refreshes the assistant's settings, applies the planned changes through the controller and saves
 * the new memo. The memo is stored on the host, so a later switch-off finds what an earlier
 * switch-on recorded. The provider ties the mirror to the device's do-not-disturb and clears the
 * memo when the user session ends.
 */
#include "app/ai/assistant/assistant_dnd_mirror.h"

#include "app/ai/public/assistant_controller.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/accounts/user_session_end.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLoggingCategory>

namespace tarn::ai {

namespace {

Q_LOGGING_CATEGORY(lcDnd, "tarn.assistant.dnd")

std::optional<QVariantMap> mapOf(const QVariant& value) {
  if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
  return value.toMap();
}

}  // namespace

// A failed read or a value that is no map gives the defaults, in which following is disabled, so
// sync() then stops without touching the assistant.
QCoro::Task<AssistantDndConfig> readAssistantDndConfig(const DeviceDndBridge& bridge) {
  auto attempt = platform::outcomeOf([&] { return bridge.read(QStringLiteral("assistantConfig")); });
  const platform::Outcome<QVariant> read = co_await std::move(attempt);
  if (!read)
    qCWarning(lcDnd) << "The assistant's do-not-disturb settings could not be read, the defaults apply:"
                     << platform::describeError(read.failure());
  co_return AssistantDndConfig::fromMap(read ? mapOf(read.value()) : std::nullopt);
}

QCoro::Task<void> saveAssistantDndConfig(const DeviceDndBridge& bridge, AssistantDndConfig config) {
  auto saving = bridge.save(QStringLiteral("saveAssistantConfig"), config.toMap());
  co_await std::move(saving);
}

// No memo is saved as an empty value, which mapOf() turns back into none on the next read.
QCoro::Task<void> saveAssistantDndMemo(const DeviceDndBridge& bridge, std::optional<AssistantDndMemo> memo) {
  auto saving = bridge.save(QStringLiteral("saveAssistantMemo"), memo ? QVariant(memo->toMap()) : QVariant());
  co_await std::move(saving);
}

AssistantDndMirror::AssistantDndMirror(std::shared_ptr<DeviceDndBridge> bridge, Hooks hooks)
    : DeviceDndFollower(std::move(bridge)), hooks_(std::move(hooks)) {}

// True means at least one change was made and the whole run succeeded. Exceptions derived from
// std::exception are logged here and give false.
QCoro::Task<bool> AssistantDndMirror::sync(bool on) {
  // The bridge and the hooks are copied because the body uses them after suspensions; past this
  // point it no longer touches the mirror itself.
  const std::shared_ptr<DeviceDndBridge> bridge = this->bridge();
  const Hooks hooks = hooks_;
  bool changed = false;
  try {
    if (!hooks.canRun()) co_return false;
    auto readingConfig = readAssistantDndConfig(*bridge);
    const AssistantDndConfig config = co_await std::move(readingConfig);
    if (!config.enabled) co_return false;
    // Unlike the choice, a failed memo read ends the run. Taking it for "no memo" would make a
    // repeated "on" record the already changed settings as the previous ones.
    auto readingMemo = bridge->read(QStringLiteral("assistantMemo"));
    const std::optional<AssistantDndMemo> memo = AssistantDndMemo::fromMap(mapOf(co_await std::move(readingMemo)));
    AssistantController* controller = hooks.controller();
    if (!controller) co_return false;
    // Fresh settings: the user may have changed the mode on another device.
    auto reloading = controller->reload();
    co_await std::move(reloading);
    // The plan is made on the state after the reload; if nothing is loaded, no change is planned.
    const AssistantDndPlan plan = planAssistantDndChange(config, memo, on, controller->loaded());
    // The mode goes first, so an assistant that is to be switched on starts in the planned mode.
    if (plan.mode) {
      auto switching = applyAssistantDndMode(*controller, *plan.mode);
      const ErrorKey failed = co_await std::move(switching);
      // The controller returns errors as keys; throwing takes them to the common handler and skips
      // the remaining steps.
      if (failed) throw std::runtime_error(failed->toStdString());
      changed = true;
    }
    if (plan.switchTo) {
      auto turning = controller->setEnabled(*plan.switchTo);
      const ErrorKey failed = co_await std::move(turning);
      if (failed) throw std::runtime_error(failed->toStdString());
      changed = true;
    }
    // Saved after the changes and only when it differs, so a repeated "on" writes nothing.
    if (plan.memo != memo) {
      auto remembering = saveAssistantDndMemo(*bridge, plan.memo);
      co_await std::move(remembering);
    }
  } catch (const std::exception& e) {
    qCWarning(lcDnd) << "The call assistant could not follow the do-not-disturb mode:" << e.what();
    co_return false;
  }
  co_return changed;
}

const platform::Provider<std::shared_ptr<AssistantDndMirror>> assistantDndMirrorProvider(
    QStringLiteral("assistantDndMirrorProvider"), [](platform::Ref& ref) -> std::shared_ptr<AssistantDndMirror> {
      // Without a bridge there is no mirror, so users of this provider must expect null.
      std::shared_ptr<DeviceDndBridge> bridge = ref.watch(deviceDndBridgeProvider);
      if (!bridge) return nullptr;
      platform::ProviderContainer* container = &ref.container();
      auto mirror = std::make_shared<AssistantDndMirror>(
          bridge, AssistantDndMirror::Hooks{
                      [container] { return auth::hasUserSession(container->read(auth::authStateProvider)); },
                      [container] { return &container->readNotifier(assistantControllerProvider); }});
      // A weak pointer, so the session callback does not keep the mirror alive.
      std::weak_ptr<AssistantDndMirror> weak = mirror;
      ref.keep(platform::followDeviceDnd(mirror, QStringLiteral("[assistant] do-not-disturb")));
      // A memo left behind would be applied to the settings of whoever signs in next.
      auth::onUserSessionEnd(ref, [weak] {
        if (std::shared_ptr<AssistantDndMirror> m = weak.lock())
          platform::detach(saveAssistantDndMemo(*m->bridge(), std::nullopt), QStringLiteral("[assistant] forget memo"));
      });
      return mirror;
    });

}  // namespace tarn::ai
