#include "app/contacts/device_dnd_mirror.h"

#include "app/contacts/my_status.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/accounts/user_session_end.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/channels/host_map.h"

#include <QtCore/QLoggingCategory>

namespace tarn::contacts {

namespace {

Q_LOGGING_CATEGORY(lcDnd, "tarn.status.dnd")

bool exactly(const QVariantMap& map, const char* key, bool value) {
  const QVariant v = map.value(QString::fromLatin1(key));
  return v.typeId() == QMetaType::Bool && v.toBool() == value;
}

std::optional<QString> nonEmptyText(const QVariantMap& map, const char* key) {
  std::optional<QString> text = platform::hostText(map, QString::fromLatin1(key));
  if (text && text->isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

DeviceDndConfig deviceDndConfigFromMap(const QVariant& map) {
  const QVariantMap m = map.toMap();
  return {exactly(m, "enabled", true), nonEmptyText(m, "statusId"), !exactly(m, "restore", false)};
}

QVariantMap deviceDndConfigToMap(const DeviceDndConfig& config) {
  return {{QStringLiteral("enabled"), config.enabled},
          {QStringLiteral("statusId"), config.statusId ? QVariant(*config.statusId) : QVariant()},
          {QStringLiteral("restore"), config.restore}};
}

std::optional<DeviceDndMemo> deviceDndMemoFromMap(const QVariant& map) {
  if (map.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap m = map.toMap();
  std::optional<QString> applied = nonEmptyText(m, "appliedId");
  if (!applied) return std::nullopt;
  return DeviceDndMemo{*applied, nonEmptyText(m, "previousId")};
}

QVariant deviceDndMemoToMap(const std::optional<DeviceDndMemo>& memo) {
  if (!memo) return {};
  return QVariantMap{{QStringLiteral("appliedId"), memo->appliedId},
                     {QStringLiteral("previousId"), memo->previousId ? QVariant(*memo->previousId) : QVariant()}};
}

QCoro::Task<DeviceDndConfig> readDeviceDndConfig(const DeviceDndBridge& bridge) {
  QCoro::Task<std::optional<QVariant>> reading =
      platform::valueOrTell([&] { return bridge.read(QStringLiteral("config")); },
                            [](const std::exception_ptr& failure) {
                              qCWarning(lcDnd) << "The do-not-disturb settings could not be read, the defaults apply:"
                                               << platform::describeError(failure);
                            });
  const std::optional<QVariant> read = co_await std::move(reading);
  co_return read ? deviceDndConfigFromMap(*read) : DeviceDndConfig{};
}

QCoro::Task<void> saveDeviceDndConfig(const DeviceDndBridge& bridge, DeviceDndConfig config) {
  auto saving = bridge.save(QStringLiteral("saveConfig"), deviceDndConfigToMap(config));
  co_await std::move(saving);
}

QCoro::Task<void> saveDeviceDndMemo(const DeviceDndBridge& bridge, std::optional<DeviceDndMemo> memo) {
  auto saving = bridge.save(QStringLiteral("saveMemo"), deviceDndMemoToMap(memo));
  co_await std::move(saving);
}

DeviceDndMirror::DeviceDndMirror(std::shared_ptr<DeviceDndBridge> bridge, Hooks hooks)
    : DeviceDndFollower(std::move(bridge)), hooks_(std::move(hooks)) {}

QCoro::Task<bool> DeviceDndMirror::sync(bool on) {
  // Held for the run: the provider may let go of the mirror meanwhile.
  const std::shared_ptr<DeviceDndBridge> bridge = this->bridge();
  const Hooks hooks = hooks_;
  QCoro::Task<std::optional<bool>> following = platform::valueOrTell(
      [&]() -> QCoro::Task<bool> {
        if (!hooks.canRun()) co_return false;
        auto readingConfig = readDeviceDndConfig(*bridge);
        const DeviceDndConfig config = co_await std::move(readingConfig);
        if (!config.enabled) co_return false;
        auto readingMemo = bridge->read(QStringLiteral("memo"));
        const std::optional<DeviceDndMemo> memo = deviceDndMemoFromMap(co_await std::move(readingMemo));
        const std::shared_ptr<core::ApiClient> api = hooks.api();
        if (!api) co_return false;
        auto loading = loadMyStatus(api);
        const StatusState status = co_await std::move(loading);
        const DeviceDndDecision decision = decideDeviceDnd(config, memo, on, status);
        bool statusSet = false;
        if (decision.setStatusId) {
          auto setting = setStatusId(api, *decision.setStatusId);
          (void)co_await std::move(setting);
          statusSet = true;
        }
        if (decision.memo != memo) {
          auto remembering = saveDeviceDndMemo(*bridge, decision.memo);
          co_await std::move(remembering);
        }
        co_return statusSet;
      },
      [](const std::exception_ptr& failure) {
        qCWarning(lcDnd) << "Your status could not follow the do-not-disturb mode:" << platform::describeError(failure);
      });
  const bool set = (co_await std::move(following)).value_or(false);
  if (set && hooks.afterChange) hooks.afterChange();
  co_return set;
}

const platform::Provider<std::shared_ptr<DeviceDndMirror>> deviceDndMirrorProvider(
    QStringLiteral("deviceDndMirrorProvider"), [](platform::Ref& ref) -> std::shared_ptr<DeviceDndMirror> {
      std::shared_ptr<DeviceDndBridge> bridge = ref.watch(deviceDndBridgeProvider);
      if (!bridge) return nullptr;
      platform::ProviderContainer* container = &ref.container();
      auto mirror = std::make_shared<DeviceDndMirror>(
          bridge,
          DeviceDndMirror::Hooks{[container] { return auth::hasUserSession(container->read(auth::authStateProvider)); },
                                 [container] { return container->read(core::apiClientProvider); },
                                 [container] {
                                   platform::detach(container->readNotifier(myStatusProvider).reload(),
                                                    QStringLiteral("[status] reload"));
                                 }});
      std::weak_ptr<DeviceDndMirror> weak = mirror;
      ref.keep(platform::followDeviceDnd(mirror, QStringLiteral("[status] do-not-disturb")));
      // What the mirror changed belongs to the account that signs out.
      auth::onUserSessionEnd(ref, [weak] {
        if (std::shared_ptr<DeviceDndMirror> m = weak.lock())
          platform::detach(saveDeviceDndMemo(*m->bridge(), std::nullopt), QStringLiteral("[status] forget memo"));
      });
      return mirror;
    });

}  // namespace tarn::contacts
