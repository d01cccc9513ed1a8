#include "app/ptt/ptt_notify_row.h"

#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/ptt/ptt_api.h"

#include <QtCore/QDebug>

namespace tarn::ptt {

void PttNotifyRowState::loadPttNotifySetting() {
  if (channelId_.isEmpty()) return;
  platform::detach(loading(channelId_), QStringLiteral("ptt: talk notification setting"));
}

QCoro::Task<void> PttNotifyRowState::loading(QString channelId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<std::optional<PttNotifySettings>> reading = platform::valueOrNothing(
      [&] { return loadNotifySettings(api, channelId); }, "ptt", "talk notification setting not read");
  const std::optional<PttNotifySettings> got = co_await std::move(reading);
  if (!alive || !got || channelId != channelId_) co_return;
  settings_ = got;
  emit changed();
}

void PttNotifyRowState::setNotifyTalk(bool on) {
  if (!settings_ || busy_ || on == settings_->notifyTalk) return;
  platform::detach(saving(channelId_, on, settings_->version), QStringLiteral("ptt: saving the talk notification"));
}

QCoro::Task<void> PttNotifyRowState::saving(QString channelId, bool on, qint64 version) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  const PttNotifySettings before = *settings_;
  busy_ = true;
  settings_->notifyTalk = on;  // the switch moves at once
  emit changed();
  QCoro::Task<std::optional<PttNotifySettings>> writing = platform::valueOrNothing(
      [&] { return saveNotifyTalk(api, channelId, on, version); }, "ptt", "talk notification not saved");
  const std::optional<PttNotifySettings> saved = co_await std::move(writing);
  if (!alive) co_return;
  busy_ = false;
  settings_ = saved ? *saved : before;
  emit changed();
  if (!saved) emit notice(QStringLiteral("app.ptt.notify_talk_failed"));
}

}  // namespace tarn::ptt
