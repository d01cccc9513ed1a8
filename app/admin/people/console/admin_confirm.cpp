/*
 * Gates a console action behind a dialog, a server check and a step-up, and yields one bool.
 * confirmAdminAction runs them in that order; adminReauthRequired wraps
 * AdminAppApi::reauthRequired in a timeout and a fallback. The dialog and the check are each
 * followed by a new shown() test, because the screen may close during the wait.
 */
#include "app/admin/people/console/admin_confirm.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/records/cursor_page.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/timeout.h"

namespace tarn::admin {

QCoro::Task<bool> AdminAppApi::reauthRequired() const {
  QCoro::Task<platform::Response> sent =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/admin-app"))));
  const platform::Response reply = co_await std::move(sent);
  const QJsonValue flag = objectOf(reply).value(QStringLiteral("reauth_required"));
  // A missing field is not a bool either, so it throws here; toBool() would turn it into false,
  // meaning no re-authentication.
  if (!flag.isBool()) throw core::DecodeError("reauth_required is not a boolean");
  co_return flag.toBool();
}

QCoro::Task<bool> adminReauthRequired(core::ApiClient& api, platform::TimerService& timers) {
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<bool> {
        QCoro::Task<bool> bounded =
            platform::withTimeout(api.group<AdminAppApi>().reauthRequired(), kReauthCheckLimit, timers);
        co_return co_await std::move(bounded);
      },
      true, "admin.console", "re-authentication check failed: counted as required");
  co_return co_await std::move(attempt);
}

QCoro::Task<bool> confirmAdminAction(AdminConfirmScreen screen, platform::ProviderContainer& container,
                                     AdminConfirmTexts texts) {
  // An empty shown function counts as a closed screen.
  auto shown = [&screen] { return screen.shown && screen.shown(); };
  if (!screen.ask || !shown()) co_return false;
  QCoro::Task<bool> asking = screen.ask(std::move(texts));
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !shown()) co_return false;
  // Held in this frame because adminReauthRequired takes the client by reference across its wait.
  std::shared_ptr<core::ApiClient> api = container.read(core::apiClientProvider);
  // Stays true when there is no client to ask.
  bool forced = true;
  if (api) {
    QCoro::Task<bool> checking = adminReauthRequired(*api, *container.read(core::timersProvider));
    forced = co_await std::move(checking);
  }
  if (!shown()) co_return false;
  QCoro::Task<bool> stepping = auth::ensureStepUp(screen.stepUp, container, forced);
  co_return co_await std::move(stepping);
}

}  // namespace tarn::admin
