// The password reset screen's state through its steps, with the server's replies given by the
// test: which reply leads to which step, which failure gives which text, what a confirmation
// needs, and that leaving wipes what was typed. Also the keyed list the sign-in screen shows.
#include "app/auth/ui/forgot_password_screen_state.h"
#include "app/auth/ui/keyed_text_list.h"
#include "tests/support/qt_test_support.h"

#include <QtTest/QSignalSpy>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace tarn::auth;
using tarn::test::runTask;
using Step = ForgotPasswordScreenState::Step;

namespace {

// Holds the scripted answers and the log of one test. depsFor wraps it in the callbacks that
// ForgotPasswordScreenState calls, runTask drives the coroutines to their end, and the assertions
// read back what was sent, started or finished. As it stands a request fails with a server failure
// and a confirmation succeeds, so a test sets only what differs.
struct Server {
  std::optional<PasswordResetReply> reply;  // none: the request fails with `failure`
  AuthFailureKind failure = AuthFailureKind::server;
  std::optional<ResetConfirmFailure> refusal;  // the confirmation's refusal
  std::optional<AuthFailureKind> confirmFailure;
  QStringList sent;  // what reached it: "request <login>" / "confirm <login> <code>"
  // Reset to stand for a sign-in form without a valid server address.
  std::optional<QString> url = QStringLiteral("https://pbx.example.com");
  int ssoStarts = 0;
  QStringList finished;
};

// The callbacks keep a reference to the Server, so it must outlive the state; the tests declare it
// first. They read it at call time, which lets a test change the reply between two requests.
ForgotPasswordScreenState::Deps depsFor(Server& s) {
  ForgotPasswordScreenState::Deps d;
  d.serverUrl = [&s] { return s.url; };
  // The strings come by value, so the coroutine's frame owns them.
  d.request = [&s](QString url, QString login) -> QCoro::Task<PasswordResetReply> {
    // Logged before the throw, so a failed request also counts as sent.
    s.sent.append(QStringLiteral("request %1 %2").arg(url, login));
    if (!s.reply) throw AuthException(s.failure);
    co_return *s.reply;
  };
  d.confirm = [&s](QString, QString login, QString code, QString) -> QCoro::Task<void> {
    s.sent.append(QStringLiteral("confirm %1 %2").arg(login, code));
    // A refusal and a general failure use different exception types, and the refusal wins if both
    // are set.
    if (s.refusal) throw ResetConfirmException(*s.refusal);
    if (s.confirmFailure) throw AuthException(*s.confirmFailure);
    // Without this the lambda would not be a coroutine and would have to return a Task itself.
    co_return;
  };
  d.startSso = [&s] { ++s.ssoStarts; };
  d.finished = [&s](QString login) { s.finished.append(login); };
  return d;
}

}  // namespace

TEST(ForgotPasswordState, StartsOnAskAssumingAnEightDigitCodeForHalfAnHour) {
  Server server;
  ForgotPasswordScreenState state(depsFor(server), QStringLiteral("  someone@example.com \n"));
  EXPECT_EQ(state.stepValue(), Step::ask);
  EXPECT_EQ(state.step(), "ask");
  // In order: mail configured, single sign-on required, code length, validity in seconds. 1800
  // seconds become the 30 minutes below.
  EXPECT_EQ(state.reply(), (PasswordResetReply{true, false, 8, 1800}));
  EXPECT_EQ(state.codeLength(), 8);
  EXPECT_EQ(state.expiryMinutes(), 30);
  EXPECT_EQ(state.email(), "someone@example.com");
  EXPECT_FALSE(state.busy());
  EXPECT_TRUE(state.canSend());
  EXPECT_FALSE(state.canConfirm());
  EXPECT_TRUE(server.sent.isEmpty());
}

// The rows fix which field decides. Required single sign-on keeps the ask step even without mail.
// No mail gives admin although the length is 8. With mail, length 0 means a link and gives sent,
// while length 6 gives code. The empty failure in the first five rows is not read, because a reply
// is set.
TEST(ForgotPasswordState, TheRepliesStepsAndFailures) {
  struct Case {
    const char* name;
    std::optional<PasswordResetReply> reply;
    AuthFailureKind failure;
    Step step;
    bool ssoRequired;
    const char* errorKey;
  } cases[] = {
      {"a code is mailed", PasswordResetReply{true, false, 6, 600}, {}, Step::code, false, ""},
      {"a link is mailed", PasswordResetReply{true, false, 0, 600}, {}, Step::sent, false, ""},
      {"no mail here", PasswordResetReply{false, false, 8, 1800}, {}, Step::admin, false, ""},
      {"single sign-on instead", PasswordResetReply{true, true, 8, 1800}, {}, Step::ask, true, ""},
      {"single sign-on even without mail", PasswordResetReply{false, true, 8, 1800}, {}, Step::ask, true, ""},
      {"unreachable", std::nullopt, AuthFailureKind::unreachable, Step::ask, false, "app.auth.error.unreachable"},
      {"too many", std::nullopt, AuthFailureKind::rateLimited, Step::ask, false, "app.auth.error.rate_limited"},
      {"server failure", std::nullopt, AuthFailureKind::server, Step::ask, false, "app.auth.error.server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server;
    server.reply = c.reply;
    server.failure = c.failure;
    ForgotPasswordScreenState state(depsFor(server), QStringLiteral("a@example.com"));
    // True means that a reply came, even one that leads to admin or back to ask; only a failed
    // request gives false.
    EXPECT_EQ(runTask(state.sendRequest()), c.reply.has_value());
    EXPECT_EQ(state.stepValue(), c.step);
    EXPECT_EQ(state.ssoRequired(), c.ssoRequired);
    EXPECT_EQ(state.errorKey(), QLatin1String(c.errorKey));
    // Comparing the whole list also proves that the request went out just once.
    EXPECT_EQ(server.sent, QStringList{"request https://pbx.example.com a@example.com"});
    EXPECT_FALSE(state.busy());
    if (c.reply)
      EXPECT_EQ(state.reply(), *c.reply);
    else
      EXPECT_EQ(state.reply(), PasswordResetReply{});  // a failure leaves the assumed reply
  }
}

TEST(ForgotPasswordState, NothingIsSentWithoutAnEmailOrAValidServer) {
  Server server;
  // Three spaces trim to nothing, so this counts as no e-mail.
  ForgotPasswordScreenState blank(depsFor(server), QStringLiteral("   "));
  EXPECT_FALSE(blank.canSend());
  EXPECT_FALSE(runTask(blank.sendRequest()));
  // Unlike a blank e-mail, a missing server is found when sending and leaves an error text.
  server.url.reset();
  ForgotPasswordScreenState noServer(depsFor(server), QStringLiteral("a@example.com"));
  EXPECT_FALSE(runTask(noServer.sendRequest()));
  EXPECT_EQ(noServer.errorKey(), "app.auth.error.server_invalid");
  EXPECT_TRUE(server.sent.isEmpty());
}

TEST(ForgotPasswordState, AConfirmationNeedsTheWholeCodeAndTheSamePasswordTwice) {
  Server server;
  // Six rather than the assumed eight, so the rows below show that the reply's length governs: 5
  // and 7 digits are refused, 6 are accepted.
  server.reply = PasswordResetReply{true, false, 6, 1800};
  ForgotPasswordScreenState state(depsFor(server), QStringLiteral("a@example.com"));
  ASSERT_TRUE(runTask(state.sendRequest()));
  state.setEmail(QStringLiteral("other@example.com"));  // too late: the code went to the first
  struct Case {
    const char* code;
    const char* password;
    const char* repeat;
    bool ready;
    const char* mismatchKey;
  } cases[] = {
      {"12345", "new-password", "new-password", false, ""},
      {"1234567", "new-password", "new-password", false, ""},
      {"12345a", "new-password", "new-password", false, ""},
      {"123456", "", "", false, ""},
      {"123456", "new-password", "", false, ""},
      {"123456", "new-password", "new-passwor", false, "app.forgot.password_mismatch"},
      {" 123456 ", "new-password", "new-password", true, ""},
  };
  // One state runs through all rows, so each sets all three fields. Readiness and the mismatch
  // text are separate: an empty repeat is not ready but shows no text, while "new-passwor" is not
  // ready and shows it.
  for (const Case& c : cases) {
    state.setCode(QLatin1String(c.code));
    state.setNewPassword(QLatin1String(c.password));
    state.setRepeatPassword(QLatin1String(c.repeat));
    EXPECT_EQ(state.canConfirm(), c.ready) << c.code << " " << c.repeat;
    EXPECT_EQ(state.mismatchKey(), QLatin1String(c.mismatchKey)) << c.repeat;
  }
  // Sends what the last row left in the fields, so that row must stay the one that is ready.
  ASSERT_TRUE(runTask(state.sendConfirmation()));
  // The code went out without its spaces, and the login is the one the code was requested for, not
  // the later edit.
  EXPECT_EQ(server.sent.last(), "confirm a@example.com 123456");
  EXPECT_EQ(state.stepValue(), Step::done);
  EXPECT_EQ(server.finished, QStringList{"a@example.com"});
  // The secrets are gone once they were used.
  EXPECT_EQ(state.code(), "");
  EXPECT_EQ(state.newPassword(), "");
  EXPECT_EQ(state.repeatPassword(), "");
}

TEST(ForgotPasswordState, ARefusedConfirmationKeepsTheStepWithItsText) {
  // Each row sets one of the two. Refusals map to the reset's own texts, general failures to the
  // texts shared with sign-in.
  struct Case {
    std::optional<ResetConfirmFailure> refusal;
    std::optional<AuthFailureKind> failure;
    const char* key;
  } cases[] = {
      {ResetConfirmFailure::codeInvalid, {}, "app.forgot.code_invalid"},
      {ResetConfirmFailure::passwordRejected, {}, "app.forgot.password_rejected"},
      {{}, AuthFailureKind::rateLimited, "app.auth.error.rate_limited"},
      {{}, AuthFailureKind::unreachable, "app.auth.error.unreachable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Server server;
    // The default reply asks for an eight-digit code, which brings the state to the code step.
    server.reply = PasswordResetReply{};
    server.refusal = c.refusal;
    server.confirmFailure = c.failure;
    ForgotPasswordScreenState state(depsFor(server), QStringLiteral("a@example.com"));
    ASSERT_TRUE(runTask(state.sendRequest()));
    state.setCode(QStringLiteral("12345678"));
    state.setNewPassword(QStringLiteral("new-password"));
    state.setRepeatPassword(QStringLiteral("new-password"));
    EXPECT_FALSE(runTask(state.sendConfirmation()));
    EXPECT_EQ(state.stepValue(), Step::code);
    EXPECT_EQ(state.errorKey(), QLatin1String(c.key));
    EXPECT_EQ(state.code(), "12345678");  // kept for another try
    EXPECT_TRUE(server.finished.isEmpty());
    // Typing again takes the text away.
    state.setCode(QStringLiteral("12345679"));
    EXPECT_EQ(state.errorKey(), "");
  }
}

TEST(ForgotPasswordState, RestartSingleSignOnAndLeaving) {
  Server server;
  server.reply = PasswordResetReply{};
  ForgotPasswordScreenState state(depsFor(server), QStringLiteral("a@example.com"));
  ASSERT_TRUE(runTask(state.sendRequest()));
  state.setCode(QStringLiteral("12345678"));
  // Goes back to ask and wipes the code, but keeps the e-mail for another request.
  state.restart();
  EXPECT_EQ(state.stepValue(), Step::ask);
  EXPECT_EQ(state.code(), "");
  EXPECT_EQ(state.email(), "a@example.com");
  // Single sign-on is offered only after the server required it.
  QSignalSpy leave(&state, &ForgotPasswordScreenState::leaveRequested);
  state.startSso();
  EXPECT_EQ(server.ssoStarts, 0);
  server.reply = PasswordResetReply{true, true, 8, 1800};
  // The step stays on ask here; what changes is that startSso() now works.
  ASSERT_TRUE(runTask(state.sendRequest()));
  state.startSso();
  EXPECT_EQ(server.ssoStarts, 1);
  EXPECT_EQ(leave.count(), 1);
  // Leaving wipes everything and nothing more can be sent.
  server.reply = PasswordResetReply{};
  // After a restart an ordinary request goes through again, even though the last reply required
  // single sign-on.
  state.restart();
  ASSERT_TRUE(runTask(state.sendRequest()));
  state.setCode(QStringLiteral("12345678"));
  state.setNewPassword(QStringLiteral("pw-pw-pw-pw"));
  state.setRepeatPassword(QStringLiteral("pw-pw-pw-pw"));
  // Taken before the end, so an equal count afterwards shows that the confirmation stopped before
  // reaching the server.
  const int sent = int(server.sent.size());
  state.end();
  EXPECT_EQ(state.code(), "");
  EXPECT_EQ(state.newPassword(), "");
  EXPECT_EQ(state.repeatPassword(), "");
  EXPECT_EQ(state.email(), "");
  // Setters are ignored after the end, so a late edit cannot put a secret back.
  state.setCode(QStringLiteral("12345678"));
  EXPECT_EQ(state.code(), "");
  EXPECT_FALSE(runTask(state.sendConfirmation()));
  EXPECT_EQ(server.sent.size(), sent);
}

TEST(ForgotPasswordState, AReplyArrivingAfterLeavingChangesNothing) {
  Server server;
  server.reply = PasswordResetReply{};
  auto deps = depsFor(server);
  // The usual request callback answers without suspending, which leaves no moment to leave in
  // between. This one really waits for 20 ms.
  deps.request = [](QString, QString) -> QCoro::Task<PasswordResetReply> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return PasswordResetReply{};
  };
  ForgotPasswordScreenState state(std::move(deps), QStringLiteral("a@example.com"));
  // The task starts at the call and runs to its first wait, so busy() is already true before the
  // event loop turns.
  auto pending = state.sendRequest();
  EXPECT_TRUE(state.busy());
  state.end();
  // The state must live until this task is finished, since the task resumes inside it. The late
  // reply would normally lead to the code step, so staying on ask shows that it was dropped.
  EXPECT_FALSE(runTask(std::move(pending)));
  EXPECT_EQ(state.stepValue(), Step::ask);
}

TEST(ForgotPasswordState, KeepsItsStepReplyAndEmailAsTheScreensKeptValues) {
  Server server;
  server.reply = PasswordResetReply{true, false, 6, 600};
  ForgotPasswordScreenState state(depsFor(server), QStringLiteral("a@example.com"));
  EXPECT_EQ(state.screenName(), QStringLiteral("ForgotPasswordScreen"));
  // Before any reply: the table's assumed values.
  EXPECT_EQ(state.kept("step").toString(), QStringLiteral("ask"));
  EXPECT_EQ(state.kept("codeLength").toInt(), 8);
  EXPECT_EQ(state.kept("codeExpirySeconds").toInt(), 1800);
  EXPECT_EQ(state.kept("email").toString(), QStringLiteral("a@example.com"));
  // Marks the screen as shown; the kept values above were readable before this.
  state.start();
  ASSERT_TRUE(state.isShown());
  EXPECT_TRUE(runTask(state.sendRequest()));
  EXPECT_EQ(state.kept("step").toString(), QStringLiteral("code"));
  EXPECT_EQ(state.kept("codeLength").toInt(), 6);
  EXPECT_EQ(state.kept("codeExpirySeconds").toInt(), 600);
  EXPECT_TRUE(state.kept("mailConfigured").toBool());
  state.setCode(QStringLiteral("123456"));
  state.setNewPassword(QStringLiteral("n3w-Secret"));
  // The secrets are never kept values; the end wipes them and the e-mail.
  for (const char* secret : {"code", "newPassword", "confirmPassword"})
    EXPECT_EQ(state.kept(QLatin1String(secret)).toString(), QString()) << secret;
  // The kept reply goes back to the assumed one as well: the length returns from 6 to 8.
  state.restart();
  EXPECT_EQ(state.kept("step").toString(), QStringLiteral("ask"));
  EXPECT_EQ(state.kept("codeLength").toInt(), 8);
  QStringList steps;
  // Connected just before end(), so the list holds only what the end releases.
  QObject::connect(&state, &tarn::platform::ScreenState::released, [&](const QString& s) { steps.append(s); });
  state.end();
  EXPECT_TRUE(steps.contains(QStringLiteral("screenStep:end")));
  EXPECT_EQ(state.kept("email").toString(), QString());
  EXPECT_TRUE(state.code().isEmpty());
  EXPECT_TRUE(state.newPassword().isEmpty());
  EXPECT_FALSE(state.canSend());
}

// The rows run in sequence on one list, so each row's counts describe the step from the row before
// and reordering them would break the numbers. Signals come once per row: filling two rows gives
// two inserts, and emptying them gives two removals. Going from c, a, b to b, c, a is one move of
// b, not a removal and an insert.
TEST(KeyedTextList, ReportsOnlyTheRowsThatChanged) {
  KeyedTextList list;
  QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
  QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
  QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
  struct Case {
    const char* name;
    QList<KeyedText> items;
    int inserted, removed, moved, changed;
  } cases[] = {
      {"fill", {{"a", "A"}, {"b", "B"}}, 2, 0, 0, 0},
      {"one to the front", {{"c", "C"}, {"a", "A"}, {"b", "B"}}, 1, 0, 0, 0},
      {"an old one to the front", {{"b", "B"}, {"c", "C"}, {"a", "A"}}, 0, 0, 1, 0},
      {"the last goes", {{"b", "B"}, {"c", "C"}}, 0, 1, 0, 0},
      {"a label changes", {{"b", "Bee"}, {"c", "C"}}, 0, 0, 0, 1},
      {"the same again", {{"b", "Bee"}, {"c", "C"}}, 0, 0, 0, 0},
      {"empty", {}, 0, 2, 0, 0},
  };
  for (const Case& c : cases) {
    // The reset spy is left out here, so its count after the loop covers the whole table. A model
    // reset would make a view rebuild all its rows.
    for (QSignalSpy* s : {&inserted, &removed, &moved, &changed}) s->clear();
    list.setItems(c.items);
    // Checks the final content apart from the signals, as right counts alone would not prove the
    // right order.
    EXPECT_EQ(list.items(), c.items) << c.name;
    EXPECT_EQ(inserted.count(), c.inserted) << c.name;
    EXPECT_EQ(removed.count(), c.removed) << c.name;
    EXPECT_EQ(moved.count(), c.moved) << c.name;
    EXPECT_EQ(changed.count(), c.changed) << c.name;
  }
  EXPECT_EQ(reset.count(), 0);
  list.setItems({{"x", "X"}});
  EXPECT_EQ(list.data(list.index(0), KeyedTextList::KeyRole).toString(), "x");
  EXPECT_EQ(list.data(list.index(0), KeyedTextList::LabelRole).toString(), "X");
  // Row 3 lies past the only row, so the answer is an invalid QVariant.
  EXPECT_FALSE(list.data(list.index(3), KeyedTextList::LabelRole).isValid());
}
