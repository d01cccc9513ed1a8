// AccountActions: which questions it asks, what a confirmation runs, and the device-only note.
#include "app/auth/ui/account_actions.h"

#include "app/auth/auth_controller.h"
#include "app/core/accounts/account_storage.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::auth;
using namespace tarn::core;
using tarn::test::runTask;

namespace {

// The name goes into both tokens, so the reply for "1" holds at-1 and rt-1 and the fixture's two
// accounts never share a token.
TokenReply replyFor(const QString& name) {
  TokenReply r;
  r.tokens = AuthTokens{tarn::types::SecretText(QStringLiteral("at-") + name),
                        tarn::types::SecretText(QStringLiteral("rt-") + name), std::nullopt, std::nullopt};
  return r;
}

// Each test starts with two saved accounts, a1 and a2, of which a2 is active. The runner finishes
// an operation before it returns, so a test can check the accounts right after confirm().
class AccountActionsTest : public ::testing::Test {
 protected:
  // Sign-outs tell the server in the background; what is still under way ends with the fixture.
  void TearDown() override { tarn::platform::endRequestsInFlight(); }
  // The tests use the literal ids a1 and a2, so the last assert stops a test early if the second
  // sign-in did not end with a2 active.
  void SetUp() override {
    runTask(controller.completeSignIn(server.baseUrl(), QStringLiteral("u1"), replyFor("1")));
    ASSERT_TRUE(runTask(controller.startAddAccount()));
    runTask(controller.completeSignIn(server.baseUrl(), QStringLiteral("u2"), replyFor("2")));
    ASSERT_EQ(services.activeAccountId(), QStringLiteral("a2"));
  }
  // Runs the operation to its end, unless told that another one is running.
  AccountActions::Runner runner() {
    // The attempt is recorded before busy is checked, so runs also counts refused ones. busy is
    // read at call time, which lets a test change it between two confirmations.
    return [this](const std::function<QCoro::Task<void>()>& start, const char* what) {
      runs.append(QString::fromLatin1(what));
      if (busy) return false;
      runTask(start());
      return true;
    };
  }

  // Members are built in this order and destroyed in reverse: services needs store, controller
  // needs services, and actions needs controller and services. TearDown comes before that, while
  // the server still exists.
  tarn::test::DevServerProcess server;
  SecureStore store{std::make_shared<MemoryKeyStore>()};
  AccountServices services{store};
  AuthController controller{services};
  QStringList runs;
  bool busy = false;
  AccountActions actions{controller, services, runner()};
};

}  // namespace

TEST_F(AccountActionsTest, OnlyAnotherSavedAccountIsOfferedForRemoval) {
  // a2 is the active account and a9 is not a saved one.
  for (const char* id : {"a2", "a9", ""}) {
    actions.askRemove(QString::fromUtf8(id));
    EXPECT_EQ(actions.confirming(), QString()) << id;
  }
  EXPECT_FALSE(actions.confirm());
  actions.askRemove(QStringLiteral("a1"));
  EXPECT_EQ(actions.confirming(), "remove");
  EXPECT_EQ(actions.confirmingAccount(), "a1");
  EXPECT_EQ(actions.confirmTitleKey(), "app.accounts.remove_title");
  EXPECT_EQ(actions.confirmMessageKey(), "app.accounts.remove_confirm");
  EXPECT_EQ(actions.confirmActionKey(), "app.accounts.remove");
  actions.cancel();
  EXPECT_EQ(actions.confirming(), QString());
  // Neither confirm() without an open question nor cancel() reaches the runner.
  EXPECT_TRUE(runs.isEmpty());
  EXPECT_EQ(services.accountList().accounts.size(), 2);
}

TEST_F(AccountActionsTest, AConfirmedRemovalRunsOnceAndKeepsTheActiveAccount) {
  actions.askRemove(QStringLiteral("a1"));
  busy = true;  // another operation runs: the question stays
  EXPECT_FALSE(actions.confirm());
  EXPECT_EQ(actions.confirming(), "remove");
  busy = false;
  // The question left open by the refusal is confirmed without being asked again.
  EXPECT_TRUE(actions.confirm());
  EXPECT_EQ(actions.confirming(), QString());
  ASSERT_EQ(services.accountList().accounts.size(), 1);
  EXPECT_EQ(services.accountList().accounts[0].id, "a2");
  EXPECT_TRUE(isSignedIn(controller.state()));
  // One entry is the refused attempt, the other the removal that ran.
  EXPECT_EQ(runs.size(), 2);
}

// The question about a1 is valid when asked, but the switch then makes a1 the active account, so
// confirm() has to refuse it at that later moment.
TEST_F(AccountActionsTest, AQuestionAboutAnAccountThatBecameActiveRemovesNothing) {
  actions.askRemove(QStringLiteral("a1"));
  runTask(controller.switchAccount(QStringLiteral("a1")));
  EXPECT_FALSE(actions.confirm());
  EXPECT_EQ(services.accountList().accounts.size(), 2);
  // An account removed meanwhile takes its question with it.
  actions.askRemove(QStringLiteral("a2"));
  // This removal goes through the controller and not through actions, so the question has to close
  // without confirm() or cancel().
  runTask(controller.removeAccount(QStringLiteral("a2")));
  EXPECT_EQ(actions.confirming(), QString());
}

TEST_F(AccountActionsTest, SignOutOfAllEndsEveryAccount) {
  actions.askSignOutAll();
  EXPECT_EQ(actions.confirmTitleKey(), "app.accounts.sign_out_all_title");
  EXPECT_EQ(actions.confirmMessageKey(), "app.accounts.sign_out_all_confirm");
  EXPECT_EQ(actions.confirmActionKey(), "app.accounts.sign_out_all");
  EXPECT_TRUE(actions.confirm());
  EXPECT_TRUE(services.accountList().accounts.isEmpty());
  EXPECT_EQ(controller.state(), AuthState(AuthSignedOut{}));
}

TEST_F(AccountActionsTest, TheDeviceOnlyNoteFollowsTheSession) {
  EXPECT_FALSE(actions.provisionedOnly());
  EXPECT_FALSE(actions.deviceOnlyNoteShown());
  // The store is changed behind the controller's back; bootstrap() then works out the state from
  // a2 having a sip_device entry but no session entry.
  runTask(store.write(QStringLiteral("velk.acct.a2.session"), QString()));
  runTask(store.remove(QStringLiteral("velk.acct.a2.session")));
  runTask(store.write(QStringLiteral("velk.acct.a2.sip_device"),
                      QStringLiteral(R"({"o":true,"s":"%1"})").arg(server.baseUrl())));
  runTask(controller.bootstrap());
  EXPECT_TRUE(actions.provisionedOnly());
  EXPECT_TRUE(actions.deviceOnlyNoteShown());
  actions.dismissDeviceOnlyNote();
  EXPECT_FALSE(actions.deviceOnlyNoteShown());
  // Dismissing hides the note only; the session is still device-only.
  EXPECT_TRUE(actions.provisionedOnly());
  actions.leaveDeviceOnly();
  EXPECT_EQ(controller.state(), AuthState(AuthSignedOut{}));
  EXPECT_FALSE(actions.provisionedOnly());
  // A later device-only session shows the note again.
  runTask(controller.bootstrap());
  // The sip_device entry was not written again, so it outlives leaveDeviceOnly(), while the
  // earlier dismissal does not carry over.
  EXPECT_TRUE(actions.deviceOnlyNoteShown());
}
