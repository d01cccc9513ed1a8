// AuthController against the stand-in server: start and the stored-session check, password
// sign-in, the failure listener, adding, switching and removing accounts (up to 8).
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/auth/recovery_codes.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_storage.h"
#include "app/core/accounts/session_store.h"
#include "app/core/accounts/unsaved_values.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/http_types.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

using namespace tarn::auth;
using namespace tarn::core;
using tarn::test::runTask;

namespace {

// The name marks the tokens, so a test can tell which sign-in a stored pair came from:
// replyFor("3b") is read back as "at-3b". With no expiry given, the pair never looks due for a
// refresh.
TokenReply replyFor(const QString& name, std::optional<QDateTime> accessExpiry = std::nullopt) {
  TokenReply r;
  r.tokens = AuthTokens{tarn::types::SecretText(QStringLiteral("at-") + name),
                        tarn::types::SecretText(QStringLiteral("rt-") + name), accessExpiry, std::nullopt};
  return r;
}

// Holds one device: a server, a key store and the objects an app run builds on them. The later
// members refer to the earlier ones, so the declaration order matters for both construction and
// destruction.
class AuthControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services->setNow([this] { return now; });
  }
  // Sign-outs tell the server in the background; what is still under way ends with the fixture.
  void TearDown() override { tarn::platform::endRequestsInFlight(); }
  // Acts out a new run of the app on the same device. The controller goes first because it refers
  // to the services. The store stays, so the new pair knows what was saved and begins in the
  // unknown state until start() is called.
  void restart() {
    controller.reset();
    services = std::make_unique<AccountServices>(store);
    services->setNow([this] { return now; });
    controller = std::make_unique<AuthController>(*services);
  }
  // Goes through the store and not the controller, so it tells what is saved for any account,
  // active or not.
  std::optional<AuthTokens> tokensOf(const QString& id) {
    return runTask(SessionStore::load(AccountStore::forAccount(&store, id)));
  }
  std::optional<QString> value(const QString& key) { return runTask(store.read(key)); }
  int counter(const char* name) { return server.state().value(QLatin1String(name)).toInt(); }
  // std::get throws when the state is another one, so a test makes sure it is signed out before it
  // calls this.
  AuthSignedOut signedOut() { return std::get<AuthSignedOut>(controller->state()); }

  tarn::test::DevServerProcess server;
  // Held apart from the SecureStore so that a test can inject faults into it, or open a second
  // SecureStore on it and see what was really written.
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
  std::unique_ptr<AuthController> controller = std::make_unique<AuthController>(*services);
  QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
};

}  // namespace

// Before start() the state is unknown and not signed out, so a stored session is not mistaken for
// a missing one while it has yet to be read.
TEST_F(AuthControllerTest, StartsUnknownAndAnEmptyDeviceIsSignedOut) {
  EXPECT_TRUE(std::holds_alternative<AuthUnknown>(controller->state()));
  runTask(controller->start());
  EXPECT_EQ(controller->state(), AuthState(AuthSignedOut{}));
  EXPECT_FALSE(services->activeAccountId());
}

// Follows one sign-in into each place it leaves a mark: the state, the list in memory, the saved
// list, the device keys, the tokens and the epoch.
TEST_F(AuthControllerTest, PasswordSignInStoresTheAccountAndItsTokens) {
  const int epoch = services->accountEpoch();
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  EXPECT_EQ(controller->state(), AuthState(AuthSignedIn{QStringLiteral("demo@example.com"), false, true}));
  const AccountList list = services->accountList();
  ASSERT_EQ(list.accounts.size(), 1);
  // The first account on a device gets the id a1 and becomes both the active and the default one.
  EXPECT_EQ(list.accounts[0], (SavedAccount{"a1", server.baseUrl(), "demo@example.com", {}}));
  EXPECT_EQ(list.active, QStringLiteral("a1"));
  EXPECT_EQ(list.defaultId, QStringLiteral("a1"));
  // A store opened without an account id reads the device's own keys, which is where the account
  // list lives.
  EXPECT_EQ(runTask(loadAccountList(AccountStore(&store, std::nullopt))), list);
  EXPECT_EQ(value(QStringLiteral("velk.server_url")), server.baseUrl());
  EXPECT_EQ(value(QStringLiteral("velk.signin_method")), QStringLiteral("password"));
  ASSERT_TRUE(tokensOf(QStringLiteral("a1")));
  EXPECT_TRUE(tokensOf(QStringLiteral("a1"))->accessExpiresAt);
  EXPECT_GT(services->accountEpoch(), epoch);
  // The stored token works against the server.
  EXPECT_EQ(
      runTask(services->mainClients().main->request(QStringLiteral("GET"), server.baseUrl() + "/api/v1/me")).statusCode,
      200);

  // Written as try and catch because the exception's content matters: its kind must be the
  // wrong-credentials one, and its text must not repeat the password that was typed.
  try {
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("wrong")));
    FAIL();
  } catch (const AuthException& e) {
    EXPECT_EQ(e.kind, AuthFailureKind::invalidCredentials);
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QLatin1String("wrong")));
  }
  EXPECT_THROW(runTask(controller->signInWithPassword(QStringLiteral("http://pbx.example"),
                                                      QStringLiteral("demo@example.com"), QStringLiteral("demo"))),
               AuthException);
}

// The restored state differs from a fresh sign-in: the login name is empty and the last flag is
// false, where signing in gives the name and true. Code that needs the name after a restart has to
// take it from the saved account.
TEST_F(AuthControllerTest, StartRestoresTheStoredSession) {
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  restart();
  EXPECT_TRUE(std::holds_alternative<AuthUnknown>(controller->state()));
  runTask(controller->start());
  EXPECT_EQ(controller->state(), AuthState(AuthSignedIn{QString(), false, false}));
  EXPECT_EQ(services->activeAccountId(), QStringLiteral("a1"));
  EXPECT_EQ(services->serverBaseUrl(), server.baseUrl());
}

// start() refreshes a stored pair that is close to expiry. What follows depends on how that fails:
// a server error keeps session and tokens for a later try, while a refusal clears the tokens and
// signs out with a notice.
TEST_F(AuthControllerTest, TheStoredSessionCheckRefreshesAndKeepsTheSessionOnTransientFailures) {
  struct Case {
    const char* mode;
    bool signedIn;
    bool tokensKept;
    std::optional<AuthFailureKind> error;
  } cases[] = {{"ok", true, true, {}},
               {"error", true, true, {}},  // 503: the server did not answer, the session stays
               {"refuse", false, false, AuthFailureKind::sessionEnded}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    restart();
    // Puts the server back to its initial state, so the refresh mode of the last case does not
    // affect this sign-in and the refresh count of 1 below is this case's own.
    server.reset();
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    AuthTokens t = *tokensOf(QStringLiteral("a1"));
    // Ten seconds left on the fixed clock is near enough to expiry for start() to refresh. The
    // pair is saved back because the restarted controller reads it from the store.
    t.accessExpiresAt = now.addSecs(10);
    runTask(SessionStore::save(AccountStore::forAccount(&store, QStringLiteral("a1")), t));
    server.setState({{"auth.refresh_mode", c.mode}});
    // The second restart of the pass drops the session in memory, so start() has just the stored
    // pair to go by.
    restart();
    runTask(controller->start());
    EXPECT_EQ(counter("auth.refresh_count"), 1);
    EXPECT_EQ(isSignedIn(controller->state()), c.signedIn);
    EXPECT_EQ(tokensOf(QStringLiteral("a1")).has_value(), c.tokensKept);
    if (c.error) {
      ASSERT_TRUE(signedOut().error);
      EXPECT_EQ(signedOut().error->kind, *c.error);
    }
  }
}

// A refresh replaces the refresh token, so the new pair must not be lost when saving it fails. It
// is held in memory, used for requests, and written on a later try.
TEST_F(AuthControllerTest, TheStoredSessionCheckStaysSignedInWhenTheRefreshedTokensCannotBeSaved) {
  tarn::platform::FakeClock clock;
  // A null shared_ptr still runs its deleter, so this serves as a guard that takes the clock out
  // of use however the test ends. It is declared after the clock and thus goes first, leaving no
  // retry timer pointing at a dead clock.
  const std::shared_ptr<void> timers(nullptr, [&](void*) { setUnsavedRetryTimers(nullptr); });
  setUnsavedRetryTimers(&clock);
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  const AccountStore account = AccountStore::forAccount(&store, QStringLiteral("a1"));
  AuthTokens t = *tokensOf(QStringLiteral("a1"));
  t.accessExpiresAt = now.addSecs(10);
  runTask(SessionStore::save(account, t));
  // Set once the nearly expired pair is saved. The refreshed pair is then the one that cannot be
  // written.
  keys->setWriteFault(VaultAttributes::primary(), MemoryKeyStore::Fault::fail);
  restart();
  runTask(controller->start());
  EXPECT_EQ(counter("auth.refresh_count"), 1);
  EXPECT_EQ(controller->state(), AuthState(AuthSignedIn{QString(), false, false}));
  ASSERT_TRUE(tokensOf(QStringLiteral("a1")));
  // The read gives the new pair although the key store refused it, so callers do not pick up the
  // old refresh token in the meantime.
  EXPECT_NE(tokensOf(QStringLiteral("a1"))->refreshToken, t.refreshToken);
  // The rotated pair works for the requests of this run and is saved once the store takes it.
  EXPECT_EQ(
      runTask(services->mainClients().main->request(QStringLiteral("GET"), server.baseUrl() + "/api/v1/me")).statusCode,
      200);
  keys->setWriteFault(VaultAttributes::primary(), MemoryKeyStore::Fault::none);
  // Moves the fake time far enough for the retry to fall due; no real time has to pass.
  clock.advance(std::chrono::seconds(2));
  // The advance merely starts the retry and the write finishes later, so the test waits until no
  // value is held back any more.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !hasUnsavedValue(account, account.key(QStringLiteral("session"))); }));
  // A second store on the same keys has its own view of them. Finding the pair there shows that it
  // was written and is not just held in memory.
  SecureStore later{keys};
  EXPECT_EQ(runTask(SessionStore::load(AccountStore::forAccount(&later, QStringLiteral("a1")))),
            tokensOf(QStringLiteral("a1")));
}

// A refresh token known to be past its time cannot be used, so start() clears the pair and signs
// out without asking the server. The state carries no notice, unlike after a refusal.
TEST_F(AuthControllerTest, AnExpiredRefreshTokenEndsTheSessionWithoutARequest) {
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("u"), replyFor("u")));
  AuthTokens t = *tokensOf(QStringLiteral("a1"));
  // One second in the past on the fixed clock. The access expiry stays unset, so the refresh
  // expiry alone decides the outcome.
  t.refreshExpiresAt = now.addSecs(-1);
  runTask(SessionStore::save(AccountStore::forAccount(&store, QStringLiteral("a1")), t));
  restart();
  runTask(controller->start());
  EXPECT_EQ(controller->state(), AuthState(AuthSignedOut{}));
  EXPECT_FALSE(tokensOf(QStringLiteral("a1")));
  EXPECT_EQ(counter("auth.refresh_count"), 0);
}

// An account with a device record but no session tokens starts as signed in with the device-only
// flag. isSignedIn and hasUserSession part ways here, so code that needs user rights must ask the
// second.
TEST_F(AuthControllerTest, ADeviceOnlySessionComesFromTheSipDeviceRecord) {
  runTask(store.write(
      QStringLiteral("velk.accounts"),
      AccountList{{SavedAccount{"a1", server.baseUrl(), {}, {}}}, QStringLiteral("a1"), QStringLiteral("a1")}
          .toJson()));
  runTask(store.write(QStringLiteral("velk.acct.a1.sip_device"),
                      QStringLiteral(R"({"o":true,"s":"%1"})").arg(server.baseUrl())));
  runTask(controller->start());
  EXPECT_EQ(controller->state(), AuthState(AuthSignedIn{QString(), true, false}));
  EXPECT_FALSE(hasUserSession(controller->state()));
}

TEST_F(AuthControllerTest, TheFailureListenerSignsOutOnlyTheActiveUserSession) {
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  const AuthException refused(AuthFailureKind::sessionEnded);
  // Sends the failure signal by hand for an id that is not active. The current session must not
  // end because of another account's refused tokens.
  emit services->authFailureSignal(QStringLiteral("a9"), refused);  // another account
  // Gives a queued delivery the chance to arrive; without it the next check could pass before the
  // listener had run.
  tarn::test::drainEvents();
  EXPECT_TRUE(hasUserSession(controller->state()));

  // A refused refresh through the real chain.
  AuthTokens t = *tokensOf(QStringLiteral("a1"));
  // Five seconds left makes the next request refresh first, and the mode set below has the server
  // refuse that.
  t.accessExpiresAt = now.addSecs(5);
  runTask(SessionStore::save(services->accountStore(), t));
  server.setState({{"auth.refresh_mode", "refuse"}});
  EXPECT_ANY_THROW(
      runTask(services->mainClients().main->request(QStringLiteral("GET"), server.baseUrl() + "/api/v1/me")));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !isSignedIn(controller->state()); }));
  ASSERT_TRUE(signedOut().error);
  EXPECT_EQ(signedOut().error->kind, AuthFailureKind::sessionEnded);
  // Clearing the tokens is waited for on its own, since the state may already say signed out while
  // the store is still being changed.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !tokensOf(QStringLiteral("a1")); }));
  EXPECT_EQ(services->accountList().accounts.size(), 1);  // the account stays saved
}

// Fills the list to its limit, checks that the next addition is refused, signs in again to a saved
// account and then follows one switch state by state.
TEST_F(AuthControllerTest, UpToEightAccountsAndSwitchingBetweenThem) {
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("user1"), replyFor("1")));
  // startAddAccount leaves the new id active and signed out, and completeSignIn then fills it. The
  // ids follow the loop, so i = 2 gives a2 and the last pass gives a8.
  for (int i = 2; i <= 8; ++i) {
    ASSERT_TRUE(runTask(controller->startAddAccount())) << i;
    EXPECT_TRUE(std::holds_alternative<AuthSignedOut>(controller->state()));
    EXPECT_EQ(services->activeAccountId(), QStringLiteral("a%1").arg(i));
    runTask(
        controller->completeSignIn(server.baseUrl(), QStringLiteral("user%1").arg(i), replyFor(QString::number(i))));
  }
  EXPECT_EQ(services->accountList().accounts.size(), 8);
  // At the limit the call returns false and changes nothing; a8 stays active.
  EXPECT_FALSE(runTask(controller->startAddAccount()));
  EXPECT_EQ(services->activeAccountId(), QStringLiteral("a8"));
  // Signing in to an account that is already saved updates it rather than adding a ninth.
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("user3"), replyFor("3b")));
  EXPECT_EQ(services->accountList().accounts.size(), 8);
  EXPECT_EQ(services->activeAccountId(), QStringLiteral("a3"));
  // The new pair has replaced "at-3" under the same id. The login name on that server is what ties
  // the sign-in to the saved account.
  EXPECT_EQ(tokensOf(QStringLiteral("a3"))->accessToken.reveal(), "at-3b");

  const int epoch = services->accountEpoch();
  QList<AuthState> seen;
  // What the account left lets go of when it ends (its pages are deleted later) is gone before
  // the next account is read and shown.
  QPointer<QObject> leftBehind;
  // Becomes true only if the object left for deletion is gone when the signed-in state arrives.
  // The QPointer turns null as soon as the object is deleted.
  bool goneBeforeTheNext = false;
  QObject::connect(controller.get(), &AuthController::stateChanged, [&] {
    seen.append(controller->state());
    if (std::holds_alternative<AuthSignedOut>(controller->state())) {
      leftBehind = new QObject;
      // Deletion waits for the event loop, so it happens in time just when the switch lets the
      // loop turn between the two states.
      leftBehind->deleteLater();
    } else {
      goneBeforeTheNext = leftBehind.isNull();
    }
  });
  // From a turn of the event loop, as a press does (what is deleted later goes on the next turn).
  std::optional<QCoro::Task<void>> switching;
  // The task is kept in `switching` because it must outlive this callback; the wait below polls it
  // until the switch is finished.
  QTimer::singleShot(0, [&] { switching.emplace(controller->switchAccount(QStringLiteral("a5"))); });
  ASSERT_TRUE(tarn::test::waitUntil([&] { return switching && switching->isReady(); }));
  EXPECT_TRUE(goneBeforeTheNext);
  EXPECT_EQ(services->activeAccountId(), QStringLiteral("a5"));
  EXPECT_EQ(services->accountList().defaultId, QStringLiteral("a5"));
  // One switch raises the epoch by exactly 1, so whatever depends on the epoch is rebuilt once.
  EXPECT_EQ(services->accountEpoch(), epoch + 1);
  // Exactly two states are seen: signed out with the second field true, which sets this passing
  // state apart from a plain sign-out, and then signed in as the next account.
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0], AuthState(AuthSignedOut{std::nullopt, true, false}));
  EXPECT_EQ(seen[1], AuthState(AuthSignedIn{QString(), false, false}));
  runTask(controller->switchAccount(QStringLiteral("a42")));  // not saved: nothing
  EXPECT_EQ(services->activeAccountId(), QStringLiteral("a5"));
}

// a2 is active during the addition but was never saved, so cancelling returns to a1 and the list
// still has one entry. The session is restored from a1's stored tokens, which is why the name in
// the state is empty.
TEST_F(AuthControllerTest, CancellingAnAdditionGoesBack) {
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("user1"), replyFor("1")));
  ASSERT_TRUE(runTask(controller->startAddAccount()));
  EXPECT_EQ(services->activeAccountId(), QStringLiteral("a2"));
  runTask(controller->cancelAddAccount());
  EXPECT_EQ(services->activeAccountId(), QStringLiteral("a1"));
  EXPECT_EQ(controller->state(), AuthState(AuthSignedIn{QString(), false, false}));
  EXPECT_EQ(services->accountList().accounts.size(), 1);
}

// The leave hooks run while the account left is still the active one: before a switch to
// another account and before adding one; not for a switch to the active account or to one not
// saved, nor while signed out.
TEST_F(AuthControllerTest, LeaveHooksRunWhileTheAccountLeftIsStillActive) {
  QStringList left;
  controller->addLeaveHook([&]() -> QCoro::Task<void> {
    // Notes the account that is active when the hook runs, which must be the one being left.
    left.append(services->activeAccountId().value_or(QStringLiteral("none")));
    // A failing hook must not stop the switch or the addition. The co_return after it is not
    // reached, but it makes the lambda a coroutine, so the exception travels in the task.
    throw std::runtime_error("ignored");
    co_return;
  });
  ASSERT_TRUE(runTask(controller->startAddAccount()));
  EXPECT_TRUE(left.isEmpty()) << "signed out: nothing to leave";
  // Drops the empty account begun while signed out, so that the sign-in below becomes a1, the id
  // the checks expect.
  runTask(controller->cancelAddAccount());
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("user1"), replyFor("1")));
  ASSERT_TRUE(runTask(controller->startAddAccount()));
  EXPECT_EQ(left, QStringList{QStringLiteral("a1")});
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("user2"), replyFor("2")));
  runTask(controller->switchAccount(QStringLiteral("a2")));   // already active
  runTask(controller->switchAccount(QStringLiteral("a42")));  // not saved
  // Still the one entry from the addition: neither of the two calls above left an account.
  EXPECT_EQ(left.size(), 1);
  runTask(controller->switchAccount(QStringLiteral("a1")));
  // Leaving a2 for a1 adds "a2", which shows that the hook ran before the active id changed.
  EXPECT_EQ(left, (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
  EXPECT_EQ(services->activeAccountId(), QStringLiteral("a1"));
  EXPECT_EQ(controller->state(), AuthState(AuthSignedIn{QString(), false, false}));
}

// Removes both accounts in turn, as the two cases differ: another account goes quietly, while the
// current one runs the cleanup hooks first and, being the last, takes the device's own data with
// it.
TEST_F(AuthControllerTest, RemovingAccounts) {
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  ASSERT_TRUE(runTask(controller->startAddAccount()));
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("user2"), replyFor("2")));
  // One key of the account to be removed and, below, one of the device itself. The first removal
  // deletes the former, and the latter must last until the final account goes.
  runTask(store.write(QStringLiteral("velk.acct.a1.favorites"), QStringLiteral("[1]")));
  runTask(store.write(QStringLiteral("velk.theme"), QStringLiteral("dark")));
  QStringList hooks;
  controller->addCleanupHook([&]() -> QCoro::Task<void> {
    hooks.append(QStringLiteral("first"));
    throw std::runtime_error("ignored");
    co_return;
  });
  controller->addCleanupHook([&]() -> QCoro::Task<void> {
    hooks.append(QStringLiteral("second"));
    co_return;
  });

  // Another account: its keys go, the server hears the logout, the active one stays.
  runTask(controller->removeAccount(QStringLiteral("a1")));
  EXPECT_EQ(services->activeAccountId(), QStringLiteral("a2"));
  EXPECT_FALSE(value(QStringLiteral("velk.acct.a1.favorites")));
  EXPECT_FALSE(tokensOf(QStringLiteral("a1")));
  // a1 signed in with a password and so has tokens the server knows. The logout is sent in the
  // background, hence the wait.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return counter("auth.logout_count") == 1; }));
  EXPECT_TRUE(hooks.isEmpty());

  // The current and last account: hooks in order, device data wiped but the kept keys.
  runTask(controller->removeAccount(QStringLiteral("a2")));
  // The second hook has run although the first one threw, and in the order they were added.
  EXPECT_EQ(hooks, (QStringList{"first", "second"}));
  EXPECT_TRUE(services->accountList().accounts.isEmpty());
  EXPECT_EQ(controller->state(), AuthState(AuthSignedOut{}));
  EXPECT_FALSE(value(QStringLiteral("velk.theme")));
  EXPECT_EQ(value(QStringLiteral("velk.server_url")), server.baseUrl());
  EXPECT_EQ(value(QStringLiteral("velk.signin_method")), QStringLiteral("password"));
}

// Removing the active account falls back to a remaining one. a1's made-up tokens have no expiry,
// so the session is restored from the store without a refresh the server would have to accept.
TEST_F(AuthControllerTest, RemovingTheCurrentAccountSwitchesToTheNextOne) {
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("user1"), replyFor("1")));
  ASSERT_TRUE(runTask(controller->startAddAccount()));
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("user2"), replyFor("2")));
  runTask(controller->removeAccount(QStringLiteral("a2")));
  EXPECT_EQ(services->activeAccountId(), QStringLiteral("a1"));
  EXPECT_EQ(controller->state(), AuthState(AuthSignedIn{QString(), false, false}));
  EXPECT_FALSE(tokensOf(QStringLiteral("a2")));
}

// Removes the accounts not in use as well as the current one, and does not stop at a remaining
// account as a single removal would.
TEST_F(AuthControllerTest, SignOutAllEndsSignedOutWithNoAccounts) {
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("user1"), replyFor("1")));
  ASSERT_TRUE(runTask(controller->startAddAccount()));
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("user2"), replyFor("2")));
  runTask(controller->signOutAll());
  EXPECT_EQ(controller->state(), AuthState(AuthSignedOut{}));
  EXPECT_TRUE(services->accountList().accounts.isEmpty());
  EXPECT_FALSE(tokensOf(QStringLiteral("a1")));
  EXPECT_FALSE(tokensOf(QStringLiteral("a2")));
}

// An external sign-in reports a bad address through the signed-out state and not by throwing, in
// contrast to the password sign-in. The loop therefore reads the state after each call.
TEST_F(AuthControllerTest, ExternalSignInNeedsAServerAddressThatParses) {
  for (const char* bad : {"", "ftp://x", "http://pbx.example"}) {
    runTask(controller->completeExternalSignIn(QStringLiteral("u"), QString::fromUtf8(bad), replyFor("u")));
    ASSERT_TRUE(std::holds_alternative<AuthSignedOut>(controller->state())) << bad;
    ASSERT_TRUE(signedOut().error) << bad;
    EXPECT_EQ(signedOut().error->kind, AuthFailureKind::unreachable);
  }
  runTask(controller->completeExternalSignIn(QStringLiteral("u"), server.baseUrl(), replyFor("u")));
  EXPECT_EQ(controller->state(), AuthState(AuthSignedIn{QStringLiteral("u"), false, true}));
  // Records "sso" as the way of signing in, where the password sign-in records "password".
  EXPECT_EQ(value(QStringLiteral("velk.signin_method")), QStringLiteral("sso"));
}

TEST(AuthStateTest, Predicates) {
  // A user session needs signed-in with the device-only flag off. The next line sets that flag and
  // is refused, although isSignedIn accepts the same state further down.
  EXPECT_TRUE(hasUserSession(AuthSignedIn{QStringLiteral("x"), false, false}));
  EXPECT_FALSE(hasUserSession(AuthSignedIn{QString(), true, false}));
  EXPECT_FALSE(hasUserSession(AuthSignedOut{}));
  EXPECT_FALSE(hasUserSession(AuthUnknown{}));
  EXPECT_TRUE(isSignedIn(AuthSignedIn{QString(), true, false}));
  // A transition depends on both states. Going from unknown to signed in counts as a sign-in, but
  // from unknown to signed out is no sign-out, as nobody was signed in before.
  EXPECT_TRUE(isSignInTransition(AuthUnknown{}, AuthSignedIn{}));
  EXPECT_FALSE(isSignOutTransition(AuthUnknown{}, AuthSignedOut{}));
  EXPECT_TRUE(isSignOutTransition(AuthSignedIn{}, AuthSignedOut{}));
  EXPECT_EQ(toString(AuthSignedOut{AuthException(AuthFailureKind::sessionEnded), true, false}),
            "AuthSignedOut(AuthFailureKind.sessionEnded, true, false)");
}

// Checks the stored text form in both directions, and that tokens stay out of the forms meant for
// logs. toSessionText does contain them, so it belongs in the store and not in a message.
TEST(AuthTokensTest, SessionRecordAndRedaction) {
  // Times are milliseconds since the epoch, so 1700000000000 comes back as the same number; null
  // means no expiry is known.
  const auto t = AuthTokens::fromSessionText(QStringLiteral(R"({"a":"A","r":"R","ae":1700000000000,"re":null})"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->accessToken.reveal(), "A");
  EXPECT_EQ(t->accessExpiresAt->toMSecsSinceEpoch(), 1700000000000);
  EXPECT_FALSE(t->refreshExpiresAt);
  EXPECT_EQ(AuthTokens::fromSessionText(t->toSessionText()), t);
  EXPECT_EQ(t->toString(), "SessionTokens(<redacted>)");
  // No token reaches the text form, however it is made.
  const AuthTokens secret{tarn::types::SecretText(QStringLiteral("access-9f3c")),
                          tarn::types::SecretText(QStringLiteral("refresh-77aa")), std::nullopt, std::nullopt};
  for (const QString& text : {secret.toString(), tarn::types::textOf(secret.accessToken),
                              tarn::types::TextForm(u"Probe").add(secret.refreshToken).str()}) {
    // Looks for a piece from the end of each token and not the whole text, so a form that shows
    // just a part of a token fails too.
    EXPECT_FALSE(text.contains(QLatin1String("9f3c")) || text.contains(QLatin1String("77aa"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("<redacted>")));
  }
  // A record is taken whole or not at all: a missing refresh token, a token that is a number or an
  // array in place of an object gives no tokens.
  for (const char* bad : {"", "not json", R"({"a":"A"})", R"({"a":1,"r":"R"})", "[]"})
    EXPECT_FALSE(AuthTokens::fromSessionText(QString::fromUtf8(bad))) << bad;
}

// Reads the providers before and after a sign-in. All of them must follow the services to the new
// account without the container being rebuilt.
TEST_F(AuthControllerTest, ProvidersFollowTheServicesAndTheSignInState) {
  // The container gets plain pointers, and the fixture goes on owning both objects. Being local to
  // the test, the container is gone before they are.
  tarn::platform::ProviderContainer container({accountServicesProvider.overrideWithValue(services.get()),
                                               authControllerProvider.overrideWithValue(controller.get())});
  QList<bool> sessions;
  auto sub = container.listen(authStateProvider, [&](const AuthState& s) { sessions.append(hasUserSession(s)); });
  auto epochs = container.listen(accountEpochProvider, [](const int&) {});
  EXPECT_TRUE(std::holds_alternative<AuthUnknown>(container.read(authStateProvider)));
  const auto firstClient = container.read(httpClientProvider);
  // With no active account the store uses the device's bare key. After the sign-in the same call
  // gives "velk.acct.a1.session", so one account's session is not read as another's.
  EXPECT_EQ(container.read(accountStoreProvider).key(QStringLiteral("session")), "velk.session");

  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("u"), replyFor("u")));
  EXPECT_TRUE(hasUserSession(container.read(authStateProvider)));
  EXPECT_EQ(sessions.last(), true);
  EXPECT_EQ(container.read(accountEpochProvider), services->accountEpoch());
  EXPECT_EQ(container.read(activeAccountIdProvider), QStringLiteral("a1"));
  EXPECT_EQ(container.read(serverBaseUrlProvider), server.baseUrl());
  EXPECT_EQ(container.read(accountListProvider).accounts.size(), 1);
  EXPECT_EQ(container.read(accountStoreProvider).key(QStringLiteral("session")), "velk.acct.a1.session");
  const auto client = container.read(httpClientProvider);
  EXPECT_NE(client, firstClient);  // a new epoch, a new client
  // The old client is closed once the epoch moves on, so code that kept it cannot go on sending
  // requests for the account before. The test still holds a pointer and can therefore ask it.
  EXPECT_TRUE(firstClient->isClosed());
  const auto api = container.read(apiClientProvider);
  EXPECT_EQ(api->httpClient(), client);
  EXPECT_EQ(api->baseUrl(), server.baseUrl());
  EXPECT_EQ(container.read(authApiProvider).baseUrl(), server.baseUrl());
}

// Recovery codes that come with a sign-in reply go to two places, the provider and the hook. Each
// must get them once, and a reply without codes must not reach either.
TEST_F(AuthControllerTest, RecoveryCodesOfASignInReachTheProviderAndTheHook) {
  tarn::platform::ProviderContainer container;
  QList<QStringList> hooked;
  AuthController::Hooks hooks;
  hooks.setRecoveryCodes = [&hooked](QStringList codes) { hooked.append(codes); };
  // Hooks are given at construction, so the fixture's controller is replaced by one that has them.
  controller = std::make_unique<AuthController>(*services, hooks);
  controller->setProviderContainer(&container);
  QList<QStringList> seen;
  auto sub = container.listen(recoveryCodesProvider, [&seen](const QStringList& codes) { seen.append(codes); });

  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("u"), replyFor("u")));
  EXPECT_TRUE(seen.isEmpty());  // a reply without codes hands nothing over
  EXPECT_TRUE(hooked.isEmpty());

  TokenReply withCodes = replyFor("v");
  withCodes.recoveryCodes = QStringList{QStringLiteral("1111-2222"), QStringLiteral("3333-4444")};
  // Another login name with codes in its reply; the one entry each in `seen` and `hooked` below
  // comes from this sign-in.
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("v"), withCodes));
  EXPECT_EQ(container.read(recoveryCodesProvider), withCodes.recoveryCodes);
  ASSERT_EQ(seen.size(), 1);
  ASSERT_EQ(hooked.size(), 1);
  EXPECT_EQ(hooked[0], withCodes.recoveryCodes);
  // The controller belongs to the fixture and outlives the local container, so it has to let go of
  // the pointer first.
  controller->setProviderContainer(nullptr);
}

TEST(RecoveryCodesControllerTest, SetCodesKeepsACopyOfItsOwn) {
  tarn::platform::ProviderContainer container;
  EXPECT_TRUE(container.read(recoveryCodesProvider).isEmpty());
  QStringList mine{QStringLiteral("a"), QStringLiteral("b")};
  // The list is passed by name and changed afterwards. Both the returned list and the provider's
  // must still hold "a" and "b".
  const QStringList returned = container.readNotifier(recoveryCodesProvider).setCodes(mine);
  mine[0] = QStringLiteral("changed");
  mine.append(QStringLiteral("c"));
  EXPECT_EQ(returned, (QStringList{"a", "b"}));
  EXPECT_EQ(container.read(recoveryCodesProvider), (QStringList{"a", "b"}));
  // Setting an empty list is how the codes are taken away again.
  container.readNotifier(recoveryCodesProvider).setCodes({});
  EXPECT_TRUE(container.read(recoveryCodesProvider).isEmpty());
}

// A key store that cannot be read when the run starts (its password prompt not answered yet):
// the sign-in and the pair a refresh then rotates live in memory, and both reach the key store
// once it answers. The dead pair is never what a later run finds.
TEST_F(AuthControllerTest, TokensRotatedWhileTheKeyStoreCannotBeReadAreSavedOnceItAnswers) {
  using Fault = MemoryKeyStore::Fault;
  // Declared before the store, services and controller that follow, which are destroyed in reverse
  // order; the clock thus outlives the store that retries on it.
  tarn::platform::FakeClock clock;
  auto unread = std::make_shared<MemoryKeyStore>();
  // Both places the store can read from are made to fail. With one of them readable it would not
  // have to run from memory.
  for (const auto& a : {VaultAttributes::primary(), VaultAttributes::fallback()}) unread->setReadFault(a, Fault::fail);
  SecureStore waiting(unread, clock);
  AccountServices s(waiting);
  s.setNow([this] { return now; });
  AuthController c(s);
  runTask(c.start());
  // A failed read is a state of its own and is not treated as an empty device, so what is already
  // in the key store is not taken for missing.
  EXPECT_EQ(waiting.loadState(), SecureStore::LoadState::memoryOnly);
  runTask(c.signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  const AccountStore account = AccountStore::forAccount(&waiting, QStringLiteral("a1"));
  const AuthTokens signedIn = *runTask(SessionStore::load(account));
  // Refreshes directly and not through a request, so the test holds both pairs and can tell them
  // apart.
  const AuthTokens rotated = runTask(tokenRefreshOnce(account, s.authApi(), signedIn));
  EXPECT_NE(rotated.refreshToken, signedIn.refreshToken);
  EXPECT_EQ(runTask(SessionStore::load(account)), rotated);
  // Nothing has been written while the stored content is unknown; a write now could replace data
  // the store has not seen.
  EXPECT_FALSE(unread->item(VaultAttributes::primary(), kVaultItemKey));

  for (const auto& a : {VaultAttributes::primary(), VaultAttributes::fallback()}) unread->setReadFault(a, Fault::none);
  // Each poll moves the fake clock on by 2 seconds, so the retry falls due however long its delay
  // has grown, and the loop ends once an item is in the key store.
  ASSERT_TRUE(tarn::test::waitUntil([&] {
    clock.advance(std::chrono::seconds(2));
    return unread->item(VaultAttributes::primary(), kVaultItemKey).has_value();
  }));
  EXPECT_NE(waiting.loadState(), SecureStore::LoadState::memoryOnly);
  // Opened on the same keys as a later run would be. It must find the rotated pair and the
  // account, both of which were made while the key store could not be read.
  SecureStore later{unread};
  EXPECT_EQ(runTask(SessionStore::load(AccountStore::forAccount(&later, QStringLiteral("a1")))), rotated);
  EXPECT_EQ(runTask(loadAccountList(AccountStore(&later, std::nullopt))).accounts.size(), 1);
}

// A session whose tokens are gone from the store never looks signed in: the first 401 ends it
// with the sign-in-again notice, and the account with its data stays for that sign-in.
TEST_F(AuthControllerTest, ASignedInSessionWithoutStoredTokensAsksToSignInAgain) {
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  ASSERT_TRUE(hasUserSession(controller->state()));
  // Clears the tokens without telling the controller, which goes on showing a signed-in state
  // until a request fails.
  runTask(SessionStore::clear(AccountStore::forAccount(&store, QStringLiteral("a1"))));
  EXPECT_THROW(runTask(services->mainClients().main->request(QStringLiteral("GET"), server.baseUrl() + "/api/v1/me")),
               tarn::platform::HttpException);
  // The request has already thrown, but the sign-out reaches the controller by a signal, so the
  // state is waited for.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return std::holds_alternative<AuthSignedOut>(controller->state()); }));
  ASSERT_TRUE(signedOut().error);
  EXPECT_EQ(signedOut().error->kind, AuthFailureKind::sessionEnded);
  // Unlike after a removal, the account and the server address are still there, and signing in
  // again can pick up the same account.
  EXPECT_TRUE(services->accountList().find(QStringLiteral("a1")));
  EXPECT_EQ(value(QStringLiteral("velk.server_url")), server.baseUrl());
}
