// The features' actions (new contact, new message, search calls) in the running app against the
// stand-in server: each reached from the header's actions menu by pointer and by keyboard, by its
// keys, and the new message also from the tray.
#include "app/desktop/shell/desktop_shell.h"
#include "app/platform/channels/channels.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

using tarn::test::waitUntil;

namespace {

class ShellActionsEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  ShellActionsEndToEnd() { shotPrefix = QStringLiteral("shell-actions"); }
  QString currentTab() {
    QQuickItem* home = item("home-screen");
    QObject* state = home ? home->property("home").value<QObject*>() : nullptr;
    return state ? state->property("currentTab").toString() : QString();
  }
  // What each action shows once it has run, and how to leave it again.
  struct Outcome {
    const char* action;
    const char* tab;
    const char* shows;  // an object shown by the action ("" when it leaves the home screen)
    const char* route;  // the page it opens over the home screen ("" for none)
  };
  static std::vector<Outcome> outcomes() {
    return {{"newContact", "people", "", "/contacts/"},
            {"newMessage", "messages", "messages-compose-sheet", ""},
            {"callsSearch", "calls", "calls-search", ""}};
  }
  void expectOutcome(const Outcome& o) {
    if (*o.route) {
      ASSERT_TRUE(waitUntil([&] { return location().startsWith(o.route) && location().endsWith("/new"); }))
          << location().toStdString();
    } else {
      ASSERT_TRUE(shown(o.shows)) << o.action;
      EXPECT_EQ(currentTab().toStdString(), o.tab);
    }
  }
  // Back to the home screen on the keypad tab, with nothing the action opened left over.
  void leave(const Outcome& o) {
    if (*o.route) {
      ASSERT_TRUE(shell->router().pop());
      ASSERT_TRUE(at("/home"));
    } else if (std::string(o.action) == "newMessage") {
      key(Qt::Key_Escape);
      ASSERT_TRUE(gone(o.shows));
    }
    click("shell-tab-keypad");
    ASSERT_TRUE(waitUntil([&] { return currentTab() == "keypad"; }));
  }
};

}  // namespace

TEST_F(ShellActionsEndToEnd, TheActionsMenuRunsEachActionByPointerAndByKeyboard) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  click("shell-tab-keypad");
  ASSERT_TRUE(waitUntil([&] { return currentTab() == "keypad"; }));

  // The menu lists the three with their keys, in the order of their tabs.
  click("shell-actions");
  ASSERT_TRUE(shown("shell-actions-menu-box"));
  for (const char* name : {"shell-action-callsSearch", "shell-action-newContact", "shell-action-newMessage"})
    EXPECT_TRUE(shown(name)) << name;
  EXPECT_EQ(item("shell-action-callsSearch")->property("keys").toString().toStdString(), "Ctrl+Shift+F");
  EXPECT_LT(item("shell-action-callsSearch")->mapToScene({0, 0}).y(),
            item("shell-action-newMessage")->mapToScene({0, 0}).y());
  screenshots(QStringLiteral("menu"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("shell-actions-menu-box"));

  for (const Outcome& o : outcomes()) {
    SCOPED_TRACE(o.action);
    // By pointer.
    click("shell-actions");
    ASSERT_TRUE(shown("shell-actions-menu-box"));
    click(QStringLiteral("shell-action-") + o.action);
    ASSERT_NO_FATAL_FAILURE(expectOutcome(o));
    if (std::string(o.action) == "newMessage") screenshot(QStringLiteral("shell-actions-new-message-light-1440"));
    ASSERT_NO_FATAL_FAILURE(leave(o));

    // By keyboard: the button opens the menu, the arrows reach the action, Return runs it.
    pressOnFocused("shell-actions", Qt::Key_Space);
    ASSERT_TRUE(shown("shell-actions-menu-box"));
    const QString wanted = QStringLiteral("shell-action-") + o.action;
    for (int i = 0; i < 4 && !focused(wanted); ++i) key(Qt::Key_Down);
    ASSERT_TRUE(focused(wanted)) << "the keyboard is at " << focusName().toStdString();
    key(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(expectOutcome(o));
    ASSERT_NO_FATAL_FAILURE(leave(o));
  }
}

TEST_F(ShellActionsEndToEnd, EachActionHasItsKeysAndTheTrayStartsANewMessage) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(420, 860);
  click("shell-tab-keypad");
  ASSERT_TRUE(waitUntil([&] { return currentTab() == "keypad"; }));

  struct Keys {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const std::vector<Keys> keys = {{Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier},
                                  {Qt::Key_N, Qt::ControlModifier},
                                  {Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier}};
  const std::vector<Outcome> all = outcomes();
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i].action);
    key(keys[i].key, keys[i].modifiers);
    ASSERT_NO_FATAL_FAILURE(expectOutcome(all[i]));
    if (std::string(all[i].action) == "callsSearch") {
      screenshot(QStringLiteral("shell-actions-calls-search-light-420"));
      // Asked again, the search field goes.
      key(keys[i].key, keys[i].modifiers);
      EXPECT_TRUE(gone("calls-search"));
    }
    ASSERT_NO_FATAL_FAILURE(leave(all[i]));
  }

  // Over another page the keys do nothing: the page stays.
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/about")));
  ASSERT_TRUE(at("/about"));
  key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(at("/about"));
  ASSERT_TRUE(shell->router().pop());
  ASSERT_TRUE(at("/home"));
  EXPECT_EQ(currentTab().toStdString(), "keypad");
  EXPECT_TRUE(gone("messages-compose-sheet"));

  // The tray's "new message": the messages tab, then its new-conversation flow.
  tarn::test::runTask(tarn::platform::ChannelHub::instance().invokeApp(
      QString::fromLatin1(tarn::desktop::kTrayChannel), QStringLiteral("onTrayMenuItemClick"),
      QVariantMap{{QStringLiteral("key"), QStringLiteral("new.message")}}));
  ASSERT_TRUE(shown("messages-compose-sheet"));
  EXPECT_EQ(currentTab().toStdString(), "messages");
}
