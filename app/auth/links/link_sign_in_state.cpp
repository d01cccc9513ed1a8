#include "app/auth/links/link_sign_in_state.h"

#include "app/core/accounts/auth_state_provider.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace tarn::admin {

LinkSignInState::LinkSignInState(QObject* parent) : platform::ViewModel(parent) {}

void LinkSignInState::start() {
  if (started_) return;
  // A screen shown without the entry point (the gallery, a component test) has no container
  // and no links: the view stays empty.
  platform::ProviderContainer* found = containerFor(this);
  if (!found) found = defaultContainer();
  if (!found) return;
  started_ = true;
  setContainer(found);
  platform::ProviderContainer& c = *found;
  // The handler lives from the first screen on, also where the entry point did not create it.
  (void)c.read(onboardingLinkHandlerProvider);
  watch(linkSignInViewProvider, [this](const LinkSignInView& view) { apply(view); });
  watch(onboardingExchangeProvider, [this](const OnboardingExchangeState& state) {
    if (state.confirmation == confirmation_) return;
    confirmation_ = state.confirmation;
    emit changed();
  });
  watch(auth::authStateProvider, [this](const auth::AuthState& state) {
    const bool signedIn = std::holds_alternative<auth::AuthSignedIn>(state);
    if (signedIn == signedIn_) return;
    signedIn_ = signedIn;
    if (!signedIn_) shownBusy_ = busy_;
    emit changed();
  });
}

void LinkSignInState::firstFrame() {
  if (!started_) return;
  container().read(onboardingLinkHandlerProvider)->drain();
}

void LinkSignInState::dismissFailure() {
  if (!started_) return;
  clearHolder(container(), linkSignInFailureProvider);
}

void LinkSignInState::confirm() {
  if (started_) container().readNotifier(onboardingExchangeProvider).answerConfirmation(true);
}

void LinkSignInState::cancel() {
  if (started_) container().readNotifier(onboardingExchangeProvider).answerConfirmation(false);
}

void LinkSignInState::apply(const LinkSignInView& view) {
  busy_ = view.busy;
  if (busy_) shownBusy_ = true;
  // A link that ended without signing in (failed or turned away) leaves no progress view behind
  // for a later form sign-in.
  else if (!signedIn_)
    shownBusy_ = false;
  // The last server shown stays while none is known.
  if (view.server) server_ = *view.server;
  failure_ = view.failure;
  emit changed();
}

}  // namespace tarn::admin
