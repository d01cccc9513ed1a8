// The call screen's control buttons: they follow the call's state, and an audio output plugged
// in since the last call is offered by the next call screen.
#include "tests/call/ui/call_screen_fixture.h"

using namespace tarn::call;
using namespace tarn::call::ui;
using namespace tarn::call::ui::screen_test;
using namespace std::chrono_literals;

namespace {

using CallControlsTest = CallScreenStateTest;

TEST_F(CallControlsTest, ControlsFollowTheCallsState) {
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
  const auto* rows = static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.controls()->rowsObject());
  const CallUiRow hold = rows->items()[2];
  EXPECT_EQ(hold.label, "app.phone.resume");
  EXPECT_TRUE(hold.selected);
  EXPECT_TRUE(hold.busy);

  c.state = CallState::incoming;
  c.direction = CallDirection::incoming;
  c.holdPending.reset();
  show({c});
  EXPECT_TRUE(screen.call()->incoming());
  EXPECT_TRUE(controlKeys().isEmpty());
}

TEST_F(CallControlsTest, AnOutputPluggedInSinceTheLastCallIsOfferedByTheNextCallScreen) {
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
