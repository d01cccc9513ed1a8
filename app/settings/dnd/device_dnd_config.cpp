/*
 * Carries the focus mirror's settings between a small struct and the host's map over a method
 * channel. load() replaces the held config with the host's answer, or with the default when the
 * call fails. save() takes the new config first and sends it afterwards, so config() can be ahead
 * of the host. Both coroutines use the object after suspending, so it must outlive them.
 */
#include "app/settings/dnd/device_dnd_config.h"

#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::settings {

DeviceDndConfig deviceDndConfigFromHost(const QVariant& reply) {
  const QVariantMap m = reply.toMap();
  DeviceDndConfig c;
  const QVariant enabled = m.value(QStringLiteral("enabled"));
  // The type is checked first because toBool() would also convert values such as the number 1,
  // which must read as off.
  c.enabled = enabled.typeId() == QMetaType::Bool && enabled.toBool();
  const QVariant status = m.value(QStringLiteral("statusId"));
  if (status.typeId() == QMetaType::QString && !status.toString().isEmpty()) c.statusId = status.toString();
  const QVariant restore = m.value(QStringLiteral("restore"));
  c.restore = !(restore.typeId() == QMetaType::Bool && !restore.toBool());
  return c;
}

QVariantMap deviceDndConfigToHost(const DeviceDndConfig& c) {
  // A missing status is sent as a null value under its key; read back, it is not a string, so it
  // becomes none again.
  return {{QStringLiteral("enabled"), c.enabled},
          {QStringLiteral("statusId"), c.statusId ? QVariant(*c.statusId) : QVariant()},
          {QStringLiteral("restore"), c.restore}};
}

std::unique_ptr<DeviceDndSettings> DeviceDndSettings::forHost(platform::ChannelHub& hub) {
  if (!hub.hasMethodHandler(QString::fromLatin1(kDeviceDndChannel))) return nullptr;
  return std::make_unique<DeviceDndSettings>(hub);
}

DeviceDndSettings::DeviceDndSettings(platform::ChannelHub& hub)
    : channel_(QString::fromLatin1(kDeviceDndChannel), hub) {}

QCoro::Task<void> DeviceDndSettings::load() {
  QCoro::Task<DeviceDndConfig> reading = platform::valueOr(
      [&]() -> QCoro::Task<DeviceDndConfig> {
        QCoro::Task<QVariant> asking = channel_.invoke(QStringLiteral("config"));
        co_return deviceDndConfigFromHost(co_await std::move(asking));
      },
      DeviceDndConfig{}, "settings", "the focus mirror's settings were not read");
  config_ = co_await std::move(reading);
}

QCoro::Task<void> DeviceDndSettings::save(DeviceDndConfig config) {
  // Kept because the next line overwrites config_, and the step below needs to know whether the
  // mirror was on.
  const DeviceDndConfig previous = config_;
  config_ = config;
  QCoro::Task<bool> saving = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<QVariant> sent = channel_.invoke(QStringLiteral("saveConfig"), deviceDndConfigToHost(config));
        co_await std::move(sent);
        // Reached only once saveConfig has returned without throwing, and skipped when the mirror
        // was already off.
        if (!config.enabled && previous.enabled) {
          // Forget what the mirror applied, without restoring the old status.
          QCoro::Task<QVariant> forgetting = channel_.invoke(QStringLiteral("saveMemo"), QVariant());
          co_await std::move(forgetting);
        }
      },
      "settings", "the focus mirror's settings were not saved");
  co_await std::move(saving);
}

}  // namespace tarn::settings
