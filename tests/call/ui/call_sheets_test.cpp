// The call screen's sheets: attended transfer, the in-call keypad, adding calls, parking and
// the audio outputs, each reaching the call-feature actions.
#include "tests/call/ui/call_screen_fixture.h"

using namespace tarn::call;
using namespace tarn::call::ui;
using namespace tarn::call::ui::screen_test;
using namespace std::chrono_literals;

namespace {

using CallSheetsTest = CallScreenStateTest;

// Each other call's button transfers the sheet's call to that call, after the sheet closed;
// a line without attended transfer shows the buttons off, and they do nothing.
TEST_F(CallSheetsTest, EachAttendedTransferButtonTransfersToItsOwnCall) {
  // Reads the open sheet's rows as keys, with " off" added to disabled ones. The static_cast
  // checks nothing at run time, so it has to name the model's real row type.
  const auto sheetRows = [this] {
    QStringList shown;
    for (const CallUiRow& r :
         static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->rowsObject())->items())
      shown << r.key + (r.enabled ? "" : " off");
    return shown;
  };
  // Both copies start with the id call-1 of the active call, so each needs its own id before it
  // can count as another call.
  CallInfo second = activeCall(), third = activeCall();
  second.id = QStringLiteral("call-2");
  second.state = CallState::held;
  third.id = QStringLiteral("call-3");
  third.state = CallState::held;
  third.remoteName = QStringLiteral("Cleo");
  show({activeCall(), second, third});

  // Without attended transfer on offer the rows are still listed, but disabled.
  features->offered = {CallFeature::blindTransfer};
  screen.sheets()->openSheet(QStringLiteral("transfer"));
  EXPECT_EQ(sheetRows(), (QStringList{"transfer-attended-call-2 off", "transfer-attended-call-3 off"}));
  // Choosing a disabled row must not even close the sheet; the count at the end of the test also
  // shows that it asked for nothing.
  screen.sheets()->chooseRow(QStringLiteral("transfer-attended-call-2"));
  EXPECT_EQ(screen.sheets()->sheet(), "transfer");
  screen.sheets()->closeSheet();

  features->offered = {CallFeature::blindTransfer, CallFeature::attendedTransfer};
  // The second row is chosen first, so a transfer that went to the first other call regardless of
  // the row would fail at once.
  for (const char* other : {"call-3", "call-2"}) {
    SCOPED_TRACE(other);
    screen.sheets()->openSheet(QStringLiteral("transfer"));
    EXPECT_EQ(sheetRows(), (QStringList{"transfer-attended-call-2", "transfer-attended-call-3"}));
    screen.sheets()->chooseRow(QStringLiteral("transfer-attended-") + QLatin1String(other));
    EXPECT_EQ(screen.sheets()->sheet(), "");
    // The sheet is already closed here, but the request is only looked for once the pending events
    // have run.
    tarn::test::drainEvents();
    EXPECT_EQ(features->asked.last(), QStringLiteral("attended call-1 ") + QLatin1String(other));
  }
  EXPECT_EQ(features->asked.size(), 2);
}

TEST_F(CallSheetsTest, InCallKeypadSendsEachKeyAndPlaysItsToneWhileKeyTonesAreOn) {
  show({activeCall()});
  screen.sheets()->openSheet(QStringLiteral("keypad"));
  EXPECT_EQ(screen.sheets()->sentDigits(), "");
  for (const char* key : {"1", "2", "#"}) screen.sheets()->sendKey(QString::fromLatin1(key), false);
  // The flag marks a long press. The digit sent is still "0", but its tone lasts 1000 instead of
  // 120.
  screen.sheets()->sendKey(QStringLiteral("0"), true);
  EXPECT_EQ(screen.sheets()->sentDigits(), "12#0");
  // Each entry is the key's low and high DTMF frequency and then the length: "1" is 697 and 1209
  // Hz, "#" is 941 and 1477 Hz.
  EXPECT_EQ(*keyTones, (QStringList{"697+1209 120", "697+1336 120", "941+1477 120", "941+1336 1000"}));

  // Reopened, the display starts empty; with key tones off the keys still go out, silently.
  screen.sheets()->closeSheet();
  screen.sheets()->openSheet(QStringLiteral("keypad"));
  EXPECT_EQ(screen.sheets()->sentDigits(), "");
  keyTones->clear();
  // Changed while the sheet is open, so the setting has to take effect on the very next key.
  container.readNotifier(tarn::core::keypadTonesProvider).setKeypadTones(false);
  screen.sheets()->sendKey(QStringLiteral("5"), false);
  EXPECT_EQ(screen.sheets()->sentDigits(), "5");
  EXPECT_TRUE(keyTones->isEmpty());

  // Without the keypad sheet a key neither sends nor sounds.
  container.readNotifier(tarn::core::keypadTonesProvider).setKeypadTones(true);
  // Key tones are on again at this point, so the silence checked below comes from the closed sheet
  // and not from the setting.
  screen.sheets()->closeSheet();
  screen.sheets()->sendKey(QStringLiteral("7"), false);
  EXPECT_TRUE(keyTones->isEmpty());
}

TEST_F(CallSheetsTest, AddSheetHandsTheTickedNumbersOnOnlyWhileTheLineIsReady) {
  show({activeCall()});
  screen.sheets()->openSheet(QStringLiteral("add"));
  screen.sheets()->setAddQuery(QStringLiteral("1002"));  // on the call already: nothing to tick
  EXPECT_TRUE(static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->rowsObject())->items().empty());
  // The blank is dropped: the row offered for "10 04" has the key of 1004.
  screen.sheets()->setAddQuery(QStringLiteral("10 04"));
  screen.sheets()->chooseRow(QStringLiteral("add-pick-1004"));
  screen.sheets()->setAddQuery(QStringLiteral("1005"));
  screen.sheets()->chooseRow(QStringLiteral("add-pick-1005"));
  // A new query does not clear earlier ticks, so 1004 still counts although the list now answers
  // 1005.
  EXPECT_EQ(screen.sheets()->addSelected(), 2);
  EXPECT_FALSE(screen.sheets()->lineReady());
  // While the line is not ready this does nothing: the sheet stays open and the ticks survive for
  // the second attempt below.
  screen.sheets()->addSelectedCalls();
  tarn::test::drainEvents();
  EXPECT_EQ(screen.sheets()->sheet(), "add");
  EXPECT_TRUE(features->asked.isEmpty());

  // Copies the current state and changes only the phase, so that the call being shown is still
  // there when the state is put back.
  PhoneState ready = container.read(phoneControllerProvider);
  ready.phase = tarn::types::PhoneSetup::ready;
  container.readNotifier(phoneControllerProvider).setState(ready);
  tarn::test::drainEvents();
  ASSERT_TRUE(screen.sheets()->lineReady());
  screen.sheets()->addSelectedCalls();
  tarn::test::drainEvents();
  EXPECT_EQ(screen.sheets()->sheet(), "");
  // The two ticks kept from the refused attempt go out together in one request.
  EXPECT_EQ(features->asked, QStringList{"add 1004=1004,1005=1005"});
}

TEST_F(CallSheetsTest, AddSheetListsTheLiveCallsOnlyWhenThereAreTwo) {
  // Gives key and label of the rows for calls already on the line, which are a separate model from
  // the numbers on offer.
  const auto onCall = [&] {
    QStringList keys;
    for (const CallUiRow& r :
         static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->addOnCallObject())->items())
      keys << r.key + u'/' + r.label;
    return keys;
  };
  show({activeCall()});
  screen.sheets()->openSheet(QStringLiteral("add"));
  EXPECT_TRUE(onCall().isEmpty());
  CallInfo held = activeCall();
  held.id = QStringLiteral("call-2");
  held.remoteName = QStringLiteral("Cleo");
  held.state = CallState::held;
  // Still ringing, so it must not be listed as live beside the active and the held call.
  CallInfo ringing = activeCall();
  ringing.id = QStringLiteral("call-3");
  ringing.state = CallState::ringing;
  show({activeCall(), held, ringing});
  EXPECT_EQ(onCall(), (QStringList{"add-on-call-1/Bob", "add-on-call-2/Cleo"}));
  // Neither a held colleague's number nor a caller already on the line is offered again.
  screen.sheets()->setAddQuery(QStringLiteral("1002"));
  EXPECT_TRUE(static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->rowsObject())->items().empty());
  screen.sheets()->closeSheet();
  // Closing the sheet empties this list even though both live calls go on.
  EXPECT_TRUE(onCall().isEmpty());
}

TEST_F(CallSheetsTest, ParkSheetParksAndShowsThePickupCode) {
  show({activeCall()});
  screen.sheets()->openSheet(QStringLiteral("more"));
  // The pointer is taken once and used again after the "more" sheet has given way to "park", so
  // both sheets must fill the same model object.
  const auto* rows = static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->rowsObject());
  QStringList keys;
  for (const CallUiRow& r : rows->items()) keys << r.key;
  EXPECT_EQ(keys, (QStringList{"call-transfer", "call-park"}));
  screen.sheets()->chooseRow(QStringLiteral("call-park"));
  EXPECT_EQ(screen.sheets()->sheet(), "park");
  // Stops the test unless all ten orbits are there, because the next line reads the row at index
  // 3.
  ASSERT_EQ(rows->items().size(), 10);
  EXPECT_EQ(rows->items()[3].label, QStringLiteral("app.call.park.slot"));
  screen.sheets()->chooseRow(QStringLiteral("park-slot-3"));
  tarn::test::drainEvents();
  EXPECT_EQ(features->asked, QStringList{"park call-1 3"});
  // The code shown is the park code for orbit 3: "*", the park digit "0", then the orbit.
  EXPECT_EQ(screen.notices()->parkedText(), QStringLiteral("Call parked on *03"));
  EXPECT_EQ(screen.notices()->pickupText(), QStringLiteral("app.call.parked_pickup"));
}

TEST_F(CallSheetsTest, AudioOutputsOfferTheMenuAndReportAFailedSwitch) {
  // One output (the desktop's default): no audio control.
  show({activeCall()});
  EXPECT_FALSE(controlKeys().contains(QStringLiteral("call-audio")));

  // Two outputs share the wired route, one with blanks around its name and one with a blank name;
  // the speaker has no name at all.
  outputs->listed = {{QStringLiteral("hs-1"), AudioRoute::wired, QStringLiteral(" Desk headset ")},
                     {QStringLiteral("hs-2"), AudioRoute::wired, QStringLiteral("  ")},
                     {QStringLiteral("spk"), AudioRoute::speaker, QString()}};
  outputs->current = QStringLiteral("hs-1");
  // Setting the fields above announces nothing by itself; the signal makes the screen take up the
  // new list.
  emit outputs->changed();
  ASSERT_TRUE(controlKeys().contains(QStringLiteral("call-audio")));
  const auto* controls = static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.controls()->rowsObject());
  // The row is known to exist from the assertion above, so this loop cannot pass merely by finding
  // no match.
  for (const CallUiRow& r : controls->items())
    if (r.key == u"call-audio") {
      EXPECT_EQ(r.label, QStringLiteral("Desk headset"));
    }

  screen.controls()->press(QStringLiteral("call-audio"));
  ASSERT_EQ(screen.sheets()->sheet(), "audio");
  const auto* rows = static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->rowsObject());
  QStringList keys, labels;
  for (const CallUiRow& r : rows->items()) {
    keys << r.key;
    // Packs label, detail and the mark of the current output into one text, so that a single
    // comparison covers all three.
    labels << r.label + u'|' + r.detail + u'|' + (r.selected ? u'x' : u'-');
  }
  // Wired outputs are numbered because there can be several; the lone speaker row has no number.
  EXPECT_EQ(keys, (QStringList{"route-wired-0", "route-wired-1", "route-speaker"}));
  // A named output shows its trimmed name with the kind as detail. Without a name the kind moves
  // up to the label and the detail stays empty.
  EXPECT_EQ(labels, (QStringList{"Desk headset|Headset|x", "Headset||-", "Speaker||-"}));

  outputs->fail = true;
  screen.sheets()->chooseRow(QStringLiteral("route-speaker"));
  tarn::test::drainEvents();
  // The sheet closes even though the switch fails. The output was asked for by its id, "spk", and
  // the failure is reported through the notice.
  EXPECT_EQ(screen.sheets()->sheet(), "");
  EXPECT_EQ(outputs->chosen, QStringList{"spk"});
  EXPECT_EQ(screen.notices()->noticeText(), QStringLiteral("Could not switch the audio output."));
}

}  // namespace
