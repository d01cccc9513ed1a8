#include "app/auth/onboarding/onboarding_run.h"

#include "app/auth/links/onboarding_links.h"
#include "app/platform/async/detach.h"
#include "app/platform/router/router.h"

#include <QtCore/QPointer>

namespace tarn::auth {

QCoro::Task<QString> runOnboarding(platform::ProviderContainer& container, QUrl link) {
  auto& exchange = container.readNotifier(admin::onboardingExchangeProvider);
  const types::OnboardingOutcome outcome = co_await exchange.exchange(link, true);
  platform::Router* router = container.read(admin::linkRouterProvider);
  switch (outcome) {
    case types::OnboardingOutcome::deviceReady:
      if (router) router->go(QStringLiteral("/home"));
      co_return QString();
    case types::OnboardingOutcome::signInInvited:
      admin::setFlagTrue(container, admin::invitationAppliedProvider);
      if (router) router->go(QStringLiteral("/login"));
      co_return QString();
    case types::OnboardingOutcome::failed: {
      const auto failure = exchange.state().failure;
      co_return failure ? failure->textKey() : QStringLiteral("app.onboarding.error.server");
    }
    default:
      // Turned away: another onboarding runs, or this app cannot take one more account now.
      co_return QStringLiteral("app.onboarding.code.not_now");
  }
}

void forgetEarlierOnboarding(platform::ProviderContainer& container) {
  auto& exchange = container.readNotifier(admin::onboardingExchangeProvider);
  if (!exchange.state().busy) exchange.resetScanState();
}

void startOnboarding(QObject* page, platform::ProviderContainer& container, QUrl link, bool& busy, QString& failureKey,
                     std::function<void()> changed, const QString& what) {
  busy = true;
  failureKey.clear();
  changed();
  // The page's fields are written only while the page lives.
  platform::detach(
      [](QPointer<QObject> page, platform::ProviderContainer& c, QUrl link, bool* busy, QString* failureKey,
         std::function<void()> changed) -> QCoro::Task<void> {
        const QString failure = co_await runOnboarding(c, link);
        if (!page) co_return;
        *busy = false;
        *failureKey = failure;
        changed();
      }(page, container, std::move(link), &busy, &failureKey, std::move(changed)),
      what);
}

}  // namespace tarn::auth
