// The call screen in the whole app over a real Kamailio (see call_window_fixture.h): over secure
// WebSocket to a far end with its own engine; a blind and an attended transfer from the transfer
// sheet joining two such far ends; the in-call assistant's notes of the live captions; a
// colleague's voicemail and video call; and the camera prompt explaining a refused camera.
#include "tests/call/ui/call_window_fixture.h"

using namespace tarn::call::window_test;

namespace {

TEST_F(CallWindow, OnKamailioAKeypadCallAndAnIncomingCallAnsweredByKeyboard) {
  tarn::test::WssProxy proxy(QStringLiteral("SHA-256"));
  ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
  tarn::call::test::FarEnd far(proxy, QStringLiteral("1002"));
  ASSERT_TRUE(far.start()) << proxy.log().right(3000).toStdString();
  ASSERT_NO_FATAL_FAILURE(dialOnKamailio(proxy, QStringLiteral("1002")));
  const QString farId = far.seen.waitForCall();
  ASSERT_FALSE(farId.isEmpty()) << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(far.seen.reaches(farId, CallState::incoming));
  ASSERT_TRUE(callIs(CallState::ringing));
  runTask(far.engine.answer(farId), 10s);
  ASSERT_TRUE(far.seen.reaches(farId, CallState::active, 20s));
  ASSERT_TRUE(callIs(CallState::active, 20s));
  screenshots(QStringLiteral("kamailio-active"));

  click(QStringLiteral("call-mute"));
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && onlyCall()->muted; }));
  key(Qt::Key_M);
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && !onlyCall()->muted; }));
  click(QStringLiteral("call-hold"));
  ASSERT_TRUE(callIs(CallState::held));
  ASSERT_TRUE(waitUntil([&] { return far.seen.latest[farId].remoteHeld; }, 10s));
  screenshots(QStringLiteral("kamailio-held"));
  click(QStringLiteral("call-hold"));
  ASSERT_TRUE(callIs(CallState::active));
  ASSERT_TRUE(waitUntil([&] { return !far.seen.latest[farId].remoteHeld; }, 10s));

  gMediaWarnings.clear();
  click(QStringLiteral("call-keypad"));
  ASSERT_TRUE(shown(QStringLiteral("dtmf-sheet")));
  pressKeypad(QStringLiteral("dtmf-"), QStringLiteral("4#"));
  EXPECT_TRUE(waitUntil([&] { return gMediaWarnings.join(u'\n').contains(QStringLiteral("TELEPHONE-EVENT")); }, 10s))
      << gMediaWarnings.join(u'\n').toStdString();
  click(QStringLiteral("dtmf-close"));
  ASSERT_TRUE(gone(QStringLiteral("dtmf-sheet")));
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(far.seen.reaches(farId, CallState::ended, 10s));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));

  // The far end calls; the panel answers by keyboard only with its own control.
  const QString backId = runTask(far.engine.call(QStringLiteral("201")), 10s);
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && onlyCall()->state == CallState::incoming; }, 15s))
      << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(at(QStringLiteral("/call")));
  ASSERT_TRUE(shown(QStringLiteral("incoming-panel")));
  screenshots(QStringLiteral("kamailio-incoming"));
  ASSERT_TRUE(tabTo(QStringLiteral("call-answer"))) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(callIs(CallState::active, 20s));
  ASSERT_TRUE(far.seen.reaches(backId, CallState::active, 20s));
  runTask(far.engine.hangUp(backId), 10s);
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
  ASSERT_TRUE(at(QStringLiteral("/home")));
}

namespace {
// Kamailio and the two far ends a transfer joins: 1002 (the far tone) and 1003 (660 Hz).
struct TwoFarEnds {
  tarn::test::WssProxy proxy{QStringLiteral("SHA-256")};
  tarn::call::test::FarEnd b{proxy, QStringLiteral("1002")};
  tarn::call::test::FarEnd c{proxy, QStringLiteral("1003"), 660};
};
}  // namespace

// A blind transfer from the transfer sheet on Kamailio, by keyboard: 1002 takes the REFER and
// calls the typed 1003; the app's call ends and the two far ends hear each other.
TEST_F(CallWindow, OnKamailioABlindTransferFromTheTransferSheetLeavesTheFarEndsTalking) {
  TwoFarEnds ends;
  ASSERT_TRUE(ends.proxy.isRunning()) << ends.proxy.error().toStdString();
  ASSERT_TRUE(ends.b.start() && ends.c.start()) << ends.proxy.log().right(3000).toStdString();
  auto& [proxy, b, c] = ends;
  QString toB;
  ASSERT_NO_FATAL_FAILURE(answeredOnKamailio(proxy, b, QStringLiteral("1002"), toB));

  click(QStringLiteral("call-more"));
  ASSERT_TRUE(shown(QStringLiteral("call-more-sheet")));
  click(QStringLiteral("call-transfer"));
  ASSERT_TRUE(shown(QStringLiteral("transfer-sheet")));
  ASSERT_TRUE(focused(QStringLiteral("transfer-target")));
  typeKeys(QStringLiteral("1003"));
  screenshots(QStringLiteral("kamailio-blind-transfer"));
  ASSERT_TRUE(tabTo(QStringLiteral("transfer-blind"))) << focusName().toStdString();
  key(Qt::Key_Return);

  const QString transferred = c.seen.waitForCall();
  ASSERT_FALSE(transferred.isEmpty()) << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(c.seen.reaches(transferred, CallState::incoming));
  runTask(c.engine.answer(transferred), 10s);
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 20s)) << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(at(QStringLiteral("/home")));
  ASSERT_EQ(b.seen.waitForCall(2), transferred);
  ASSERT_TRUE(b.seen.reaches(transferred, CallState::active, 15s));
  EXPECT_TRUE(b.seen.reaches(toB, CallState::ended));
  EXPECT_TRUE(tarn::test::hears(*b.engine.mediaSession(transferred), 660)) << "1002 does not hear 1003";
  EXPECT_TRUE(tarn::test::hears(*c.engine.mediaSession(transferred), tarn::call::test::kToneFar))
      << "1003 does not hear 1002";
  runTask(c.engine.hangUp(transferred), 10s);
  EXPECT_TRUE(b.seen.reaches(transferred, CallState::ended, 10s));
}

// An attended transfer from the transfer sheet on Kamailio: the app calls 1002, calls 1003 from
// the add-call keypad (1002 is held), and joins the two from the transfer sheet by keyboard.
// 1003 takes the REFER and calls 1002 with Replaces; both far ends hear each other and the
// app's calls end.
TEST_F(CallWindow, OnKamailioAnAttendedTransferFromTheTransferSheetJoinsTheTwoFarEnds) {
  TwoFarEnds ends;
  ASSERT_TRUE(ends.proxy.isRunning()) << ends.proxy.error().toStdString();
  ASSERT_TRUE(ends.b.start() && ends.c.start()) << ends.proxy.log().right(3000).toStdString();
  auto& [proxy, b, c] = ends;
  QString toB;
  ASSERT_NO_FATAL_FAILURE(answeredOnKamailio(proxy, b, QStringLiteral("1002"), toB));

  click(QStringLiteral("call-add"));
  ASSERT_TRUE(shown(QStringLiteral("add-sheet")));
  click(QStringLiteral("add-keypad"));
  ASSERT_TRUE(shown(QStringLiteral("add-keypad-sheet")));
  pressKeypad(QStringLiteral("add-key-"), QStringLiteral("1003"));
  click(QStringLiteral("add-keypad-call"));
  const QString toC = c.seen.waitForCall();
  ASSERT_TRUE(c.seen.reaches(toC, CallState::incoming)) << proxy.log().right(3000).toStdString();
  runTask(c.engine.answer(toC), 10s);
  ASSERT_TRUE(waitUntil([&] { return callOf(toC) && callOf(toC)->state == CallState::active; }, 20s));
  ASSERT_TRUE(callOf(toB) && callOf(toB)->state == CallState::held);

  click(QStringLiteral("call-more"));
  ASSERT_TRUE(shown(QStringLiteral("call-more-sheet")));
  click(QStringLiteral("call-transfer"));
  ASSERT_TRUE(shown(QStringLiteral("transfer-sheet")));
  const QString row = QStringLiteral("transfer-attended-") + toB;
  ASSERT_TRUE(shown(row));
  EXPECT_TRUE(item(row)->property("enabled").toBool());
  screenshots(QStringLiteral("kamailio-attended-transfer"));
  ASSERT_TRUE(tabTo(row)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 20s)) << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(at(QStringLiteral("/home")));

  // 1003 called 1002 in place of the two calls; each hears the other's tone.
  const QString joined = c.seen.waitForCall(2);
  ASSERT_FALSE(joined.isEmpty());
  ASSERT_EQ(b.seen.waitForCall(2), joined);
  ASSERT_TRUE(b.seen.reaches(joined, CallState::active, 15s));
  ASSERT_TRUE(c.seen.reaches(joined, CallState::active, 15s));
  EXPECT_TRUE(b.seen.reaches(toB, CallState::ended) && c.seen.reaches(toC, CallState::ended));
  EXPECT_TRUE(tarn::test::hears(*b.engine.mediaSession(joined), 660)) << "1002 does not hear 1003";
  EXPECT_TRUE(tarn::test::hears(*c.engine.mediaSession(joined), tarn::call::test::kToneFar))
      << "1003 does not hear 1002";
  runTask(c.engine.hangUp(joined), 10s);
  EXPECT_TRUE(b.seen.reaches(joined, CallState::ended, 10s));
}

// The in-call assistant in a live call on Kamailio, driven by keyboard: with a computer whose
// model can summarise (the host's channel answered by the test) and a server that allows
// on-device AI, the captions panel offers the assistant; turned on, it asks the model once with
// the final caption lines (partial ones left out) and shows "working" until the answer, then the
// notes without their list markers and quotes. Its summary opens the result dialog; turned off
// and on again while the model refuses, it shows the refusal's text and no old notes. At the
// hang-up, the call-ended notice offers the summary of the kept captions.
TEST_F(CallWindow, OnKamailioTheInCallAssistantTakesNotesOfTheLiveCaptionsByKeyboard) {
  const QString channel = tarn::test::kOnDeviceChannel;
  QList<QVariantMap> asked;
  bool held = true;
  QString refusal;
  tarn::platform::Promise<void> release;
  tarn::platform::ChannelHub::instance().setMethodHandler(
      channel, [&](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
        if (method == u"capabilities")
          co_return QVariantMap{{"status", "available"}, {"summaries", true}, {"replies", true}, {"translate", true}};
        asked << args.toMap();
        if (held) co_await release;
        if (!refusal.isEmpty()) throw tarn::platform::ChannelError(refusal, QStringLiteral("no"));
        co_return QStringLiteral(
            "- Wants the invoice again\n2) Number 0301 2345\n(3) \u201cCall back on Monday\u201d\n"
            "- WANTS THE INVOICE AGAIN");
      });
  const tarn::test::OnDeviceHostReset reset;
  server.setState({{"captions.options", tarn::test::onDeviceCaptionOptions(true)}});
  tarn::test::WssProxy proxy(QStringLiteral("SHA-256"));
  ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
  tarn::call::test::FarEnd far(proxy, QStringLiteral("1002"));
  ASSERT_TRUE(far.start()) << proxy.log().right(3000).toStdString();
  QString farId;
  ASSERT_NO_FATAL_FAILURE(answeredOnKamailio(proxy, far, QStringLiteral("1002"), farId));
  const QString id = onlyCall()->id;
  server.control("POST", QStringLiteral("calls/live"), QJsonObject{{"sip_call_id", id}, {"call_id", "srv-kam"}});
  const auto state = [&](const char* key) {
    return server.control("GET", QStringLiteral("state")).toObject().value(key);
  };
  click(QStringLiteral("call-more"));
  click(QStringLiteral("call-captions"));
  ASSERT_TRUE(shown(QStringLiteral("call-captions-panel")));
  ASSERT_TRUE(waitUntil([&] { return state("captions.starts").toInt() == 1; }, 15s));
  const auto captionLine = [&](int seq, int channel, const char* text, bool isFinal) {
    server.control(
        "POST", QStringLiteral("events/publish"),
        QJsonObject{
            {"type", "caption.line"},
            {"data",
             QJsonObject{
                 {"call_id", "srv-kam"}, {"seq", seq}, {"channel", channel}, {"text", text}, {"is_final", isFinal}}}});
  };
  captionLine(0, 1, "Please send me the invoice again", true);
  captionLine(0, 0, "I will send it today", true);
  captionLine(1, 1, "and call me", false);
  ASSERT_TRUE(shown(QStringLiteral("caption-them-1")));

  // Offered under the captions; turned on by keyboard, one request with the final lines.
  ASSERT_TRUE(shown(QStringLiteral("call-assistant-panel")));
  ASSERT_TRUE(tabTo(QStringLiteral("call-assistant-on"), 60)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("call-assistant-busy")));
  EXPECT_EQ(textOf(QStringLiteral("call-assistant-busy")), QStringLiteral("Working on this computer\u2026"));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].value("text").toString(), "Them: Please send me the invoice again\nYou: I will send it today");
  EXPECT_TRUE(asked[0].value("instructions").toString().startsWith("You help the user of a business phone"));
  release.resolve();
  ASSERT_TRUE(shown(QStringLiteral("call-assistant-note-2")));
  EXPECT_TRUE(gone(QStringLiteral("call-assistant-busy")));
  QStringList notes;
  for (int i = 0; i < 3; ++i) notes << textOf(QStringLiteral("call-assistant-note-%1").arg(i));
  EXPECT_EQ(notes,
            (QStringList{"\u2022 Wants the invoice again", "\u2022 Number 0301 2345", "\u2022 Call back on Monday"}));
  EXPECT_EQ(item(QStringLiteral("call-assistant-note-3")), nullptr);
  EXPECT_EQ(asked.size(), 1);
  // The notes are in view inside the captions panel, which clips at its foot, narrow and wide.
  const auto inView = [&] {
    QQuickItem* panel = item(QStringLiteral("call-captions-panel"));
    QQuickItem* last = item(QStringLiteral("call-assistant-note-2"));
    return panel && last &&
           last->mapToScene(QPointF(0, last->height())).y() <= panel->mapToScene(QPointF(0, panel->height())).y();
  };
  for (const int width : {420, 1440}) {
    window->resize(width, 860);
    EXPECT_TRUE(waitUntil(inView)) << width;
  }
  screenshots(QStringLiteral("assistant-notes"));

  // The summary of the captions so far, in the result dialog; Escape closes it.
  ASSERT_TRUE(tabTo(QStringLiteral("call-assistant-summarise"), 60)) << focusName().toStdString();
  key(Qt::Key_Return);
  EXPECT_TRUE(toastSays(QStringLiteral("Working on this computer\u2026")));
  ASSERT_TRUE(shown(QStringLiteral("ondevice-ai-text")));
  EXPECT_TRUE(textOf(QStringLiteral("ondevice-ai-text")).contains(QStringLiteral("Wants the invoice again")));
  screenshots(QStringLiteral("assistant-summary"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("ondevice-ai-text")));

  // Off, then on again while the model refuses: its text, and none of the old notes.
  refusal = QStringLiteral("guardrail");
  ASSERT_TRUE(tabTo(QStringLiteral("call-assistant-off"), 60)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("call-assistant-note-0")));
  ASSERT_TRUE(tabTo(QStringLiteral("call-assistant-on"), 60)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("call-assistant-error")));
  EXPECT_EQ(textOf(QStringLiteral("call-assistant-error")), QStringLiteral("The on-device model declined this text."));
  EXPECT_EQ(item(QStringLiteral("call-assistant-note-0")), nullptr);
  screenshots(QStringLiteral("assistant-refused"));

  // Hung up: the notice offers the summary of the kept captions, made here into the dialog. The
  // notice's time stands still while the test looks at it: on a busy machine its 8 s run out
  // during the screenshots, before the summary is asked for.
  refusal.clear();
  const qsizetype before = asked.size();
  tarn::platform::FakeClock noticeTime;
  tarn::design::setDesignTimeForTesting(nullptr, &noticeTime);
  const std::shared_ptr<void> restore(nullptr, [](void*) { tarn::design::setDesignTimeForTesting(nullptr, nullptr); });
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(far.seen.reaches(farId, CallState::ended, 10s));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
  ASSERT_TRUE(shown(QStringLiteral("call-ended-summarise")));
  EXPECT_TRUE(toastSays(QStringLiteral("Call ended")));
  EXPECT_EQ(toastKey(), QStringLiteral("call-ended-notice"));
  screenshots(QStringLiteral("ended-summarise"));
  click(QStringLiteral("call-ended-summarise"));
  noticeTime.advance(tarn::design::ToastLifecycle::kExit);  // the notice leaves
  ASSERT_TRUE(shown(QStringLiteral("ondevice-ai-text")));
  ASSERT_EQ(asked.size(), before + 1);
  EXPECT_EQ(asked.last().value("text").toString(), "Them: Please send me the invoice again\nYou: I will send it today");
  EXPECT_TRUE(asked.last().value("instructions").toString().startsWith("You summarise a phone call"));
  screenshots(QStringLiteral("ended-summary"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("ondevice-ai-text")));
}

// A colleague's page on Kamailio: "Leave a voicemail", by keyboard, dials the server's code
// ("*88"), "*" and the extension, which reaches the mailbox (an engine registered under that
// number stands in for the server's voicemail); the video button calls the colleague with video,
// and both pictures reach the other side.
TEST_F(CallWindow, OnKamailioAColleaguesVoicemailAndVideoCallReachTheirNumbers) {
  tarn::test::WssProxy proxy(QStringLiteral("SHA-256"));
  ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
  tarn::call::test::FarEnd mailbox(proxy, QStringLiteral("*88*204"));
  mailbox.account.instanceId = QStringLiteral("6b1c2a52-7d3e-4f1a-9b0c-000000088204");
  tarn::call::test::FarEnd ines(proxy, QStringLiteral("204"));
  ASSERT_TRUE(mailbox.start() && ines.start()) << proxy.log().right(3000).toStdString();
  ASSERT_NO_FATAL_FAILURE(signedInOnKamailio(proxy));
  const auto openInes = [&] {
    if (!tarn::test::visibleItem(window->contentItem(), QStringLiteral("person-page"))) {
      click(QStringLiteral("shell-tab-people"));
      ASSERT_TRUE(shown(QStringLiteral("team-row-u-ines")));
      click(QStringLiteral("team-row-u-ines"));
    }
    ASSERT_TRUE(shown(QStringLiteral("person-page")));
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("person-extension")) == "204"; }));
  };
  ASSERT_NO_FATAL_FAILURE(openInes());
  screenshots(QStringLiteral("colleague-kamailio"));

  // The voicemail row by keyboard: the mailbox rings with our call.
  item(QStringLiteral("team-detail-call"))->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(tabTo(QStringLiteral("team-detail-voicemail"), 10)) << focusName().toStdString();
  key(Qt::Key_Space);
  const QString deposit = mailbox.seen.waitForCall();
  ASSERT_FALSE(deposit.isEmpty()) << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(mailbox.seen.reaches(deposit, CallState::incoming));
  ASSERT_TRUE(waitUntil([&] { return onlyCall().has_value(); }));
  EXPECT_EQ(onlyCall()->remoteNumber, QStringLiteral("*88*204"));
  EXPECT_FALSE(onlyCall()->video);
  EXPECT_TRUE(ines.seen.order.isEmpty());
  runTask(mailbox.engine.answer(deposit), 10s);
  ASSERT_TRUE(callIs(CallState::active, 20s));
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(mailbox.seen.reaches(deposit, CallState::ended, 10s));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));

  // The video button: the colleague's number rings with a video offer, answered with video.
  ASSERT_NO_FATAL_FAILURE(openInes());
  click(QStringLiteral("team-detail-video"));
  const QString video = ines.seen.waitForCall();
  ASSERT_FALSE(video.isEmpty()) << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(ines.seen.reaches(video, CallState::incoming));
  ASSERT_TRUE(waitUntil([&] { return onlyCall().has_value(); }));
  EXPECT_EQ(onlyCall()->remoteNumber, QStringLiteral("204"));
  EXPECT_TRUE(onlyCall()->video);
  runTask(ines.engine.answer(video, true), 10s);
  ASSERT_TRUE(callIs(CallState::active, 20s));
  EXPECT_TRUE(waitUntil([&] { return onlyCall() && onlyCall()->remoteVideo; }, 15s));
  EXPECT_TRUE(waitUntil([&] { return ines.seen.latest[video].remoteVideo; }, 15s));
  EXPECT_EQ(mailbox.seen.order.size(), 1);
  screenshots(QStringLiteral("colleague-video-kamailio"));
  // Minimised, the call's card shows the far end's video; by keyboard it brings the call back.
  const QString appCall = onlyCall()->id;
  click(QStringLiteral("call-minimize"));
  ASSERT_TRUE(at(QStringLiteral("/home")));
  ASSERT_TRUE(shown(QStringLiteral("call-overlay-video-") + appCall));
  EXPECT_TRUE(gone(QStringLiteral("call-overlay-avatar")));
  ASSERT_TRUE(waitUntil(
      [&] {
        QQuickItem* remote = tarn::test::visibleItem(window->contentItem(), QStringLiteral("call-overlay-remote"));
        return remote && remote->property("hasVideo").toBool();
      },
      15s));
  screenshots(QStringLiteral("colleague-video-card"));
  EXPECT_TRUE(gone(QStringLiteral("call-overlay-others")));

  // Made a conference of three participant videos: one of them fills the card (a presenter
  // uncropped), with "+2" for the others; the two-party pictures give way to it.
  auto& adjust = tarn::platform::ViewModel::defaultContainer()->readNotifier(tarn::call::video::rosterAdjustProvider);
  int revision = 0;
  for (const int presenter : {-1, 2}) {
    SCOPED_TRACE(presenter);
    adjust.setState(tarn::call::video::RosterAdjust{[presenter](const QString&, tarn::call::VideoRoster r) {
                                                      for (int i = 0; i < 3; ++i)
                                                        r.participants << tarn::call::VideoParticipant{
                                                            QStringLiteral("p%1").arg(i), r.fallbackRemoteStream,
                                                            i == presenter};
                                                      return r;
                                                    },
                                                    ++revision});
    ASSERT_TRUE(waitUntil(
        [&] {
          QQuickItem* shown =
              tarn::test::visibleItem(window->contentItem(), QStringLiteral("call-overlay-participant"));
          return shown && shown->property("hasVideo").toBool();
        },
        15s));
    EXPECT_EQ(item(QStringLiteral("call-overlay-participant"))->property("fit").toString(),
              presenter >= 0 ? QStringLiteral("contain") : QStringLiteral("cover"));
    EXPECT_EQ(tarn::test::visibleTexts(item(QStringLiteral("call-overlay-others")), QStringLiteral("+2")), 1);
    EXPECT_TRUE(gone(QStringLiteral("call-overlay-remote")));
    EXPECT_TRUE(showsNow(QStringLiteral("call-overlay-video-") + appCall));
  }
  screenshots(QStringLiteral("conference-video-card"));
  adjust.setState(tarn::call::video::RosterAdjust{});
  ASSERT_TRUE(shown(QStringLiteral("call-overlay-remote")));
  EXPECT_TRUE(gone(QStringLiteral("call-overlay-others")));
  pressOnFocused(QStringLiteral("call-ongoing-overlay"));
  ASSERT_TRUE(at(QStringLiteral("/call")));
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(ines.seen.reaches(video, CallState::ended, 10s));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
}

// On Kamailio, an audio call whose far end turns its camera on: the call screen's prompt asks for
// the camera first, and on a computer that refuses it the refusal dialog says why (by keyboard
// it closes) and our camera stays off.
TEST_F(CallWindow, OnKamailioTheCallScreensCameraPromptExplainsARefusedCamera) {
  tarn::test::WssProxy proxy(QStringLiteral("SHA-256"));
  ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
  tarn::call::test::FarEnd ines(proxy, QStringLiteral("204"));
  ASSERT_TRUE(ines.start()) << proxy.log().right(3000).toStdString();
  ASSERT_NO_FATAL_FAILURE(signedInOnKamailio(proxy));
  runTask(phone().actions().dial(QStringLiteral("204")), 10s);
  ASSERT_TRUE(at(QStringLiteral("/call")));
  const QString far = ines.seen.waitForCall();
  ASSERT_FALSE(far.isEmpty()) << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(ines.seen.reaches(far, CallState::incoming));
  runTask(ines.engine.answer(far, false), 10s);
  ASSERT_TRUE(callIs(CallState::active, 20s));
  // Each end is active once its own media flows: the far end's camera waits for its side.
  ASSERT_TRUE(ines.seen.reaches(far, CallState::active, 20s));

  auto& hub = tarn::platform::ChannelHub::instance();
  hub.setMethodHandler(
      QString::fromLatin1(tarn::call::kPermissionsChannel),
      [](const QString&, const QVariant&) -> QCoro::Task<QVariant> { co_return QStringLiteral("denied"); });
  runTask(ines.engine.video().setCamera(far, true), 15s);
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && onlyCall()->remoteVideo; }, 15s));
  ASSERT_TRUE(shown(QStringLiteral("video-prompt-banner")));
  pressOnFocused(QStringLiteral("video-prompt-turn-on"));
  ASSERT_TRUE(shown(QStringLiteral("camera-permission-dialog")));
  ASSERT_TRUE(focused(QStringLiteral("camera-permission-close"))) << focusName().toStdString();
  screenshots(QStringLiteral("camera-prompt-refused"));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("camera-permission-dialog")));
  EXPECT_TRUE(gone(QStringLiteral("video-prompt-banner")));
  EXPECT_FALSE(onlyCall()->video);
  EXPECT_FALSE(ines.seen.latest[far].remoteVideo);
  hub.setMethodHandler(QString::fromLatin1(tarn::call::kPermissionsChannel), {});
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(ines.seen.reaches(far, CallState::ended, 10s));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
}

}  // namespace
