#include "app/notify/readiness/readiness_screen_state.h"

#include "app/auth/auth_providers.h"
#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"

namespace tarn::notify {

ReadinessScreenState::ReadinessScreenState(QObject* parent) : ScreenState(QStringLiteral("ReadinessScreen"), parent) {}

ReadinessScreenState::~ReadinessScreenState() { end(); }

QString ReadinessScreenState::statusTone() const {
  switch (status_.tone) {
    case LineTone::success:
      return QStringLiteral("success");
    case LineTone::error:
      return QStringLiteral("error");
    case LineTone::muted:
      break;
  }
  return QStringLiteral("muted");
}

void ReadinessScreenState::onStart() {
  watch(call::phoneControllerProvider, [this](const call::PhoneState& s) {
    phone_ = s;
    refresh();
  });
  watch(auth::authStateProvider, [this](const auth::AuthState& s) {
    const auto* in = std::get_if<auth::AuthSignedIn>(&s);
    deviceOnly_ = in && in->deviceOnly;
    server_.clear();
    if (core::AccountServices* services = container().read(core::accountServicesProvider))
      if (const auto account = services->accountList().find(services->activeAccountId())) server_ = account->serverUrl;
    refresh();
  });
}

void ReadinessScreenState::refresh() {
  card_ = lineCardOf(phone_);
  status_ = lineStatusText(phone_);
  emit lineChanged();
}

void ReadinessScreenState::retryLine() {
  call::PhoneController& phone = container().readNotifier(call::phoneControllerProvider);
  platform::detach(phone.retryLine(), QStringLiteral("readiness retry"));
}

}  // namespace tarn::notify
