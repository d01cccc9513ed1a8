// What a screen reader reads of the running app: each main screen's accessibility tree, read over
// AT-SPI by a separate walker process (as Orca reads it), holds no interactive element without a
// name and no list row without a name or an action to open it; the rows say what a sighted user
// reads in them. Runs on an X display with the accessibility bus on the test's own session bus.
#include "tests/support/screen_reader_window_test.h"

using tarn::test::Tree;
using tarn::test::waitUntil;

namespace {

class ScreenReaderEndToEnd : public tarn::test::ScreenReaderWindowTest {
 protected:
  ScreenReaderEndToEnd() { shotPrefix = QStringLiteral("screen-reader"); }
};

}  // namespace

TEST_F(ScreenReaderEndToEnd, EveryMainScreenNamesItsControlsAndOpensItsRows) {
  ASSERT_TRUE(qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
  ASSERT_NO_FATAL_FAILURE(start());
  Tree signIn = check(QStringLiteral("sign-in"));
  EXPECT_TRUE(signIn.has(QStringLiteral("password text"), QRegularExpression(QStringLiteral("^Password"))))
      << signIn.names(QStringLiteral("password text")).join(" | ").toStdString();

  tarn::auth::SignInScreenState& form = shell->signInState();
  form.setEmail(QStringLiteral("demo@example.com"));
  form.setPassword(QStringLiteral("demo"));
  ASSERT_TRUE(tarn::test::runTask(form.signIn()));
  ASSERT_TRUE(at(QStringLiteral("/home")));
  window->resize(1440, 860);

  click("shell-tab-calls");
  ASSERT_TRUE(shown("calls-seg-all"));
  Tree calls = check(QStringLiteral("calls"));
  // A call row says who, which way, how long and when; the tab says its count.
  EXPECT_TRUE(
      calls.has(QStringLiteral("list item"), QRegularExpression(QStringLiteral("(Missed|Incoming|Outgoing).*, .*\\d"))))
      << calls.names(QStringLiteral("list item")).join(" | ").toStdString();
  EXPECT_TRUE(calls.has(QStringLiteral("page tab"), QRegularExpression(QStringLiteral("^Calls, \\d"))))
      << calls.names(QStringLiteral("page tab")).join(" | ").toStdString();
  const QStringList buttons = calls.names(QStringLiteral("push button"));
  EXPECT_EQ(buttons.count(QStringLiteral("Settings")), 1) << buttons.join(" | ").toStdString();

  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  check(QStringLiteral("voicemail"));

  click("shell-tab-messages");
  ASSERT_TRUE(waitUntil([&] { return location().contains(QStringLiteral("messages")) || showsNow("messages-new"); }));
  ASSERT_TRUE(shown("messages-new"));
  Tree messages = check(QStringLiteral("messages"));
  EXPECT_GE(messages.names(QStringLiteral("list item")).size(), 2)
      << messages.names(QStringLiteral("list item")).join(" | ").toStdString();

  click("shell-tab-people");
  ASSERT_TRUE(shown("people-list"));
  Tree people = check(QStringLiteral("people"));
  EXPECT_GE(people.names(QStringLiteral("list item")).size(), 2)
      << people.names(QStringLiteral("list item")).join(" | ").toStdString();

  click("shell-tab-keypad");
  ASSERT_TRUE(shown("dialer-number"));
  check(QStringLiteral("keypad"));
}
