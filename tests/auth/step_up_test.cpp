// Step-up re-authentication against the stand-in server: the policy as read, when ensureStepUp
// asks (the window of the last step-up, the server's policy, the forced flag, a screen that is
// gone), its outcomes through the real dialog state (passed, cancelled, wrong password, server
// failure), and the window's end at sign-out.
#include "app/auth/step_up.h"
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/auth/ui/step_up_dialog_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::auth;
using namespace tarn::core;
using tarn::test::runTask;
using StepUpKind = tarn::types::StepUpFailureKind;

namespace {

QCoro::Task<void> verifyWith(std::shared_ptr<ApiClient> api, std::optional<QString> password,
                             std::optional<QString> code) {
  QCoro::Task<void> sent = api->group<StepUpApi>().verify(std::move(password), std::move(code));
  co_await std::move(sent);
}

// What the screen was asked; `answer` plays the dialog.
struct Prompt {
  int asked = 0;
  std::optional<StepUpPolicy> policy;
  QStringList toasts;
  bool shown = true;
  std::function<QCoro::Task<std::optional<int>>(StepUpPolicy)> answer;
};

QCoro::Task<std::optional<int>> answerNow(std::optional<int> validity) { co_return validity; }

// The dialog as the user fills it: the password typed, then confirmed; a refusal is kept in
// `errorKey` and the dialog is then cancelled.
QCoro::Task<std::optional<int>> typePassword(std::shared_ptr<ApiClient> api, StepUpPolicy policy, QString password,
                                             QString* errorKey) {
  std::optional<int> result;
  StepUpDialogState dialog(
      policy,
      [api](std::optional<QString> p, std::optional<QString> c) { return verifyWith(api, std::move(p), std::move(c)); },
      [&result](std::optional<int> v) { result = v; });
  dialog.setPassword(password);
  if (!co_await dialog.sendVerification()) {
    *errorKey = dialog.errorKey();
    EXPECT_FALSE(dialog.ended());  // a refusal keeps the dialog open
    dialog.cancel();
  }
  co_return result;
}

class StepUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(hasUserSession(controller->state()));
  }
  StepUpScreen screenOf(Prompt& p) {
    StepUpScreen s;
    s.shown = [&p] { return p.shown; };
    s.ask = [&p](StepUpPolicy policy) {
      ++p.asked;
      p.policy = policy;
      return p.answer ? p.answer(policy) : answerNow(std::nullopt);
    };
    s.toast = [&p](QString key) { p.toasts.append(key); };
    return s;
  }
  bool ensure(Prompt& p, bool forced = false) { return runTask(ensureStepUp(screenOf(p), container, forced)); }
  std::shared_ptr<ApiClient> api() { return container.read(apiClientProvider); }
  void setPolicy(const QJsonValue& policy) { server.setState(QJsonObject{{QStringLiteral("step_up.policy"), policy}}); }
  int counter(const char* name) { return server.state().value(QLatin1String(name)).toInt(); }
  std::optional<QDateTime> window() { return container.read(stepUpProvider); }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
  std::unique_ptr<AuthController> controller = std::make_unique<AuthController>(*services);
  tarn::platform::FakeClock clock{QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC)};
  tarn::platform::ProviderContainer container{{accountServicesProvider.overrideWithValue(services.get()),
                                               authControllerProvider.overrideWithValue(controller.get()),
                                               stepUpClockProvider.overrideWithValue(&clock)}};
};

}  // namespace

TEST(StepUpPolicyTest, ReadsTheServersPolicyLeniently) {
  struct Case {
    const char* name;
    QJsonObject reply;
    StepUpPolicy expected;
  };
  const Case cases[] = {
      {"empty: required, default window", {}, {true, 600, false, false, false}},
      {"every field",
       {{"required", true}, {"window_secs", 120}, {"passkey", true}, {"totp", true}, {"password", true}},
       {true, 120, true, true, true}},
      {"required only when not exactly false", {{"required", 0}}, {true, 600, false, false, false}},
      {"not required", {{"required", false}}, {false, 600, false, false, false}},
      {"window below 1 is the default", {{"window_secs", 0.5}}, {true, 600, false, false, false}},
      {"negative window is the default", {{"window_secs", -30}}, {true, 600, false, false, false}},
      {"window as text is the default", {{"window_secs", "300"}}, {true, 600, false, false, false}},
      {"window at most a day", {{"window_secs", 1e12}}, {true, 86400, false, false, false}},
      {"ways only when exactly true",
       {{"totp", "true"}, {"passkey", 1}, {"password", QJsonValue()}},
       {true, 600, false, false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(StepUpPolicy::fromJson(c.reply), c.expected) << c.name;
  EXPECT_EQ(StepUpPolicy::none(), (StepUpPolicy{false, 600, false, false, false}));
  // The password is asked for unless the policy offers only other ways.
  EXPECT_TRUE((StepUpPolicy{true, 600, false, false, false}).passwordAccepted());
  EXPECT_TRUE((StepUpPolicy{true, 600, false, true, true}).passwordAccepted());
  EXPECT_FALSE((StepUpPolicy{true, 600, false, true, false}).passwordAccepted());
  EXPECT_FALSE((StepUpPolicy{true, 600, true, false, false}).passwordAccepted());
}

TEST_F(StepUpTest, AsksOnlyWhenThePolicyTheFlagOrAnEndedWindowCallsForIt) {
  const QJsonObject required{{"required", true}, {"window_secs", 600}, {"password", true}};
  const QJsonObject notRequired{{"required", false}, {"window_secs", 600}, {"password", true}};
  struct Case {
    const char* name;
    QJsonValue policy;           // null: the server has no step-up (404)
    std::optional<int> earlier;  // a step-up passed this many seconds ago (window 600)
    bool forced;
    bool shown;
    bool expectAsked;
    bool expectPolicyRead;
  };
  const Case cases[] = {
      {"required, none earlier", required, std::nullopt, false, true, true, true},
      {"not required", notRequired, std::nullopt, false, true, false, true},
      {"not required but forced", notRequired, std::nullopt, true, true, true, true},
      {"no step-up on the server", QJsonValue(), std::nullopt, false, true, false, true},
      {"no step-up on the server but forced", QJsonValue(), std::nullopt, true, true, true, true},
      {"passed 599 s ago", required, 599, false, true, false, false},
      {"passed 599 s ago, forced: still counts", required, 599, true, true, false, false},
      {"passed 600 s ago: the window is over", required, 600, false, true, true, true},
      {"required, the screen is gone", required, std::nullopt, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    container.readNotifier(stepUpProvider).reset();
    setPolicy(c.policy);
    if (c.earlier) {
      container.readNotifier(stepUpProvider).grant(600, clock);
      clock.setNow(clock.now().addSecs(*c.earlier));
    }
    const int reads = counter("step_up.policy_count");
    Prompt p;
    p.shown = c.shown;
    p.answer = [](StepUpPolicy policy) { return answerNow(policy.windowSecs); };
    // The dialog here always passes: only a screen that is gone stops the action.
    EXPECT_EQ(ensure(p, c.forced), c.shown);
    EXPECT_EQ(p.asked, c.expectAsked ? 1 : 0);
    EXPECT_EQ(counter("step_up.policy_count") - reads, c.expectPolicyRead ? 1 : 0);
    EXPECT_TRUE(p.toasts.isEmpty());
    if (c.expectAsked) {
      // A passed dialog opens a new window of the policy's length.
      EXPECT_EQ(window(), clock.now().addSecs(600));
      if (!c.policy.isObject()) {
        EXPECT_EQ(*p.policy, StepUpPolicy::none());
      }
    }
  }
}

TEST_F(StepUpTest, AWindowOfZeroDoesNotCountAtTheNextCheck) {
  container.readNotifier(stepUpProvider).grant(0, clock);
  EXPECT_FALSE(container.readNotifier(stepUpProvider).isValid(clock));
  Prompt p;
  EXPECT_FALSE(ensure(p));  // asked, then cancelled
  EXPECT_EQ(p.asked, 1);
}

TEST_F(StepUpTest, OutcomesOfTheDialogAgainstTheServer) {
  struct Case {
    const char* name;
    QJsonObject policy;
    std::optional<QString> password;  // none: the user cancels without typing
    bool expected;
    QString expectError;
    int expectVerifies;
  };
  const QJsonObject passwordPolicy{{"required", true}, {"window_secs", 300}, {"password", true}};
  const QJsonObject codeOnly{{"required", true}, {"window_secs", 300}, {"totp", true}, {"code", "246810"}};
  const Case cases[] = {
      {"the right password passes", passwordPolicy, QStringLiteral("demo"), true, {}, 1},
      {"a wrong password is refused", passwordPolicy, QStringLiteral("not-it"), false, "app.stepup.wrong_password", 1},
      {"cancelled", passwordPolicy, std::nullopt, false, {}, 0},
      {"a password where only a code counts", codeOnly, QStringLiteral("demo"), false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    container.readNotifier(stepUpProvider).reset();
    setPolicy(c.policy);
    const int verifies = counter("step_up.verify_count");
    QString errorKey;
    Prompt p;
    auto client = api();
    p.answer = [&, client](StepUpPolicy policy) {
      return c.password ? typePassword(client, policy, *c.password, &errorKey) : answerNow(std::nullopt);
    };
    EXPECT_EQ(ensure(p), c.expected);
    EXPECT_EQ(errorKey, c.expectError);
    EXPECT_EQ(counter("step_up.verify_count") - verifies, c.expectVerifies);
    EXPECT_EQ(window().has_value(), c.expected);
    if (c.expected) {
      EXPECT_EQ(window(), clock.now().addSecs(300));
    }
  }
}

TEST_F(StepUpTest, TheCodeAndItsRefusalsReachTheServer) {
  setPolicy(QJsonObject{{"required", true}, {"totp", true}, {"password", true}, {"code", "246810"}});
  StepUpApi& stepUp = api()->group<StepUpApi>();
  EXPECT_EQ(runTask(stepUp.policy()), (StepUpPolicy{true, 600, false, true, true}));
  runTask(stepUp.verify(std::nullopt, QStringLiteral("246810")));
  const auto kindOf = [&](std::optional<QString> password, std::optional<QString> code) -> std::optional<StepUpKind> {
    try {
      runTask(stepUp.verify(std::move(password), std::move(code)));
    } catch (const StepUpFailure& e) {
      return e.kind;
    }
    return std::nullopt;
  };
  EXPECT_EQ(kindOf(std::nullopt, QStringLiteral("135790")), StepUpKind::wrongCode);
  EXPECT_EQ(kindOf(QStringLiteral("nope"), std::nullopt), StepUpKind::wrongPassword);
  EXPECT_EQ(kindOf(std::nullopt, std::nullopt), StepUpKind::codeRequired);
  EXPECT_EQ(kindOf(QStringLiteral("demo"), std::nullopt), std::nullopt);
  // Neither secret is in what reaches the server's log of requests other than the body.
  for (const QJsonValue& r : server.requests()) {
    EXPECT_FALSE(r.toObject().value("path").toString().contains("246810"));
    EXPECT_FALSE(r.toObject().value("path").toString().contains("demo"));
  }
}

TEST_F(StepUpTest, AServerFailureShowsTheToastAndStops) {
  for (const int status : {500, 503, 403}) {
    SCOPED_TRACE(status);
    server.setState(QJsonObject{{"step_up.status", status}});
    Prompt p;
    EXPECT_FALSE(ensure(p, true));
    EXPECT_EQ(p.asked, 0);
    EXPECT_EQ(p.toasts, QStringList{QStringLiteral("app.stepup.failed")});
    // With no screen there is nobody to tell.
    Prompt gone;
    gone.shown = false;
    EXPECT_FALSE(ensure(gone));
    EXPECT_TRUE(gone.toasts.isEmpty());
  }
  // A still valid step-up needs no server at all.
  container.readNotifier(stepUpProvider).grant(60, clock);
  Prompt p;
  EXPECT_TRUE(ensure(p, true));
  EXPECT_TRUE(p.toasts.isEmpty());
}

TEST_F(StepUpTest, AnotherServerAddressEndsTheWindow) {
  const QString own = services->serverBaseUrl();
  container.readNotifier(stepUpProvider).grant(600, clock);
  services->setServerBaseUrl(QStringLiteral("https://other.example.com"));
  EXPECT_FALSE(window().has_value());
  // Back on the first server, a step-up passed there no longer counts either; sign-out after
  // these rebuilds still ends the window granted since.
  container.readNotifier(stepUpProvider).grant(600, clock);
  services->setServerBaseUrl(own);
  EXPECT_FALSE(window().has_value());
  container.readNotifier(stepUpProvider).grant(600, clock);
  runTask(controller->removeCurrentAccount());
  EXPECT_FALSE(window().has_value());
}

TEST_F(StepUpTest, SignOutEndsTheWindowOnce) {
  container.readNotifier(stepUpProvider).grant(600, clock);
  ASSERT_TRUE(window().has_value());
  runTask(controller->removeCurrentAccount());
  EXPECT_FALSE(window().has_value());
  // A new sign-in (another active account) starts without a window, and the next sign-out
  // still resets the one granted since.
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  EXPECT_FALSE(window().has_value());
  container.readNotifier(stepUpProvider).grant(600, clock);
  runTask(controller->removeCurrentAccount());
  EXPECT_FALSE(window().has_value());
}
