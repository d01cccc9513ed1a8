#include "app/platform/channels/tray_menu_part.h"

#include "app/platform/async/detach.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QPointer>

namespace tarn::platform {

namespace {
constexpr Millis kRetryDelay{2000};
constexpr int kRetries = 5;
}  // namespace

TrayMenuPart::TrayMenuPart(ChannelHub& hub, QString channel, TimerService& timers, std::function<void()> delivered)
    : hub_(hub), channel_(std::move(channel)), timers_(timers), delivered_(std::move(delivered)) {}

void TrayMenuPart::show(const QVariantList& items) {
  wanted_ = items;
  if (items == shown_ || items == sending_) return;
  detach(send(items), QStringLiteral("[desktop] tray menu"));
}

QCoro::Task<void> TrayMenuPart::send(QVariantList items) {
  QPointer<TrayMenuPart> self(this);
  sending_ = items;
  bool delivered = true;
  try {
    QCoro::Task<QVariant> setting =
        hub_.invoke(channel_, QStringLiteral("setContextMenu"), QVariantMap{{QStringLiteral("items"), items}});
    (void)co_await std::move(setting);
  } catch (const ChannelError&) {
    delivered = false;  // no tray yet
  }
  if (!self) co_return;
  const bool first = delivered && !self->up_;
  if (delivered) self->up_ = true;
  if (self->sending_ == items) {
    self->sending_.reset();
    if (delivered) self->shown_ = items;
  }
  if (first) {
    if (self->delivered_) self->delivered_();
  } else if (!delivered && !self->up_ && self->retries_ < kRetries) {
    ++self->retries_;
    self->retry_ = self->timers_.singleShot(kRetryDelay, [self] {
      if (self) self->show(self->wanted_);
    });
  }
}

}  // namespace tarn::platform
