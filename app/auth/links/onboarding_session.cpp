// Sign-in and onboarding links for the run: the queue hears the launch link and the links the
// app is handed while it runs, the link handler comes right after the window's root view (a
// link's question needs a screen to be asked on; the queue holds links until then), and an
// accepted invitation opens the sign-in form on its e-mail path.
#include "app/auth/links/onboarding_links.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/subscription.h"
#include "app/platform/router/root_view.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"

#include <QtCore/QObject>

#include <QCoro/QCoroTimer>

#include <chrono>

namespace tarn::admin {

namespace {

QCoro::Task<std::optional<QUrl>> answerLaunchLink(std::optional<QUrl> link) {
  // The queue asks while it is being built and takes an answer only once it stands: answer on
  // the next turn of the event loop.
  QCoro::Task<void> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
  co_await std::move(turn);
  co_return link;
}

// The links of the run for every reader in the container: the sign-in or onboarding link the
// app was launched with, and those the app is handed while it runs.
std::vector<platform::Override> linkOverrides(const shell::RunServices& run) {
  std::optional<QUrl> launchLink = run.launchLink;
  if (launchLink && !isOnboardingOrSignInLink(*launchLink)) launchLink.reset();
  std::vector<platform::Override> overrides;
  overrides.push_back(initialLinkGetterProvider.overrideWithValue(
      LaunchLinkGetter([launchLink] { return answerLaunchLink(launchLink); })));
  if (run.listenAppLinks) {
    overrides.push_back(incomingLinksProvider.overrideWithValue(
        LinkSource([listen = run.listenAppLinks](LinkListener listener) -> std::function<void()> {
          return listen([listener](const QUrl& link) {
            if (isOnboardingOrSignInLink(link)) listener(link);
          });
        })));
  }
  return overrides;
}

class OnboardingSession final : public shell::SessionPart {
 public:
  OnboardingSession(platform::ProviderContainer& container, auth::SignInScreenState* signIn) : container_(container) {
    if (container.read(platform::rootViewProvider)) {
      (void)container.read(onboardingLinkHandlerProvider);
    } else {
      rootView_ = container.listen(platform::rootViewProvider, [this](const QPointer<platform::RootView>& view) {
        if (!view) return;
        // After the registration's own notification has run.
        platform::deferred(&context_, [this] { (void)container_.read(onboardingLinkHandlerProvider); });
      });
    }
    invitation_ = container.listen(invitationAppliedProvider, [this, signIn](bool applied) {
      if (!applied) return;
      if (signIn) signIn->applyInvitation();
      QMetaObject::invokeMethod(
          &context_, [this] { container_.readNotifier(invitationAppliedProvider).setStateIfChanged(false); },
          Qt::QueuedConnection);
    });
  }

  // The start-up waits until the queue has read the launch link.
  std::optional<platform::Promise<void>> startupWait() override {
    return container_.readNotifier(pendingOnboardingLinksProvider).launchLinkRead();
  }

 private:
  platform::ProviderContainer& container_;
  QObject context_;  // drops a queued reset with the part
  platform::Subscription invitation_;
  platform::Subscription rootView_;
};

}  // namespace

}  // namespace tarn::admin

TARN_FEATURE(onboardingSession) {
  using namespace tarn;
  r.run().addSessionPart({QStringLiteral("admin.onboarding-links"), 20, &admin::linkOverrides,
                          [](platform::ProviderContainer& container,
                             const shell::RunServices& run) -> std::unique_ptr<shell::SessionPart> {
                            return std::make_unique<admin::OnboardingSession>(container, run.signIn);
                          }});
}
