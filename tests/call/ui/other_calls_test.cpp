// The calls beside the shown one: the waiting ones first, then the others with their time on
// hold; switching to one makes it the shown call.
#include "tests/call/ui/call_screen_fixture.h"

using namespace tarn::call;
using namespace tarn::call::ui;
using namespace tarn::call::ui::screen_test;
using namespace std::chrono_literals;

namespace {

using OtherCallsTest = CallScreenStateTest;

TEST_F(OtherCallsTest, OtherCallsAreListedWaitingFirst) {
  CallInfo shown = activeCall();
  CallInfo held = activeCall();
  held.id = QStringLiteral("call-0");
  held.state = CallState::held;
  held.remoteName.reset();
  held.remoteNumber = QStringLiteral("1007");
  CallInfo waiting = activeCall();
  waiting.id = QStringLiteral("call-2");
  waiting.state = CallState::incoming;
  waiting.direction = CallDirection::incoming;
  waiting.remoteName = QStringLiteral("<b>Eve</b>");
  show({held, shown, waiting});
  // The active call stays shown; the ringing one waits.
  EXPECT_EQ(screen.call()->callId(), "call-1");
  const auto* rows = static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.otherCalls()->rowsObject());
  ASSERT_EQ(rows->items().size(), 2);
  EXPECT_EQ(rows->items()[0].key, "waiting-call-2");
  EXPECT_EQ(rows->items()[0].label, "<b>Eve</b>");  // shown as plain text by the view
  EXPECT_TRUE(rows->items()[0].detail.endsWith(QStringLiteral("app.call_screen.calling_you")));
  EXPECT_EQ(rows->items()[1].key, "other-call-call-0");
  EXPECT_EQ(rows->items()[1].detail,
            QStringLiteral("On hold: ") + tarn::recents::formatPhoneNumber(QStringLiteral("1007")));
  // Once the hold start is known, the row counts the time on hold.
  container.readNotifier(heldSinceProvider)
      .setState(nextHeldSince({}, {held, shown, waiting}, clock.now().addSecs(-65)));
  tarn::test::drainEvents();
  EXPECT_EQ(rows->items()[1].detail, "app.call_screen.on_hold_for");
  const HeldSince since = container.read(heldSinceProvider);
  EXPECT_EQ(nextHeldSince(since, {held, shown, waiting}, clock.now()), since);  // the same key set: unchanged
  EXPECT_TRUE(nextHeldSince(since, {shown, waiting}, clock.now()).isEmpty());

  // Switching to the held call makes it the shown one.
  container.readNotifier(callFocusProvider).setState(QStringLiteral("call-0"));
  tarn::test::drainEvents();
  EXPECT_EQ(screen.call()->callId(), "call-0");
}

}  // namespace
