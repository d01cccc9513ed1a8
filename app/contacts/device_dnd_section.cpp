#include "app/contacts/device_dnd_section.h"

#include "app/contacts/device_dnd_mirror.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::contacts {

DeviceDndSectionState::DeviceDndSectionState(QObject* parent) : platform::ViewModel(parent) {}

DeviceDndSectionState::~DeviceDndSectionState() {
  *alive_ = false;
  releaseSubscriptions();
}

void DeviceDndSectionState::start() {
  if (started_) return;
  started_ = true;
  bridge_ = container().read(deviceDndBridgeProvider);
  if (!bridge_) return;
  watch(auth::authStateProvider, [this](const auth::AuthState& state) {
    signedIn_ = auth::hasUserSession(state);
    emit changed();
  });
  watch(myStatusProvider, [this](const MyStatusView& view) {
    status_ = view.value;
    emit changed();
  });
  platform::detach(load(), QStringLiteral("[status] do-not-disturb settings"));
}

QCoro::Task<void> DeviceDndSectionState::load() {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<DeviceDndBridge> bridge = bridge_;
  auto reading = readDeviceDndConfig(*bridge);
  const DeviceDndConfig config = co_await std::move(reading);
  if (!*alive) co_return;
  config_ = config;
  emit changed();
}

bool DeviceDndSectionState::noStatus() const { return enabled() && status_ && !pickDndStatus(*status_, *config_); }

bool DeviceDndSectionState::hasTarget() const { return enabled() && status_ && pickDndStatus(*status_, *config_); }

QString DeviceDndSectionState::targetName() const {
  if (!hasTarget()) return {};
  const StatusDefinition* target = pickDndStatus(*status_, *config_);
  return config_->statusId == target->id ? target->name : QString();
}

QVariantList DeviceDndSectionState::choices() const {
  QVariantList rows;
  if (!config_ || !status_) return rows;
  const bool named =
      config_->statusId && std::any_of(status_->statuses.begin(), status_->statuses.end(),
                                       [&](const StatusDefinition& d) { return d.id == *config_->statusId; });
  rows.append(QVariantMap{{QStringLiteral("rowKey"), QStringLiteral("device-dnd-pick-default")},
                          {QStringLiteral("value"), QString()},
                          {QStringLiteral("label"), QString()},
                          {QStringLiteral("labelKey"), QStringLiteral("app.devicednd.status_default")},
                          {QStringLiteral("marked"), !named}});
  for (const StatusDefinition& d : status_->statuses) {
    if (d.kind == u"available") continue;
    rows.append(QVariantMap{{QStringLiteral("rowKey"), QStringLiteral("device-dnd-pick-") + d.id},
                            {QStringLiteral("value"), d.id},
                            {QStringLiteral("label"), d.name},
                            {QStringLiteral("labelKey"), QString()},
                            {QStringLiteral("marked"), config_->statusId == d.id}});
  }
  return rows;
}

void DeviceDndSectionState::setEnabled(bool on) {
  if (!available() || config_->enabled == on) return;
  DeviceDndConfig next = *config_;
  next.enabled = on;
  save(next, !on);
}

void DeviceDndSectionState::setRestore(bool on) {
  if (!available() || config_->restore == on) return;
  DeviceDndConfig next = *config_;
  next.restore = on;
  save(next, false);
}

void DeviceDndSectionState::choose(const QString& statusId) {
  if (!available()) return;
  DeviceDndConfig next = *config_;
  next.statusId = statusId.isEmpty() ? std::nullopt : std::optional<QString>(statusId);
  if (next == *config_) return;
  save(next, false);
}

void DeviceDndSectionState::save(DeviceDndConfig next, bool forgetMemo) {
  const DeviceDndConfig previous = *config_;
  config_ = next;
  emit changed();
  platform::detach(store(next, previous, forgetMemo), QStringLiteral("[status] do-not-disturb settings"));
}

QCoro::Task<void> DeviceDndSectionState::store(DeviceDndConfig next, DeviceDndConfig previous, bool forgetMemo) {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<DeviceDndBridge> bridge = bridge_;
  QCoro::Task<bool> saving = platform::stepOrTell(
      [&]() -> QCoro::Task<void> {
        auto writing = saveDeviceDndConfig(*bridge, next);
        co_await std::move(writing);
        // Turned off, the mirror forgets what it changed: nothing is restored later.
        if (forgetMemo) {
          auto forgetting = saveDeviceDndMemo(*bridge, std::nullopt);
          co_await std::move(forgetting);
        }
      },
      [](const std::exception_ptr& failure) {
        qWarning().noquote() << "[status] The do-not-disturb settings were not saved:"
                             << platform::describeError(failure);
      });
  const bool saved = co_await std::move(saving);
  if (!*alive || saved || config_ != next) co_return;
  config_ = previous;
  emit changed();
}

}  // namespace tarn::contacts
