// After a switch between two signed-in accounts, nothing the app keeps running for the account
// it left still reaches that account's server: no request carries its token and its events
// socket is closed, while the account switched to gets its own.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/accounts/update_check.h"
#include "app/core/directory/colleague_presence.h"
#include "app/core/realtime/other_accounts_activity.h"
#include "app/core/state/me_profile_state.h"
#include "app/core/state/office_status.h"
#include "app/core/state/permission_state.h"
#include "app/core/state/topic_activity.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/state/provider.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QSet>

#include <gtest/gtest.h>

using namespace tarn;
using test::runTask;
using test::waitUntil;

namespace {

// Two users sign in to a server process, the app's providers are kept listening, and the outcome
// is judged from the server's side: the authorization headers in its request log and the users of
// its open events sockets. App timers follow a FakeClock that moves when runAMinute advances it,
// while replies and sockets take real time and are waited for. After a switch the test waits for
// the sockets, clears the log, runs a minute and compares the tokens with those of the account it
// left.
class AccountSwitchHolders : public ::testing::Test {
 protected:
  // demo signs in first and kim is added beside it, so demo is a1 and kim is a2, the active one
  // when the listeners are attached. The test's switches rely on these ids.
  void SetUp() override {
    runTask(
        controller.signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(runTask(controller.startAddAccount()));
    runTask(controller.signInWithPassword(server.baseUrl(), QStringLiteral("kim@example.com"), QStringLiteral("kim")));
    ASSERT_EQ(services.activeAccountId(), QStringLiteral("a2"));
    // The holders the shell keeps for the active account.
    keep.push_back(container.listen(types::permissionsProvider, [](const types::PermissionState&) {}));
    keep.push_back(container.listen(types::meProfileProvider, [](const auto&) {}));
    keep.push_back(container.listen(types::officeStatusProvider, [](const auto&) {}));
    keep.push_back(container.listen(types::chatEventsProvider, [](const types::ChatActivity&) {}));
    keep.push_back(container.listen(contacts::directoryPresenceProvider, [](const auto&) {}));
    keep.push_back(container.listen(contacts::presenceFeedProvider, [](bool) {}));
    keep.push_back(container.listen(core::updateCheckProvider, [](const core::UpdateCheckState&) {}));
    keep.push_back(container.listen(core::otherAccountsActivityProvider, [](const core::AccountActivities&) {}));
  }

  // A minute of ticks and the work they start, then on until the server has heard a request.
  QSet<QString> runAMinute() {
    // 12 steps of 5000 ms make 60 seconds. Events are processed between the steps, so work started
    // by one tick can go on before the next.
    for (int i = 0; i < 12; ++i) {
      clock.advance(platform::Millis(5000));
      QCoreApplication::processEvents();
    }
    QSet<QString> seen;
    // The clock moves another 5 seconds with each try, so more than a minute may pass. Waiting for
    // a token matters because an empty set intersects nothing, and the callers' checks would then
    // pass without proving anything.
    EXPECT_TRUE(waitUntil([&] {
      clock.advance(platform::Millis(5000));
      seen = tokensSeen();
      return !seen.isEmpty();
    }));
    return seen;
  }
  // Covers the requests since the log was last deleted. The whole header value stands for the
  // token, and requests without one, such as a sign-in, are left out.
  QSet<QString> tokensSeen() {
    QSet<QString> tokens;
    for (const QJsonValue& r : server.control("GET", QStringLiteral("requests")).toArray()) {
      const QString bearer = r.toObject().value("headers").toObject().value("authorization").toString();
      if (!bearer.isEmpty()) tokens.insert(bearer);
    }
    return tokens;
  }
  // One entry per open socket, repeats included, so comparing with a one-name list also fails when
  // the same user has two sockets.
  QStringList socketUsers() {
    QStringList users;
    for (const QJsonValue& s : server.control("GET", QStringLiteral("events/sockets")).toArray())
      users.append(s.toObject().value("user").toString());
    return users;
  }

  // The order of the members counts: each is built on those above it, and destruction runs in
  // reverse, so the subscriptions go first and the server last.
  test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/tests/core/realtime/fixtures")}};
  platform::FakeClock clock;
  core::SecureStore store{std::make_shared<core::MemoryKeyStore>()};
  core::AccountServices services{store};
  auth::AuthController controller{services};
  // The container gets plain pointers to the members above and does not own them. Timers and clock
  // share one FakeClock, so due times and the current time move together.
  platform::ProviderContainer container{{
      core::accountServicesProvider.overrideWithValue(&services),
      auth::authControllerProvider.overrideWithValue(&controller),
      core::timersProvider.overrideWithValue(&clock),
      core::clockProvider.overrideWithValue(&clock),
  }};
  std::vector<platform::Subscription> keep;
};

TEST_F(AccountSwitchHolders, NothingOfTheAccountLeftRunsAfterTheSwitch) {
  // Asks just that kim's socket is among the open ones, so that the tokens are collected once the
  // holders are connected.
  ASSERT_TRUE(waitUntil([&] { return socketUsers().contains(QStringLiteral("u-kim")); }));
  const QSet<QString> kim = runAMinute();

  // Repeated so that a holder left over from an earlier switch would show up in a later round.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    runTask(controller.switchAccount(QStringLiteral("a1")));
    // The exact list means that kim's socket has closed and demo's has opened. The log is cleared
    // after this wait, so requests sent while the switch was under way do not count.
    ASSERT_TRUE(waitUntil([&] { return socketUsers() == QStringList{QStringLiteral("u-demo")}; }));
    server.control("DELETE", QStringLiteral("requests"));
    const QSet<QString> after = runAMinute();  // the account switched to has its holders running
    EXPECT_FALSE(after.intersects(kim));
    // Looked at again after the minute, which would have given a leftover timer the time to
    // reconnect kim.
    EXPECT_EQ(socketUsers(), QStringList{QStringLiteral("u-demo")});

    // And back: demo's holders stop in turn.
    const QSet<QString> demo = after;
    runTask(controller.switchAccount(QStringLiteral("a2")));
    ASSERT_TRUE(waitUntil([&] { return socketUsers() == QStringList{QStringLiteral("u-kim")}; }));
    server.control("DELETE", QStringLiteral("requests"));
    const QSet<QString> back = runAMinute();
    EXPECT_FALSE(back.intersects(demo));
  }
}

}  // namespace
