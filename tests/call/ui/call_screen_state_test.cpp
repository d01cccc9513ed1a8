// The call screen's state object over a phone state fed by hand: the controls follow the call's
// state, the call notice shows a failed feature and clears itself, the keyboard and the
// transfer sheet reach the call-feature actions, and the other calls are listed.
#include "tests/call/ui/call_screen_fixture.h"

using namespace tarn::call;
using namespace tarn::call::ui;
using namespace tarn::call::ui::screen_test;
using namespace std::chrono_literals;

namespace {

TEST_F(CallScreenStateTest, ControlsFollowTheCallsState) {
  CallInfo c = activeCall();
  struct Case {
    CallState state;
    std::optional<bool> holdPending;
    QStringList keys;
  };
  const QStringList connected = {"call-mute", "call-keypad", "call-hold", "call-add", "call-more"};
  const QList<Case> cases = {
      {CallState::calling, std::nullopt, {"call-mute", "call-keypad"}},
      {CallState::active, std::nullopt, connected},
      {CallState::held, std::nullopt, connected},
      {CallState::active, true, connected},
  };
  for (const Case& k : cases) {
    c.state = k.state;
    c.held = k.state == CallState::held;
    c.holdPending = k.holdPending;
    show({c});
    EXPECT_EQ(controlKeys(), k.keys) << tarn::types::memberName(k.state).toStdString();
  }
  // Resume while a hold is pending: the "on" look and the busy ring.
  const auto* rows = static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.controlsObject());
  const CallUiRow hold = rows->items()[2];
  EXPECT_EQ(hold.label, "app.phone.resume");
  EXPECT_TRUE(hold.selected);
  EXPECT_TRUE(hold.busy);

  c.state = CallState::incoming;
  c.direction = CallDirection::incoming;
  c.holdPending.reset();
  show({c});
  EXPECT_TRUE(screen.incoming());
  EXPECT_TRUE(controlKeys().isEmpty());
}

TEST_F(CallScreenStateTest, TransferByKeyboardAndSheetAndItsFailureNotice) {
  show({activeCall()});
  // "t" opens the transfer sheet; the field keeps only what can be dialled.
  EXPECT_TRUE(screen.handleKey(QStringLiteral("t"), Qt::Key_T, 0, false));
  EXPECT_EQ(screen.sheets()->sheet(), "transfer");
  EXPECT_FALSE(screen.handleKey(QStringLiteral("m"), Qt::Key_M, 0, false));  // the sheet has the keys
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
  EXPECT_FALSE(screen.handleKey(QStringLiteral("t"), Qt::Key_T, Qt::ControlModifier, false));
  EXPECT_FALSE(screen.handleKey(QStringLiteral("t"), Qt::Key_T, 0, true));
  CallInfo ringing = activeCall();
  ringing.state = CallState::incoming;
  ringing.direction = CallDirection::incoming;
  show({ringing});
  EXPECT_FALSE(screen.handleKey(QStringLiteral("x"), Qt::Key_X, 0, false));
}

TEST_F(CallScreenStateTest, OtherCallsAreListedWaitingFirst) {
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
  EXPECT_EQ(screen.callId(), "call-1");
  const auto* rows = static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.otherCallsObject());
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
  EXPECT_EQ(screen.callId(), "call-0");
}

TEST_F(CallScreenStateTest, AnOutputPluggedInSinceTheLastCallIsOfferedByTheNextCallScreen) {
  show({activeCall()});
  EXPECT_FALSE(controlKeys().contains(QStringLiteral("call-audio")));
  outputs->plugged = QList<AudioOutputChoice>{{QStringLiteral("default"), AudioRoute::speaker, QString()},
                                              {QStringLiteral("hs-1"), AudioRoute::wired, QStringLiteral("Headset")}};
  // Nothing reads the system until a call screen starts.
  EXPECT_EQ(outputs->listed.size(), 1);
  CallScreenState next;
  next.setContainer(&container);
  next.setTimers(&clock);
  next.setClock(&clock);
  next.start();
  EXPECT_EQ(outputs->listed.size(), 2);
  EXPECT_TRUE(controlKeys().contains(QStringLiteral("call-audio")));
  next.end();
}

}  // namespace
