#pragma once
// Step-up re-authentication: a protected action (an admin or settings change) first calls
// ensureStepUp, which answers true when the action may go on.
//
//   GET  /api/v1/auth/step-up   -> {"required"?, "window_secs"?, "passkey"?, "totp"?, "password"?}
//                                  (a 404 means the server asks for no step-up)
//   POST /api/v1/auth/step-up   {"password"?, "code"?} -> 204 passed; 403 problem
//        "VELK-STEPUP-WRONG-PASSWORD" / "VELK-STEPUP-WRONG-CODE", 400 "VELK-STEPUP-CODE-REQUIRED"
//   POST /api/v1/auth/step-up/passkey/start  -> a passkey challenge for the user's own
//        credentials; 400 "VELK-STEPUP-NO-PASSKEY" when the user has none
//   POST /api/v1/auth/step-up/passkey {assertion} -> 204 passed; 403 "VELK-STEPUP-PASSKEY-INVALID"
//
// A passed step-up counts for the policy's window (StepUpNotifier, per active account and
// server, reset at sign-out). The password and the code are never logged.
// Threading: event loop only.

#include "app/auth/sign_in_records.h"
#include "app/core/accounts/auth_api.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::platform {
class Clock;
}

namespace tarn::auth {

struct StepUpPolicy {
  static constexpr int kDefaultWindowSecs = 600;
  bool required = true;
  int windowSecs = kDefaultWindowSecs;
  bool passkey = false;
  bool totp = false;
  bool password = false;
  bool operator==(const StepUpPolicy&) const = default;

  // "required" is true unless exactly false; the ways are true only when exactly true; a
  // window that is absent, not a number or below 1 is the default (at most a day).
  static StepUpPolicy fromJson(const QJsonObject& o);
  // The policy of a server that has no step-up (a 404): nothing required, every flag false.
  static StepUpPolicy none();
  // The dialog asks for the password unless the policy offers only other ways.
  bool passwordAccepted() const { return password || (!totp && !passkey); }
};

class StepUpApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // HTTP failures (other than a 404) reach the caller as HttpException.
  QCoro::Task<StepUpPolicy> policy() const;
  // Throws StepUpFailure (wrongPassword, wrongCode, codeRequired) for a refusal, else the
  // client's HttpException.
  QCoro::Task<void> verify(std::optional<QString> password, std::optional<QString> code) const;
  // The passkey way: StepUpFailure noPasskey when the user has no passkey, other when the
  // server refused the assertion.
  QCoro::Task<PasskeyChallenge> passkeyChallenge() const;
  QCoro::Task<void> verifyPasskey(QJsonObject assertion) const;

 private:
  // Sends a step-up request; the server's refusals become StepUpFailure.
  QCoro::Task<platform::Response> post(QString path, QJsonObject body) const;
};

// Until when the last step-up counts; none when none does.
class StepUpNotifier final : public platform::Notifier<std::optional<QDateTime>> {
 public:
  std::optional<QDateTime> build(platform::Ref& ref) override;
  bool isValid(const platform::Clock& clock) const;
  // A step-up passed: it counts for `windowSecs` from now.
  void grant(int windowSecs, const platform::Clock& clock);
  void reset();

 private:
  bool hookAdded_ = false;
};

extern const platform::NotifierProvider<StepUpNotifier> stepUpProvider;
// The clock of the step-up window (the device clock unless overridden).
extern const platform::Provider<const platform::Clock*> stepUpClockProvider;

// Where ensureStepUp asks: whether its screen is still shown, the dialog (the validity in
// seconds when the user passed, none when the dialog closed without a result) and a toast of a
// text key.
struct StepUpScreen {
  std::function<bool()> shown;
  std::function<QCoro::Task<std::optional<int>>(StepUpPolicy)> ask;
  std::function<void(QString textKey)> toast;
};

// True when the protected action may go on: at once while a step-up still counts; when the
// policy asks for none and `forced` is false; else after the user passed the dialog. False when
// the screen is gone, the dialog was cancelled, or the policy could not be read (a toast
// "app.stepup.failed"); failures other than the HTTP client's are passed on.
QCoro::Task<bool> ensureStepUp(StepUpScreen screen, platform::ProviderContainer& container, bool forced);

}  // namespace tarn::auth
