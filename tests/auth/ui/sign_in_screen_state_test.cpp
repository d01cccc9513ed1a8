// The sign-in screen's state against the stand-in server: the server field's validation keys,
// a wrong password, an unreachable server and a malformed address each give their text key and
// store nothing; the demo account signs in.
#include "app/auth/ui/sign_in_screen_state.h"

#include "app/auth/ui/forgot_password_screen_state.h"
#include "app/auth/ui/keyed_text_list.h"

#include "app/auth/auth_controller.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "tests/auth/ui/sign_in_state_fixture.h"
#include "tests/support/qt_test_support.h"

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace tarn::auth;
using namespace tarn::core;
using tarn::test::runTask;
using tarn::types::AuthFailureKind;
using tarn::types::ServerAddressError;

namespace {

// Adds a login counter, a form filler and a check for leftovers to the base fixture. Each test
// gets its own server, memory key store and form, so the counts below start at zero.
class SignInStateTest : public tarn::test::SignInFormTest {
 protected:
  // Counts login attempts, refused ones included: the wrong-password test reads 1 here. A key
  // absent from the state would also read as 0.
  int logins() { return server.state().value(QStringLiteral("auth.login_count")).toInt(); }
  void fill(const QString& address, const QString& email, const QString& password) {
    screen.serverField()->setText(address);
    // Leaving the field is a step of its own after setting the text: it tidies the address and
    // asks the server for its sign-in ways, as when a user moves on to the email.
    screen.serverField()->focusLost();
    screen.setEmail(email);
    screen.setPassword(password);
  }
  // Nothing of a sign-in reached the key store or the account list.
  void expectNothingStored() {
    // The write count is checked besides the contents, since a value written and then removed
    // would leave readAll() empty as well.
    EXPECT_EQ(keys->writes(), 0);
    EXPECT_TRUE(services.accountList().accounts.isEmpty());
    EXPECT_TRUE(runTask(store.readAll()).isEmpty());
    EXPECT_FALSE(isSignedIn(auth.state()));
  }
};

}  // namespace

TEST(SignInKeys, ServerAddressErrorsAndFailureKinds) {
  // A space and a bad port have texts of their own; the four other errors share server_invalid.
  EXPECT_EQ(serverAddressErrorKey(ServerAddressError::space), "app.auth.error.server_space");
  EXPECT_EQ(serverAddressErrorKey(ServerAddressError::port), "app.auth.error.server_port");
  for (auto e :
       {ServerAddressError::empty, ServerAddressError::scheme, ServerAddressError::path, ServerAddressError::invalid})
    EXPECT_EQ(serverAddressErrorKey(e), "app.auth.error.server_invalid");
  // No error maps to an empty key, which is what the form's tests compare with when nothing is
  // wrong.
  EXPECT_EQ(serverAddressErrorKey(std::nullopt), "");
  EXPECT_EQ(authFailureKey(AuthFailureKind::invalidCredentials), "app.auth.error.invalid_credentials");
  EXPECT_EQ(authFailureKey(AuthFailureKind::unreachable), "app.auth.error.unreachable");
  EXPECT_EQ(authFailureKey(AuthFailureKind::totpRequired), "app.auth.error.totp_required");
  EXPECT_EQ(authFailureKey(AuthFailureKind::sessionEnded), "app.auth.error.session_ended");
}

TEST_F(SignInStateTest, MalformedAddressesGiveTheFieldsKeyAndNoRequest) {
  // Each row pairs typed text with the key the field must show. Port 99999 is above the highest
  // port, 65535, and port 0 is refused with the same key.
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {
      {"pbx example.com", "app.auth.error.server_space"},
      {"pbx.example.com:99999", "app.auth.error.server_port"},
      {"pbx.example.com:0", "app.auth.error.server_port"},
      {"ftp://pbx.example.com", "app.auth.error.server_invalid"},
      {"user@pbx.example.com", "app.auth.error.server_invalid"},
      {"-pbx.example.com", "app.auth.error.server_invalid"},
      {"http://pbx.example.com", "app.auth.error.server_invalid"},  // clear text only to loopback
  };
  // One form serves all the rows, so each address must replace the error the previous one left.
  for (const auto& c : cases) {
    fill(QString::fromLatin1(c.text), "demo@example.com", "demo");
    EXPECT_EQ(screen.serverField()->errorKey(), QString::fromLatin1(c.key)) << c.text;
    EXPECT_FALSE(runTask(screen.signIn())) << c.text;
    // Read again after signIn(): the refused attempt must leave the field's own error in place,
    // while the form's general error stays empty, so the fault is shown at the field alone.
    EXPECT_EQ(screen.serverField()->errorKey(), QString::fromLatin1(c.key)) << c.text;
    EXPECT_EQ(screen.errorKey(), QString()) << c.text;
  }
  // Read after the loop, so one zero covers every row: validation stopped signIn() before any
  // login request.
  EXPECT_EQ(logins(), 0);
  expectNothingStored();
}

TEST_F(SignInStateTest, AWrongPasswordGivesItsKeyAndStoresNothing) {
  fill(server.baseUrl(), "demo@example.com", "not-the-password");
  EXPECT_TRUE(screen.canSubmit());
  EXPECT_FALSE(runTask(screen.signIn()));
  EXPECT_EQ(screen.errorKey(), "app.auth.error.invalid_credentials");
  // A failed sign-in must end the busy state too, or the form could not be tried again.
  EXPECT_FALSE(screen.busy());
  // One login reached the server, so the key above comes from its refusal and not from a check in
  // the form.
  EXPECT_EQ(logins(), 1);
  expectNothingStored();
  screen.setPassword("demo2");  // typing clears the failure
  EXPECT_EQ(screen.errorKey(), QString());
}

TEST_F(SignInStateTest, AnUnreachableServerGivesItsKeyAndStoresNothing) {
  quint16 closedPort = 0;
  {
    // Listening on port 0 lets the system pick a free port. The inner block closes the probe again
    // before the sign-in; while it was open, the connection would be accepted and the server would
    // not count as unreachable.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  // Plain http is accepted for a loopback address, so this one passes validation and the failure
  // comes from the connection itself.
  fill("http://127.0.0.1:" + QString::number(closedPort), "demo@example.com", "demo");
  EXPECT_FALSE(runTask(screen.signIn()));
  EXPECT_EQ(screen.errorKey(), "app.auth.error.unreachable");
  expectNothingStored();
}

TEST_F(SignInStateTest, TheDemoAccountSignsIn) {
  runTask(auth.start());
  // The blanks around the email are deliberate: the signed-in state below holds the address
  // without them.
  fill(server.baseUrl(), " demo@example.com ", "demo");
  EXPECT_TRUE(runTask(screen.signIn()));
  EXPECT_EQ(auth.state(), AuthState(AuthSignedIn{QStringLiteral("demo@example.com"), false, true}));
  EXPECT_EQ(screen.password(), QString());  // the password does not outlive the sign-in
  EXPECT_EQ(screen.errorKey(), QString());
  EXPECT_EQ(services.accountList().accounts.size(), 1);
}

TEST_F(SignInStateTest, AServerThatAsksForACodeShowsTheCodeField) {
  // The fault covers one POST to the login path, so the demo account, which would otherwise sign
  // in, is answered with a request for a code.
  server.addFault(
      QJsonObject{{"method", "POST"},
                  {"path", "/api/v1/auth/login"},
                  {"mode", "fail"},
                  {"count", 1},
                  {"status", 401},
                  {"body", QJsonObject{{"code", "VELK-TOTP-REQUIRED"}, {"status", 401}, {"title", "Code"}}}});
  fill(server.baseUrl(), "demo@example.com", "demo");
  EXPECT_FALSE(runTask(screen.signIn()));
  EXPECT_TRUE(screen.codeFieldShown());
  EXPECT_EQ(screen.errorKey(), "app.auth.error.totp_required");
  // Server, email and password are still filled in, so the empty code alone blocks the form;
  // setting it is enough to unblock it.
  EXPECT_FALSE(screen.canSubmit());  // the code is needed now
  screen.setCode("123456");
  EXPECT_TRUE(screen.canSubmit());
  expectNothingStored();
}

TEST(RecoveryCodes, PendingUntilDone) {
  RecoveryCodesHolder holder;
  EXPECT_FALSE(holder.pending());
  holder.setCodes({"aaaa-bbbb", "cccc-dddd"});
  EXPECT_TRUE(holder.pending());
  // One code per line, with no line break after the last.
  EXPECT_EQ(holder.joined(), "aaaa-bbbb\ncccc-dddd");
  holder.done();
  EXPECT_FALSE(holder.pending());
}

TEST_F(SignInStateTest, ASignedInServerIsRememberedAndPickedAgain) {
  EXPECT_EQ(screen.servers()->knownList().count(), 0);  // this host lists none
  runTask(auth.start());
  fill(server.baseUrl(), "demo@example.com", "demo");
  ASSERT_TRUE(runTask(screen.signIn()));
  // The remembered row's id is the full base URL with its scheme, while its text is only host and
  // port. The pick below needs the id to bring the scheme back.
  ASSERT_EQ(screen.servers()->knownList().items(),
            (QList<KeyedText>{{server.baseUrl(), QStringLiteral("127.0.0.1:%1").arg(server.port())}}));
  // Other text goes in first, so the pick has to replace both the text and the address behind it.
  screen.serverField()->setText("pbx.example.com");
  screen.serverField()->pick(server.baseUrl());
  EXPECT_EQ(screen.serverField()->text(), QStringLiteral("127.0.0.1:%1").arg(server.port()));
  EXPECT_EQ(screen.serverField()->validUrl(), server.baseUrl());  // its http scheme came with it
  EXPECT_EQ(screen.serverField()->errorKey(), "");
  screen.serverField()->pick("ftp://elsewhere");  // not a server address: nothing changes
  EXPECT_EQ(screen.serverField()->validUrl(), server.baseUrl());
}

TEST_F(SignInStateTest, TheFieldsServerIsAskedForItsWaysOnceAndOnlyItsAnswerCounts) {
  QStringList asked;
  // The answer for a.example.com repeats the id corp to show that the first title wins: three
  // entries become two rows.
  QHash<QString, SignInOptions> answers{
      {"https://a.example.com", SignInOptions{true, {{"corp", "Corp"}, {"corp", "Corp again"}, {"x", "X"}}, true}},
      {"https://b.example.com", SignInOptions{false, {}, false}}};
  // Counts finished probes, while the list of asked addresses grows as each probe starts; the gap
  // between them is the late answer.
  int answered = 0;
  screen.servers()->setProbe([&](QString url) -> QCoro::Task<SignInOptions> {
    asked.append(url);
    // The first address answers late, after the field has moved on.
    if (url == u"https://a.example.com" && asked.size() == 1) co_await QCoro::sleepFor(std::chrono::milliseconds(30));
    ++answered;
    co_return answers.value(url);
  });
  // This screen is never started, so changing the text asks nothing by itself; each question here
  // comes from focusLost().
  screen.serverField()->setText("a.example.com");
  screen.serverField()->focusLost();
  screen.serverField()->setText("b.example.com");
  screen.serverField()->focusLost();
  screen.serverField()->focusLost();  // the same address is not asked again
  // Both answers are back, the late one too, and taken in.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return answered == 2; }));
  // The counter rises inside the probe, before its result is handed back, so the events still have
  // to run for the form to take in the last answer.
  tarn::test::drainEvents();
  EXPECT_EQ(asked, (QStringList{"https://a.example.com", "https://b.example.com"}));
  // The late answer would have brought two providers and required single sign-on; neither may
  // show, as the field now holds b.example.com.
  EXPECT_EQ(screen.servers()->ssoProviderList().count(), 0);
  EXPECT_FALSE(screen.servers()->ssoRequired());
  // Going back to an earlier address asks again. Only a repeat of the current address is skipped.
  screen.serverField()->setText("a.example.com");
  screen.serverField()->focusLost();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return screen.servers()->ssoProviderList().count() == 2; }));
  EXPECT_EQ(screen.servers()->ssoProviderList().items(),
            (QList<KeyedText>{{"corp", "Corp"}, {"x", "X"}}));  // one row per id
  EXPECT_TRUE(screen.servers()->ssoRequired());
  screen.serverField()->setText("b.example.com");
  screen.serverField()->focusLost();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !screen.servers()->ssoRequired(); }));
  // An address that does not validate asks nothing and offers nothing.
  screen.serverField()->setText("pbx example.com");
  screen.serverField()->focusLost();
  // The four are a, b, a and b; the malformed address added none.
  EXPECT_EQ(asked.size(), 4);
  EXPECT_EQ(screen.servers()->options(), SignInOptions{});
}

// Passkeys need both this computer and the typed server; this host has none.
TEST_F(SignInStateTest, APasskeyIsOfferedOnlyWhereTheHostAndTheServerBothHaveOne) {
  screen.servers()->setProbe([](QString url) -> QCoro::Task<SignInOptions> {
    co_return SignInOptions{url == u"https://a.example.com", {}, false};
  });
  screen.serverField()->setText("a.example.com");
  screen.serverField()->focusLost();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return screen.servers()->options().passkey; }));
  // The server's yes is already in, so what is lacking here is the computer's side.
  EXPECT_FALSE(screen.passkey()->offered());
  screen.passkey()->setAvailability([]() -> QCoro::Task<bool> { co_return true; });
  // Run to its end, so that the host's new answer counts before the offer is read.
  runTask(screen.passkey()->refreshOffer());
  EXPECT_TRUE(screen.passkey()->offered());
  screen.serverField()->setText("b.example.com");
  screen.serverField()->focusLost();
  // The host still says yes; the second server's no is enough to withdraw the offer.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !screen.passkey()->offered(); }));
}

TEST_F(SignInStateTest, AManagedConfigurationPresetsTheFormAndThisHostHasNone) {
  // The channel's refusal is back.
  tarn::test::drainEvents();
  EXPECT_EQ(screen.managedConfig(), ManagedConfig{});  // nothing answers the channel here
  EXPECT_FALSE(screen.invited());
  screen.serverField()->setText("typed.example.com");
  ManagedConfig config;
  config.serverUrl = "https://managed.example.com";
  config.serverLocked = false;
  screen.applyManagedConfig(config);
  EXPECT_EQ(screen.serverField()->text(), "typed.example.com");  // an unlocked server only fills an empty field
  config.serverLocked = true;
  config.loginEmail = "managed@example.com";
  screen.applyManagedConfig(config);
  // A locked server replaces typed text, unlike the unlocked one above, and the field shows it
  // without its scheme.
  EXPECT_EQ(screen.serverField()->text(), "managed.example.com");
  EXPECT_EQ(screen.email(), "managed@example.com");
  EXPECT_TRUE(screen.invited());
  // The locked server is the one signed in to, whatever the field says.
  screen.serverField()->setText("other.example.com");
  EXPECT_EQ(screen.serverField()->validUrl(), QStringLiteral("https://managed.example.com"));
  // The caller owns the new state, hence the unique_ptr. It starts with the email already in the
  // form.
  std::unique_ptr<ForgotPasswordScreenState> reset(screen.newForgotPassword());
  EXPECT_EQ(reset->email(), "managed@example.com");
}

TEST_F(SignInStateTest, TheFormIsTheSignInScreensStateAndItsEndWipesTheSecrets) {
  EXPECT_EQ(screen.screenName(), "SignInScreen");
  // The server is kept from its first use on; before it, reading it is a fault.
  SignInScreenState fresh{auth, services};
  // This second form shares the controller and services but has kept nothing yet, so reading the
  // value throws instead of giving an empty string.
  EXPECT_FALSE(fresh.hasKept(QStringLiteral("server")));
  EXPECT_THROW(fresh.kept(QStringLiteral("server")), std::logic_error);
  fresh.start();
  fresh.serverField()->setText(QStringLiteral("pbx.example.com"));
  fresh.setEmail(QStringLiteral("ann@example.com"));
  fresh.setPassword(QStringLiteral("secret"));
  fresh.setCode(QStringLiteral("123456"));
  EXPECT_EQ(fresh.kept(QStringLiteral("server")).toString(), "pbx.example.com");
  EXPECT_EQ(fresh.kept(QStringLiteral("email")).toString(), "ann@example.com");
  // The secrets stay out of the values the screen's QML can read.
  EXPECT_EQ(fresh.kept(QStringLiteral("password")).toString(), "");
  // Reading these two does not throw as an unkept name does; they read as empty though both were
  // just set.
  EXPECT_EQ(fresh.kept(QStringLiteral("code")).toString(), "");

  // Ending the screen clears the email along with the password and the code, in the form and in
  // the kept values alike.
  fresh.end();
  EXPECT_EQ(fresh.password(), "");
  EXPECT_EQ(fresh.code(), "");
  EXPECT_EQ(fresh.email(), "");
  EXPECT_EQ(fresh.kept(QStringLiteral("email")).toString(), "");
  EXPECT_EQ(fresh.serverField()->text(), "pbx.example.com");  // the server stays for the next sign-in
  EXPECT_FALSE(fresh.isShown());
}
