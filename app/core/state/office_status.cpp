#include "app/core/state/office_status.h"
#include "app/platform/async/outcome.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/rest_groups.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"

namespace tarn::types {

const platform::Provider<std::shared_ptr<core::ApiClient>> officeStatusApiProvider(
    QStringLiteral("officeStatusApiProvider"), [](platform::Ref& ref) {
      return std::make_shared<core::ApiClient>(ref.watch(core::httpClientProvider),
                                               ref.watch(core::serverBaseUrlProvider));
    });

std::optional<OfficeOffline> OfficeStatusNotifier::build(platform::Ref& ref) {
  ref.watch(officeStatusApiProvider);
  platform::TimerService* timers = ref.watch(core::timersProvider);
  const platform::AliveGuard build = ref.alive();
  auto cancel = std::make_shared<platform::CancelSource>();
  buildCancel_ = cancel->token();
  ref.onDispose([cancel] { cancel->cancel(); });
  ref.keep(timers->periodic(platform::Millis(60000), [this, build] {
    if (build) platform::detach(refresh(), QStringLiteral("office status"));
  }));
  platform::deferred(build, [this] { platform::detach(refresh(), QStringLiteral("office status")); });
  return std::nullopt;
}

QCoro::Task<void> OfficeStatusNotifier::refresh() {
  const platform::AliveGuard build = ref().alive();
  QCoro::Task<bool> refreshing = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<core::ApiClient> api = ref().read(officeStatusApiProvider);
        QCoro::Task<core::OfficeStatus> loading = core::vipApi(*api).officeStatus(buildCancel_);
        const core::OfficeStatus status = co_await std::move(loading);
        if (!build) co_return;
        setStateIfChanged(status.offline ? std::optional<OfficeOffline>(OfficeOffline{true, status.ringMobile})
                                         : std::nullopt);
      },
      "types.state", "office hours not read; the last known state stays");
  co_await std::move(refreshing);
}

const platform::NotifierProvider<OfficeStatusNotifier> officeStatusProvider(QStringLiteral("officeStatusProvider"),
                                                                            platform::Retention::autoDispose);

}  // namespace tarn::types
