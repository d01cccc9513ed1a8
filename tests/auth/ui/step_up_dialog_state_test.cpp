// The step-up dialog's state: which fields it starts with for each policy, what it sends, how
// it shows the server's refusals, and that it ends once and wipes what was typed.
#include "app/auth/ui/step_up_dialog_state.h"
#include "app/auth/passkeys.h"
#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarn::auth;
using tarn::test::runTask;
using Kind = tarn::types::StepUpFailureKind;

namespace {

struct Sent {
  std::optional<QString> password;
  std::optional<QString> code;
};

QCoro::Task<void> answer(std::optional<Kind> refusal, bool serverDown) {
  if (serverDown) throw std::runtime_error("HTTP failure: server error 503");
  if (refusal) throw StepUpFailure(*refusal);
  co_return;
}

struct Harness {
  explicit Harness(StepUpPolicy policy)
      : state(
            policy,
            [this](std::optional<QString> p, std::optional<QString> c) {
              sent.append(Sent{p, c});
              return answer(refusal, serverDown);
            },
            [this](std::optional<int> v) { results.append(v); }) {}
  QList<Sent> sent;
  QList<std::optional<int>> results;
  std::optional<Kind> refusal;
  bool serverDown = false;
  StepUpDialogState state;
};

}  // namespace

TEST(StepUpDialogState, StartsWithTheFieldsThePolicyAccepts) {
  struct Case {
    const char* name;
    StepUpPolicy policy;
    bool password;
    bool code;
    bool noWay;
  };
  const Case cases[] = {
      {"password", {true, 600, false, false, true}, true, false, false},
      {"nothing named: the password", {true, 600, false, false, false}, true, false, false},
      {"password or code", {true, 600, false, true, true}, true, true, false},
      {"code only", {true, 600, false, true, false}, false, true, false},
      {"passkey only: nothing this computer can do", {true, 600, true, false, false}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(c.policy);
    EXPECT_EQ(h.state.passwordFieldShown(), c.password);
    EXPECT_EQ(h.state.codeFieldShown(), c.code);
    EXPECT_EQ(h.state.noWayHere(), c.noWay);
    EXPECT_FALSE(h.state.busy());
    EXPECT_FALSE(h.state.canSubmit());
    EXPECT_TRUE(h.state.errorKey().isEmpty());
  }
}

TEST(StepUpDialogState, SendsWhatWasTypedAndEndsWithThePolicysWindow) {
  Harness h(StepUpPolicy{true, 321, false, true, true});
  h.state.setCode(QStringLiteral("  246810 "));
  ASSERT_TRUE(h.state.canSubmit());
  EXPECT_TRUE(runTask(h.state.sendVerification()));
  ASSERT_EQ(h.sent.size(), 1);
  EXPECT_EQ(h.sent[0].password, std::nullopt);
  EXPECT_EQ(h.sent[0].code, QStringLiteral("246810"));
  EXPECT_EQ(h.results, (QList<std::optional<int>>{321}));
  EXPECT_TRUE(h.state.ended());
  EXPECT_TRUE(h.state.code().isEmpty());
  // Ended: nothing more is sent or reported.
  h.state.setPassword(QStringLiteral("late"));
  EXPECT_FALSE(runTask(h.state.sendVerification()));
  h.state.cancel();
  EXPECT_EQ(h.sent.size(), 1);
  EXPECT_EQ(h.results.size(), 1);
}

TEST(StepUpDialogState, RefusalsKeepTheDialogOpenWithTheirText) {
  struct Case {
    const char* name;
    std::optional<Kind> refusal;
    bool serverDown;
    QString expectKey;
    bool expectCodeField;
  };
  const Case cases[] = {
      {"wrong password", Kind::wrongPassword, false, "app.stepup.wrong_password", false},
      {"wrong code", Kind::wrongCode, false, "app.stepup.wrong_code", false},
      {"the server wants the code too", Kind::codeRequired, false, "app.stepup.code_required", true},
      {"another refusal", Kind::other, false, "app.stepup.failed", false},
      {"the server failed", std::nullopt, true, "app.stepup.failed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(StepUpPolicy{true, 600, false, false, true});
    h.refusal = c.refusal;
    h.serverDown = c.serverDown;
    h.state.setPassword(QStringLiteral("typed"));
    EXPECT_FALSE(runTask(h.state.sendVerification()));
    ASSERT_EQ(h.sent.size(), 1);
    EXPECT_EQ(h.sent[0].password, QStringLiteral("typed"));
    EXPECT_EQ(h.sent[0].code, std::nullopt);  // the code field is not shown
    EXPECT_EQ(h.state.errorKey(), c.expectKey);
    EXPECT_EQ(h.state.codeFieldShown(), c.expectCodeField);
    EXPECT_FALSE(h.state.ended());
    EXPECT_FALSE(h.state.busy());
    EXPECT_TRUE(h.results.isEmpty());
    // What was typed stays for another try until the dialog closes.
    EXPECT_EQ(h.state.password(), "typed");
    h.state.end();
    EXPECT_EQ(h.results, (QList<std::optional<int>>{std::nullopt}));
    EXPECT_TRUE(h.state.password().isEmpty());
  }
}

TEST(StepUpDialogState, ClosingEndsOnceWithoutAResultAndWipesTheFields) {
  for (const bool byCancel : {true, false}) {
    SCOPED_TRACE(byCancel ? "cancel" : "closed");
    auto h = std::make_unique<Harness>(StepUpPolicy{true, 600, false, true, true});
    h->state.setPassword(QStringLiteral("secret-pw"));
    h->state.setCode(QStringLiteral("123456"));
    int changes = 0;
    QObject::connect(&h->state, &StepUpDialogState::endedChanged, [&] { ++changes; });
    if (byCancel)
      h->state.cancel();
    else
      h->state.end();
    h->state.end();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(h->state.password().isEmpty());
    EXPECT_TRUE(h->state.code().isEmpty());
    EXPECT_EQ(h->results, (QList<std::optional<int>>{std::nullopt}));
    EXPECT_TRUE(h->sent.isEmpty());
  }
  // A dialog dropped while open still answers its caller.
  QList<std::optional<int>> results;
  {
    StepUpDialogState state(StepUpPolicy{}, {}, [&](std::optional<int> v) { results.append(v); });
  }
  EXPECT_EQ(results, (QList<std::optional<int>>{std::nullopt}));
}

TEST(StepUpDialogState, APasskeyPassesOrSaysWhyItDidNot) {
  struct Case {
    const char* name;
    std::function<void()> key;  // what asking the key does
    QString expectKey;          // empty: no error shown
    bool ends;
  };
  const Case cases[] = {
      {"the key signed and the server took it", [] {}, "", true},
      {"the user cancelled at the key", [] { throw PasskeyCancelled(); }, "", false},
      {"no key plugged in", [] { throw PasskeyUnavailable(QStringLiteral("unavailable")); },
       "app.stepup.passkey_sign_in_unavailable", false},
      {"the key holds no passkey of the user",
       [] { throw tarn::platform::ChannelError(QString::fromLatin1(kNoPasskeyOnKey), QStringLiteral("none")); },
       "app.stepup.no_passkey", false},
      {"the user has no passkey at all", [] { throw StepUpFailure(Kind::noPasskey); }, "app.stepup.no_passkey", false},
      {"the server refused the assertion", [] { throw StepUpFailure(Kind::other); }, "app.stepup.failed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(StepUpPolicy{true, 450, true, false, false});
    // Without a way to ask a key, a passkey-only policy has nothing to offer.
    EXPECT_TRUE(h.state.noWayHere());
    EXPECT_FALSE(runTask(h.state.sendPasskey()));
    int asked = 0;
    h.state.setPasskeyVerify([&asked, key = c.key]() -> QCoro::Task<void> {
      ++asked;
      key();
      co_return;
    });
    EXPECT_TRUE(h.state.passkeyOffered());
    EXPECT_FALSE(h.state.noWayHere());
    EXPECT_EQ(runTask(h.state.sendPasskey()), c.ends);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(h.state.errorKey(), c.expectKey);
    EXPECT_FALSE(h.state.busy());
    EXPECT_EQ(h.state.ended(), c.ends);
    EXPECT_EQ(h.results, c.ends ? QList<std::optional<int>>{450} : QList<std::optional<int>>{});
    EXPECT_TRUE(h.sent.isEmpty());  // no password or code went
  }
}
