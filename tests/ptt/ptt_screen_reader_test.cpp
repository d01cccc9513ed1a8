// What a screen reader reads of push-to-talk, over AT-SPI as Orca reads it, at 420 and 1440 px:
// the channel list, a channel's screen and its settings sheet, the colleague picker and the dial
// pad's strip name every control and every row.
#include "tests/ptt/ptt_host_stand_in.h"
#include "tests/support/screen_reader_window_test.h"

using tarn::test::Tree;
using tarn::test::waitFor;

namespace {

// Walks one signed-in run through the push-to-talk screens and reads each as a screen reader
// would. Every stop first waits for a control or text of that screen and then calls check(),
// because a tree read too early would lack rows that are still loading. The order matters: the
// sheet is closed before the picker opens, and the strip is read while "Operations" is the current
// channel.
class PttScreenReader : public tarn::test::ScreenReaderWindowTest {
 protected:
  PttScreenReader() { shotPrefix = QStringLiteral("ptt-screen-reader"); }
  tarn::test::PttHostStandIn host{tarn::platform::ChannelHub::instance()};
};

TEST_F(PttScreenReader, TheChannelsAChannelItsSheetThePickerAndTheStripNameTheirControls) {
  // Qt on Linux may leave its AT-SPI bridge off when no assistive tool is running; this variable
  // turns it on. Without it the reads below would depend on the desktop.
  ASSERT_TRUE(qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
  ASSERT_NO_FATAL_FAILURE(startSignedIn());

  ASSERT_TRUE(shell->router().push(QStringLiteral("/ptt")));
  ASSERT_TRUE(shown(QStringLiteral("ptt-channel-c-ops")));
  Tree channels = check(QStringLiteral("channels"));
  // The trailing comma and space demand more than the bare title, whatever the details after it
  // are.
  EXPECT_TRUE(channels.has(QStringLiteral("push button"), QRegularExpression(QStringLiteral("^Operations, "))))
      << channels.names(QStringLiteral("push button")).join(" | ").toStdString();

  ASSERT_TRUE(shell->router().push(QStringLiteral("/ptt/c-ops")));
  // The hint also says hold to talk while the link is connecting, so only the status shows that
  // the button is in its working state.
  ASSERT_TRUE(waitFor("ready", [&] { return textOf(QStringLiteral("ptt-status")) == "Ready"; }));
  Tree channel = check(QStringLiteral("channel"));
  EXPECT_TRUE(channel.has(QStringLiteral("push button"), QRegularExpression(QStringLiteral("^Hold to talk$"))))
      << channel.names(QStringLiteral("push button")).join(" | ").toStdString();

  click(QStringLiteral("ptt-settings"));
  ASSERT_TRUE(shown(QStringLiteral("ptt-desktop-key-f9")));
  check(QStringLiteral("channel-settings"));
  key(Qt::Key_Escape);
  // Waits until the sheet is gone, so that its controls can't be counted among the picker's.
  ASSERT_TRUE(gone(QStringLiteral("ptt-desktop-key-f9")));

  ASSERT_TRUE(shell->router().push(QStringLiteral("/ptt/direct/new")));
  ASSERT_TRUE(shown(QStringLiteral("ptt-colleague-u-ines")));
  check(QStringLiteral("colleagues"));

  ASSERT_TRUE(shell->router().go(QStringLiteral("/home")));
  click(QStringLiteral("shell-tab-keypad"));
  ASSERT_TRUE(shown(QStringLiteral("dialer-ptt-open")));
  Tree dialer = check(QStringLiteral("dialer"));
  EXPECT_TRUE(
      dialer.has(QStringLiteral("push button"), QRegularExpression(QStringLiteral("^Operations, .*Switch channel$"))))
      << dialer.names(QStringLiteral("push button")).join(" | ").toStdString();
}

}  // namespace
