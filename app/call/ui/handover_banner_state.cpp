/*
 * Keeps a banner current about a call of this user that is live on another device, and can pull
 * that call over here. start() runs refresh() at once and then on a timer; a run works out the
 * offer and emits changed() only when it differs, and title() and subtitle() build their texts
 * from offer_ on demand. takeHere() starts the move and leaves its failure in error_. Both
 * asynchronous paths share alive_, which tells them after an await whether the object still
 * exists.
 */
#include "app/call/ui/handover_banner_state.h"

#include "app/auth/auth_providers.h"
#include "app/auth/auth_state.h"
#include "app/call/features/call_features_service.h"
#include "app/call/features/call_handover.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/setup/stored_sip_device.h"
#include "app/call/ui/call_ui_texts.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>

namespace tarn::call::ui {

// A device name that is absent or only blanks picks the title without a device: " Desk " gives
// elsewhere with "Desk", while "  " trims to nothing and gives elsewhere_other.
HandoverBannerText handoverBannerText(const LiveCallOnDevice& offer) {
  HandoverBannerText t;
  const QString device = offer.deviceName.value_or(QString()).trimmed();
  t.titleKey =
      device.isEmpty() ? QStringLiteral("app.handover.elsewhere_other") : QStringLiteral("app.handover.elsewhere");
  t.device = device;
  t.subtitle = offer.otherName ? *offer.otherName : offer.otherNumber.value_or(QString());
  return t;
}

HandoverBannerState::HandoverBannerState(QObject* parent) : platform::ViewModel(parent) {}

// Running coroutines hold their own reference to the flag, so it stays readable after this object
// is gone. The timer callback captures this and must not fire any more.
HandoverBannerState::~HandoverBannerState() {
  *alive_ = false;
  timer_.cancel();
}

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
  platform::TimerService* timers = container().read(core::timersProvider);
  timer_ =
      timers->periodic(kRefreshEvery, [this] { platform::detach(refresh(), QStringLiteral("[call ui] handover")); });
  platform::detach(refresh(), QStringLiteral("[call ui] handover"));
}

QCoro::Task<void> HandoverBannerState::refresh() {
  // A request slower than the timer period would otherwise overlap with the next one. The early
  // returns come before refreshing_ is set, so they have nothing to reset.
  if (refreshing_) co_return;
  auto& c = container();
  if (!auth::hasUserSession(c.read(auth::authStateProvider))) co_return;
  std::shared_ptr<core::ApiClient> api = c.read(core::apiClientProvider);
  const core::AccountStore store = c.read(core::accountStoreProvider);
  if (!api) co_return;
  refreshing_ = true;
  const std::shared_ptr<bool> alive = alive_;
  std::optional<QString> thisDevice;
  try {
    QCoro::Task<std::optional<StoredSipDevice>> loading = loadSipDevice(store);
    const std::optional<StoredSipDevice> device = co_await std::move(loading);
    if (device) thisDevice = device->deviceId;
    QCoro::Task<MyLiveCalls> fetching = fetchMyLiveCalls(api);
    const MyLiveCalls live = co_await std::move(fetching);
    // Since the first await only locals were used; from here on members are touched, so a run that
    // outlived the object ends.
    if (!*alive) co_return;
    const std::optional<LiveCallOnDevice> next = handoverOfferOf(live, thisDevice);
    if (next != offer_) {
      offer_ = next;
      emit changed();
    }
  } catch (const std::exception& e) {
    // offer_ keeps its last value after a failed read, and the next tick tries again.
    qInfo().noquote() << "[call ui] calls on other devices not read:" << e.what();
  }
  // Reached after success and failure alike: left at true, the flag would stop later runs at their
  // first line.
  if (*alive) refreshing_ = false;
}

void HandoverBannerState::takeHere() {
  auto& c = container();
  std::shared_ptr<core::ApiClient> api = c.read(core::apiClientProvider);
  if (!offer_ || !api) return;
  PhoneController* phone = &c.readNotifier(phoneControllerProvider);
  // The lambda captures nothing and takes all it needs as parameters: these are copied into the
  // coroutine frame, while the closure is gone after this statement.
  platform::detach(
      [](HandoverBannerState* self, std::shared_ptr<bool> alive, PhoneController* p,
         std::shared_ptr<core::ApiClient> a) -> QCoro::Task<void> {
        QCoro::Task<TakeHereOutcome> taking = takeCallHere(*p, a);
        const TakeHereOutcome outcome = co_await std::move(taking);
        if (!*alive) co_return;
        // A success clears the text of an earlier failure. offer_ is left to the next refresh().
        self->error_ = outcome.error ? self->text(QStringLiteral("app.handover.failed")) : QString();
        emit self->changed();
      }(this, alive_, phone, api),
      QStringLiteral("[call ui] take call here"));
}

}  // namespace tarn::call::ui
