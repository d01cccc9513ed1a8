// The account menu in a real window against the stand-in server: two accounts signed in, the
// one not in use removed from the overflow menu by keyboard and by pointer (each after its
// question), a sign-out of all accounts, a device the server revoked, and a device-only
// session that the note leaves for a sign-in; signing out of the account in use takes its
// drafts with it. Screenshots (TARN_SCREENSHOT_DIR, else the output folder):
// tarn-accounts-<step>[-<width>-<light|dark>].png.
#include <QtCore/QJsonDocument>

#include <functional>

#include "app/chat/model/draft_store.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/saved_accounts.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_accounts.h"
#include "tests/auth/ui/sign_in_window_test.h"

using tarn::test::visibleItem;
using tarn::test::waitUntil;

namespace {

QString signInLink(const QString& server) {
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("server"), server);
  return QStringLiteral("velk://signin?") + q.toString(QUrl::FullyEncoded);
}

class AccountsEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  AccountsEndToEnd() { shotPrefix = QStringLiteral("accounts"); }
  void SetUp() override { qputenv("TARN_TEST_HARNESS", "1"); }
  void start(const QStringList& arguments) {
    launch(arguments);
    window->resize(1440, 900);
    ASSERT_NE(shell, nullptr);
  }
  void type(const QString& inputKey, const QString& text) {
    QQuickItem* input = item(inputKey);
    ASSERT_NE(input, nullptr) << inputKey.toStdString();
    input->setProperty("text", text);
  }
  // Only an enabled control is clicked here.
  void click(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    ASSERT_TRUE(target->isEnabled()) << name.toStdString();
    SignInWindowTest::click(name);
  }
  bool tabTo(const QString& name) { return SignInWindowTest::tabTo(name, 40); }
  void screenshot(const QString& name) { SignInWindowTest::screenshot(name, std::chrono::milliseconds(450)); }
  // The step in both themes at both widths; ends wide and light.
  void screenshots(const QString& name, const std::function<void()>& show = {}) {
    auto& theme = tarn::design::TarnThemeQml::instance();
    for (const bool dark : {false, true}) {
      theme.setDark(dark);
      for (const int width : {420, 1440}) {
        window->resize(width, 900);
        ASSERT_TRUE(settle());
        if (show) show();
        screenshot(QStringLiteral("%1-%2-%3").arg(name).arg(width).arg(dark ? "dark" : "light"));
        if (name == u"menu") key(Qt::Key_Escape);
      }
    }
    theme.setDark(false);
    window->resize(1440, 900);
    ASSERT_TRUE(settle());
  }
  void signIn(const QString& server) {
    type("signin-server", server);
    type("signin-email", QStringLiteral("demo@example.com"));
    type("signin-password", QStringLiteral("demo"));
    click("signin-submit");
  }
  // A second account: the same user through the other name of the stand-in server.
  void addAccount(const QString& server) {
    click("shell-add-account");
    ASSERT_TRUE(at("/login")) << location().toStdString();
    signIn(server);
    ASSERT_TRUE(at("/home")) << location().toStdString();
  }
  QString idAt(int i) const { return shell->accounts()->list().at(i).accountId; }
  QString activeId() const { return shell->accountServices().activeAccountId().value_or(QString()); }
  QString ipServer() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); }
  QString nameServer() const { return QStringLiteral("http://localhost:%1").arg(server.port()); }
};

}  // namespace

TEST_F(AccountsEndToEnd, RemoveTheOtherAccountByKeyboardAndByPointerThenSignOutOfAll) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  signIn(ipServer());
  ASSERT_TRUE(at("/home"));
  // One account: nothing to remove, no sign-out of all.
  EXPECT_TRUE(gone("sign-out-all"));
  EXPECT_TRUE(gone("shell-overflow"));
  addAccount(nameServer());
  ASSERT_EQ(shell->accounts()->list().size(), 2);
  const QString first = idAt(0), second = idAt(1);
  ASSERT_EQ(activeId(), second);
  ASSERT_NE(item("sign-out-all"), nullptr);

  // The menu offers the account not in use, never the active one.
  click("shell-overflow");
  // Named with the server: the same login may be saved for two servers.
  EXPECT_EQ(textOf("shell-overflow-remove-" + first),
            QStringLiteral("Remove demo@example.com · 127.0.0.1:%1").arg(server.port()));
  EXPECT_TRUE(gone("shell-overflow-remove-" + second));
  EXPECT_EQ(textOf("shell-overflow-sign-out-all"), "Sign out of all accounts");
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("shell-overflow-remove-" + first));
  screenshots("menu", [&] {
    click("shell-overflow");
    EXPECT_TRUE(steady("shell-overflow-remove-" + first));  // the menu has opened
  });
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("shell-overflow-remove-" + first));

  // By keyboard: the menu, the arrows to the removal, Return asks; Escape answers no.
  ASSERT_TRUE(tabTo("shell-overflow"));
  key(Qt::Key_Space);
  QQuickItem* remove = item("shell-overflow-remove-" + first);
  ASSERT_NE(remove, nullptr);
  for (int i = 0; i < 6 && !remove->property("highlighted").toBool(); ++i) key(Qt::Key_Down);
  ASSERT_TRUE(remove->property("highlighted").toBool());
  key(Qt::Key_Return);
  ASSERT_NE(item("account-confirm-dialog"), nullptr);
  EXPECT_EQ(textOf("account-confirm-message"), "Remove this account from this device?");
  EXPECT_TRUE(focused("account-confirm-cancel"));  // a stray Return removes nothing
  screenshots("confirm-remove", [&] { item("account-confirm-dialog"); });
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("account-confirm-dialog"));
  EXPECT_EQ(shell->accounts()->list().size(), 2);
  ASSERT_TRUE(tabTo("shell-overflow"));
  key(Qt::Key_Space);
  remove = item("shell-overflow-remove-" + first);
  ASSERT_NE(remove, nullptr);
  for (int i = 0; i < 6 && !remove->property("highlighted").toBool(); ++i) key(Qt::Key_Down);
  key(Qt::Key_Return);
  ASSERT_TRUE(focused("account-confirm-cancel"));
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused("account-confirm-ok"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shell->accounts()->list().size() == 1; }));
  EXPECT_EQ(idAt(0), second);
  EXPECT_EQ(activeId(), second);
  EXPECT_TRUE(shell->accounts()->signedIn());
  EXPECT_EQ(location(), "/home");
  EXPECT_TRUE(gone("account-confirm-dialog"));

  // By pointer: the same account again, then removed through the menu and the question.
  addAccount(ipServer());
  ASSERT_EQ(shell->accounts()->list().size(), 2);
  const QString third = activeId();
  click("shell-overflow");
  click("shell-overflow-remove-" + second);
  click("account-confirm-cancel");
  ASSERT_TRUE(gone("account-confirm-dialog"));
  EXPECT_EQ(shell->accounts()->list().size(), 2);
  click("shell-overflow");
  click("shell-overflow-remove-" + second);
  click("account-confirm-ok");
  ASSERT_TRUE(waitUntil([&] { return shell->accounts()->list().size() == 1; }));
  EXPECT_EQ(activeId(), third);
  EXPECT_TRUE(shell->accounts()->signedIn());

  // Sign out of all: the header's button asks, and every account goes.
  addAccount(nameServer());
  ASSERT_EQ(shell->accounts()->list().size(), 2);
  click("sign-out-all");
  EXPECT_EQ(textOf("account-confirm-message"), "Sign out of every account on this device?");
  screenshots("confirm-sign-out-all", [&] { item("account-confirm-dialog"); });
  click("account-confirm-ok");
  ASSERT_TRUE(at("/login")) << location().toStdString();
  EXPECT_TRUE(shell->accounts()->list().size() == 0);
  EXPECT_FALSE(shell->accounts()->signedIn());
  EXPECT_EQ(textOf("signin-error"), QString());
}

// Signing out of the account in use removes it with its data: the drafts typed in it are gone,
// also from the account that takes over.
TEST_F(AccountsEndToEnd, SigningOutOfTheCurrentAccountTakesItsDraftsWithIt) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  signIn(ipServer());
  ASSERT_TRUE(at("/home"));
  addAccount(nameServer());
  const QString first = idAt(0);
  tarn::chat::DraftStore& drafts =
      tarn::platform::ViewModel::defaultContainer()->readNotifier(tarn::chat::draftStoreProvider);
  drafts.putDraft(QStringLiteral("room-1"), QStringLiteral("not sent yet"));
  ASSERT_EQ(drafts.draft(QStringLiteral("room-1")), QStringLiteral("not sent yet"));

  click("shell-sign-out");
  ASSERT_TRUE(waitUntil([&] { return shell->accounts()->list().size() == 1 && activeId() == first; }));
  EXPECT_TRUE(shell->accounts()->signedIn());
  EXPECT_EQ(tarn::platform::ViewModel::defaultContainer()
                ->readNotifier(tarn::chat::draftStoreProvider)
                .draft(QStringLiteral("room-1")),
            QString());
}

TEST_F(AccountsEndToEnd, SignOutOfAllFromTheNarrowMenuByKeyboard) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  signIn(ipServer());
  ASSERT_TRUE(at("/home"));
  addAccount(nameServer());
  window->resize(420, 900);
  EXPECT_TRUE(gone("sign-out-all"));  // the narrow header keeps it in the menu
  ASSERT_TRUE(tabTo("shell-overflow"));
  key(Qt::Key_Space);
  QQuickItem* all = item("shell-overflow-sign-out-all");
  ASSERT_NE(all, nullptr);
  for (int i = 0; i < 8 && !all->property("highlighted").toBool(); ++i) key(Qt::Key_Down);
  ASSERT_TRUE(all->property("highlighted").toBool());
  key(Qt::Key_Return);
  ASSERT_TRUE(focused("account-confirm-cancel"));
  key(Qt::Key_Tab);
  key(Qt::Key_Space);
  ASSERT_TRUE(at("/login")) << location().toStdString();
  EXPECT_TRUE(shell->accounts()->list().size() == 0);
}

TEST_F(AccountsEndToEnd, ADeviceTheServerRevokedEndsSignedOutWithItsNotice) {
  start({signInLink(server.baseUrl())});
  ASSERT_TRUE(at("/login"));
  signIn(ipServer());
  ASSERT_TRUE(at("/home"));
  tarn::test::runTask(shell->secureStore().write(QStringLiteral("velk.acct.a1.sip_device"), QStringLiteral("{}")));

  // The server revokes this device: its access tokens stop working and the refresh is refused.
  server.setState({{"auth.refresh_mode", "revoked"}, {"auth.expire_access", true}});
  const auto client = shell->accountServices().mainClients().main;
  EXPECT_ANY_THROW(tarn::test::runTask(client->request(QStringLiteral("GET"), server.baseUrl() + "/api/v1/me")));
  ASSERT_TRUE(at("/login")) << location().toStdString();
  QQuickItem* error = item("signin-error");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(waitUntil([&] {
    return error->property("message").toString() == "This device was removed from your account. Sign in again.";
  })) << error->property("message").toString().toStdString();
  EXPECT_FALSE(tarn::test::runTask(shell->secureStore().read(QStringLiteral("velk.acct.a1.sip_device"))));
  EXPECT_FALSE(tarn::test::runTask(shell->secureStore().read(QStringLiteral("velk.acct.a1.session"))));
  screenshots("device-revoked", [&] { item("signin-error"); });

  // Signing in again works and the notice goes.
  server.setState({{"auth.refresh_mode", "ok"}});
  signIn(ipServer());
  ASSERT_TRUE(at("/home"));
}

TEST_F(AccountsEndToEnd, ADeviceOnlySessionShowsItsNoteAndLeavesForASignIn) {
  {
    tarn::core::SecureStore pre(keyStore);
    const tarn::core::AccountList list{
        {tarn::core::SavedAccount{"a1", server.baseUrl(), {}, {}}}, QStringLiteral("a1"), QStringLiteral("a1")};
    tarn::test::runTask(pre.write(QStringLiteral("velk.accounts"), list.toJson()));
    tarn::test::runTask(pre.write(QStringLiteral("velk.server_url"), server.baseUrl()));
    tarn::test::runTask(pre.write(QStringLiteral("velk.acct.a1.sip_device"),
                                  QStringLiteral(R"({"o":true,"s":"%1"})").arg(server.baseUrl())));
  }
  start({});
  ASSERT_TRUE(at("/home")) << location().toStdString();
  QQuickItem* note = item("device-only-note");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->property("message").toString(),
            "This device is signed in for calls only. Sign in to use messages and more.");
  screenshots("device-only", [&] { item("device-only-note"); });

  // By keyboard: the note's sign-in action opens the sign-in form; the device stays provisioned.
  ASSERT_TRUE(tabTo("device-only-sign-in"));
  key(Qt::Key_Return);
  ASSERT_TRUE(at("/login")) << location().toStdString();
  EXPECT_TRUE(tarn::test::runTask(shell->secureStore().read(QStringLiteral("velk.acct.a1.sip_device"))));
}

TEST_F(AccountsEndToEnd, TheDeviceOnlyNoteIsDismissedByPointer) {
  {
    tarn::core::SecureStore pre(keyStore);
    const tarn::core::AccountList list{
        {tarn::core::SavedAccount{"a1", server.baseUrl(), {}, {}}}, QStringLiteral("a1"), QStringLiteral("a1")};
    tarn::test::runTask(pre.write(QStringLiteral("velk.accounts"), list.toJson()));
    tarn::test::runTask(pre.write(QStringLiteral("velk.server_url"), server.baseUrl()));
    tarn::test::runTask(pre.write(QStringLiteral("velk.acct.a1.sip_device"),
                                  QStringLiteral(R"({"o":true,"s":"%1"})").arg(server.baseUrl())));
  }
  start({});
  ASSERT_TRUE(at("/home"));
  ASSERT_NE(item("device-only-note"), nullptr);
  click("tarn-notice-dismiss-button");
  EXPECT_TRUE(gone("device-only-note"));
  EXPECT_EQ(location(), "/home");
  EXPECT_TRUE(shell->accounts()->signedIn());
}
