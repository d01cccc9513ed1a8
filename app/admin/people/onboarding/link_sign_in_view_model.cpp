#include "app/admin/people/onboarding/link_sign_in_view_model.h"

#include "app/auth/auth_providers.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace tarn::admin {

LinkSignInViewModel::LinkSignInViewModel(QObject* parent) : platform::ViewModel(parent) {}

void LinkSignInViewModel::start() {
  if (started_) return;
  started_ = true;
  platform::ProviderContainer& c = container();
  // The handler lives from the first screen on, also where the entry point did not create it.
  (void)c.read(onboardingLinkHandlerProvider);
  watch(linkSignInViewProvider, [this](const LinkSignInView& view) { apply(view); });
  watch(auth::authStateProvider, [this](const auth::AuthState& state) {
    const bool signedIn = std::holds_alternative<auth::AuthSignedIn>(state);
    if (signedIn == signedIn_) return;
    signedIn_ = signedIn;
    if (!signedIn_) shownBusy_ = busy_;
    emit changed();
  });
  watch(invitationAppliedProvider, [this](bool applied) { takeInvitation(applied); });
}

void LinkSignInViewModel::takeInvitation(bool applied) {
  if (!applied) return;
  // Set back outside the notification that reported it.
  QPointer<LinkSignInViewModel> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->container().readNotifier(invitationAppliedProvider).setStateIfChanged(false);
    emit self->invitationApplied();
  });
}

void LinkSignInViewModel::firstFrame() {
  if (!started_) return;
  container().read(onboardingLinkHandlerProvider)->drain();
}

void LinkSignInViewModel::dismissFailure() {
  if (!started_) return;
  clearHolder(container(), linkSignInFailureProvider);
}

void LinkSignInViewModel::apply(const LinkSignInView& view) {
  busy_ = view.busy;
  if (busy_) shownBusy_ = true;
  // The last server shown stays while none is known.
  if (view.server) server_ = *view.server;
  failure_ = view.failure;
  emit changed();
}

}  // namespace tarn::admin
