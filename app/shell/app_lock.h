#pragma once
// AppLockController: whether the app is locked, and what locks and unlocks it.
//
// It starts from {not enabled, not required, five minutes, unlocked, no failure}, then loads
// the stored setting and delay and asks the server's policy; once both are in it is locked
// when either is on (the app starts locked), unless the user is signed out by then. A policy
// that requires the lock locks; one that does not leaves the lock as it is. The policy is
// asked again on every sign-in. Signing out unlocks, clears the failure and forgets the time
// away.
//
// Time away is measured on the monotonic clock: a pause or hide records the first moment
// away, a return locks when the time away reached the delay (any time away for
// "immediately"). Wall-clock jumps do not count.
//
// authenticate() asks the computer to check the person at the keyboard (its own unlock, where
// the computer offers one); unlock() checks the account password instead. Calls made while a
// check of either kind runs wait for it and share its outcome. The password is never kept.
// Threading: event loop only.

#include "app/auth/app_lock_checks.h"
#include "app/core/accounts/auth_state.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::shell {

// The time away after which the app locks.
platform::Millis lockDelay(types::AppLockTimeout timeout);

struct AppLockSettings {
  bool enabled = false;
  types::AppLockTimeout timeout = types::AppLockTimeout::fiveMinutes;
  bool operator==(const AppLockSettings&) const = default;
};

struct AppLockState {
  bool enabled = false;
  bool required = false;
  types::AppLockTimeout timeout = types::AppLockTimeout::fiveMinutes;
  bool locked = false;
  std::optional<types::BiometricFailure> lastFailure;
  // The server asked for an authentication code with the password.
  bool codeNeeded = false;
  bool operator==(const AppLockState&) const = default;
};

// The application's lifecycle states as the hooks receive them (app/platform/screens).
using platform::AppLifecycle;
using platform::lifecycleOf;

// What the root view shows: the shell, the lock screen over it, or (locked with a call ringing
// or running) neither: the call's own panel is all that may show then.
struct AppLockCover {
  bool shellShown = true;
  bool lockScreenShown = false;
  // Locked with a call: the window shows the call screen alone (the incoming-call panel while
  // it rings), never the shell.
  bool callScreenShown = false;
  bool operator==(const AppLockCover&) const = default;
};
AppLockCover appLockCover(bool signedIn, bool locked, bool callActivity);

// The text key of a failure line on the lock screen; empty for none (and for a cancel).
QString appLockFailureKey(const std::optional<types::BiometricFailure>& failure);

// The lock's record of a device-owner authentication's end: none when it unlocked; a refusal by
// the person (the prompt ended without an answer) is `cancelled`; a failure's code names the rest.
std::optional<types::BiometricFailure> deviceOwnerFailureOf(const QString& code);
QCoro::Task<std::optional<types::BiometricFailure>> readDeviceOwnerOutcome(QCoro::Task<bool> authenticating);

class AppLockController : public QObject {
  Q_OBJECT
 public:
  struct Deps {
    platform::Clock* clock = nullptr;  // monotonic time away
    std::function<QCoro::Task<AppLockSettings>()> loadSettings;
    std::function<QCoro::Task<void>(AppLockSettings)> saveSettings;
    // appLockRequired for the signed-in account.
    std::function<QCoro::Task<bool>()> policy;
    std::function<QCoro::Task<auth::PasswordCheck>(QString password, std::optional<QString> code)> checkPassword;
    // The computer's device-owner authentication: true when it passed, false when it ended
    // without; it throws platform::DeviceAuthError with a code otherwise.
    std::function<QCoro::Task<bool>(QString reason)> deviceOwner;
  };

  explicit AppLockController(Deps deps, QObject* parent = nullptr);
  ~AppLockController() override;

  const AppLockState& state() const { return state_; }
  const auth::AuthState& authState() const { return auth_; }
  // Locked while signed in: the lock screen's condition before call activity.
  bool engaged() const { return state_.locked && auth::isSignedIn(auth_); }
  bool busy() const { return busy_; }

  // Loads the settings and the policy for the given sign-in state; awaits both.
  QCoro::Task<void> build(auth::AuthState initial);
  void onAuthState(const auth::AuthState& next);
  void onLifecycle(AppLifecycle state);
  void onPause();
  void onResume();

  QCoro::Task<void> unlock(QString password, std::optional<QString> code = std::nullopt);
  // Completes once the authentication serving this call has ended and its outcome is in the state.
  QCoro::Task<void> authenticate(QString reason);
  // Stored at once; turning the lock on does not lock (the user is here).
  QCoro::Task<void> setEnabled(bool enabled);
  QCoro::Task<void> setTimeout(types::AppLockTimeout timeout);

 signals:
  void stateChanged();
  void busyChanged();

 private:
  void setState(AppLockState next);
  QCoro::Task<void> loadPolicy();
  QCoro::Task<void> runCheck(QString password, std::optional<QString> code);
  QCoro::Task<void> runDeviceOwner(QString reason);
  // Runs `check` unless one runs; every caller resumes after the outcome is in the state.
  QCoro::Task<void> singleFlight(std::function<QCoro::Task<void>()> check);
  QCoro::Task<void> save();

  Deps deps_;
  AppLockState state_;
  auth::AuthState auth_ = auth::AuthUnknown{};
  std::optional<platform::Millis> awaySince_;
  int policyGeneration_ = 0;
  int signOuts_ = 0;
  bool busy_ = false;
  std::optional<platform::Promise<void>> inFlight_;  // the check that runs
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::shell
