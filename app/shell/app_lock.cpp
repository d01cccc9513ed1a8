/*
 * Keeps one lock state and changes it from four sides: stored settings, the server's policy, time
 * away, and unlock attempts. Free functions translate delays, covers and failure codes; the
 * controller's coroutines do the waiting. Call build() first, then feed it sign-in and lifecycle
 * changes. Each transition edits a copy of the state and hands it to setState. After a wait,
 * coroutines compare a shared alive flag, and where it matters a sign-out or policy counter, so
 * that late answers are dropped.
 */
#include "app/shell/app_lock.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/deviceauth/device_owner_auth.h"

#include <QtCore/QDebug>

#include <chrono>

namespace tarn::shell {

using types::AppLockTimeout;
using types::BiometricFailure;

// The return after the switch covers a value outside the enum and matches the default timeout of
// five minutes.
platform::Millis lockDelay(AppLockTimeout timeout) {
  using namespace std::chrono_literals;
  switch (timeout) {
    case AppLockTimeout::immediately:
      return 0ms;
    case AppLockTimeout::oneMinute:
      return 1min;
    case AppLockTimeout::fiveMinutes:
      return 5min;
    case AppLockTimeout::fifteenMinutes:
      return 15min;
  }
  return 5min;
}

// Exactly one of the three flags is true. Signed in and locked with a call gives {false, false,
// true}; signed out gives the shell even if locked is set.
AppLockCover appLockCover(bool signedIn, bool locked, bool callActivity) {
  if (!signedIn || !locked) return {true, false, false};
  return {false, !callActivity, callActivity};
}

// An unrecognised code becomes `other`, so this never yields the empty value that means unlocked.
std::optional<BiometricFailure> deviceOwnerFailureOf(const QString& code) {
  if (code == u"LockedOut" || code == u"PermanentlyLockedOut") return BiometricFailure::lockedOut;
  if (code == u"NotEnrolled" || code == u"PasscodeNotSet") return BiometricFailure::noCredentialOnDevice;
  return BiometricFailure::other;
}

// Awaiting the task rethrows its exception here, and both handlers turn it into a value, so a
// failed prompt reaches the caller as a failure to record.
QCoro::Task<std::optional<BiometricFailure>> readDeviceOwnerOutcome(QCoro::Task<bool> authenticating) {
  std::optional<BiometricFailure> failure;
  try {
    const bool passed = co_await std::move(authenticating);
    if (!passed) failure = BiometricFailure::cancelled;
  } catch (const platform::DeviceAuthError& e) {
    qInfo().noquote() << "[app-lock] the computer's unlock ended:" << e.code();
    failure = deviceOwnerFailureOf(e.code());
  } catch (...) {
    platform::noteHandledFailure("shell", "the device owner check failed; counted as another failure");
    failure = BiometricFailure::other;
  }
  co_return failure;
}

// No failure and a cancel both give a null string, so dismissing the prompt shows no error line.
QString appLockFailureKey(const std::optional<BiometricFailure>& failure) {
  if (!failure) return {};
  switch (*failure) {
    case BiometricFailure::cancelled:
      return {};
    case BiometricFailure::lockedOut:
      return QStringLiteral("app.app_lock.locked_out");
    case BiometricFailure::noCredentialOnDevice:
      return QStringLiteral("app.app_lock.no_credential");
    case BiometricFailure::other:
      return QStringLiteral("app.app_lock.try_again");
  }
  return QStringLiteral("app.app_lock.try_again");
}

namespace {

bool signedOut(const auth::AuthState& s) { return std::holds_alternative<auth::AuthSignedOut>(s); }

// Whose policy applies: a user session's, not a device-only one's.
std::optional<QString> policyOwner(const auth::AuthState& s) {
  // Empty for unknown, signed-out and device-only states. onAuthState compares two of these
  // results to decide whether the policy must be asked again.
  const auto* in = std::get_if<auth::AuthSignedIn>(&s);
  if (!in || in->deviceOnly) return std::nullopt;
  return in->loginName;
}

}  // namespace

// The clock is the one required dependency; the callbacks may be empty and are tested before each
// call.
AppLockController::AppLockController(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
  Q_ASSERT(deps_.clock);
}

// Suspended coroutines hold their own reference to this flag, so they can still read it after the
// controller is gone and must do so before touching a member.
AppLockController::~AppLockController() { *alive_ = false; }

// Equal states emit nothing. The new state is stored before the signal, so listeners read the new
// values.
void AppLockController::setState(AppLockState next) {
  if (next == state_) return;
  state_ = std::move(next);
  emit stateChanged();
}

QCoro::Task<void> AppLockController::build(auth::AuthState initial) {
  auth_ = std::move(initial);
  const auto alive = alive_;
  const int signOuts = signOuts_;
  AppLockSettings settings;
  if (deps_.loadSettings) {
    QCoro::Task<AppLockSettings> loading =
        platform::valueOr([this] { return deps_.loadSettings(); }, AppLockSettings{}, "app-lock",
                          "the stored setting could not be read; the lock stays off");
    settings = co_await std::move(loading);
  }
  if (!*alive) co_return;
  // Copied after the wait, so that changes to the other fields made while loading are not
  // overwritten.
  AppLockState next = state_;
  next.enabled = settings.enabled;
  next.timeout = settings.timeout;
  // A sign-out while loading already decided: nothing is locked for a signed-out user.
  if (next.enabled && signOuts == signOuts_ && !signedOut(auth_)) next.locked = true;
  setState(next);
  // Reads auth_ as it is now, which may differ from `initial` if the sign-in state changed during
  // loading.
  co_await loadPolicy();
}

QCoro::Task<void> AppLockController::loadPolicy() {
  // Marks earlier requests as outdated. If request 1 is still waiting when request 2 starts, 1 no
  // longer equals 2 and its answer is dropped, even when request 2 has no owner and asks nothing.
  const int generation = ++policyGeneration_;
  const std::optional<QString> owner = policyOwner(auth_);
  bool required = false;
  if (owner && deps_.policy) {
    const auto alive = alive_;
    QCoro::Task<bool> asking = platform::valueOr([this] { return deps_.policy(); }, true, "app-lock",
                                                 "the lock policy failed; the lock is required");
    required = co_await std::move(asking);
    if (!*alive || generation != policyGeneration_) co_return;
  }
  AppLockState next = state_;
  next.required = required;
  // An already locked state keeps its failure line and code prompt, since the user may be in the
  // middle of unlocking.
  if (required && !next.locked) {
    next.locked = true;
    next.lastFailure.reset();
    next.codeNeeded = false;
  }
  setState(next);
}

void AppLockController::onAuthState(const auth::AuthState& next) {
  const auth::AuthState previous = std::exchange(auth_, next);
  if (signedOut(next) && !signedOut(previous)) {
    // A check that is still running compares this count when it ends, so its outcome cannot touch
    // a later session.
    ++signOuts_;
    awaySince_.reset();
    AppLockState s = state_;
    s.locked = false;
    s.lastFailure.reset();
    s.codeNeeded = false;
    setState(s);
  }
  // A change that keeps the same login name asks nothing; moving from a device-only session to a
  // user session does.
  if (policyOwner(next) != policyOwner(previous)) platform::detach(loadPolicy(), QStringLiteral("[app-lock] policy"));
  emit stateChanged();  // engaged() follows the sign-in state
}

void AppLockController::onLifecycle(AppLifecycle lifecycle) {
  switch (lifecycle) {
    case AppLifecycle::resumed:
      onResume();
      break;
    case AppLifecycle::paused:
    case AppLifecycle::hidden:
      onPause();
      break;
    case AppLifecycle::inactive:
    case AppLifecycle::detached:
      break;
  }
}

void AppLockController::onPause() {
  // A pause followed by a hide keeps the earlier time, so the second event does not shorten the
  // time away.
  if (!awaySince_) awaySince_ = deps_.clock->monotonic();
}

void AppLockController::onResume() {
  // Cleared before any early return, so the next pause starts a fresh measurement.
  const std::optional<platform::Millis> since = std::exchange(awaySince_, std::nullopt);
  if (!since || !(state_.enabled || state_.required)) return;
  // With one minute, 59 999 ms away stays unlocked and 60 000 ms locks. With "immediately", 0 < 0
  // is false, so even a zero-length absence locks.
  if (deps_.clock->monotonic() - *since < lockDelay(state_.timeout)) return;
  if (state_.locked) return;
  AppLockState s = state_;
  s.locked = true;
  s.lastFailure.reset();
  s.codeNeeded = false;
  setState(s);
}

QCoro::Task<void> AppLockController::singleFlight(std::function<QCoro::Task<void>()> check) {
  if (!state_.locked) co_return;
  if (inFlight_) {
    // A caller that joins has its own password or reason ignored. The copy is needed because
    // inFlight_ is reset before the promise resolves.
    platform::Promise<void> running = *inFlight_;
    co_await running;
    co_return;
  }
  const auto alive = alive_;
  platform::Promise<void> mine;
  inFlight_ = mine;
  QCoro::Task<void> checking = check();
  co_await std::move(checking);
  // The outcome is in the state before anyone waiting resumes.
  if (*alive) inFlight_.reset();
  // Resolved through the local even when the controller is gone, so waiters are not left
  // suspended. With inFlight_ already reset, a waiter that tries again starts a new check.
  mine.resolve();
}

QCoro::Task<void> AppLockController::unlock(QString password, std::optional<QString> code) {
  QCoro::Task<void> flight =
      singleFlight([this, password = std::move(password), code = std::move(code)] { return runCheck(password, code); });
  co_await std::move(flight);
}

QCoro::Task<void> AppLockController::authenticate(QString reason) {
  QCoro::Task<void> flight = singleFlight([this, reason = std::move(reason)] { return runDeviceOwner(reason); });
  co_await std::move(flight);
}

QCoro::Task<void> AppLockController::runDeviceOwner(QString reason) {
  const auto alive = alive_;
  const int signOuts = signOuts_;
  // Stays `other` when no device-owner check is supplied, so the app remains locked and shows a
  // failure.
  std::optional<BiometricFailure> failure = BiometricFailure::other;
  if (deps_.deviceOwner) {
    QCoro::Task<bool> asking = deps_.deviceOwner(std::move(reason));
    QCoro::Task<std::optional<BiometricFailure>> reading = readDeviceOwnerOutcome(std::move(asking));
    failure = co_await std::move(reading);
  }
  if (!*alive || signOuts != signOuts_ || !state_.locked) co_return;
  AppLockState s = state_;
  // An empty value also clears the failure left by an earlier attempt.
  s.lastFailure = failure;
  if (!failure) {
    s.locked = false;
    s.codeNeeded = false;
  }
  setState(s);
}

QCoro::Task<void> AppLockController::runCheck(QString password, std::optional<QString> code) {
  const auto alive = alive_;
  const int signOuts = signOuts_;
  busy_ = true;
  emit busyChanged();
  auth::PasswordCheck outcome = auth::PasswordCheck::unavailable;
  if (deps_.checkPassword) {
    // The lambda captures by reference; the password and code live in this coroutine's frame,
    // which outlasts the wait.
    QCoro::Task<auth::PasswordCheck> checking =
        platform::valueOr([&] { return deps_.checkPassword(std::move(password), std::move(code)); },
                          auth::PasswordCheck::unavailable, "shell", "the password check is unavailable");
    outcome = co_await std::move(checking);
  }
  if (!*alive) co_return;
  // Cleared before the sign-out test, so a dropped outcome does not leave the controller busy.
  busy_ = false;
  emit busyChanged();
  if (signOuts != signOuts_ || !state_.locked) co_return;
  AppLockState s = state_;
  // codeNeeded is left alone here, so a wrong password after a code request keeps the code prompt.
  s.lastFailure.reset();
  switch (outcome) {
    case auth::PasswordCheck::accepted:
      s.locked = false;
      s.codeNeeded = false;
      break;
    case auth::PasswordCheck::codeNeeded:
      // Asking for a code is not a failure: the app stays locked with no failure line.
      s.codeNeeded = true;
      break;
    case auth::PasswordCheck::tooManyTries:
      s.lastFailure = BiometricFailure::lockedOut;
      break;
    case auth::PasswordCheck::rejected:
    case auth::PasswordCheck::unavailable:
      s.lastFailure = BiometricFailure::other;
      break;
  }
  setState(s);
}

QCoro::Task<void> AppLockController::save() {
  if (!deps_.saveSettings) co_return;
  // The choice holds for this run; the key store's own notice says why it is not kept.
  QCoro::Task<bool> saving = platform::stepOrNote(
      [this] {
        // Both fields are written together from the current state, so changing one keeps the
        // other.
        return deps_.saveSettings(AppLockSettings{state_.enabled, state_.timeout});
      },
      "app-lock", "the setting could not be stored");
  (void)co_await std::move(saving);
}

// Changes the state before saving, so the choice applies even if storing fails. Turning the lock
// off does not unlock a locked app.
QCoro::Task<void> AppLockController::setEnabled(bool enabled) {
  AppLockState s = state_;
  s.enabled = enabled;
  setState(s);
  co_await save();
}

// onResume reads the timeout on return, so a new delay applies to the next absence.
QCoro::Task<void> AppLockController::setTimeout(AppLockTimeout timeout) {
  AppLockState s = state_;
  s.timeout = timeout;
  setState(s);
  co_await save();
}

}  // namespace tarn::shell
