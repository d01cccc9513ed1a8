// The account screens in a real window against the stand-in server: the accounts page
// reached from the shell's menu, an account added from it, a switch through the selector's
// picker, an account removed from its settings page (after its question) and a sign-out of
// all accounts — by pointer and by keyboard. Screenshots: tarn-account-screens-<step>-*.png.
#include "app/core/accounts/account_services.h"
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_texts.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

using tarn::test::waitUntil;

namespace {

class AccountScreensWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override {
    qputenv("TARN_TEST_HARNESS", "1");
    shotPrefix = QStringLiteral("account-screens");
  }
  QString location() const { return shell->router().location(); }
  bool at(const QString& path) {
    return waitUntil([&] { return location() == path; }, std::chrono::seconds(15));
  }
  void type(const QString& name, const QString& text) {
    QQuickItem* input = item(name);
    ASSERT_NE(input, nullptr) << name.toStdString();
    input->setProperty("text", text);
  }
  void signIn(const QString& serverUrl) {
    type("signin-server", serverUrl);
    type("signin-email", QStringLiteral("demo@example.com"));
    type("signin-password", QStringLiteral("demo"));
    click("signin-submit");
  }
  QString activeId() const { return shell->accountServices().activeAccountId().value_or(QString()); }
  int saved() const { return int(shell->accountServices().accountList().accounts.size()); }
  QString ipServer() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); }
  QString nameServer() const { return QStringLiteral("http://localhost:%1").arg(server.port()); }
  // In a narrow window, the shell's menu by keyboard, down to its accounts entry.
  void openAccountsByKeyboard() {
    window->resize(420, 860);
    ASSERT_TRUE(tabToFar("shell-overflow"));
    key(Qt::Key_Space);
    QQuickItem* entry = item("shell-overflow-accounts");
    ASSERT_NE(entry, nullptr);
    for (int i = 0; i < 10 && !entry->property("highlighted").toBool(); ++i) key(Qt::Key_Down);
    ASSERT_TRUE(entry->property("highlighted").toBool());
    key(Qt::Key_Return);
    ASSERT_TRUE(at("/settings/accounts")) << location().toStdString();
    window->resize(1440, 860);
  }
  bool tabToFar(const QString& name) {
    for (int i = 0; i < 40; ++i) {
      if (focusName() == name) return true;
      key(Qt::Key_Tab);
    }
    return false;
  }
};

}  // namespace

TEST_F(AccountScreensWindow, AddSwitchAndRemoveAccountsByPointerAndKeyboard) {
  start();
  signIn(ipServer());
  ASSERT_TRUE(at("/home")) << location().toStdString();
  const QString first = activeId();

  // By pointer: the header's accounts button opens the accounts page; one account, no banner.
  window->resize(1440, 860);
  click("shell-accounts");
  ASSERT_TRUE(at("/settings/accounts")) << location().toStdString();
  ASSERT_NE(item("account-row-" + first), nullptr);
  EXPECT_NE(item("account-label"), nullptr);  // one account: the selector is a plain label
  EXPECT_TRUE(gone("account-scope"));
  EXPECT_TRUE(gone("other-calls"));
  screenshots("one-account");

  // Adding an account from the page: the sign-in form for the new account, then home.
  click("account-add");
  ASSERT_TRUE(at("/login")) << location().toStdString();
  signIn(nameServer());
  ASSERT_TRUE(at("/home")) << location().toStdString();
  ASSERT_EQ(saved(), 2);
  const QString second = activeId();
  ASSERT_NE(second, first);

  // By keyboard: the page again, with both accounts, the banner and the selector.
  openAccountsByKeyboard();
  ASSERT_NE(item("account-row-" + second), nullptr);
  // The new account became the default; the other one waits on standby.
  EXPECT_TRUE(item("account-row-" + second)->property("subtitle").toString().endsWith(" · Default"))
      << item("account-row-" + second)->property("subtitle").toString().toStdString();
  // Once its line was provisioned the subtitle leads with the account's extension.
  EXPECT_TRUE(
      item("account-row-" + first)
          ->property("subtitle")
          .toString()
          .endsWith(QStringLiteral("127.0.0.1 · ") + shell->texts()->text(QStringLiteral("app.accounts.standby"))))
      << item("account-row-" + first)->property("subtitle").toString().toStdString();
  EXPECT_EQ(textOf("account-scope"), "Showing demo@example.com");
  screenshots("two-accounts");

  // The selector opens the picker; Return on the other account switches to it.
  ASSERT_TRUE(tabToFar("account-selector"));
  key(Qt::Key_Return);
  ASSERT_NE(item("account-picker"), nullptr);
  screenshots("picker");
  ASSERT_TRUE(tabToFar("account-pick-" + first)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return activeId() == first; }, std::chrono::seconds(15)));
  EXPECT_TRUE(gone("account-picker"));
  ASSERT_TRUE(waitUntil([&] { return shell->accounts()->signedIn(); }, std::chrono::seconds(15)));

  // By pointer: back to the accounts page, the other account's settings page, its removal.
  if (location() != "/settings/accounts") {
    click("shell-accounts");
    ASSERT_TRUE(at("/settings/accounts")) << location().toStdString();
  }
  click("account-row-" + second);
  ASSERT_TRUE(at("/settings/accounts/" + second)) << location().toStdString();
  ASSERT_NE(item("account-settings-" + second), nullptr);
  EXPECT_NE(item("account-default-" + second), nullptr);  // not active: it can become the default
  EXPECT_TRUE(gone("account-voicemail-" + second));
  screenshots("account-settings");
  click("account-remove-" + second);
  ASSERT_NE(item("account-confirm-question"), nullptr);
  screenshots("confirm-remove");
  click("account-confirm-no");
  ASSERT_TRUE(gone("account-confirm-question"));
  EXPECT_EQ(saved(), 2);
  click("account-remove-" + second);
  click("account-confirm");
  ASSERT_TRUE(waitUntil([&] { return saved() == 1; }, std::chrono::seconds(15)));
  EXPECT_EQ(activeId(), first);
  EXPECT_TRUE(shell->accounts()->signedIn());
  ASSERT_TRUE(at("/settings/accounts")) << location().toStdString();
  EXPECT_TRUE(gone("account-row-" + second));

  // By keyboard: sign out of all — the question's focus starts on Cancel, Tab to the action.
  ASSERT_TRUE(tabToFar("account-sign-out-all"));
  key(Qt::Key_Return);
  ASSERT_TRUE(focused("account-confirm-no"));
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused("account-confirm"));
  key(Qt::Key_Return);
  ASSERT_TRUE(at("/login")) << location().toStdString();
  EXPECT_EQ(saved(), 0);
  EXPECT_FALSE(shell->accounts()->signedIn());
}

// The account on standby starts from its server's new voicemail (the demo mailbox has one),
// then each voicemail left on it adds one; the count shows on the selector and in the picker,
// and the active account's own events count nothing there.
TEST_F(AccountScreensWindow, TheAccountOnStandbyShowsWhatArrivedForIt) {
  start();
  signIn(ipServer());
  ASSERT_TRUE(at("/home")) << location().toStdString();
  const QString first = activeId();
  click("shell-add-account");
  ASSERT_TRUE(at("/login")) << location().toStdString();
  signIn(nameServer());
  ASSERT_TRUE(at("/home")) << location().toStdString();
  ASSERT_NE(activeId(), first);
  // The standby account's line and then its own events socket (the same user: two sockets).
  ASSERT_TRUE(waitUntil([&] { return server.control("GET", QStringLiteral("events/sockets")).toArray().size() == 2; },
                        std::chrono::seconds(20)));
  window->resize(1440, 860);
  click("shell-accounts");
  ASSERT_TRUE(at("/settings/accounts")) << location().toStdString();
  const auto unreadIs = [&](int count) {
    return waitUntil([&] {
      QQuickItem* badge = item("account-unread");
      return badge && badge->property("count").toInt() == count;
    });
  };
  ASSERT_TRUE(unreadIs(1));  // the server's count, read when the standby socket connected
  for (int i = 0; i < 2; ++i)
    server.control("POST", QStringLiteral("events/publish"),
                   QJsonObject{{"type", "voicemail.message_left"}, {"user", "u-demo"}, {"data", QJsonObject{}}});
  ASSERT_TRUE(unreadIs(3));
  click("account-selector");
  ASSERT_NE(item("account-picker"), nullptr);
  QQuickItem* standby = item("account-unread-" + first);
  ASSERT_NE(standby, nullptr);
  EXPECT_EQ(standby->property("count").toInt(), 3);
  EXPECT_TRUE(gone("account-unread-" + activeId()));
  screenshot(QStringLiteral("standby-unread"));
}

// The dial pad names the account calls go out from once a second one is saved, and its picker
// switches, by pointer and by keyboard.
TEST_F(AccountScreensWindow, TheDialPadSaysFromWhichAccountCallsGoAndItsPickerSwitches) {
  start();
  signIn(ipServer());
  ASSERT_TRUE(at("/home")) << location().toStdString();
  const QString first = activeId();
  window->resize(1440, 860);
  click("shell-tab-keypad");
  ASSERT_TRUE(shown("dial-pad"));
  EXPECT_FALSE(showsNow("account-selector"));  // one account: nothing to choose
  EXPECT_FALSE(showsNow("account-label"));

  click("shell-accounts");
  ASSERT_TRUE(at("/settings/accounts")) << location().toStdString();
  click("account-add");
  ASSERT_TRUE(at("/login")) << location().toStdString();
  signIn(nameServer());
  ASSERT_TRUE(at("/home")) << location().toStdString();
  const QString second = activeId();
  ASSERT_NE(second, first);
  ASSERT_TRUE(waitUntil([&] { return shell->accounts()->signedIn(); }, std::chrono::seconds(15)));

  click("shell-tab-keypad");
  ASSERT_TRUE(waitUntil([&] { return showsNow("account-selector"); }, std::chrono::seconds(15)));
  screenshots("dial-pad-accounts");
  click("account-selector");
  ASSERT_TRUE(waitUntil([&] { return showsNow("account-picker"); }, std::chrono::seconds(5)));
  click("account-pick-" + first);
  ASSERT_TRUE(waitUntil([&] { return activeId() == first; }, std::chrono::seconds(15)));
  ASSERT_TRUE(waitUntil([&] { return shell->accounts()->signedIn(); }, std::chrono::seconds(15)));

  // By keyboard: back to the other account.
  window->resize(420, 860);
  click("shell-tab-keypad");
  ASSERT_TRUE(waitUntil([&] { return showsNow("account-selector"); }, std::chrono::seconds(15)));
  ASSERT_TRUE(tabToFar("account-selector")) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return showsNow("account-picker"); }, std::chrono::seconds(5)));
  ASSERT_TRUE(tabToFar("account-pick-" + second)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return activeId() == second; }, std::chrono::seconds(15)));
}
