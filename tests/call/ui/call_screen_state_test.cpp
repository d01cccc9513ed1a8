// The call screen's state object over a phone state fed by hand: the keyboard and the transfer
// sheet reach the call-feature actions, and a failed transfer shows the call notice.
#include "tests/call/ui/call_screen_fixture.h"

using namespace tarn::call;
using namespace tarn::call::ui;
using namespace tarn::call::ui::screen_test;
using namespace std::chrono_literals;

namespace {

TEST_F(CallScreenStateTest, TransferByKeyboardAndSheetAndItsFailureNotice) {
  show({activeCall()});
  // "t" opens the transfer sheet; the field keeps only what can be dialled.
  EXPECT_TRUE(screen.call()->handleKey(QStringLiteral("t"), Qt::Key_T, 0, false));
  EXPECT_EQ(screen.sheets()->sheet(), "transfer");
  EXPECT_FALSE(screen.call()->handleKey(QStringLiteral("m"), Qt::Key_M, 0, false));  // the sheet has the keys
  screen.sheets()->transferBlind();
  EXPECT_EQ(screen.sheets()->sheet(), "transfer");  // nothing typed: it stays
  EXPECT_EQ(screen.sheets()->setTransferTarget(QStringLiteral("+49 (30) 12-34")), QStringLiteral("+49301234"));

  features->failWith = CallFeatureFailure(InCallNotice::featureFailed);
  screen.sheets()->transferBlind();
  tarn::test::drainEvents();
  EXPECT_EQ(screen.sheets()->sheet(), "");
  EXPECT_EQ(features->asked, QStringList{"blind call-1 +49301234"});
  EXPECT_EQ(screen.notices()->noticeText(), QStringLiteral("The action did not work. Try again."));

  // Modifier keys and text fields leave the keys alone; a ringing call is not ended by "x".
  EXPECT_FALSE(screen.call()->handleKey(QStringLiteral("t"), Qt::Key_T, Qt::ControlModifier, false));
  EXPECT_FALSE(screen.call()->handleKey(QStringLiteral("t"), Qt::Key_T, 0, true));
  CallInfo ringing = activeCall();
  ringing.state = CallState::incoming;
  ringing.direction = CallDirection::incoming;
  show({ringing});
  EXPECT_FALSE(screen.call()->handleKey(QStringLiteral("x"), Qt::Key_X, 0, false));
}

}  // namespace
