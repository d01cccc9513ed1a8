/*
 * Filters, orders and titles a user's phone devices, and runs the state of the dialog that removes
 * one of them. The dialog builds its rows once, in the constructor. A tap goes through remove() to
 * runRemoval(), which awaits the revoke callback and then either closes the dialog or marks the
 * failure for another try. open_ and removing_ guard this path, so one removal runs at a time and
 * closed() is emitted once.
 */
#include "app/notify/readiness/device_limit.h"

#include "app/auth/ui/connection_diagnosis.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/models/first_of_each_key.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <exception>

namespace tarn::notify {

QList<call::SipProfileDevice> removableDevices(QList<call::SipProfileDevice> devices,
                                               const std::optional<QString>& ownDeviceId) {
  // Without an ownDeviceId only the revoked devices are dropped.
  devices.removeIf(
      [&](const call::SipProfileDevice& d) { return d.revokedAt || (ownDeviceId && d.id == *ownDeviceId); });
  // Stable, so devices with the same createdAt keep the order they came in.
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

// The match is case-sensitive and may sit anywhere in the name.
bool isHandheldDeviceName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("iOS|iPadOS|Android"));
  return re.match(name).hasMatch();
}

DeviceLimitDialogState::DeviceLimitDialogState(std::optional<QList<call::SipProfileDevice>> devices, Revoke revoke,
                                               QObject* parent)
    : QObject(parent),
      available_(devices.has_value()),
      rows_([](const DeviceLimitRow& r) { return r.id; }, {platform::listRole("deviceId", &DeviceLimitRow::id),
                                                           platform::listRole("deviceTitle", &DeviceLimitRow::title),
                                                           platform::listRole("added", &DeviceLimitRow::added),
                                                           platform::listRole("handheld", &DeviceLimitRow::handheld)}),
      revoke_(std::move(revoke)) {
  // No list leaves the rows empty; available_ tells this apart from a list that loaded with
  // nothing in it.
  if (!devices) return;
  const QLocale locale;
  QList<DeviceLimitRow> rows;
  for (const call::SipProfileDevice& d : *devices)
    rows.append({d.id, deviceRowTitle(d.name), locale.toString(d.createdAt.toLocalTime().date(), QLocale::ShortFormat),
                 isHandheldDeviceName(d.name)});
  // A device the server lists twice is offered once.
  rows_.setItems(platform::firstOfEachKey(std::move(rows), &DeviceLimitRow::id));
}

void DeviceLimitDialogState::remove(const QString& deviceId) {
  if (!open_ || !removing_.isEmpty()) return;
  // A row id that is not in the model never reaches the revoke callback.
  if (rows_.indexOf(deviceId) < 0) return;
  removing_ = deviceId;
  removeFailed_ = false;
  emit changed();
  platform::detach(runRemoval(deviceId), QStringLiteral("device removal"));
}

QCoro::Task<void> DeviceLimitDialogState::runRemoval(QString deviceId) {
  // The dialog may be destroyed while the revoke runs, so members are touched after the await only
  // through this pointer.
  QPointer<DeviceLimitDialogState> self(this);
  QCoro::Task<bool> revoking = platform::stepOrNote([&] { return revoke_(deviceId); }, "devices", "removal failed");
  const bool removed = co_await std::move(revoking);
  // A dialog cancelled meanwhile has already emitted closed(false); the late result is dropped.
  if (!self || !self->open_) co_return;
  if (removed) {
    self->close(true);
    co_return;
  }
  // Clearing removing_ lets remove() accept a tap again.
  self->removing_.clear();
  self->removeFailed_ = true;
  emit self->changed();
}

void DeviceLimitDialogState::cancel() { close(false); }

void DeviceLimitDialogState::close(bool removed) {
  if (!open_) return;
  // Cleared before the signals, so a slot that calls cancel() returns at once and closed() is not
  // emitted twice.
  open_ = false;
  emit changed();
  emit closed(removed);
}

}  // namespace tarn::notify
