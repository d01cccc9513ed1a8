// The call screen's notices: the call notice clears itself 8 s after it was shown or last
// changed, and the recording banner and line follow the recording from the more menu.
#include "tests/call/ui/call_screen_fixture.h"

using namespace tarn::call;
using namespace tarn::call::ui;
using namespace tarn::call::ui::screen_test;
using namespace std::chrono_literals;

namespace {

using CallNoticesTest = CallScreenStateTest;

// The notice goes 8 s after it showed; a new one restarts the wait.
TEST_F(CallNoticesTest, TheCallNoticeClearsItselfEightSecondsAfterItLastChanged) {
  show({activeCall()});
  container.readNotifier(callNoticeProvider).setState(CallNoticeState{InCallNotice::featureFailed, {}, {}, {}});
  tarn::test::drainEvents();
  EXPECT_EQ(screen.notices()->noticeText(), QStringLiteral("The action did not work. Try again."));
  clock.advance(5s);
  tarn::test::drainEvents();
  container.readNotifier(callNoticeProvider)
      .setState(CallNoticeState{InCallNotice::unsupported, std::nullopt, QStringLiteral("VELK-CONF-FORBIDDEN"), {}});
  tarn::test::drainEvents();
  EXPECT_EQ(screen.notices()->noticeText(), "app.call_problem.not_allowed");
  clock.advance(5s);
  tarn::test::drainEvents();
  EXPECT_FALSE(screen.notices()->noticeText().isEmpty());
  clock.advance(3s);
  tarn::test::drainEvents();
  EXPECT_TRUE(screen.notices()->noticeText().isEmpty());
}

// Recording from the more menu: the entry is on while the server records, the pause entry
// only then, and the banner says which.
TEST_F(CallNoticesTest, RecordingFromTheMoreMenuAndItsBanner) {
  features->offered.insert(CallFeature::record);
  show({activeCall()});
  const auto menu = [&] {
    screen.controls()->press(QStringLiteral("call-more"));
    QStringList out;
    for (const CallUiRow& r :
         static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->rowsObject())->items())
      out << r.key + (r.selected ? QStringLiteral("*") : QString());
    return out;
  };
  EXPECT_EQ(menu(), (QStringList{"call-transfer", "call-record", "call-park"}));
  EXPECT_EQ(screen.notices()->recordingBanner(), "");
  EXPECT_EQ(screen.notices()->recordingLine(), "");
  screen.sheets()->chooseRow(QStringLiteral("call-record"));
  tarn::test::drainEvents();
  EXPECT_EQ(screen.sheets()->sheet(), "");
  EXPECT_EQ(screen.notices()->recordingBanner(), "app.call.recording_banner");
  // The line over the caller, in the call texts' words.
  EXPECT_EQ(screen.notices()->recordingLine(), "Recording");
  EXPECT_FALSE(screen.notices()->recordingPaused());
  EXPECT_EQ(menu(), (QStringList{"call-transfer", "call-record*", "call-record-pause", "call-park"}));
  screen.sheets()->chooseRow(QStringLiteral("call-record-pause"));
  tarn::test::drainEvents();
  EXPECT_EQ(screen.notices()->recordingBanner(), "app.call.recording_banner_paused");
  EXPECT_TRUE(screen.notices()->recordingPaused());
  EXPECT_NE(screen.notices()->recordingLine(), "");
  EXPECT_EQ(menu(), (QStringList{"call-transfer", "call-record*", "call-record-pause*", "call-park"}));
  screen.sheets()->chooseRow(QStringLiteral("call-record"));
  tarn::test::drainEvents();
  EXPECT_EQ(screen.notices()->recordingBanner(), "");
  EXPECT_EQ(screen.notices()->recordingLine(), "");
  EXPECT_EQ(features->asked, (QStringList{"record call-1", "pause call-1", "record call-1"}));
}

}  // namespace
