#include "app/auth/onboarding/onboarding_code_state.h"

#include "app/auth/links/onboarding_links.h"
#include "app/auth/onboarding/onboarding_code.h"
#include "app/auth/onboarding/onboarding_run.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/server_address.h"

namespace tarn::auth {

OnboardingCodeState::OnboardingCodeState(QObject* parent) : platform::ViewModel(parent) {}

void OnboardingCodeState::initOnboardingCodeFields() {
  if (started_) return;
  platform::ProviderContainer* found = containerFor(this);
  if (!found) found = defaultContainer();
  if (!found) return;
  started_ = true;
  setContainer(found);
  if (core::AccountServices* services = found->read(core::accountServicesProvider))
    server_ = core::serverHostPort(services->serverBaseUrl());
  emit changed();
}

void OnboardingCodeState::firstFrame() {
  if (!started_ || busy_) return;
  forgetEarlierOnboarding(container());
}

void OnboardingCodeState::setServer(const QString& text) {
  if (text == server_) return;
  server_ = text;
  if (text.contains(QLatin1String("://"))) chosenScheme_ = core::validateServerAddress(text).scheme;
  serverErrorKey_.clear();
  emit changed();
}

void OnboardingCodeState::setCode(const QString& text) {
  const QString formatted = formatOnboardingCode(text);
  if (formatted == code_) return;
  code_ = formatted;
  failureKey_.clear();
  emit changed();
}

void OnboardingCodeState::serverFocusLost() {
  const core::ServerAddress address = core::validateServerAddress(server_);
  if (address.host && *address.host != server_) {
    if (address.scheme) chosenScheme_ = address.scheme;
    server_ = *address.host;
    emit changed();
  }
}

bool OnboardingCodeState::canSubmit() const {
  return started_ && !busy_ && !code_.trimmed().isEmpty() && (linkTyped() || !server_.trimmed().isEmpty());
}

void OnboardingCodeState::setFailure(const QString& key) {
  failureKey_ = key;
  emit changed();
}

void OnboardingCodeState::submit() {
  if (!canSubmit()) return;
  const TypedOnboarding typed = readOnboardingCode(code_);
  if (typed.failure) return setFailure(typed.failure->textKey());
  QUrl link;
  if (typed.link) {
    link = *typed.link;
  } else {
    core::ServerFieldInputs in;
    in.fieldText = server_;
    in.chosenScheme = chosenScheme_;
    if (core::AccountServices* services = container().read(core::accountServicesProvider))
      in.currentBaseUrl = services->serverBaseUrl();
    const std::optional<QString> url = core::validServerUrl(in);
    const core::ServerAddress address = core::validateServerAddress(server_);
    if (address.error || !url) {
      serverErrorKey_ = serverAddressErrorKey(address.error ? address.error : types::ServerAddressError::scheme);
      emit changed();
      return;
    }
    link = onboardLinkFor(*url, *typed.code);
  }
  startOnboarding(
      this, container(), link, busy_, failureKey_, [this] { emit changed(); }, QStringLiteral("[onboarding] code"));
}

}  // namespace tarn::auth
