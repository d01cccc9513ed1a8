#pragma once
// The step every destructive console action runs before it calls the server:
//   1. the confirmation dialog (cancel, or any other way of closing it, ends here: no request);
//   2. GET /api/v1/me/admin-app {"reauth_required": bool}: whether the server wants this
//      administrator to re-authenticate; a failure, a malformed reply or no answer within
//      kReauthCheckLimit counts as required;
//   3. ensureStepUp, forced by that flag (a step-up still valid passes at once).
// False as soon as the calling screen is gone. Server and network failures never escape.
// Threading: event loop only.

#include "app/auth/step_up.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/clock.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace tarn::admin {

inline constexpr std::chrono::milliseconds kReauthCheckLimit{10'000};

class AdminAppApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // Throws the client's failure, or DecodeError for a reply without a boolean "reauth_required".
  QCoro::Task<bool> reauthRequired() const;
};

// True unless the server answered in time that no re-authentication is needed.
QCoro::Task<bool> adminReauthRequired(core::ApiClient& api, platform::TimerService& timers);

struct AdminConfirmTexts {
  QString title;
  QString message;
  QString confirmLabel;
};

struct AdminConfirmScreen {
  std::function<bool()> shown;
  // The dialog; true only when its confirm button closed it.
  std::function<QCoro::Task<bool>(AdminConfirmTexts)> ask;
  auth::StepUpScreen stepUp;
};

QCoro::Task<bool> confirmAdminAction(AdminConfirmScreen screen, platform::ProviderContainer& container,
                                     AdminConfirmTexts texts);

}  // namespace tarn::admin
