// AccountLinesController against the stand-in server with two signed-in accounts (demo, then kim
// active): the other account's line is provisioned through its own REST sign-in and attached
// to the multi-line engine, detached when its account becomes active or leaves the list, and a
// set-up that fails shows failed / server with its own reason, retried only when the server was
// away or failed.
#include "app/auth/auth_controller.h"
#include "app/call/lines/account_lines_controller.h"
#include "app/call/setup/account_context.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/state/provider.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::call;
using namespace tarn::core;
using namespace std::chrono_literals;
using tarn::auth::AuthController;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;
using Kind = SipSetupFailureKind;

namespace {

class AccountLinesTest : public ::testing::Test {
 public:
  // Signs in both accounts before the controller under test is created, so its first sync already
  // finds a2 active and a1 as the other account.
  void SetUp() override {
    AuthController::Hooks hooks;
    hooks.unregisterSipDevice = [this](QString id) { return unregisterAccountSipDevice(services, std::move(id)); };
    controller = std::make_unique<AuthController>(services, std::move(hooks));
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    // demo's device exists before its account steps back (the line needs a stored device).
    runTask(accountContextFor(container, QStringLiteral("a1")).provision());
    ASSERT_TRUE(runTask(controller->startAddAccount()));
    runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("kim@example.com"), QStringLiteral("kim")));
    // The tests use the ids a1 and a2 literally, so set-up stops here if the second sign-in was
    // not given a2 or did not become active.
    ASSERT_EQ(services.activeAccountId(), QStringLiteral("a2"));

    AccountLinesController::Parts parts = accountLinesParts(container);
    // Both accessors hand out the fixture's own engine, which lets the tests compare the
    // controller's state with the lines the engine really holds.
    parts.engine = [this] { return &engine; };
    parts.attachEngine = [this]() -> MultiLineSipEngine& { return engine; };
    // Completes at once: no phone runs in this fixture, so there is no stop to wait for.
    parts.phoneStopped = []() -> QCoro::Task<void> { co_return; };
    // One fake clock serves as both time source and timer source, so advancing it also makes a
    // scheduled retry due.
    parts.clock = &clock;
    parts.timers = &clock;
    // The factory captures parts by value because it outlives this function's local variable.
    provider = std::make_unique<tarn::platform::NotifierProvider<AccountLinesController>>(
        QStringLiteral("testLines"), [parts] { return std::make_unique<AccountLinesController>(parts); });
    (void)container.read(*provider);
  }
  // Stops the lines while the engine and the server process still exist; both are destroyed only
  // after this returns.
  void TearDown() override { runTask(engine.stopAll(), 10s); }
  AccountLinesController& lines() { return container.readNotifier(*provider); }
  // Returns a copy, so it has to be called again after each sync to see what changed.
  AccountLinesState state() { return container.read(*provider); }

  tarn::test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/tests/call/setup/fixtures")}};
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  AccountServices services{store};
  ProviderContainer container{{accountServicesProvider.overrideWithValue(&services)}};
  std::unique_ptr<AuthController> controller;
  tarn::platform::FakeClock clock;
  MediaSessionFactory media{nullptr};
  MultiLineSipEngine engine{media};
  std::unique_ptr<tarn::platform::NotifierProvider<AccountLinesController>> provider;
};

}  // namespace

TEST_F(AccountLinesTest, TheOtherAccountGetsALineAndLosesItWhenItBecomesActive) {
  runTask(lines().syncLines());
  EXPECT_EQ(engine.lineIds(), QStringList{QStringLiteral("a1")});
  ASSERT_TRUE(state().lines.contains(QStringLiteral("a1")));
  EXPECT_FALSE(state().lines.contains(QStringLiteral("a2")));  // the active account's line is the phone's
  EXPECT_TRUE(state().online.contains(QStringLiteral("a1")));
  EXPECT_TRUE(lines().isOnline(QStringLiteral("a1")));
  EXPECT_TRUE(state().setupFailures.isEmpty());

  // A second sync changes nothing; the user switching the line off detaches it.
  runTask(lines().syncLines());
  EXPECT_EQ(engine.lineIds(), QStringList{QStringLiteral("a1")});
  // The switch is followed by a sync each time before the lines are checked, both for off and for
  // on again.
  lines().setDetachedByUser(QStringLiteral("a1"), true);
  runTask(lines().syncLines());
  EXPECT_TRUE(engine.lineIds().isEmpty());
  EXPECT_TRUE(state().lines.isEmpty());
  lines().setDetachedByUser(QStringLiteral("a1"), false);
  runTask(lines().syncLines());
  EXPECT_EQ(engine.lineIds(), QStringList{QStringLiteral("a1")});

  // The phone's start for a1 takes the line away first.
  runTask(lines().detachFor(QStringLiteral("a1")));
  EXPECT_TRUE(engine.lineIds().isEmpty());
  EXPECT_FALSE(state().lines.contains(QStringLiteral("a1")));
  EXPECT_FALSE(lines().isOnline(QStringLiteral("a1")));
}

// Every case shows the same failed / server registration status; the reason in setupFailures and
// the pending retry are what tell them apart.
TEST_F(AccountLinesTest, AFailedSetUpShowsItsOwnReasonAndIsRetriedOnlyWhenTheServerWasTheCause) {
  struct Case {
    const char* name;
    QJsonObject fault;
    Kind kind;
    bool retried;
  };
  // A plain 400 still counts as a server failure and is retried, whereas the 409 is recognised by
  // the code in its body and is not. The device limit case stays last because it attaches no line
  // and so skips the clean-up in the loop.
  const Case cases[] = {
      {"server away", {{"path", "/api/v1/me/sip-profile"}, {"mode", "fail"}, {"status", 503}}, Kind::unreachable, true},
      {"server failed", {{"path", "/api/v1/me/sip-profile"}, {"mode", "fail"}, {"status", 400}}, Kind::server, true},
      {"device limit",
       {{"path", "/api/v1/me/sip-profile"},
        {"mode", "fail"},
        {"status", 409},
        {"body", QJsonObject{{"code", "VELK-DEVICE-LIMIT"}}}},
       Kind::deviceLimit,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fault must be in place before the sync, which is what requests the SIP profile.
    server.addFault(c.fault);
    runTask(lines().syncLines());
    EXPECT_TRUE(engine.lineIds().isEmpty());
    const AccountLinesState s = state();
    // Checked first because value() on a missing key would quietly yield a default status.
    ASSERT_TRUE(s.lines.contains(QStringLiteral("a1")));
    EXPECT_EQ(s.lines.value(QStringLiteral("a1")),
              (RegistrationStatus{RegistrationState::failed, RegistrationError::server, std::nullopt}));
    EXPECT_EQ(s.setupFailures.value(QStringLiteral("a1")), c.kind);
    EXPECT_EQ(lines().hasRetry(QStringLiteral("a1")), c.retried);
    if (c.retried) {
      // The retry is a full sync 30 s later; the server answers again by then.
      clock.advance(AccountLinesController::kRetry);
      // Advancing the fake clock only makes the retry due; its requests to the server process take
      // real time, hence the wait of up to 10 real seconds.
      ASSERT_TRUE(tarn::test::waitUntil([&] { return engine.hasLine(QStringLiteral("a1")); }, 10s));
      EXPECT_FALSE(state().setupFailures.contains(QStringLiteral("a1")));
      // Takes the line away again so that the next case starts without one; otherwise its check
      // for an empty engine would fail.
      runTask(lines().detachFor(QStringLiteral("a1")));
    }
  }
}

TEST_F(AccountLinesTest, CredentialRefreshDelays) {
  // A fixed time passed in as now keeps the expected delays exact, whatever the real date.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  // Builds a TURN server whose user name starts with its expiry in Unix seconds: validFor 200
  // gives "1800000200:user". A negative value gives credentials that have already expired.
  const auto turn = [&](qint64 validFor) {
    IceServerConfig s;
    s.urls = {QStringLiteral("turn:turn.example.test:3478")};
    s.username = QString::number(now.toSecsSinceEpoch() + validFor) + QStringLiteral(":user");
    return QList<IceServerConfig>{s};
  };
  struct Case {
    const char* name;
    QList<IceServerConfig> servers;
    // Empty means there is no expiry to plan for, which differs from expired credentials: those
    // still get a delay of 30 s.
    std::optional<tarn::platform::Millis> delay;
  };
  // The delays fit the smaller of 80 % of the remaining time and that time less 60 s, kept between
  // 30 s and a week. For a day, 69,120 s is below 86,340 s; for 200 s, 140 s is below 160 s; for
  // 70 s, 10 s is raised to 30 s; for a year, 25,228,800 s is cut to 604,800 s. The two rules meet
  // at 300 s.
  const Case cases[] = {
      {"a day: 80 %", turn(86400), tarn::platform::Millis(69'120'000)},
      {"200 s: a minute before", turn(200), tarn::platform::Millis(140'000)},
      {"70 s: never under 30 s", turn(70), tarn::platform::Millis(30'000)},
      {"expired", turn(-10), tarn::platform::Millis(30'000)},
      {"a year: a week at most", turn(365 * 86400), tarn::platform::Millis(604'800'000)},
      {"no TURN expiry",
       {IceServerConfig{{QStringLiteral("stun:stun.example.test")}, std::nullopt, std::nullopt}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(credentialRefreshDelay(c.servers, now), c.delay);
  }
}
