// Single sign-on and Duo return links against the stand-in server: only the pending attempt's
// own link counts, the completion requests carry what they must, and the sign-in follows.
#include "app/auth/ui/external_sign_in.h"

#include "app/auth/auth_controller.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

using namespace tarn::auth;
using namespace tarn::core;
using tarn::test::followInBrowser;
using tarn::test::runTask;

namespace {

// Each test gets its own server process and a fresh account stack that ends in the ExternalSignIn
// under test. Members are built in declaration order and most take an earlier one, so the order
// matters. Opened addresses are only recorded; a test follows one with followInBrowser and hands
// the resulting link to handleSsoReturn or handleDuoReturn, then checks the auth state, the
// server's request log and the store.
class ExternalSignInTest : public ::testing::Test {
 protected:
  void SetUp() override { runTask(auth.start()); }
  // Walks the whole log and overwrites on each match, so the latest request wins. A path that was
  // never requested gives an empty object, which makes the caller's comparison fail.
  QJsonObject lastRequest(const QString& path) {
    QJsonObject last;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("path").toString() == path) last = v.toObject();
    return last;
  }
  QUrl link(const QString& text) { return QUrl(text); }
  // The server's start of a browser sign-in ("oidc" or "duo"): its address and binding.
  QJsonObject started(const char* kind, const QByteArray& body) {
    // A body that is not JSON parses to an empty object, so a failed start shows up as an empty
    // binding and address.
    const auto r = server.plain("POST", QStringLiteral("/api/v1/auth/%1/start").arg(QLatin1String(kind)), body);
    return QJsonDocument::fromJson(r.body).object();
  }
  tarn::test::DevServerProcess server;
  // Shared with the store, so a test can still ask it how many writes happened.
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  AccountServices services{store};
  AuthController auth{services};
  QList<QUrl> opened;
  // The return value says whether a browser took the address; true leaves the attempt waiting,
  // false leads to the no-browser state.
  ExternalSignIn external{auth, QStringLiteral("1.2.3"), [this](const QUrl& u) {
                            opened.append(u);
                            return true;
                          }};
};

}  // namespace

TEST(ClientString, NamesTheVersionAndThisPlatform) {
  EXPECT_EQ(clientString("1.2.3"), "TarnPhone/1.2.3 (Linux)");
  // An empty version falls back to 0.0.0.
  EXPECT_EQ(clientString(""), "TarnPhone/0.0.0 (Linux)");
}

TEST_F(ExternalSignInTest, AReturnLinkWithoutAPendingAttemptIsNotTaken) {
  // Both links carry a code and a state, so they are turned down only because no attempt was
  // started.
  EXPECT_FALSE(runTask(external.handleSsoReturn(link("velk://sso?code=c&state=s"))));
  EXPECT_FALSE(runTask(external.handleDuoReturn(link("velk://duo?duo_code=c&state=s"))));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_FALSE(isSignedIn(auth.state()));
}

TEST_F(ExternalSignInTest, SingleSignOnCompletesAndSignsIn) {
  // The x delimiter is needed: the client text contains a parenthesis followed by a quote, which
  // would end a plain raw string early.
  const QJsonObject start = started("oidc", R"x({"client":"TarnPhone/1.2.3 (Linux)"})x");
  const QString binding = start.value("binding").toString();
  ASSERT_TRUE(external.startSso(server.baseUrl(), binding, QUrl(start.value("authorization_url").toString())));
  EXPECT_TRUE(external.ssoWaiting());
  // An assertion that stops the test, because first() must not be called on an empty list.
  ASSERT_EQ(opened.size(), 1);
  const QUrl back = followInBrowser(opened.first());
  const QUrlQuery returned(back);
  ASSERT_EQ(back.host(), "sso");
  // Turning down the Duo link must not use up the attempt, or the next line would fail.
  EXPECT_FALSE(runTask(external.handleSsoReturn(link("velk://duo?duo_code=c&state=s"))));  // not its link
  EXPECT_TRUE(runTask(external.handleSsoReturn(back)));
  EXPECT_EQ(auth.state(), AuthState(AuthSignedIn{QStringLiteral("demo@example.com"), false, true}));
  EXPECT_FALSE(external.ssoWaiting());
  EXPECT_FALSE(external.ssoFailed());
  const QJsonObject body =
      QJsonDocument::fromJson(lastRequest("/api/v1/auth/oidc/complete").value("body_text").toString().toUtf8())
          .object();
  // Compares the whole object, so an extra field fails too. State and code come from the link, the
  // binding from the server's start reply.
  EXPECT_EQ(body, (QJsonObject{{"state", returned.queryItemValue("state")},
                               {"code", returned.queryItemValue("code")},
                               {"binding", binding},
                               {"client", "TarnPhone/1.2.3 (Linux)"}}));
  EXPECT_EQ(runTask(store.read("velk.signin_method")), QStringLiteral("sso"));
  // The link was used up.
  EXPECT_FALSE(runTask(external.handleSsoReturn(back)));
}

TEST_F(ExternalSignInTest, SingleSignOnWithoutItsCodeFailsAndStoresNothing) {
  ASSERT_TRUE(external.startSso(server.baseUrl(), "bind-1", QUrl(server.baseUrl() + "/sso/authorize")));
  // True means the link was taken as this attempt's own, not that the sign-in worked; the missing
  // code then ends the attempt as failed.
  EXPECT_TRUE(runTask(external.handleSsoReturn(link("velk://sso?state=s"))));
  EXPECT_TRUE(external.ssoFailed());
  EXPECT_FALSE(isSignedIn(auth.state()));
  EXPECT_EQ(keys->writes(), 0);
}

TEST_F(ExternalSignInTest, WithoutABrowserTheAddressCanBeCopiedAndTheReturnLinkStillCounts) {
  // A known text, so that any write to the clipboard by startSso would show.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  ExternalSignIn noBrowser(auth, "1.2.3", [](const QUrl&) { return false; });
  EXPECT_FALSE(noBrowser.copySsoAddress());  // nothing waits yet
  const QJsonObject start = started("oidc", R"x({"client":"TarnPhone/1.2.3 (Linux)"})x");
  const QString binding = start.value("binding").toString();
  const QUrl address(start.value("authorization_url").toString());
  ASSERT_TRUE(address.isValid());
  // False only reports that no browser opened. The attempt stays pending, neither waiting nor
  // failed, and its address can be copied.
  EXPECT_FALSE(noBrowser.startSso(server.baseUrl(), binding, address));
  EXPECT_TRUE(noBrowser.ssoNoBrowser());
  EXPECT_FALSE(noBrowser.ssoFailed());
  EXPECT_FALSE(noBrowser.ssoWaiting());
  // The clipboard is touched only by the user's copy.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  EXPECT_FALSE(noBrowser.ssoAddressCopied());
  EXPECT_TRUE(noBrowser.copySsoAddress());
  // The fully encoded form keeps the percent escapes, so the copied text parses back to the same
  // address below.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), address.toString(QUrl::FullyEncoded));
  EXPECT_TRUE(noBrowser.ssoAddressCopied());
  // Opened by hand, the browser's return link finishes the sign-in with the server.
  const QUrl back = followInBrowser(QUrl(QGuiApplication::clipboard()->text()));
  ASSERT_EQ(back.host(), "sso");
  EXPECT_TRUE(runTask(noBrowser.handleSsoReturn(back)));
  EXPECT_EQ(auth.state(), AuthState(AuthSignedIn{QStringLiteral("demo@example.com"), false, true}));
  // Completing the sign-in clears both the no-browser state and the address to copy.
  EXPECT_FALSE(noBrowser.ssoNoBrowser());
  EXPECT_FALSE(noBrowser.copySsoAddress());

  // Cancelling forgets the address.
  EXPECT_FALSE(noBrowser.startSso(server.baseUrl(), "b", address));
  noBrowser.cancelSso();
  EXPECT_FALSE(noBrowser.ssoNoBrowser());
  EXPECT_FALSE(runTask(noBrowser.handleSsoReturn(link("velk://sso?code=c&state=s"))));

  // An address that is not a server fails without asking for a browser.
  EXPECT_FALSE(external.startSso("not a server", "b", QUrl("https://idp.example.com/")));
  EXPECT_TRUE(external.ssoFailed());
  EXPECT_FALSE(external.ssoNoBrowser());
  // This opener would have recorded the address and returned true, so an empty list proves it was
  // not called.
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ExternalSignInTest, DuoCompletesWithItsBindingAndSignsIn) {
  const QJsonObject start =
      started("duo", R"x({"login":"demo@example.com","password":"demo","client":"TarnPhone/1.2.3 (Linux)"})x");
  const QString binding = start.value("binding").toString();
  ASSERT_TRUE(external.startDuo(server.baseUrl(), "demo@example.com", binding,
                                QUrl(start.value("authorization_url").toString())));
  EXPECT_TRUE(external.duoWaiting());
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(runTask(external.handleDuoReturn(followInBrowser(opened.first()))));
  EXPECT_EQ(auth.state(), AuthState(AuthSignedIn{QStringLiteral("demo@example.com"), false, true}));
  const QJsonObject request = lastRequest("/api/v1/auth/duo/complete");
  bool bound = false;
  // Headers may be logged as a list of name and value pairs or as one object, and both forms are
  // checked. For an object, toArray() is empty and this loop does nothing.
  for (const QJsonValue& h : request.value("headers").toArray())
    bound |= h.toArray().at(0).toString().toLower() == "x-velk-duo-binding" && h.toArray().at(1).toString() == binding;
  if (request.value("headers").isObject())
    bound = request.value("headers").toObject().value("x-velk-duo-binding").toString() == binding;
  EXPECT_TRUE(bound) << QJsonDocument(request).toJson().toStdString();
  // Duo is the second step of a password sign-in, so the stored method is "password", not "duo".
  EXPECT_EQ(runTask(store.read("velk.signin_method")), QStringLiteral("password"));
}

TEST_F(ExternalSignInTest, DuoRefusedOrWithoutItsCodeSignsOutWithTheFailure) {
  ASSERT_TRUE(
      external.startDuo(server.baseUrl(), "demo@example.com", "duo-bind", QUrl(server.baseUrl() + "/duo/frame")));
  EXPECT_TRUE(runTask(external.handleDuoReturn(link("velk://duo?state=st"))));
  // std::get throws on another alternative, so the state is checked first.
  ASSERT_TRUE(std::holds_alternative<AuthSignedOut>(auth.state()));
  EXPECT_EQ(std::get<AuthSignedOut>(auth.state()).error->kind, tarn::types::AuthFailureKind::duoInvalid);

  // From here the completion itself is refused. The link below has its code, so the failure kind
  // comes from the server's reply: sessionEnded instead of duoInvalid.
  server.setRoute(QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/auth/duo/complete"},
                              {"status", 401},
                              {"body", QJsonObject{{"code", "VELK-SESSION-ENDED"}, {"status", 401}}}});
  ASSERT_TRUE(
      external.startDuo(server.baseUrl(), "demo@example.com", "duo-bind", QUrl(server.baseUrl() + "/duo/frame")));
  EXPECT_TRUE(runTask(external.handleDuoReturn(link("velk://duo?duo_code=dc&state=st"))));
  EXPECT_EQ(std::get<AuthSignedOut>(auth.state()).error->kind, tarn::types::AuthFailureKind::sessionEnded);
  // Counts over both attempts: neither failure wrote to the key store.
  EXPECT_EQ(keys->writes(), 0);
}
