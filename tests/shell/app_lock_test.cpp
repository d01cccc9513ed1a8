// AppLockController on a fake clock: when time away locks, what the stored setting and the
// server's policy do at start, sign-out, and unlocking with the account password or the
// computer's own unlock.
#include <gtest/gtest.h>

#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/deviceauth/device_owner_auth.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/shell/app_lock.h"
#include "tests/support/qt_test_support.h"

#include <QtGui/QWindow>

#include <chrono>
#include <stdexcept>
#include <variant>

using namespace std::chrono_literals;
using tarn::auth::AuthSignedIn;
using tarn::auth::AuthSignedOut;
using tarn::auth::AuthUnknown;
using tarn::auth::PasswordCheck;
using tarn::platform::Millis;
using tarn::shell::AppLifecycle;
using tarn::shell::AppLockController;
using tarn::shell::AppLockSettings;
using tarn::types::AppLockTimeout;
using tarn::types::BiometricFailure;

namespace {

// Stands in for everything the controller asks of the outside world: the answers are set
// beforehand and the calls are recorded. The controller's callbacks keep a pointer to this object,
// so it must stay where it is once make() has run. The lock is declared last and therefore
// destroyed first, while the clock and the records it uses still exist.
struct Harness {
  tarn::platform::FakeClock clock;
  AppLockSettings stored;
  int saves = 0;
  bool policyRequired = false;
  bool policyFails = false;
  int policyAsks = 0;
  // Each check answers the next outcome; while `hold` is unsettled the check waits for it.
  QList<PasswordCheck> outcomes;
  QStringList passwords;
  // Grows together with the passwords, so the same index in both lists belongs to the same
  // attempt; an attempt without a code adds an empty entry.
  QList<std::optional<QString>> codes;
  std::optional<tarn::platform::Promise<void>> hold;
  // The computer's unlock: true or false, or a failure's code; while `hold` is unsettled it waits.
  std::variant<bool, QString> deviceEnds = true;
  QStringList reasons;
  std::unique_ptr<AppLockController> lock;

  static QCoro::Task<AppLockSettings> load(Harness* h) { co_return h->stored; }
  static QCoro::Task<void> save(Harness* h, AppLockSettings s) {
    h->stored = s;
    ++h->saves;
    co_return;
  }
  static QCoro::Task<bool> policy(Harness* h) {
    // Counted before the failure is thrown, so a policy that fails still shows up as asked.
    ++h->policyAsks;
    if (h->policyFails) throw std::runtime_error("no answer");
    co_return h->policyRequired;
  }
  static QCoro::Task<PasswordCheck> check(Harness* h, QString password, std::optional<QString> code) {
    // Recorded before the wait on the hold, so a test can see which attempts got this far while
    // their answer is still pending.
    h->passwords.append(password);
    h->codes.append(code);
    if (h->hold) co_await *h->hold;
    // With no outcome left the check answers unavailable, so an attempt the test did not plan for
    // cannot unlock the app by accident.
    co_return h->outcomes.isEmpty() ? PasswordCheck::unavailable : h->outcomes.takeFirst();
  }

  static QCoro::Task<bool> deviceOwner(Harness* h, QString reason) {
    h->reasons.append(reason);
    if (h->hold) co_await *h->hold;
    // A string ends the prompt with an error carrying that code; a bool is returned as the plain
    // answer. One field thus covers both ways the computer's unlock can end.
    if (const QString* code = std::get_if<QString>(&h->deviceEnds))
      throw tarn::platform::DeviceAuthError(*code, QStringLiteral("ended"));
    co_return std::get<bool>(h->deviceEnds);
  }

  void make() {
    AppLockController::Deps deps;
    deps.clock = &clock;
    deps.loadSettings = [this] { return load(this); };
    deps.saveSettings = [this](AppLockSettings s) { return save(this, s); };
    deps.policy = [this] { return policy(this); };
    deps.checkPassword = [this](QString p, std::optional<QString> c) {
      return check(this, std::move(p), std::move(c));
    };
    deps.deviceOwner = [this](QString reason) { return deviceOwner(this, std::move(reason)); };
    lock = std::make_unique<AppLockController>(std::move(deps));
  }
  // Built for a signed-in user with the given stored setting.
  void start(AppLockSettings settings, tarn::auth::AuthState auth = AuthSignedIn{QStringLiteral("demo@example.com")}) {
    // The setting has to be in place before build() runs, since the controller gets it through the
    // load callback.
    stored = settings;
    make();
    tarn::test::runTask(lock->build(std::move(auth)));
  }
  // Runs one attempt to its end. Tests that keep the answer on hold start the coroutine themselves
  // instead, because they have to resolve the hold while the attempt is still waiting.
  void unlock(const QString& password, std::optional<QString> code = std::nullopt) {
    tarn::test::runTask(lock->unlock(password, std::move(code)));
  }
  bool locked() const { return lock->state().locked; }
};

const AuthSignedIn kUser{QStringLiteral("demo@example.com")};

}  // namespace

TEST(AppLockDelay, EachChoiceCarriesItsTime) {
  EXPECT_EQ(tarn::shell::lockDelay(AppLockTimeout::immediately), 0ms);
  EXPECT_EQ(tarn::shell::lockDelay(AppLockTimeout::oneMinute), 60s);
  EXPECT_EQ(tarn::shell::lockDelay(AppLockTimeout::fiveMinutes), 300s);
  EXPECT_EQ(tarn::shell::lockDelay(AppLockTimeout::fifteenMinutes), 900s);
}

// A step of the app's life: a lifecycle change, or time passing on the monotonic clock, or the
// wall clock set to another time (the monotonic one does not move).
struct Step {
  enum Kind { state, wait, wallJump } kind;
  AppLifecycle lifecycle = AppLifecycle::resumed;
  Millis by{0};
};
// These three only keep the tables below short. Each fills the field its kind uses and leaves the
// other at a default that the loop does not read.
Step to(AppLifecycle l) { return {Step::state, l}; }
Step wait(Millis d) { return {Step::wait, AppLifecycle::resumed, d}; }
Step jump(Millis d) { return {Step::wallJump, AppLifecycle::resumed, d}; }

struct AwayCase {
  const char* name;
  bool enabled;
  AppLockTimeout timeout;
  std::vector<Step> steps;
  bool locked;
};

// Plays each row's steps against a new controller and checks the lock once, after the last step.
// The time counts from the first hidden or paused event, and the decision falls on the return: a
// row that ends while still away expects no lock.
TEST(AppLockController, LocksAfterTheTimeAwayAndNotBefore) {
  using L = AppLifecycle;
  // Some rows turn on sums. Hidden for 5 s and then paused for 295 s makes 300 s, just enough for
  // five minutes; counting from paused would give only 295. Two absences of 40 s make 80 s
  // together, but neither reaches the minute, so they do not lock. With the wall clock moved a day
  // ahead only the 10 s that really passed count, and with it moved back the 61 s still do.
  const AwayCase cases[] = {
      {"immediately: any time away", true, AppLockTimeout::immediately, {to(L::hidden), to(L::resumed)}, true},
      {"one minute: a second short",
       true,
       AppLockTimeout::oneMinute,
       {to(L::hidden), wait(59s), to(L::resumed)},
       false},
      {"one minute: exactly", true, AppLockTimeout::oneMinute, {to(L::paused), wait(60s), to(L::resumed)}, true},
      {"five minutes: the first moment away counts",
       true,
       AppLockTimeout::fiveMinutes,
       {to(L::hidden), wait(5s), to(L::paused), wait(295s), to(L::resumed)},
       true},
      {"five minutes: a second short",
       true,
       AppLockTimeout::fiveMinutes,
       {to(L::hidden), wait(299s), to(L::resumed)},
       false},
      {"fifteen minutes: long enough",
       true,
       AppLockTimeout::fifteenMinutes,
       {to(L::hidden), wait(16min), to(L::resumed)},
       true},
      {"fifteen minutes: short",
       true,
       AppLockTimeout::fifteenMinutes,
       {to(L::hidden), wait(14min), to(L::resumed)},
       false},
      {"each return starts anew",
       true,
       AppLockTimeout::oneMinute,
       {to(L::hidden), wait(40s), to(L::resumed), to(L::hidden), wait(40s), to(L::resumed)},
       false},
      {"inactive alone is not away",
       true,
       AppLockTimeout::immediately,
       {to(L::inactive), wait(1h), to(L::resumed)},
       false},
      {"a return without leaving", true, AppLockTimeout::immediately, {wait(1h), to(L::resumed)}, false},
      {"still away: not yet locked", true, AppLockTimeout::immediately, {to(L::hidden), wait(1h)}, false},
      {"lock off: never", false, AppLockTimeout::immediately, {to(L::hidden), wait(1h), to(L::resumed)}, false},
      {"the wall clock a day ahead",
       true,
       AppLockTimeout::oneMinute,
       {to(L::hidden), jump(24h), wait(10s), to(L::resumed)},
       false},
      {"the wall clock a day back",
       true,
       AppLockTimeout::oneMinute,
       {to(L::hidden), jump(-24h), wait(61s), to(L::resumed)},
       true},
  };
  for (const AwayCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.start({c.enabled, c.timeout});
    // An enabled setting locks at start, which would hide whether the steps lock. The row with the
    // lock off starts unlocked and needs no password.
    if (h.locked()) {  // the start's lock
      h.outcomes = {PasswordCheck::accepted};
      h.unlock(QStringLiteral("demo"));
    }
    // Without this check a row that expects a lock could pass merely because the start's lock was
    // never lifted.
    ASSERT_FALSE(h.locked());
    for (const Step& s : c.steps) {
      if (s.kind == Step::state) h.lock->onLifecycle(s.lifecycle);
      if (s.kind == Step::wait) h.clock.advance(s.by);
      if (s.kind == Step::wallJump) h.clock.setNow(h.clock.now().addMSecs(s.by.count()));
    }
    EXPECT_EQ(h.locked(), c.locked);
  }
}

TEST(AppLockController, OnlyAHiddenOrMinimisedWindowIsAway) {
  using tarn::platform::desktopLifecycle;
  // Either input alone can mean away: a minimised window counts as hidden even while the
  // application is active, and a hidden application does so even with a normal window. Losing the
  // focus with the window still on screen stays resumed, so working in another program beside this
  // one does not start the time away.
  const struct {
    Qt::ApplicationState app;
    QWindow::Visibility window;
    AppLifecycle heard;
  } cases[] = {
      {Qt::ApplicationActive, QWindow::Windowed, AppLifecycle::resumed},
      {Qt::ApplicationInactive, QWindow::Windowed, AppLifecycle::resumed},  // another window has the focus
      {Qt::ApplicationInactive, QWindow::Maximized, AppLifecycle::resumed},
      {Qt::ApplicationInactive, QWindow::Minimized, AppLifecycle::hidden},
      {Qt::ApplicationInactive, QWindow::Hidden, AppLifecycle::hidden},  // closed to the tray
      {Qt::ApplicationActive, QWindow::Minimized, AppLifecycle::hidden},
      {Qt::ApplicationHidden, QWindow::Windowed, AppLifecycle::hidden},
      {Qt::ApplicationSuspended, QWindow::Windowed, AppLifecycle::paused},
  };
  for (const auto& c : cases) EXPECT_EQ(desktopLifecycle(c.app, c.window), c.heard) << c.app << " " << c.window;
  // The application's state alone does map to inactive; it is the combination with the window that
  // turns it into resumed above.
  EXPECT_EQ(tarn::shell::lifecycleOf(Qt::ApplicationInactive), AppLifecycle::inactive);
}

TEST(AppLockController, MinimisingTheFollowedWindowLocksOnItsReturn) {
  tarn::platform::AppLifecycleHub hub;
  Harness h;
  h.start({true, AppLockTimeout::immediately});
  if (h.locked()) {
    h.outcomes = {PasswordCheck::accepted};
    h.unlock(QStringLiteral("demo"));
  }
  ASSERT_FALSE(h.locked());
  std::vector<AppLifecycle> heard;
  // Declared after the harness and the list that its callback uses, so the subscription is
  // destroyed before either of them.
  const tarn::platform::Subscription hook = hub.observe([&](AppLifecycle l) {
    heard.push_back(l);
    h.lock->onLifecycle(l);
  });
  QWindow window;
  window.resize(200, 100);
  window.show();
  hub.followWindow(&window);
  EXPECT_EQ(hub.current(), AppLifecycle::resumed);
  window.showMinimized();
  // The window system reports a minimised window through events, so the change is waited for
  // rather than expected right after the call.
  ASSERT_TRUE(tarn::test::waitFor("the hub to hear the window minimised",
                                  [&] { return hub.current() == AppLifecycle::hidden; }));
  // The hub hears a real window, but time away is measured on the fake clock, which moves only
  // when told to.
  h.clock.advance(1s);
  window.showNormal();
  ASSERT_TRUE(
      tarn::test::waitFor("the hub to hear the window back", [&] { return hub.current() == AppLifecycle::resumed; }));
  EXPECT_TRUE(h.locked());
  // Exactly two events: following a window that is already shown reports nothing by itself, and
  // neither change is reported twice.
  EXPECT_EQ(heard, (std::vector<AppLifecycle>{AppLifecycle::hidden, AppLifecycle::resumed}));
}

// The two policy flags before the expectations are what the server answers; the locked and
// required flags after them are what the controller should make of it. The last number says how
// often the policy may be asked.
struct StartCase {
  const char* name;
  bool enabled;
  tarn::auth::AuthState auth;
  bool policyRequired, policyFails;
  bool locked, required;
  int policyAsks;
};

TEST(AppLockController, StartsLockedWhenTheSettingOrThePolicySaysSo) {
  // The policy is asked only for a signed-in user whose session is not device-only, which is why
  // the last three rows expect 0 questions even where it would demand the lock. A policy that
  // fails counts as one that requires the lock. While the sign-in is still unknown, the stored
  // setting alone is enough to lock.
  const StartCase cases[] = {
      {"off", false, kUser, false, false, false, false, 1},
      {"on", true, kUser, false, false, true, false, 1},
      {"required by the policy", false, kUser, true, false, true, true, 1},
      {"a policy that fails locks", false, kUser, false, true, true, true, 1},
      {"on while the sign-in is not read yet", true, AuthUnknown{}, false, false, true, false, 0},
      {"on but signed out", true, AuthSignedOut{}, true, false, false, false, 0},
      {"device-only sessions ask no policy", false, AuthSignedIn{QStringLiteral("ext"), true}, true, false, false,
       false, 0},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.policyRequired = c.policyRequired;
    h.policyFails = c.policyFails;
    h.start({c.enabled, AppLockTimeout::oneMinute}, c.auth);
    EXPECT_EQ(h.locked(), c.locked);
    EXPECT_EQ(h.lock->state().required, c.required);
    EXPECT_EQ(h.lock->state().enabled, c.enabled);
    EXPECT_EQ(h.lock->state().timeout, AppLockTimeout::oneMinute);
    EXPECT_EQ(h.policyAsks, c.policyAsks);
    // Being locked is not yet being engaged: in the row where the sign-in is not read yet the
    // state is locked, but the lock engages only for a signed-in user.
    EXPECT_EQ(h.lock->engaged(), c.locked && tarn::auth::isSignedIn(c.auth));
  }
}

TEST(AppLockController, APolicyThatRequiresTheLockLocksAtSignInAndKeepsLocking) {
  Harness h;
  // Started signed out, so the policy has not been asked yet and its answer can still be changed
  // before the sign-in.
  h.start({false, AppLockTimeout::fiveMinutes}, AuthSignedOut{});
  EXPECT_FALSE(h.locked());
  h.policyRequired = true;
  h.lock->onAuthState(kUser);
  // The policy's answer comes through a coroutine, so the lock is waited for instead of being
  // expected as soon as onAuthState() returns.
  EXPECT_TRUE(tarn::test::waitUntil([&] { return h.locked(); }));
  EXPECT_TRUE(h.lock->state().required);
  h.outcomes = {PasswordCheck::accepted};
  h.unlock(QStringLiteral("demo"));
  ASSERT_FALSE(h.locked());
  // Required without the user's setting: time away still locks.
  h.lock->onLifecycle(AppLifecycle::hidden);
  // Exactly the five minutes of the stored timeout, which is enough. The timeout applies even
  // though the user's own setting is off.
  h.clock.advance(5min);
  h.lock->onLifecycle(AppLifecycle::resumed);
  EXPECT_TRUE(h.locked());
}

TEST(AppLockController, SigningOutUnlocksClearsTheFailureAndForgetsTheTimeAway) {
  Harness h;
  h.start({true, AppLockTimeout::oneMinute});
  ASSERT_TRUE(h.locked());
  h.outcomes = {PasswordCheck::rejected};
  h.unlock(QStringLiteral("wrong"));
  ASSERT_EQ(h.lock->state().lastFailure, BiometricFailure::other);
  // Starts an absence that is never ended by a return; the sign-out has to drop it.
  h.lock->onLifecycle(AppLifecycle::hidden);
  h.lock->onAuthState(AuthSignedOut{});
  EXPECT_FALSE(h.locked());
  EXPECT_FALSE(h.lock->state().lastFailure);
  EXPECT_FALSE(h.lock->engaged());
  // Signed in again after an hour away: the time away before the sign-out does not count.
  h.clock.advance(1h);
  h.lock->onAuthState(kUser);
  // Lets the work started by the sign-in finish first, so that the return below meets a settled
  // state.
  tarn::test::spin();
  // An hour is far beyond the one-minute timeout, so this return would lock if the old absence
  // were still remembered. It also shows that signing in with the setting on does not lock by
  // itself; only a start or time away does.
  h.lock->onLifecycle(AppLifecycle::resumed);
  EXPECT_FALSE(h.locked());
  EXPECT_TRUE(h.lock->state().enabled);  // the setting stays
}

struct UnlockCase {
  const char* name;
  QList<PasswordCheck> outcomes;
  bool locked;
  std::optional<BiometricFailure> failure;
  QString failureKey;
};

TEST(AppLockController, UnlocksWithTheRightPasswordOnly) {
  // A wrong password and a missing answer end in the same failure and message, while too many
  // tries has its own. A needed code is no failure: the app stays locked, but nothing is reported
  // as wrong.
  const UnlockCase cases[] = {
      {"right", {PasswordCheck::accepted}, false, std::nullopt, ""},
      {"wrong", {PasswordCheck::rejected}, true, BiometricFailure::other, "app.app_lock.try_again"},
      {"wrong, then right", {PasswordCheck::rejected, PasswordCheck::accepted}, false, std::nullopt, ""},
      {"too many tries", {PasswordCheck::tooManyTries}, true, BiometricFailure::lockedOut, "app.app_lock.locked_out"},
      {"no answer", {PasswordCheck::unavailable}, true, BiometricFailure::other, "app.app_lock.try_again"},
      {"right, then a code is asked", {PasswordCheck::codeNeeded}, true, std::nullopt, ""},
  };
  for (const UnlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.start({true, AppLockTimeout::immediately});
    ASSERT_TRUE(h.locked());
    h.outcomes = c.outcomes;
    // One attempt for each planned outcome. In the row that is wrong and then right, the second
    // attempt must also clear the failure left by the first.
    for (qsizetype i = 0; i < c.outcomes.size(); ++i) h.unlock(QStringLiteral("attempt-%1").arg(i));
    EXPECT_EQ(h.locked(), c.locked);
    EXPECT_EQ(h.lock->state().lastFailure, c.failure);
    EXPECT_EQ(tarn::shell::appLockFailureKey(h.lock->state().lastFailure), c.failureKey);
    // Every attempt reached the check, so neither a rejection nor a lockout answer made the
    // controller skip a later one.
    EXPECT_EQ(h.passwords.size(), c.outcomes.size());
    EXPECT_FALSE(h.lock->busy());
  }
}

TEST(AppLockController, AnAskedCodeGoesWithThePassword) {
  Harness h;
  h.start({true, AppLockTimeout::immediately});
  // Used up in order, one for each unlock() below: first the password alone, then a wrong code,
  // then the right one.
  h.outcomes = {PasswordCheck::codeNeeded, PasswordCheck::rejected, PasswordCheck::accepted};
  h.unlock(QStringLiteral("demo"));
  EXPECT_TRUE(h.lock->state().codeNeeded);
  h.unlock(QStringLiteral("demo"), QStringLiteral("000000"));
  EXPECT_TRUE(h.locked());
  // A rejected attempt keeps the request for a code, so the next try can carry one again; only the
  // success further down clears it.
  EXPECT_TRUE(h.lock->state().codeNeeded);
  EXPECT_EQ(h.lock->state().lastFailure, BiometricFailure::other);
  h.unlock(QStringLiteral("demo"), QStringLiteral("123456"));
  EXPECT_FALSE(h.locked());
  EXPECT_FALSE(h.lock->state().codeNeeded);
  // Index 2 is the third attempt. value() gives an empty default if fewer attempts were recorded,
  // so the comparison fails instead of reading past the end.
  EXPECT_EQ(h.codes.value(2), QStringLiteral("123456"));
}

TEST(AppLockController, UnlockAttemptsWhileOneRunsShareItAndAnUnlockedAppAsksNothing) {
  Harness h;
  h.start({true, AppLockTimeout::immediately});
  // Set only after the start, so that the first attempt stops inside the password check and the
  // second arrives while it is still running.
  h.hold.emplace();
  h.outcomes = {PasswordCheck::accepted};
  bool firstDone = false, secondDone = false;
  auto attempt = [](AppLockController* c, QString p, bool* done) -> QCoro::Task<void> {
    co_await c->unlock(std::move(p));
    *done = true;
  };
  // A QCoro task begins to run when it is called, so this attempt is already waiting on the hold
  // when the next line starts the second one.
  auto a = attempt(h.lock.get(), QStringLiteral("demo"), &firstDone);
  auto b = attempt(h.lock.get(), QStringLiteral("other"), &secondDone);
  EXPECT_TRUE(h.lock->busy());
  // The second caller joins the running attempt and its own password never reaches the check. If
  // it did, the list of outcomes would be one short and that check would answer unavailable.
  EXPECT_EQ(h.passwords, QStringList{"demo"});
  h.hold->resolve();
  EXPECT_TRUE(tarn::test::waitUntil([&] { return firstDone && secondDone; }));
  EXPECT_FALSE(h.locked());
  EXPECT_EQ(h.passwords, QStringList{"demo"});
  h.hold.reset();
  // The app is unlocked by now, so this returns without a check and the count stays at 1.
  h.unlock(QStringLiteral("again"));
  EXPECT_EQ(h.passwords.size(), 1);
}

TEST(AppLockController, TheComputersUnlockEndsAsTheLockRecordsIt) {
  struct Case {
    const char* name;
    std::variant<bool, QString> end;
    bool locked;
    std::optional<BiometricFailure> failure;
  };
  // Several codes fold into one failure: both lockout codes become lockedOut, and both a missing
  // enrolment and a missing passcode become noCredentialOnDevice. A plain false is recorded as
  // cancelled, and the remaining codes here as other.
  const Case cases[] = {
      {"passed", true, false, std::nullopt},
      {"ended without an answer", false, true, BiometricFailure::cancelled},
      {"locked out", QStringLiteral("LockedOut"), true, BiometricFailure::lockedOut},
      {"locked out for good", QStringLiteral("PermanentlyLockedOut"), true, BiometricFailure::lockedOut},
      {"nobody enrolled", QStringLiteral("NotEnrolled"), true, BiometricFailure::noCredentialOnDevice},
      {"no passcode", QStringLiteral("PasscodeNotSet"), true, BiometricFailure::noCredentialOnDevice},
      {"refused", QStringLiteral("AuthFailed"), true, BiometricFailure::other},
      {"no service", QStringLiteral("NotAvailable"), true, BiometricFailure::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.start({true, AppLockTimeout::immediately});
    ASSERT_TRUE(h.locked());
    h.deviceEnds = c.end;
    tarn::test::runTask(h.lock->authenticate(QStringLiteral("Unlock Velk")));
    EXPECT_EQ(h.locked(), c.locked);
    EXPECT_EQ(h.lock->state().lastFailure, c.failure);
    // The caller's text reaches the prompt unchanged, and the prompt is shown once.
    EXPECT_EQ(h.reasons, QStringList{"Unlock Velk"});
  }
}

TEST(AppLockController, PromptsWhileOneRunsShareItsOutcomeAndTheNextCallAsksAgain) {
  Harness h;
  h.start({true, AppLockTimeout::immediately});
  h.hold.emplace();
  h.deviceEnds = QStringLiteral("AuthFailed");
  bool firstDone = false, secondDone = false, passwordDone = false;
  auto prompt = [](AppLockController* c, QString reason, bool* done) -> QCoro::Task<void> {
    co_await c->authenticate(std::move(reason));
    *done = true;
  };
  auto typed = [](AppLockController* c, bool* done) -> QCoro::Task<void> {
    co_await c->unlock(QStringLiteral("demo"));
    *done = true;
  };
  auto a = prompt(h.lock.get(), QStringLiteral("first"), &firstDone);
  auto b = prompt(h.lock.get(), QStringLiteral("second"), &secondDone);
  // A typed password during a running prompt waits for that prompt as well, so its password is not
  // checked.
  auto p = typed(h.lock.get(), &passwordDone);
  EXPECT_EQ(h.reasons, QStringList{"first"});  // the second's reason is not used
  EXPECT_TRUE(h.passwords.isEmpty());
  EXPECT_FALSE(firstDone || secondDone || passwordDone);
  h.hold->resolve();
  // One ending releases all three callers, the password attempt included, though it takes the
  // prompt's failure rather than an answer of its own.
  EXPECT_TRUE(tarn::test::waitUntil([&] { return firstDone && secondDone && passwordDone; }));
  EXPECT_EQ(h.lock->state().lastFailure, BiometricFailure::other);
  h.hold.reset();
  h.deviceEnds = true;
  // Sharing lasts only as long as the prompt runs. After a failure the next call opens a new
  // prompt with its own reason, and its success also clears the recorded failure.
  tarn::test::runTask(h.lock->authenticate(QStringLiteral("third")));
  EXPECT_EQ(h.reasons, (QStringList{"first", "third"}));
  EXPECT_FALSE(h.locked());
  EXPECT_FALSE(h.lock->state().lastFailure);
}

TEST(AppLockController, AnAnswerThatArrivesAfterASignOutChangesNothing) {
  Harness h;
  h.start({true, AppLockTimeout::immediately});
  h.hold.emplace();
  h.outcomes = {PasswordCheck::rejected};
  bool done = false;
  auto attempt = [](AppLockController* c, bool* d) -> QCoro::Task<void> {
    co_await c->unlock(QStringLiteral("wrong"));
    *d = true;
  };
  auto a = attempt(h.lock.get(), &done);
  // Signs out while the check is still held, so the rejection arrives for a session that has
  // already ended.
  h.lock->onAuthState(AuthSignedOut{});
  h.hold->resolve();
  // The caller still gets to the end of its wait; only the effect on the lock's state is dropped.
  // Otherwise a failure from the old session would greet the next user.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return done; }));
  EXPECT_FALSE(h.locked());
  EXPECT_FALSE(h.lock->state().lastFailure);
}

TEST(AppLockController, TheSettingIsStoredAndReadBackButTurningItOnDoesNotLock) {
  Harness h;
  h.start({false, AppLockTimeout::fiveMinutes});
  tarn::test::runTask(h.lock->setEnabled(true));
  tarn::test::runTask(h.lock->setTimeout(AppLockTimeout::fifteenMinutes));
  EXPECT_FALSE(h.locked());
  // One save for each setter call; each stores the whole setting, so the second keeps the enabled
  // flag written by the first.
  EXPECT_EQ(h.saves, 2);
  EXPECT_EQ(h.stored, (AppLockSettings{true, AppLockTimeout::fifteenMinutes}));
  // A second harness plays the next start of the app. It is given what the first one stored and
  // starts locked, although turning the setting on did not lock the running app.
  Harness next;
  next.start(h.stored);
  EXPECT_TRUE(next.locked());
  EXPECT_EQ(next.lock->state().timeout, AppLockTimeout::fifteenMinutes);
}

// While locked the shell never shows; a ringing or running call leaves the screen to its own panel.
TEST(AppLockCover, TheShellShowsOnlyWhenNotLocked) {
  // Exactly one of the three cover flags is set in each row. Signed out, the first is set whatever
  // the lock and the call say. Signed in and locked, the call decides between the second and the
  // third; without a lock, a call changes nothing.
  const struct {
    bool signedIn, locked, callActivity;
    tarn::shell::AppLockCover cover;
  } cases[] = {
      {true, false, false, {true, false, false}}, {true, false, true, {true, false, false}},
      {true, true, false, {false, true, false}},  {true, true, true, {false, false, true}},
      {false, true, false, {true, false, false}}, {false, true, true, {true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.signedIn << c.locked << c.callActivity);
    EXPECT_EQ(tarn::shell::appLockCover(c.signedIn, c.locked, c.callActivity), c.cover);
  }
  // A cancelled prompt gives an empty key, so it has no message, although it is recorded as a
  // failure.
  EXPECT_EQ(tarn::shell::appLockFailureKey(BiometricFailure::cancelled), "");
  EXPECT_EQ(tarn::shell::appLockFailureKey(BiometricFailure::noCredentialOnDevice), "app.app_lock.no_credential");
}
