#include "app/notify/readiness/device_limit.h"

#include "app/auth/ui/connection_diagnosis.h"
#include "app/platform/async/detach.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <exception>

namespace tarn::notify {

QList<call::SipProfileDevice> removableDevices(QList<call::SipProfileDevice> devices,
                                               const std::optional<QString>& ownDeviceId) {
  devices.removeIf(
      [&](const call::SipProfileDevice& d) { return d.revokedAt || (ownDeviceId && d.id == *ownDeviceId); });
  std::stable_sort(
      devices.begin(), devices.end(),
      [](const call::SipProfileDevice& a, const call::SipProfileDevice& b) { return a.createdAt < b.createdAt; });
  return devices;
}

QString deviceRowTitle(const QString& name) {
  const std::optional<auth::ClientPlatform> platform = auth::clientPlatformName(name);
  if (!platform) return name;
  if (!platform->version) return platform->label;
  return platform->label + QStringLiteral(" · TarnPhone ") + *platform->version;
}

bool isHandheldDeviceName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("iOS|iPadOS|Android"));
  return re.match(name).hasMatch();
}

DeviceLimitDialogState::DeviceLimitDialogState(std::optional<QList<call::SipProfileDevice>> devices, Revoke revoke,
                                               QObject* parent)
    : QObject(parent), available_(devices.has_value()), revoke_(std::move(revoke)) {
  if (!devices) return;
  const QLocale locale;
  for (const call::SipProfileDevice& d : *devices)
    rows_.append(
        QVariantMap{{QStringLiteral("id"), d.id},
                    {QStringLiteral("title"), deviceRowTitle(d.name)},
                    {QStringLiteral("added"), locale.toString(d.createdAt.toLocalTime().date(), QLocale::ShortFormat)},
                    {QStringLiteral("handheld"), isHandheldDeviceName(d.name)}});
}

void DeviceLimitDialogState::remove(const QString& deviceId) {
  if (!open_ || !removing_.isEmpty()) return;
  const bool listed = std::any_of(rows_.cbegin(), rows_.cend(), [&](const QVariant& row) {
    return row.toMap().value(QStringLiteral("id")) == deviceId;
  });
  if (!listed) return;
  removing_ = deviceId;
  removeFailed_ = false;
  emit changed();
  platform::detach(runRemoval(deviceId), QStringLiteral("device removal"));
}

QCoro::Task<void> DeviceLimitDialogState::runRemoval(QString deviceId) {
  QPointer<DeviceLimitDialogState> self(this);
  bool removed = false;
  try {
    QCoro::Task<void> revoking = revoke_(deviceId);
    co_await std::move(revoking);
    removed = true;
  } catch (const std::exception& e) {
    qInfo().noquote() << "[devices] removal failed:" << e.what();
  }
  if (!self || !self->open_) co_return;
  if (removed) {
    self->close(true);
    co_return;
  }
  self->removing_.clear();
  self->removeFailed_ = true;
  emit self->changed();
}

void DeviceLimitDialogState::cancel() { close(false); }

void DeviceLimitDialogState::close(bool removed) {
  if (!open_) return;
  open_ = false;
  emit changed();
  emit closed(removed);
}

}  // namespace tarn::notify
