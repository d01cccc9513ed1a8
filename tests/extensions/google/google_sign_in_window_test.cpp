// Linking Google from the account page of the whole app, in a real window against the stand-in
// server, whose own page plays the provider's sign-in page on loopback: Connect opens it in the
// "browser" (which loads it, as a browser would), Check again then finds the account linked;
// disconnected, the page offers Connect again. A sign-in address on a host not listed is never
// opened and reads as a failure.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-google-signin-*.png.
#include "app/chat/service/google_chat_service.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtGui/QDesktopServices>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

namespace {

using tarn::test::waitUntil;

// A browser that loads what it is asked to open and keeps the page's status.
class LoopbackBrowser : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> links;
  QList<int> statuses;
  Q_INVOKABLE void open(const QUrl& url) {
    links.append(url);
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
      statuses.append(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
      reply->deleteLater();
    });
  }
  QNetworkAccessManager network;
};

class GoogleSignIn : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override {
    SignInWindowTest::SetUp();
    shotPrefix = QStringLiteral("google-signin");
    for (const char* scheme : {"http", "https"}) QDesktopServices::setUrlHandler(scheme, &browser, "open");
  }
  void TearDown() override {
    for (const char* scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
    tarn::chat::setExtraGoogleSignInHosts({});
    SignInWindowTest::TearDown();
  }
  void openAccountPage(bool listLoopback) {
    if (listLoopback) tarn::chat::setExtraGoogleSignInHosts({QUrl(server.baseUrl()).host()});
    server.setState(QJsonObject{{"google.status", QJsonObject{{"available", true},
                                                              {"connected", false},
                                                              {"drive", true},
                                                              {"gmail", true},
                                                              {"install_id", "inst-google"},
                                                              {"needs_reconnect", false}}},
                                {"google.sign_in_page", server.baseUrl() + "/fake-google/signin"}});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/settings/google")));
    ASSERT_TRUE(shown(QStringLiteral("chat-google-connect")));
  }
  LoopbackBrowser browser;
};

TEST_F(GoogleSignIn, TheSignInPageOnAListedHostLinksTheAccountAndCheckAgainShowsIt) {
  ASSERT_NO_FATAL_FAILURE(openAccountPage(true));
  screenshots(QStringLiteral("not-linked"));
  click(QStringLiteral("chat-google-connect"));
  ASSERT_TRUE(waitUntil([&] { return browser.statuses.size() == 1; }));
  EXPECT_EQ(browser.statuses.at(0), 200);
  EXPECT_EQ(browser.links.at(0).path(), "/fake-google/signin");
  ASSERT_TRUE(shown(QStringLiteral("chat-google-opened")));
  ASSERT_TRUE(shown(QStringLiteral("chat-google-check")));
  screenshots(QStringLiteral("opened"));

  // Back from the browser, by keyboard: Check again finds the link made.
  ASSERT_TRUE(tabTo(QStringLiteral("chat-google-check"))) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("google-account-connected")));
  screenshots(QStringLiteral("linked"));

  // The page's one-time state is spent: loading the same address again links nothing.
  browser.open(browser.links.at(0));
  ASSERT_TRUE(waitUntil([&] { return browser.statuses.size() == 2; }));
  EXPECT_EQ(browser.statuses.at(1), 400);

  click(QStringLiteral("google-disconnect"));
  click(QStringLiteral("google-disconnect-confirm"));
  ASSERT_TRUE(shown(QStringLiteral("chat-google-connect")));
  EXPECT_FALSE(showsNow(QStringLiteral("google-account-connected")));
}

TEST_F(GoogleSignIn, ASignInAddressOnAHostNotListedIsNeverOpened) {
  ASSERT_NO_FATAL_FAILURE(openAccountPage(false));
  click(QStringLiteral("chat-google-connect"));
  ASSERT_TRUE(waitUntil([&] {
    return textOf(QStringLiteral("chat-google-connect-problem")) == "Google did not answer. Try again.";
  })) << textOf(QStringLiteral("chat-google-connect-problem")).toStdString();
  EXPECT_TRUE(browser.links.isEmpty());
  // The connect button is usable again at once.
  EXPECT_TRUE(item(QStringLiteral("chat-google-connect"))->isEnabled());
  screenshots(QStringLiteral("refused"));
}

}  // namespace

#include "google_sign_in_window_test.moc"
