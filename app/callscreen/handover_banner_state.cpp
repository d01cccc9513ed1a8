/*
 * Mirrors callOnOtherDeviceProvider into the banner and runs the take-over. start() keeps the
 * latest offer in offer_, and title and subtitle are worked out from it at each read, so one
 * changed() signal refreshes them. takeHere() does not wait for the transfer, and its end touches
 * only the error text; the banner itself goes when the provider reports no offer.
 */
#include "app/callscreen/handover_banner_state.h"

#include "app/call/phone/phone_controller.h"
#include "app/call/public/call_features_service.h"
#include "app/call/public/call_handover.h"
#include "app/callscreen/call_on_other_device.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>

namespace tarn::call::ui {

HandoverBannerText handoverBannerText(const LiveCallOnDevice& offer) {
  HandoverBannerText t;
  // A name of blanks only counts as no name, so "  " selects the text without {device}.
  const QString device = offer.deviceName.value_or(QString()).trimmed();
  t.titleKey =
      device.isEmpty() ? QStringLiteral("app.handover.elsewhere_other") : QStringLiteral("app.handover.elsewhere");
  t.device = device;
  t.subtitle = offer.otherName ? *offer.otherName : offer.otherNumber.value_or(QString());
  return t;
}

HandoverBannerState::HandoverBannerState(QObject* parent) : platform::ViewModel(parent) {}

// A take-over still running holds its own pointer to this flag and can read it after the banner is
// gone.
HandoverBannerState::~HandoverBannerState() { *alive_ = false; }

QString HandoverBannerState::text(const QString& key, const QVariantMap& args) const { return appText(key, args); }

QString HandoverBannerState::title() const {
  if (!offer_) return {};
  const HandoverBannerText t = handoverBannerText(*offer_);
  return text(t.titleKey, {{QStringLiteral("device"), t.device}});
}

QString HandoverBannerState::subtitle() const { return offer_ ? handoverBannerText(*offer_).subtitle : QString(); }

void HandoverBannerState::start() {
  if (started_) return;
  started_ = true;
  watch(callOnOtherDeviceProvider, [this](const std::optional<LiveCallOnDevice>& next) {
    // An equal offer sends no signal, so the view is not refreshed for nothing.
    if (next == offer_) return;
    offer_ = next;
    emit changed();
  });
}

void HandoverBannerState::takeHere() {
  auto& c = container();
  std::shared_ptr<core::ApiClient> api = c.read(core::apiClientProvider);
  if (!offer_ || !api) return;
  PhoneController* phone = &c.readNotifier(phoneControllerProvider);
  platform::detach(
      [](HandoverBannerState* self, std::shared_ptr<bool> alive, PhoneController* p,
         std::shared_ptr<core::ApiClient> a) -> QCoro::Task<void> {
        QCoro::Task<TakeHereOutcome> taking = takeCallHere(*p, a);
        const TakeHereOutcome outcome = co_await std::move(taking);
        // Must come before any use of self, which may have been destroyed during the wait.
        if (!*alive) co_return;
        // A success also clears the error left by an earlier try.
        self->error_ = outcome.error ? self->text(QStringLiteral("app.handover.failed")) : QString();
        emit self->changed();
      }(this, alive_, phone, api),
      QStringLiteral("[call ui] take call here"));
}

}  // namespace tarn::call::ui
