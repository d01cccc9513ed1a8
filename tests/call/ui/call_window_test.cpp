// The call screen in the whole app, in a real window (see call_window_fixture.h). The user types
// a number on the keypad, presses call and the call screen opens; the far end answers; mute, hold,
// the in-call keypad (the far end receives the tones), the add-call sheet and its notice, a blind
// transfer through the transfer sheet; then an incoming call answered from the incoming-call panel
// by keyboard, a second one answered from its waiting row (the first is held), and both hung up.
// Another run binds the call keys of its own at the server and uses them in a call.
// With two speakers on a private PulseAudio, the audio output menu moves the call to one; the
// park sheet parks the call and the screen says where to pick it up. The Sounds settings page
// chooses among the same speakers with the same picker, by pointer and keyboard.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-call-<step>-<light|dark>-<width>.png.
#include "tests/call/ui/call_window_fixture.h"

using namespace tarn::call::window_test;

namespace {

TEST_F(CallWindow, DialFromTheKeypadThenMuteHoldKeysTransferAndAnIncomingCallAnsweredByKeyboard) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  ASSERT_TRUE(waitUntil([&] { return !peer.requests(QStringLiteral("REGISTER")).empty(); }, 10s));

  // The keypad: the number typed key by key, then call.
  window->resize(1440, 900);
  click(QStringLiteral("shell-tab-keypad"));
  pressKeypad(QStringLiteral("dialer-key-"), QStringLiteral("1002"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("dialer-number")).remove(u' ') == "1002"; }))
      << textOf(QStringLiteral("dialer-number")).toStdString();
  click(QStringLiteral("dialer-call"));
  ASSERT_TRUE(at(QStringLiteral("/call")));
  ASSERT_TRUE(waitUntil([&] { return !invites.empty(); }, 15s));
  ASSERT_TRUE(callIs(CallState::ringing));
  EXPECT_EQ(textOf(QStringLiteral("call-party")), tarn::recents::formatPhoneNumber(QStringLiteral("1002")));
  screenshots(QStringLiteral("ringing"));

  // The far end answers with its own media.
  const QString outgoingId = *invites.front().header(u"call-id");
  farSessions.insert(outgoingId, runTask(farFactory.create({}), 10s));
  answerOffer(invites.front(), farSessions.value(outgoingId));
  ASSERT_TRUE(waitUntil([&] { return !peer.requests(QStringLiteral("ACK")).empty(); }, 10s));
  ASSERT_TRUE(callIs(CallState::active, 20s));
  ASSERT_TRUE(shown(QStringLiteral("call-timer")));
  ASSERT_TRUE(shown(QStringLiteral("call-quality")));
  // The microphone's level as it goes out, from the call's statistics.
  EXPECT_TRUE(shown(QStringLiteral("in-call-mic-meter")));
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* meter = item(QStringLiteral("mic-meter"));
    return meter && meter->property("valueText").toString().endsWith(u'%');
  }));
  screenshots(QStringLiteral("active"));

  // Mute by pointer (the meter empties at once), unmute by the call screen's key.
  click(QStringLiteral("call-mute"));
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && onlyCall()->muted; }));
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* fill = item(QStringLiteral("mic-meter-fill"));
    return fill && fill->width() == 0;
  }));
  screenshot(QStringLiteral("muted-light-1440"));
  key(Qt::Key_M);
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && !onlyCall()->muted; }));

  // Hold and resume: each a re-INVITE the far end answers.
  click(QStringLiteral("call-hold"));
  ASSERT_TRUE(callIs(CallState::held));
  EXPECT_TRUE(lastInvite->body().contains(QStringLiteral("a=sendonly")));
  screenshots(QStringLiteral("held"));
  click(QStringLiteral("call-hold"));
  ASSERT_TRUE(callIs(CallState::active));

  // The in-call keypad: the digits show and go out as tones the far end receives.
  click(QStringLiteral("call-keypad"));
  ASSERT_TRUE(shown(QStringLiteral("dtmf-sheet")));
  pressKeypad(QStringLiteral("dtmf-"), QStringLiteral("12#"));
  EXPECT_EQ(textOf(QStringLiteral("dtmf-display")), QStringLiteral("12#"));
  EXPECT_TRUE(waitUntil([&] { return gMediaWarnings.join(u'\n').contains(QStringLiteral("TELEPHONE-EVENT")); }, 10s))
      << gMediaWarnings.join(u'\n').toStdString();
  screenshots(QStringLiteral("keypad"));
  click(QStringLiteral("dtmf-close"));
  ASSERT_TRUE(gone(QStringLiteral("dtmf-sheet")));

  // The add-call sheet: a colleague and a typed number ticked and added, one after the other.
  click(QStringLiteral("call-add"));
  ASSERT_TRUE(shown(QStringLiteral("add-sheet")));
  ASSERT_TRUE(focused(QStringLiteral("add-search")));
  // The colleagues first (not the user, 201), filtered as the name is typed.
  ASSERT_TRUE(shown(QStringLiteral("add-pick-204")));
  EXPECT_TRUE(shown(QStringLiteral("add-pick-230")));
  EXPECT_FALSE(showsNow(QStringLiteral("add-pick-201")));
  screenshots(QStringLiteral("add-colleagues"));
  typeKeys(QStringLiteral("ann"));
  EXPECT_TRUE(gone(QStringLiteral("add-pick-204")));
  click(QStringLiteral("add-pick-230"));
  // Ticked, Anna stays on top while another number is typed and ticked.
  for (int i = 0; i < 3; ++i) key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("1004"));
  ASSERT_TRUE(shown(QStringLiteral("add-pick-230")));
  click(QStringLiteral("add-pick-1004"));
  screenshots(QStringLiteral("add"));
  click(QStringLiteral("add-go"));
  ASSERT_TRUE(gone(QStringLiteral("add-sheet")));
  // The call waits on hold while Anna is dialled; she is busy, which the call notice says, and
  // no ended-call toast tells it again.
  ASSERT_TRUE(waitUntil([&] { return callOf(outgoingId) && callOf(outgoingId)->state == CallState::held; }, 15s));
  ASSERT_TRUE(waitUntil([&] { return invites.back().requestUri().startsWith(QStringLiteral("sip:230@")); }, 15s));
  peer.reply(replyTo(invites.back(), 486, QStringLiteral("Busy Here")));
  ASSERT_TRUE(
      waitUntil([&] { return noticeText(QStringLiteral("call-notice")) == QStringLiteral("Anna Berg is busy"); }, 15s))
      << noticeText(QStringLiteral("call-notice")).toStdString();
  EXPECT_FALSE(showsNow(QStringLiteral("tarn-toast")));
  screenshot(QStringLiteral("notice-light-1440"));
  screenshots(QStringLiteral("add-missed"));
  // Then the typed number, who declines; nobody joined, so the call that waited comes back.
  ASSERT_TRUE(waitUntil([&] { return invites.back().requestUri().startsWith(QStringLiteral("sip:1004@")); }, 15s));
  peer.reply(replyTo(invites.back(), 603, QStringLiteral("Decline")));
  ASSERT_TRUE(waitUntil(
      [&] { return noticeText(QStringLiteral("call-notice")) == QStringLiteral("1004 declined the call"); }, 15s))
      << noticeText(QStringLiteral("call-notice")).toStdString();
  EXPECT_FALSE(showsNow(QStringLiteral("tarn-toast")));
  ASSERT_TRUE(callIs(CallState::active));

  // Blind transfer through the more menu's transfer sheet: a REFER to the typed number.
  click(QStringLiteral("call-more"));
  ASSERT_TRUE(shown(QStringLiteral("call-more-sheet")));
  click(QStringLiteral("call-transfer"));
  ASSERT_TRUE(shown(QStringLiteral("transfer-sheet")));
  ASSERT_TRUE(focused(QStringLiteral("transfer-target")));
  typeKeys(QStringLiteral("1-003"));
  EXPECT_EQ(textOf(QStringLiteral("transfer-target")), QStringLiteral("1003"));
  screenshots(QStringLiteral("transfer"));
  click(QStringLiteral("transfer-blind"));
  ASSERT_TRUE(waitUntil([&] { return refer.has_value(); }, 10s));
  EXPECT_TRUE(refer->header(u"refer-to")->contains(QStringLiteral("1003")))
      << refer->header(u"refer-to")->toStdString();
  // The transferred call ends here and the app goes home.
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 20s));
  ASSERT_TRUE(at(QStringLiteral("/home")));

  // An incoming call: the panel, a stray "x" declines nothing, Tab to answer and Return.
  const QString kim = QStringLiteral("\"Kim Park\" <sip:1005@pbx.demo.test>;tag=kimtag");
  const QString callId = QStringLiteral("in-1@far");
  ASSERT_TRUE(callIn(callId, kim));
  ASSERT_TRUE(at(QStringLiteral("/call")));
  ASSERT_TRUE(shown(QStringLiteral("incoming-panel")));
  EXPECT_EQ(textOf(QStringLiteral("call-party")), QStringLiteral("Kim Park"));
  screenshots(QStringLiteral("incoming"));
  key(Qt::Key_X);
  // A decline would end the call before the answer below reaches the far end.
  ASSERT_TRUE(callIs(CallState::incoming));
  ASSERT_TRUE(tabTo(QStringLiteral("call-answer"))) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(acknowledge(callId, kim));
  ASSERT_TRUE(callIs(CallState::active, 20s));
  ASSERT_TRUE(gone(QStringLiteral("incoming-panel")));
  screenshots(QStringLiteral("answered"));

  // A second call rings in: it waits in its row; "hold and answer" holds the first.
  const QString lee = QStringLiteral("\"Lee Ray\" <sip:1006@pbx.demo.test>;tag=leetag");
  const QString secondId = QStringLiteral("in-2@far");
  ASSERT_TRUE(callIn(secondId, lee));
  ASSERT_TRUE(shown(QStringLiteral("waiting-") + secondId));
  EXPECT_EQ(textOf(QStringLiteral("call-party")), QStringLiteral("Kim Park"));
  screenshots(QStringLiteral("waiting"));
  click(QStringLiteral("waiting-hold-answer-") + secondId);
  ASSERT_TRUE(acknowledge(secondId, lee));
  ASSERT_TRUE(waitUntil([&] { return callOf(callId) && callOf(callId)->state == CallState::held; }, 15s));
  ASSERT_TRUE(waitUntil([&] { return callOf(secondId) && callOf(secondId)->state == CallState::active; }, 20s));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("call-party")) == QStringLiteral("Lee Ray"); }));
  ASSERT_TRUE(shown(QStringLiteral("other-call-") + callId));
  screenshots(QStringLiteral("two-calls"));
  // With two live calls the add sheet lists both, each with its end button.
  click(QStringLiteral("call-add"));
  ASSERT_TRUE(shown(QStringLiteral("add-on-") + callId));
  ASSERT_TRUE(shown(QStringLiteral("add-on-") + secondId));
  screenshots(QStringLiteral("add-on-call"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("add-sheet")));

  // Minimised, the calls go on behind a card on the home screen that brings them back.
  click(QStringLiteral("call-minimize"));
  ASSERT_TRUE(at(QStringLiteral("/home")));
  ASSERT_TRUE(shown(QStringLiteral("call-ongoing-overlay")));
  EXPECT_EQ(textOf(QStringLiteral("call-ongoing-overlay-name")), QStringLiteral("Lee Ray"));
  ASSERT_TRUE(shown(QStringLiteral("call-ongoing-overlay-timer")));
  screenshots(QStringLiteral("minimised"));
  click(QStringLiteral("call-ongoing-overlay-name"));
  ASSERT_TRUE(at(QStringLiteral("/call")));
  ASSERT_TRUE(gone(QStringLiteral("call-ongoing-overlay")));

  // The second call ends; the held one is shown again, and hung up in its turn.
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return !callOf(secondId); }, 10s));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("call-party")) == QStringLiteral("Kim Park"); }));
  // Hang up.
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return !peer.requests(QStringLiteral("BYE")).empty(); }, 10s));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
  ASSERT_TRUE(at(QStringLiteral("/home")));
}

// While the app is locked a call from an unknown number gets the window for the call screen
// alone: the incoming-call panel, answered by keyboard, then the running call hung up by
// pointer; the shell never shows, and the lock screen is back once the call is over. A second
// call is declined by pointer.
// A call to an outside number offers no video: the camera control says why by tooltip and toast,
// and neither a tap nor the video key changes the call. A colleague's call takes the camera
// after the check, and a refused camera is explained in a dialog that the keyboard closes.
TEST_F(CallWindow, AnOutsideCallsCameraSaysWhyAndARefusedCameraIsExplained) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  window->resize(1440, 900);
  QString id;
  ASSERT_NO_FATAL_FAILURE(callAnswered(QStringLiteral("+4930123456"), &id));
  const QString reason = QStringLiteral("Video is available in calls with colleagues");
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("call-video"))->property("reason").toString() == reason; }));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item(QStringLiteral("call-video")));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->text(QAccessible::Name).endsWith(reason)) << a->text(QAccessible::Name).toStdString();
  const size_t invitesBefore = invites.size();
  click(QStringLiteral("call-video"));
  ASSERT_TRUE(waitUntil([&] { return toastKey() == QStringLiteral("call-video-external"); }));
  EXPECT_EQ(textOf(QStringLiteral("tarn-toast-message")), reason);
  screenshots(QStringLiteral("camera-external"));
  ASSERT_TRUE(waitUntil([&] { return toastKey().isEmpty(); }, 15s));  // the toast's own time
  key(Qt::Key_V);
  ASSERT_TRUE(waitUntil([&] { return toastKey() == QStringLiteral("call-video-external"); }))
      << toastKey().toStdString() << " " << focusName().toStdString();
  EXPECT_EQ(invites.size(), invitesBefore);
  EXPECT_FALSE(onlyCall()->video);
  EXPECT_FALSE(onlyCall()->videoPending.has_value());
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));

  // A colleague's extension: video is offered, but this computer refuses the camera.
  auto& hub = tarn::platform::ChannelHub::instance();
  hub.setMethodHandler(
      QString::fromLatin1(tarn::call::kPermissionsChannel),
      [](const QString&, const QVariant&) -> QCoro::Task<QVariant> { co_return QStringLiteral("denied"); });
  invites.clear();
  ASSERT_NO_FATAL_FAILURE(callAnswered(QStringLiteral("1002"), &id));
  EXPECT_EQ(item(QStringLiteral("call-video"))->property("reason").toString(), QString());
  const size_t colleagueInvites = invites.size();
  key(Qt::Key_V);
  ASSERT_TRUE(shown(QStringLiteral("camera-permission-dialog")));
  ASSERT_TRUE(focused(QStringLiteral("camera-permission-close"))) << focusName().toStdString();
  EXPECT_TRUE(shown(QStringLiteral("camera-permission-settings")));
  screenshots(QStringLiteral("camera-denied"));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("camera-permission-dialog")));
  EXPECT_EQ(invites.size(), colleagueInvites);
  EXPECT_FALSE(onlyCall()->video);
  hub.setMethodHandler(QString::fromLatin1(tarn::call::kPermissionsChannel), {});
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
}

TEST_F(CallWindow, ACallAnsweredOnAComputerWithoutAMicrophoneConnectsAndTheScreenSaysSo) {
  ourMedia.testMicrophone = tarn::platform::media::EngineOptions::TestMicrophone::missing;
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  const QString from = QStringLiteral("\"Bob\" <sip:1002@pbx.demo.test>;tag=bobtag");
  const QString callId = QStringLiteral("no-mic-1@far");
  ASSERT_TRUE(callIn(callId, from));
  ASSERT_TRUE(shown(QStringLiteral("incoming-panel")));
  EXPECT_FALSE(showsNow(QStringLiteral("call-no-microphone")));
  click(QStringLiteral("call-answer"));
  ASSERT_TRUE(acknowledge(callId, from));
  ASSERT_TRUE(callIs(CallState::active, 20s));
  ASSERT_TRUE(waitUntil([&] { return showsNow(QStringLiteral("call-no-microphone")); }));
  EXPECT_EQ(textOf(QStringLiteral("call-no-microphone")).toStdString(), "The microphone cannot be used.");
  EXPECT_EQ(accessibleName(QStringLiteral("call-no-microphone")).toStdString(), "The microphone cannot be used.");
  screenshots(QStringLiteral("no-microphone"));
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 20s));
}

TEST_F(CallWindow, WhileLockedARingingCallFromAStrangerShowsOnlyTheIncomingPanel) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  tarn::shell::AppLockView* lock = tarn::shell::AppLockView::instance();
  ASSERT_NE(lock, nullptr);
  runTask(lock->controller().setEnabled(true));
  runTask(lock->controller().setTimeout(tarn::types::AppLockTimeout::immediately));
  // Minimised and back: the app was away.
  auto& lifecycle = tarn::platform::AppLifecycleHub::instance();
  window->showMinimized();
  ASSERT_TRUE(waitUntil([&] { return lifecycle.current() == tarn::platform::AppLifecycle::hidden; }));
  window->showNormal();
  ASSERT_TRUE(waitUntil([&] { return lifecycle.current() == tarn::platform::AppLifecycle::resumed; }));
  window->requestActivate();
  ASSERT_TRUE(tarn::test::waitActive(window));
  const auto shellHidden = [&] { return !showsNow(QStringLiteral("app-root")); };
  const auto inLockedCall = [&](const QString& name) {
    for (QQuickItem* p = item(name); p; p = p->parentItem())
      if (p->objectName() == u"app-lock-call") return true;
    return false;
  };
  ASSERT_TRUE(shown(QStringLiteral("app-lock-screen")));
  ASSERT_TRUE(shellHidden());

  const QString stranger = QStringLiteral("<sip:5550199@pbx.demo.test>;tag=strangertag");
  const QString callId = QStringLiteral("locked-in-1@far");
  ASSERT_TRUE(callIn(callId, stranger));
  ASSERT_TRUE(inLockedCall(QStringLiteral("incoming-panel")));
  EXPECT_TRUE(gone(QStringLiteral("app-lock-screen")));
  EXPECT_TRUE(shellHidden());
  EXPECT_TRUE(lock->locked());
  screenshots(QStringLiteral("locked-incoming"));
  ASSERT_TRUE(tabTo(QStringLiteral("call-answer"))) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(acknowledge(callId, stranger));
  ASSERT_TRUE(callIs(CallState::active, 20s));
  ASSERT_TRUE(inLockedCall(QStringLiteral("call-hangup")));
  EXPECT_TRUE(shellHidden());
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 20s));
  ASSERT_TRUE(shown(QStringLiteral("app-lock-screen")));
  EXPECT_TRUE(shellHidden());
  EXPECT_TRUE(lock->locked());

  const QString secondId = QStringLiteral("locked-in-2@far");
  ASSERT_TRUE(callIn(secondId, stranger));
  ASSERT_TRUE(inLockedCall(QStringLiteral("call-decline")));
  click(QStringLiteral("call-decline"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 20s));
  ASSERT_TRUE(shown(QStringLiteral("app-lock-screen")));
  EXPECT_TRUE(shellHidden());
  EXPECT_TRUE(lock->locked());
}

TEST_F(CallWindow, TheUsersOwnCallKeysWorkInACall) {
  // Mute on "q" (so "m" no longer mutes), hold on "j", the keypad's 5 sent by "p".
  server.setState(QJsonObject{
      {"shortcuts.bindings", QJsonObject{{"mute", "q"}, {"hold", "j"}, {"dtmf:5", "p"}, {"theme", "dark"}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  window->resize(1440, 900);
  click(QStringLiteral("shell-tab-keypad"));
  pressKeypad(QStringLiteral("dialer-key-"), QStringLiteral("1002"));
  click(QStringLiteral("dialer-call"));
  ASSERT_TRUE(at(QStringLiteral("/call")));
  ASSERT_TRUE(waitUntil([&] { return !invites.empty(); }, 15s));
  const QString id = *invites.front().header(u"call-id");
  farSessions.insert(id, runTask(farFactory.create({}), 10s));
  answerOffer(invites.front(), farSessions.value(id));
  ASSERT_TRUE(callIs(CallState::active, 20s));
  ASSERT_TRUE(shown(QStringLiteral("call-timer")));

  key(Qt::Key_Q);
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && onlyCall()->muted; }));
  key(Qt::Key_Q);
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && !onlyCall()->muted; }));
  key(Qt::Key_M);
  key(Qt::Key_J);
  ASSERT_TRUE(callIs(CallState::held));
  // A mute by "m" would have come before the hold that the next key made.
  EXPECT_FALSE(onlyCall()->muted);
  // The key acts on an active call only: the held call is resumed by its button (a resume by the
  // key would make that press hold it again).
  key(Qt::Key_J);
  EXPECT_EQ(onlyCall()->state, CallState::held);
  click(QStringLiteral("call-hold"));
  ASSERT_TRUE(callIs(CallState::active));
  // The 5 key sends nothing now; "p" sends the 5 tone, which the far end receives.
  gMediaWarnings.clear();
  key(Qt::Key_5);
  key(Qt::Key_P);
  EXPECT_TRUE(waitUntil([&] { return gMediaWarnings.join(u'\n').contains(QStringLiteral("TELEPHONE-EVENT")); }, 10s))
      << gMediaWarnings.join(u'\n').toStdString();
  // A tone sent after them on the same sender comes last: the far end then has had every tone
  // the keys sent, one 5 only.
  runTask(phone().actions().sendDtmf(onlyCall()->id, QStringLiteral("1")), 10s);
  const auto heard = [&] { return farSessions.value(id)->peerConnection()->dtmf().receivedTelephoneEvents(); };
  EXPECT_TRUE(waitUntil([&] { return heard().contains(1); }, 10s));
  EXPECT_EQ(heard(), (QList<int>{5, 1}));
  screenshots(QStringLiteral("own-keys"));

  // The far end mutes: the pill says so. Then the call joins a conference room, whose roster
  // lists the other members (one named after its colleague, one held, one muted) instead.
  peer.reply(farRequest(invites.front(), "INFO", 2, QStringLiteral(R"({"event":"media-state","muted":true})"),
                        QStringLiteral("application/vnd.radaror.media-state+json")));
  ASSERT_TRUE(shown(QStringLiteral("call-remote-muted")));
  EXPECT_FALSE(showsNow(QStringLiteral("call-room-roster")));
  const QString room = QStringLiteral(R"({"event":"room","room":"conf-7","seq":1,"self":["m0"],"members":[
      {"id":"m0","name":"Demo User","number":"201"},
      {"id":"m1","name":"230","number":"230"},
      {"id":"m2","name":"Lee Ray","number":"1006","held":true,"muted":true},
      {"id":"m3","name":"Kim Park","number":"1005","mic_muted":true}]})");
  peer.reply(farRequest(invites.front(), "INFO", 3, room, QStringLiteral("application/vnd.radaror.room+json")));
  ASSERT_TRUE(shown(QStringLiteral("call-room-roster")));
  ASSERT_TRUE(shown(QStringLiteral("call-room-member-m1")));
  EXPECT_FALSE(showsNow(QStringLiteral("call-room-member-m0")));
  EXPECT_EQ(item(QStringLiteral("call-room-roster"))->property("count").toInt(), 3);
  EXPECT_EQ(item(QStringLiteral("call-room-member-m1"))->property("label").toString(), QStringLiteral("Anna Berg"));
  EXPECT_TRUE(shown(QStringLiteral("call-room-member-held-m2")));
  EXPECT_FALSE(showsNow(QStringLiteral("call-room-member-muted-m2")));
  EXPECT_TRUE(shown(QStringLiteral("call-room-member-muted-m3")));
  EXPECT_TRUE(gone(QStringLiteral("call-remote-muted")));
  screenshots(QStringLiteral("conference-roster"));

  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
}

TEST_F(CallWindow, TheAddSheetFindsContactsAndItsKeypadPicksUpAParkedCall) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  window->resize(1440, 900);
  QString first;
  ASSERT_NO_FATAL_FAILURE(callAnswered(QStringLiteral("1002"), &first));

  // The contacts tab: the personal and the company book together, by name.
  click(QStringLiteral("call-add"));
  ASSERT_TRUE(shown(QStringLiteral("add-sheet")));
  click(QStringLiteral("add-tab-contacts"));
  ASSERT_TRUE(shown(QStringLiteral("add-pick-+41 79 000 40 40")));  // Pat, personal
  ASSERT_TRUE(shown(QStringLiteral("add-pick-+41 44 000 20 20")));  // Dana, company
  EXPECT_FALSE(showsNow(QStringLiteral("add-pick-204")));           // a colleague
  EXPECT_LT(item(QStringLiteral("add-pick-+41 44 000 20 20"))->mapToScene({0, 0}).y(),
            item(QStringLiteral("add-pick-+41 79 000 40 40"))->mapToScene({0, 0}).y());
  screenshots(QStringLiteral("add-contacts"));
  // Searched as typed (the books are asked once typing rests); the tick is kept across tabs.
  clickAndType(QStringLiteral("add-search"), QStringLiteral("qu"));
  ASSERT_TRUE(gone(QStringLiteral("add-pick-+41 44 000 20 20")));
  ASSERT_TRUE(shown(QStringLiteral("add-pick-+41 44 000 30 30")));  // Quinn
  ASSERT_TRUE(tabTo(QStringLiteral("add-pick-+41 44 000 30 30"))) << focusName().toStdString();
  key(Qt::Key_Space);
  EXPECT_EQ(item(QStringLiteral("add-go"))->property("label").toString(), QStringLiteral("Add 1"));
  click(QStringLiteral("add-tab-colleagues"));
  ASSERT_TRUE(shown(QStringLiteral("add-pick-+41 44 000 30 30")));
  screenshots(QStringLiteral("add-contacts-ticked"));

  // The keypad: a parked call's pick-up code, typed; the call in progress goes on hold first.
  click(QStringLiteral("add-keypad"));
  ASSERT_TRUE(shown(QStringLiteral("add-keypad-sheet")));
  click(QStringLiteral("add-key-*"));
  typeKeys(QStringLiteral("13"));
  EXPECT_EQ(textOf(QStringLiteral("add-keypad-number")), QStringLiteral("*13"));
  screenshots(QStringLiteral("add-keypad-unpark"));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("add-keypad-sheet")));
  ASSERT_TRUE(waitUntil([&] { return callOf(first) && callOf(first)->state == CallState::held; }, 15s));
  ASSERT_TRUE(waitUntil([&] { return invites.size() >= 3; }, 15s));  // the hold, then the pick-up
  EXPECT_TRUE(invites.back().requestUri().startsWith(QStringLiteral("sip:*13@")))
      << invites.back().requestUri().toStdString();
  peer.reply(replyTo(invites.back(), 486, QStringLiteral("Busy Here")));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.size() == 1; }, 15s));
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
}

// In a call, the add-call keypad's unpark sheet by keyboard offers only the orbits in use, with
// the server's codes; the call in progress is held and the chosen orbit's code dialled.
TEST_F(CallWindow, TheAddCallKeypadPicksUpAParkedCallByItsOrbit) {
  server.setState(QJsonObject{{"calls.parked", QJsonArray{QJsonObject{{"orbit", 2}, {"parker", "Sam"}}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  window->resize(1440, 900);
  QString first;
  ASSERT_NO_FATAL_FAILURE(callAnswered(QStringLiteral("1002"), &first));
  click(QStringLiteral("call-add"));
  ASSERT_TRUE(shown(QStringLiteral("add-sheet")));
  click(QStringLiteral("add-keypad"));
  ASSERT_TRUE(shown(QStringLiteral("add-keypad-sheet")));
  ASSERT_TRUE(tabTo(QStringLiteral("add-keypad-unpark"), 30)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("unpark-sheet")));
  ASSERT_TRUE(shown(QStringLiteral("unpark-slot-2")));
  EXPECT_TRUE(gone(QStringLiteral("unpark-slot-1")));
  EXPECT_EQ(item(QStringLiteral("unpark-slot-2"))->property("label").toString(), QStringLiteral("Pick up *712"));
  screenshots(QStringLiteral("add-keypad-unpark-sheet"));
  const size_t before = invites.size();
  ASSERT_TRUE(tabTo(QStringLiteral("unpark-slot-2"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("unpark-sheet")));
  ASSERT_TRUE(waitUntil([&] { return callOf(first) && callOf(first)->state == CallState::held; }, 15s));
  // The call in progress is held (a re-INVITE), then the pick-up code is dialled.
  std::optional<SipMessage> pickUp;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (size_t i = before; i < invites.size(); ++i)
          if (invites[i].requestUri().startsWith(QStringLiteral("sip:*712@"))) pickUp = invites[i];
        return pickUp.has_value();
      },
      15s));
  peer.reply(replyTo(*pickUp, 486, QStringLiteral("Busy Here")));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.size() == 1; }, 15s));
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
}

// Without a call, the dial pad's unpark sheet: nothing parked says so; a parked call's orbit,
// chosen by pointer, is dialled by its pick-up code.
TEST_F(CallWindow, TheDialPadPicksUpAParkedCallByItsOrbit) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  window->resize(420, 860);
  click(QStringLiteral("shell-tab-keypad"));
  ASSERT_TRUE(shown(QStringLiteral("dialer-unpark")));
  click(QStringLiteral("dialer-unpark"));
  ASSERT_TRUE(shown(QStringLiteral("unpark-sheet")));
  ASSERT_TRUE(shown(QStringLiteral("unpark-none")));
  EXPECT_TRUE(gone(QStringLiteral("unpark-slot-0")));
  // The screenshots' resizes build the keypad anew (beside the recents when wide): open again.
  screenshots(QStringLiteral("unpark-none"));
  click(QStringLiteral("dialer-unpark"));
  ASSERT_TRUE(shown(QStringLiteral("unpark-none")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("unpark-sheet")));

  server.setState(QJsonObject{{"calls.parked", QJsonArray{QJsonObject{{"orbit", 2}, {"parker", "Sam"}}}}});
  click(QStringLiteral("dialer-unpark"));
  ASSERT_TRUE(shown(QStringLiteral("unpark-slot-2")));
  ASSERT_TRUE(gone(QStringLiteral("unpark-none")));
  screenshots(QStringLiteral("unpark"));
  click(QStringLiteral("dialer-unpark"));
  click(QStringLiteral("unpark-slot-2"));
  ASSERT_TRUE(gone(QStringLiteral("unpark-sheet")));
  ASSERT_TRUE(waitUntil([&] { return !invites.empty(); }, 15s));
  EXPECT_TRUE(invites.back().requestUri().startsWith(QStringLiteral("sip:*712@")))
      << invites.back().requestUri().toStdString();
  peer.reply(replyTo(invites.back(), 486, QStringLiteral("Busy Here")));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 15s));
}

// The keypad page follows the phone's phase in place (its call button off while the phone is
// idle, provisioning or failed, and a refresh then says why); its pull to refresh, by pointer
// and by F5, narrow and wide: the line registers again at the far end and a toast tells how the
// active line came out. A ringing call's avatar pulses on the incoming-call panel.
TEST_F(CallWindow, TheKeypadsPullToRefreshRegistersTheLineAgainAndARingingAvatarPulses) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(
      waitUntil([&] { return phone().state().registration.state == tarn::call::RegistrationState::registered; }, 20s));
  const auto registers = [&] {
    return std::count_if(peer.received.begin(), peer.received.end(),
                         [](const SipMessage& m) { return m.isRequest() && m.method() == u"REGISTER"; });
  };
  const QString registered = QStringLiteral("The line is registered.");
  // The keypad follows the phone's phase in place: its call button is off until the phone is
  // set up, and a refresh meanwhile says why: not ready yet, or what the set-up failed on.
  window->resize(420, 860);
  click(QStringLiteral("shell-tab-keypad"));
  click(QStringLiteral("dialer-key-5"));
  const tarn::call::PhoneState ready = phone().state();
  const auto callEnabled = [&] { return item(QStringLiteral("dialer-call"))->property("enabled").toBool(); };
  ASSERT_TRUE(waitUntil(callEnabled));
  // The same button throughout: the page is never built anew for a phase.
  const QPointer<QQuickItem> callButton = item(QStringLiteral("dialer-call"));
  const struct Phase {
    const char* name;
    tarn::types::PhoneSetup phase;
    std::optional<tarn::types::SipSetupFailureKind> failure;
    const char* refreshed;
  } phases[] = {
      // Each toast differs from the one before, so every wait sees its own.
      {"idle", tarn::types::PhoneSetup::idle, std::nullopt, "The line could not register: the phone is not set up yet"},
      {"failed", tarn::types::PhoneSetup::error, tarn::types::SipSetupFailureKind::noExtension,
       "The line could not register: Your account has no extension yet. Ask your administrator."},
      {"provisioning", tarn::types::PhoneSetup::provisioning, std::nullopt,
       "The line could not register: the phone is not set up yet"},
  };
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.name);
    tarn::call::PhoneState s = ready;
    s.phase = p.phase;
    s.setupFailure = p.failure;
    s.registration = tarn::call::RegistrationStatus{};
    phone().setState(s);
    ASSERT_TRUE(waitUntil([&] { return !callEnabled(); }));
    key(Qt::Key_F5);
    QStringList toasts;
    ASSERT_TRUE(waitUntil(
        [&] {
          const QString t = textOf(QStringLiteral("tarn-toast-message"));
          if (!t.isEmpty() && !toasts.contains(t)) toasts << t;
          return t == QString::fromUtf8(p.refreshed);
        },
        10s))
        << toasts.join(u'|').toStdString();
  }
  // Back to ready: the same button turns on again.
  phone().setState(ready);
  ASSERT_TRUE(waitUntil(callEnabled));
  EXPECT_EQ(item(QStringLiteral("dialer-call")), callButton.data());
  click(QStringLiteral("dialer-backspace"));
  // Once the readiness checks have run, each line refresh runs them again (with nothing to fix,
  // a registration change alone would not).
  tarn::platform::ProviderContainer& app = *tarn::platform::ViewModel::defaultContainer();
  runTask(app.readNotifier(tarn::notify::pushReadinessProvider).refresh(), 10s);
  ASSERT_EQ(tarn::notify::blockingIssueCount(app.read(tarn::notify::pushReadinessProvider)), 0);
  for (const int width : {420, 1440}) {
    SCOPED_TRACE(width);
    window->resize(width, 860);
    click(QStringLiteral("shell-tab-keypad"));
    ASSERT_TRUE(shown(QStringLiteral("keypad-refresh")));
    const auto before = registers();
    const int checked = readinessChecks;
    dragDown(QStringLiteral("keypad-scroll"), 40, 16);
    ASSERT_TRUE(waitUntil([&] { return registers() > before; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("tarn-toast-message")) == registered; }, 15s))
        << textOf(QStringLiteral("tarn-toast-message")).toStdString();
    EXPECT_EQ(toastKey(), "keypad-refresh-result");
    EXPECT_TRUE(waitUntil([&] { return readinessChecks > checked; }));
    screenshot(QStringLiteral("keypad-refresh-light-%1").arg(width));
    // By keyboard: F5 while the page shows.
    const auto again = registers();
    const int checkedAgain = readinessChecks;
    key(Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return registers() > again; }, 10s));
    EXPECT_TRUE(waitUntil([&] { return readinessChecks > checkedAgain; }, 15s));
  }

  const QString callId = QStringLiteral("in-ring@far");
  ASSERT_TRUE(callIn(callId, QStringLiteral("\"Kim Park\" <sip:1005@pbx.demo.test>;tag=kimtag")));
  ASSERT_TRUE(shown(QStringLiteral("incoming-panel")));
  QQuickItem* avatar = item(QStringLiteral("incoming-avatar"));
  ASSERT_NE(avatar, nullptr);
  EXPECT_TRUE(avatar->property("active").toBool());
  const qreal first = avatar->property("pulse").toReal();
  EXPECT_TRUE(waitUntil([&] { return avatar->property("pulse").toReal() != first; }, 5s));
  screenshots(QStringLiteral("incoming-pulse"));
  runTask(phone().actions().decline(callId), 10s);
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
}

// The audio output menu and the park sheet: with two speakers on the system (a private
// PulseAudio with two null sinks) the menu lists them and a choice by pointer is kept for the
// call; the park sheet, reached by keyboard through the more menu, parks the call on an orbit:
// the far end gets the REFER to the orbit's code and the screen says where to pick it up.
// The Sounds page's audio output row, from the settings menu, with the call sheet's picker:
// with two speakers on the system it names the kind in use and opens the picker; a choice by
// pointer switches the output the calls use and closes the sheet; by keyboard the picker opens
// on the output in use, the arrows move to another and Return takes it; Esc leaves it as it was.
TEST_F(CallWindow, TheSoundsPageChoosesTheCallAudioOutputByPointerAndKeyboard) {
  tarn::test::PulseSinks pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.why();
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  click(QStringLiteral("shell-settings"));
  click(QStringLiteral("shell-settings-open-sounds"));
  ASSERT_TRUE(at(QStringLiteral("/settings/sounds")));
  QQuickItem* row = item(QStringLiteral("settings-audio-output"));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->property("chevron").toBool());
  EXPECT_EQ(row->property("subtitle").toString(), "Speaker");  // the system's default output
  EXPECT_EQ(accessibleName(QStringLiteral("settings-audio-output")), "Audio output");
  const auto selected = [] {
    tarn::platform::ProviderContainer& c = *tarn::platform::ViewModel::defaultContainer();
    return c.read(tarn::call::ui::audioOutputSourceProvider)->selectedId().value_or(QString());
  };
  ASSERT_EQ(selected(), "default");

  // By pointer: the rows of the system's speakers, the second null sink chosen.
  click(QStringLiteral("settings-audio-output"));
  ASSERT_TRUE(steady(QStringLiteral("audio-output-picker")));
  QString two;
  QStringList routes;
  outputRows(window->contentItem(), routes, two);
  ASSERT_GE(routes.size(), 3) << routes.join(u',').toStdString();
  ASSERT_FALSE(two.isEmpty()) << routes.join(u',').toStdString();
  EXPECT_EQ(accessibleName(QStringLiteral("audio-output-picker")), "Audio output");
  EXPECT_EQ(accessibleName(two), "Two, Headset");
  screenshots(QStringLiteral("sounds-output"));
  click(two);
  ASSERT_TRUE(gone(QStringLiteral("audio-output-picker")));
  ASSERT_TRUE(waitUntil([&] { return selected() != u"default"; }));
  const QString twoId = selected();
  EXPECT_TRUE(waitUntil([&] { return row->property("subtitle").toString() == u"Headset"; }))
      << row->property("subtitle").toString().toStdString();

  // By keyboard: the picker opens on the output in use; Esc leaves it; Up and Return take the
  // row above.
  ASSERT_TRUE(tabTo(QStringLiteral("settings-audio-output"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(focused(two)) << focusName().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("audio-output-picker")));
  EXPECT_EQ(selected(), twoId);
  ASSERT_TRUE(focused(QStringLiteral("settings-audio-output"))) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(focused(two)) << focusName().toStdString();
  key(Qt::Key_Up);
  const QString above = focusName();
  ASSERT_TRUE(above.startsWith(u"route-") && above != two) << above.toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("audio-output-picker")));
  EXPECT_TRUE(waitUntil([&] { return selected() != twoId; })) << selected().toStdString();
}

TEST_F(CallWindow, TheAudioOutputMenuAndTheParkSheetByPointerAndKeyboard) {
  tarn::test::PulseSinks pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.why();
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  window->resize(420, 860);
  QString first;
  ASSERT_NO_FATAL_FAILURE(callAnswered(QStringLiteral("1002"), &first));

  // The speakers of the system, the default first; the second null sink chosen by pointer.
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("call-audio")); }, 10s));
  click(QStringLiteral("call-audio"));
  ASSERT_TRUE(shown(QStringLiteral("audio-output-sheet")));
  QStringList routes;
  QString two;
  outputRows(window->contentItem(), routes, two);
  ASSERT_GE(routes.size(), 3) << routes.join(u',').toStdString();
  ASSERT_FALSE(two.isEmpty()) << routes.join(u',').toStdString();
  // One picker, named for screen readers with the sheet's title and each output with its kind.
  EXPECT_EQ(accessibleName(QStringLiteral("audio-output-picker")), "Play call audio on");
  EXPECT_EQ(accessibleName(two), "Two, Headset");
  screenshots(QStringLiteral("audio-output"));
  click(two);
  ASSERT_TRUE(gone(QStringLiteral("audio-output-sheet")));
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("call-audio"))->property("label").toString() == u"Two"; }))
      << item(QStringLiteral("call-audio"))->property("label").toString().toStdString();
  EXPECT_EQ(onlyCall()->state, CallState::active);

  // The more menu and the park sheet by keyboard; the far end keeps the call until we leave.
  byeAfterRefer = false;
  ASSERT_TRUE(tabTo(QStringLiteral("call-more"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("call-more-sheet")));
  ASSERT_TRUE(tabTo(QStringLiteral("call-park"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("park-sheet")));
  screenshots(QStringLiteral("park"));
  ASSERT_TRUE(tabTo(QStringLiteral("park-slot-3"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("park-sheet")));
  ASSERT_TRUE(waitUntil([&] { return refer.has_value(); }, 10s));
  const QString code = refer->header(u"refer-to").value_or(QString());
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("call-parked")); }, 10s));
  const QString parked = textOf(QStringLiteral("call-parked"));
  EXPECT_FALSE(parked.isEmpty());
  EXPECT_TRUE(code.contains(parked.section(u' ', -1) + u'@')) << code.toStdString() << " / " << parked.toStdString();
  screenshots(QStringLiteral("parked"));
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
}

// The same road through a real Kamailio over secure WebSocket with SHA-256 digest: the device
// the stand-in server issues gets the proxy's password, and the far end is an engine of its own
// registered as 1002. Typed on the keypad and called, answered there; mute, hold (the far end
// sees itself held), the in-call keypad (the far end's media receives the telephone
// events), hang up; then the far end calls and the ringing panel is answered by keyboard, and
// the far end hangs up.

}  // namespace
