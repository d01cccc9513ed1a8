/*
 * Sends each updater request as one method call on the host's channel and turns the outcome into a
 * plain result. Only the update check tells a host without an updater apart, by catching
 * ChannelNotImplemented; the other requests go through invokeOr with an empty fallback, and the
 * two getters then read a flag from the QVariant. Each call builds its own channel, so the bridge
 * holds nothing but the hub pointer.
 */
#include "app/platform/channels/updater_bridge.h"

#include "app/platform/channels/channels.h"

namespace tarn::platform {

namespace {

MethodChannel updater(ChannelHub* hub) {
  return MethodChannel(QString::fromLatin1(kUpdaterChannel), hub ? *hub : ChannelHub::instance());
}

}  // namespace

// A missing or odd answer counts as on: an invalid QVariant or the string "false" gives true, and
// only a Bool false gives false.
bool automaticChecksFrom(const QVariant& answer) { return !(answer.typeId() == QMetaType::Bool && !answer.toBool()); }

bool automaticChecksManagedFrom(const QVariant& answer) {
  return answer.typeId() == QMetaType::Bool && answer.toBool();
}

QCoro::Task<bool> HostUpdaterBridge::checkForUpdates() const {
  bool ran = true;
  try {
    // A named local lives in the coroutine frame, so the channel is still there while the call is
    // awaited.
    const MethodChannel channel = updater(hub_);
    auto asking = channel.invoke(QStringLiteral("checkForUpdates"));
    (void)co_await std::move(asking);
  } catch (const ChannelNotImplemented&) {
    ran = false;
  }
  co_return ran;
}

QCoro::Task<void> HostUpdaterBridge::setAutomaticChecks(bool on) const {
  const MethodChannel channel = updater(hub_);
  auto setting = channel.invokeOr(QStringLiteral("setAutomaticChecks"), on, {});
  (void)co_await std::move(setting);
}

QCoro::Task<bool> HostUpdaterBridge::getAutomaticChecks() const {
  const MethodChannel channel = updater(hub_);
  auto asking = channel.invokeOr(QStringLiteral("getAutomaticChecks"), {}, {});
  const QVariant answer = co_await std::move(asking);
  const bool on = automaticChecksFrom(answer);
  co_return on;
}

QCoro::Task<bool> HostUpdaterBridge::isAutomaticChecksManaged() const {
  const MethodChannel channel = updater(hub_);
  auto asking = channel.invokeOr(QStringLiteral("isAutomaticChecksManaged"), {}, {});
  const QVariant answer = co_await std::move(asking);
  const bool managed = automaticChecksManagedFrom(answer);
  co_return managed;
}

const Provider<std::shared_ptr<const UpdaterBridge>> updaterBridgeProvider(
    QStringLiteral("updaterBridgeProvider"), [](Ref&) -> std::shared_ptr<const UpdaterBridge> {
      static const std::shared_ptr<const UpdaterBridge> shared = std::make_shared<HostUpdaterBridge>();
      return shared;
    });

}  // namespace tarn::platform
