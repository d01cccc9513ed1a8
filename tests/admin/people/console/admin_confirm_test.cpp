// confirmAdminAction against the stand-in server: a cancelled confirmation sends nothing; the
// server's "reauth_required" forces the step-up, whose wrong password (403) leaves the action
// undone; a step-up still valid skips the dialog; a failed or hung check counts as required;
// offline without a valid step-up gives false after the step-up toast.
#include "app/admin/people/console/admin_confirm.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/auth/ui/step_up_dialog_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using namespace tarn::auth;
using namespace tarn::core;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// Lets the plain lambda in screen() return a task without being a coroutine itself. The value is
// copied when the question is asked, so a later change of `confirm` does not affect it.
QCoro::Task<bool> answer(bool v) { co_return v; }

// The step-up dialog as the user fills it: types `password` and sends; a refusal cancels it.
QCoro::Task<std::optional<int>> typePassword(std::shared_ptr<ApiClient> api, StepUpPolicy policy, QString password) {
  std::optional<int> result;
  // The dialog uses the first function to send the password and the second to report how it
  // closed. `result` stays empty unless that report carries a value, and empty means the step-up
  // was not passed.
  StepUpDialogState dialog(
      policy,
      [api](std::optional<QString> p, std::optional<QString> c) -> QCoro::Task<void> {
        QCoro::Task<void> sent = api->group<StepUpApi>().verify(std::move(p), std::move(c));
        co_await std::move(sent);
      },
      [&result](std::optional<int> v) { result = v; });
  dialog.setPassword(password);
  if (!co_await dialog.sendVerification()) dialog.cancel();
  co_return result;
}

class AdminConfirmTest : public ::testing::Test {
 public:
  void SetUp() override {
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(hasUserSession(controller->state()));
    // The policy itself asks for no step-up, so a dialog in these tests comes from the server's
    // flag or from a check that failed.
    server.setState(QJsonObject{{"step_up.policy", QJsonObject{{"required", false}, {"window_secs", 300}}}});
  }
  // The functions capture the fixture and read `confirm` and `password` when called, so a test can
  // change them between runs.
  AdminConfirmScreen screen() {
    AdminConfirmScreen s;
    s.shown = [] { return true; };
    s.ask = [this](AdminConfirmTexts t) {
      asked.append(t.title);
      return answer(confirm);
    };
    s.stepUp.shown = [] { return true; };
    s.stepUp.ask = [this](StepUpPolicy policy) {
      ++stepUps;
      return typePassword(container.read(apiClientProvider), policy, password);
    };
    s.stepUp.toast = [this](QString key) { toasts.append(key); };
    return s;
  }
  QCoro::Task<bool> run() {
    return confirmAdminAction(screen(), container,
                              {QStringLiteral("Hang up?"), QStringLiteral("m"), QStringLiteral("ok")});
  }
  int count(const char* name) { return server.state().value(QLatin1String(name)).toInt(); }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
  std::unique_ptr<AuthController> controller = std::make_unique<AuthController>(*services);
  // Serves as both the step-up clock and the source of timers. Its time stands still until a test
  // advances it, so no window or limit runs out by itself.
  platform::FakeClock clock{QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC)};
  // Holds bare pointers to the services, the controller and the clock. It is declared after them
  // and so destroyed before them; keep that order.
  platform::ProviderContainer container{{accountServicesProvider.overrideWithValue(services.get()),
                                         authControllerProvider.overrideWithValue(controller.get()),
                                         stepUpClockProvider.overrideWithValue(&clock),
                                         timersProvider.overrideWithValue(&clock)}};
  bool confirm = true;
  QString password = QStringLiteral("demo");
  QStringList asked;
  QStringList toasts;
  int stepUps = 0;
};

}  // namespace

TEST_F(AdminConfirmTest, CancellingSendsNothing) {
  confirm = false;
  // Drops the requests made by the sign-in in SetUp, so that the empty list at the end speaks for
  // the cancelled run alone.
  server.clearRequests();
  EXPECT_FALSE(runTask(run()));
  EXPECT_EQ(asked, QStringList{"Hang up?"});
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AdminConfirmTest, TheServersReauthFlagForcesTheStepUp) {
  struct Case {
    const char* name;
    bool reauth;
    QString password;
    bool expected;
    int expectStepUps;
  };
  const Case cases[] = {
      {"no re-authentication asked", false, QStringLiteral("demo"), true, 0},
      {"asked, right password", true, QStringLiteral("demo"), true, 1},
      {"asked, wrong password (403)", true, QStringLiteral("wrong"), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the reset, the step-up passed in the second case would still be valid in the third,
    // and the wrong password would never be typed.
    container.readNotifier(stepUpProvider).reset();
    server.setState(QJsonObject{{"admin.reauth_required", c.reauth}});
    stepUps = 0;
    password = c.password;
    EXPECT_EQ(runTask(run()), c.expected);
    EXPECT_EQ(stepUps, c.expectStepUps);
  }
  // The passed step-up above counts for its window: no second dialog although the server asks.
  container.readNotifier(stepUpProvider).grant(300, clock);
  // The last case ended in a refusal, so the step-up was granted by hand: 300 seconds from a clock
  // that has not moved, and therefore still valid here.
  server.setState(QJsonObject{{"admin.reauth_required", true}});
  stepUps = 0;
  EXPECT_TRUE(runTask(run()));
  EXPECT_EQ(stepUps, 0);
}

TEST_F(AdminConfirmTest, AFailedOrHungCheckCountsAsRequired) {
  // The fault applies to one request. The check fails with 404, the dialog is shown, and the right
  // password lets the action proceed.
  server.addFault(QJsonObject{{"path", "/api/v1/me/admin-app"}, {"mode", "fail"}, {"status", 404}, {"count", 1}});
  EXPECT_TRUE(runTask(run()));
  EXPECT_EQ(stepUps, 1);

  // The first half passed a step-up, which would hide the dialog that the second half has to
  // count.
  container.readNotifier(stepUpProvider).reset();
  stepUps = 0;
  server.addFault(QJsonObject{{"path", "/api/v1/me/admin-app"}, {"mode", "hang"}, {"count", 1}});
  const int before = count("admin.admin_app_count");
  std::optional<bool> outcome;
  // Detached because the test must move the clock while the action is suspended. The lambda
  // captures nothing: it is a temporary, and captures would die with it while its coroutine still
  // runs, whereas parameters are kept in the coroutine's frame.
  platform::detach([](AdminConfirmTest* t, std::optional<bool>* out) -> QCoro::Task<void> { *out = co_await t->run(); }(
                                                                         this, &outcome),
                   QStringLiteral("confirm"));
  // The clock may move only once the check is under way. Advanced earlier, the time would be spent
  // before the limit began to count.
  ASSERT_TRUE(waitUntil([&] {
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("path").toString() == u"/api/v1/me/admin-app") return true;
    return false;
  }));
  clock.advance(kReauthCheckLimit);
  ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
  EXPECT_TRUE(*outcome);
  EXPECT_EQ(stepUps, 1);
  // The server's count has not moved, so the outcome came from the time limit and not from a late
  // answer.
  EXPECT_EQ(count("admin.admin_app_count"), before);
  // The hung check would wait past the end of the program (its reply goes unanswered with the
  // network manager): cancelled and run out here.
  container.read(apiClientProvider)->httpClient()->close(true);
  tarn::test::drainEvents();
}

TEST_F(AdminConfirmTest, OfflineWithoutAValidStepUpDoesNotProceed) {
  server.setAvailable(false);
  EXPECT_FALSE(runTask(run()));
  // The toast takes the place of the dialog: `stepUps` stays at 0, because the step-up could not
  // even be asked for without the server.
  EXPECT_EQ(toasts, QStringList{"app.stepup.failed"});
  EXPECT_EQ(stepUps, 0);
  server.setAvailable(true);
}
