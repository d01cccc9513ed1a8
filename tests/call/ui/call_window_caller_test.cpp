// The call screen in the whole app, around the caller (see call_window_fixture.h): a call refused
// for want of a project code; a door phone's camera picture and opener, recording and its pause
// from the more menu with the banner, live captions from the stand-in server's caption events,
// the camera prompt and the move sheet; the desktop's options (a ringing call brings the window
// forward, automatic answer opens the caller's outside page) and their page; the side pane of a
// caller in the personal phonebook; a colleague's stored picture and photo; and the forwarding
// page's explanation of where a call goes, under each assumption and after a failed request.
#include "tests/call/ui/call_window_fixture.h"

using namespace tarn::call::window_test;

namespace {

TEST_F(CallWindow, ACallRefusedForWantOfAProjectCodeAsksForItAndDialsAgainWithIt) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  window->resize(1440, 900);
  click(QStringLiteral("shell-tab-keypad"));
  pressKeypad(QStringLiteral("dialer-key-"), QStringLiteral("0049301234"));
  click(QStringLiteral("dialer-call"));
  ASSERT_TRUE(waitUntil([&] { return !invites.empty(); }, 15s));
  EXPECT_FALSE(invites.front().header(u"x-velk-account-code").has_value());
  // The server wants a project code for this destination.
  SipMessage refused = replyTo(invites.front(), 403, QStringLiteral("Forbidden"));
  refused.addHeader(u"x-velk-reject", QStringLiteral("account_code_required"));
  peer.reply(refused);
  ASSERT_NE(item(QStringLiteral("account-code-prompt")), nullptr);
  EXPECT_EQ(textOf(QStringLiteral("account-code-label")), QStringLiteral("Project code"));
  screenshots(QStringLiteral("account-code"));

  // Cancel closes it and dials nothing.
  click(QStringLiteral("account-code-cancel"));
  EXPECT_TRUE(gone(QStringLiteral("account-code-prompt")));
  // A dial from it would come before the next one's, and put the counts below one ahead.
  EXPECT_EQ(invites.size(), 1u);

  // Refused again: this time a code is typed and the number is dialled again with it.
  runTask(phone().actions().dial(QStringLiteral("0049301234")), 10s);
  ASSERT_TRUE(waitUntil([&] { return invites.size() == 2; }, 15s));
  SipMessage again = replyTo(invites.back(), 403, QStringLiteral("Forbidden"));
  again.addHeader(u"x-velk-reject", QStringLiteral("account_code_required"));
  peer.reply(again);
  ASSERT_NE(item(QStringLiteral("account-code-prompt")), nullptr);
  ASSERT_TRUE(waitUntil([&] { return focused(QStringLiteral("account-code-input")); }));
  // Digits only, shown for a project code; one digit is not a code and Return keeps the prompt.
  typeKeys(QStringLiteral("x7"));
  EXPECT_EQ(item(QStringLiteral("account-code-input"))->property("text").toString(), QStringLiteral("7"));
  EXPECT_NE(item(QStringLiteral("account-code-input"))->property("echoMode").toInt(), 2);
  EXPECT_FALSE(item(QStringLiteral("account-code-call"))->isEnabled());
  key(Qt::Key_Return);
  EXPECT_TRUE(showsNow(QStringLiteral("account-code-prompt")));
  key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("4711"));
  EXPECT_TRUE(item(QStringLiteral("account-code-call"))->isEnabled());
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return invites.size() == 3; }, 15s));
  EXPECT_EQ(invites.back().header(u"x-velk-account-code"), QStringLiteral("4711"));
  EXPECT_TRUE(invites.back().requestUri().contains(QStringLiteral("0049301234")))
      << invites.back().requestUri().toStdString();
  EXPECT_TRUE(gone(QStringLiteral("account-code-prompt")));

  // An authorisation code is a secret: its digits show as dots; twelve digits at most.
  SipMessage authorise = replyTo(invites.back(), 403, QStringLiteral("Forbidden"));
  authorise.addHeader(u"x-velk-reject", QStringLiteral("authorization_code_required"));
  peer.reply(authorise);
  ASSERT_TRUE(shown(QStringLiteral("account-code-prompt")));
  ASSERT_TRUE(waitUntil([&] { return focused(QStringLiteral("account-code-input")); }));
  EXPECT_EQ(item(QStringLiteral("account-code-input"))->property("echoMode").toInt(), 2);  // Password
  typeKeys(QStringLiteral("1234567890123"));
  EXPECT_EQ(item(QStringLiteral("account-code-input"))->property("text").toString(), QStringLiteral("123456789012"));
  screenshots(QStringLiteral("account-code-masked"));
  click(QStringLiteral("account-code-cancel"));
  EXPECT_TRUE(gone(QStringLiteral("account-code-prompt")));
  EXPECT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 15s));
}

TEST_F(CallWindow, ADoorPhoneCallRecordedWithLiveCaptionsTheCameraPromptAndTheMoveSheet) {
  server.setState(QJsonObject{{"doors.list", QJsonArray{QJsonObject{{"id", "door-1"},
                                                                    {"name", "Front door"},
                                                                    {"extension", "1009"},
                                                                    {"has_snapshot", true},
                                                                    {"can_open", true}}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  window->resize(1440, 900);
  click(QStringLiteral("shell-tab-keypad"));
  pressKeypad(QStringLiteral("dialer-key-"), QStringLiteral("1009"));
  click(QStringLiteral("dialer-call"));
  ASSERT_TRUE(at(QStringLiteral("/call")));
  ASSERT_TRUE(waitUntil([&] { return !invites.empty(); }, 15s));
  const QString id = *invites.front().header(u"call-id");
  farSessions.insert(id, runTask(farFactory.create({}), 10s));
  answerOffer(invites.front(), farSessions.value(id));
  ASSERT_TRUE(callIs(CallState::active, 20s));
  // The server knows the call by its own id.
  server.control("POST", QStringLiteral("calls/live"), QJsonObject{{"sip_call_id", id}, {"call_id", "srv-door"}});
  const auto state = [&](const char* key) {
    return server.control("GET", QStringLiteral("state")).toObject().value(key);
  };

  // Beside the call on the wide window: the party and the calls with that number.
  ASSERT_TRUE(shown(QStringLiteral("call-side-pane")));
  EXPECT_EQ(textOf(QStringLiteral("call-side-name")), textOf(QStringLiteral("call-party")));
  ASSERT_TRUE(shown(QStringLiteral("call-side-no-calls")));

  // The door phone: its picture every second, never two requests at once, and the opener.
  ASSERT_TRUE(shown(QStringLiteral("door-panel")));
  ASSERT_TRUE(shown(QStringLiteral("door-snapshot")));
  ASSERT_TRUE(waitUntil([&] { return state("doors.snapshots").toInt() >= 3; }, 10s));
  click(QStringLiteral("door-open"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("door-message")) == QStringLiteral("Door opened"); }));
  EXPECT_EQ(state("doors.opened").toArray(), QJsonArray{"door-1"});
  screenshots(QStringLiteral("door"));

  // Recording from the more menu: the banner, then paused.
  click(QStringLiteral("call-more"));
  ASSERT_TRUE(shown(QStringLiteral("call-more-sheet")));
  ASSERT_TRUE(shown(QStringLiteral("call-captions")));
  ASSERT_TRUE(shown(QStringLiteral("call-move")));
  screenshots(QStringLiteral("more"));
  click(QStringLiteral("call-record"));
  ASSERT_TRUE(waitUntil(
      [&] { return noticeText(QStringLiteral("recording-banner")) == QStringLiteral("This call is being recorded"); }));
  EXPECT_EQ(state("calls.recording").toObject().value("srv-door").toString(), "recording");
  ASSERT_TRUE(shown(QStringLiteral("call-recording")));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(item(QStringLiteral("call-recording")))->text(QAccessible::Name),
            QStringLiteral("Recording"));
  screenshots(QStringLiteral("recording"));
  click(QStringLiteral("call-more"));
  click(QStringLiteral("call-record-pause"));
  ASSERT_TRUE(waitUntil(
      [&] { return noticeText(QStringLiteral("recording-banner")) == QStringLiteral("Recording is paused"); }));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(item(QStringLiteral("call-recording")))->text(QAccessible::Name),
            QStringLiteral("Recording paused"));
  screenshots(QStringLiteral("recording-paused"));

  // Live captions: started from the menu, lines from the server's caption events.
  click(QStringLiteral("call-more"));
  click(QStringLiteral("call-captions"));
  ASSERT_TRUE(shown(QStringLiteral("call-captions-panel")));
  ASSERT_TRUE(waitUntil([&] { return state("captions.starts").toInt() == 1; }, 15s));
  ASSERT_TRUE(shown(QStringLiteral("call-captions-state-listening")));
  const auto captionLine = [&](int seq, int channel, const char* text, bool isFinal, const char* call = "srv-door") {
    server.control(
        "POST", QStringLiteral("events/publish"),
        QJsonObject{
            {"type", "caption.line"},
            {"data",
             QJsonObject{
                 {"call_id", call}, {"seq", seq}, {"channel", channel}, {"text", text}, {"is_final", isFinal}}}});
  };
  // Another call's line goes first: once this call's lines after it show, it has been handled.
  captionLine(1, 0, "Another call's words", true, "srv-other");
  captionLine(0, 1, "Parcel for you, <b>please</b> open", true);
  captionLine(0, 0, "Coming down", true);
  ASSERT_TRUE(shown(QStringLiteral("caption-you-0")));
  ASSERT_TRUE(shown(QStringLiteral("caption-them-0")));
  EXPECT_FALSE(tarn::test::visibleItem(window->contentItem(), QStringLiteral("caption-you-1")));
  screenshots(QStringLiteral("captions"));

  // The events socket drops: reconnecting, then back with the server asked again.
  server.control("POST", QStringLiteral("events/fault"), QJsonObject{{"mode", "drop"}});
  ASSERT_TRUE(shown(QStringLiteral("call-captions-state-reconnecting")));
  ASSERT_TRUE(waitUntil([&] { return state("captions.starts").toInt() == 2; }, 20s));
  ASSERT_TRUE(shown(QStringLiteral("call-captions-state-listening")));

  // The language picker restarts the captions in the chosen language.
  click(QStringLiteral("call-captions-language"));
  ASSERT_TRUE(shown(QStringLiteral("call-captions-language-sheet")));
  screenshots(QStringLiteral("captions-language"));
  for (const char* tag :
       {"en-US", "en-GB", "es-MX", "es-ES", "pt-BR", "fr-FR", "de-DE", "it-IT", "ru-RU", "zh-CN", "ja-JP"})
    EXPECT_TRUE(tarn::test::visibleItem(window->contentItem(), QStringLiteral("call-captions-lang-") + tag) != nullptr)
        << tag;
  click(QStringLiteral("call-captions-lang-de-DE"));
  ASSERT_TRUE(gone(QStringLiteral("call-captions-language-sheet")));
  ASSERT_TRUE(waitUntil([&] { return state("captions.starts").toInt() == 3; }, 15s));
  EXPECT_EQ(state("captions.last_language").toString(), "de-DE");
  EXPECT_EQ(state("captions.my_language").toString(), "de-DE");

  // The text size cycles normal, large, larger and back.
  const auto sizeTip = [&] { return item(QStringLiteral("call-captions-text-size"))->property("tooltip").toString(); };
  QStringList sizes{sizeTip()};
  for (int i = 0; i < 3; ++i) {
    click(QStringLiteral("call-captions-text-size"));
    ASSERT_TRUE(waitUntil([&] { return sizeTip() != sizes.last(); }));
    sizes.append(sizeTip());
  }
  EXPECT_EQ(sizes.first(), sizes.last());
  EXPECT_EQ(QSet<QString>(sizes.begin(), sizes.end()).size(), 3) << sizes.join(", ").toStdString();

  // Copy puts the transcript on the clipboard as plain text.
  click(QStringLiteral("call-captions-menu"));
  click(QStringLiteral("call-captions-copy"));
  ASSERT_TRUE(waitUntil([&] {
    return QGuiApplication::clipboard()->text().contains(QStringLiteral("Them: Parcel for you, <b>please</b> open"));
  }));

  // The same by keyboard: the language sheet, the text size and copy.
  ASSERT_TRUE(tabTo(QStringLiteral("call-captions-language"), 60)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("call-captions-language-sheet")));
  ASSERT_TRUE(tabTo(QStringLiteral("call-captions-lang-en-GB"), 30)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("call-captions-language-sheet")));
  ASSERT_TRUE(waitUntil([&] { return state("captions.starts").toInt() == 4; }, 15s));
  EXPECT_EQ(state("captions.last_language").toString(), "en-GB");
  ASSERT_TRUE(tabTo(QStringLiteral("call-captions-text-size"), 60)) << focusName().toStdString();
  const QString sizeBefore = sizeTip();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return sizeTip() != sizeBefore; }));
  QGuiApplication::clipboard()->clear();
  ASSERT_TRUE(tabTo(QStringLiteral("call-captions-menu"), 10)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(tabTo(QStringLiteral("call-captions-copy"), 10)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(
      waitUntil([&] { return QGuiApplication::clipboard()->text().contains(QStringLiteral("You: Coming down")); }));

  // The transcript goes into the call's note, after what the note held.
  server.setState(QJsonObject{
      {"calls.note.srv-door",
       QJsonObject{
           {"call_id", "srv-door"}, {"body", "Expecting a parcel"}, {"version", 1}, {"visibility", "private"}}}});
  click(QStringLiteral("call-captions-menu"));
  click(QStringLiteral("call-captions-save"));
  ASSERT_TRUE(waitUntil(
      [&] { return textOf(QStringLiteral("call-captions-message")) == QStringLiteral("Saved to call notes"); }, 15s));
  const QString note = state("calls.note.srv-door").toObject().value("body").toString();
  EXPECT_TRUE(note.startsWith(QStringLiteral("Expecting a parcel\n\nLive captions\n"))) << note.toStdString();
  EXPECT_TRUE(note.contains(QStringLiteral("Them: Parcel for you, <b>please</b> open"))) << note.toStdString();
  EXPECT_TRUE(note.contains(QStringLiteral("You: Coming down")));
  screenshots(QStringLiteral("captions-saved"));

  // The far end turns its camera on (its snapshot as the engine would give it): the prompt.
  // The engine's next snapshot of this audio-only far end takes it away again.
  // With the app away from the front, the request is a desktop notice too, withdrawn on return.
  QStringList notices;
  tarn::platform::ChannelHub::instance().setMethodHandler(
      QStringLiteral("com.quorvane.velk/plugins/local_notifications"),
      [&notices](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
        const QVariantMap m = args.toMap();
        if (m.value("tag").toString().startsWith(u"camera:"))
          notices << method + u' ' + m.value("tag").toString() + u' ' + m.value("title").toString();
        co_return QVariant();
      });
  auto& lifecycle = tarn::platform::AppLifecycleHub::instance();
  lifecycle.post(tarn::platform::AppLifecycle::hidden);
  tarn::call::PhoneState withVideo = phone().state();
  for (auto& c : withVideo.calls) c.remoteVideo = true;
  phone().setState(withVideo);
  // Read in the same look as it shows: the engine's next snapshot may take it away at any time.
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* banner = tarn::test::visibleItem(window->contentItem(), QStringLiteral("video-prompt-banner"));
    return banner && banner->property("message").toString() == QStringLiteral("The other side turned on their camera");
  }));
  screenshots(QStringLiteral("camera-prompt"));
  ASSERT_TRUE(waitUntil([&] {
    return notices.contains(QStringLiteral("show camera:") + id + QStringLiteral(" Turn on camera"));
  })) << notices.join(u'\n').toStdString();
  lifecycle.post(tarn::platform::AppLifecycle::resumed);
  ASSERT_TRUE(waitUntil([&] { return notices.contains(QStringLiteral("cancel camera:") + id + u' '); }))
      << notices.join(u'\n').toStdString();
  tarn::platform::ChannelHub::instance().setMethodHandler(
      QStringLiteral("com.quorvane.velk/plugins/local_notifications"), {});

  // The move sheet lists the user's other devices, not this one.
  const auto stored = runTask(
      tarn::call::loadSipDevice(tarn::platform::ViewModel::defaultContainer()->read(tarn::core::accountStoreProvider)));
  ASSERT_TRUE(stored.has_value());
  server.setState(
      QJsonObject{{"calls.devices", QJsonArray{QJsonObject{{"id", "dev-desk"}, {"name", "Desk phone"}},
                                               QJsonObject{{"id", stored->deviceId}, {"name", "This computer"}}}}});
  click(QStringLiteral("call-more"));
  click(QStringLiteral("call-move"));
  ASSERT_TRUE(shown(QStringLiteral("handover-target-dev-desk")));
  EXPECT_EQ(item(QStringLiteral("handover-target-") + stored->deviceId), nullptr);
  screenshots(QStringLiteral("move"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("handover-sheet")));

  // Stopping captions tells the server; the minimised call's card hangs up without bringing
  // the call screen back.
  click(QStringLiteral("call-captions-stop"));
  ASSERT_TRUE(waitUntil([&] { return state("captions.stops").toInt() >= 1; }, 10s));
  click(QStringLiteral("call-minimize"));
  ASSERT_TRUE(at(QStringLiteral("/home")));
  ASSERT_TRUE(shown(QStringLiteral("call-ongoing-overlay")));
  click(QStringLiteral("call-ongoing-overlay-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
  ASSERT_TRUE(at(QStringLiteral("/home")));
}

TEST_F(CallWindow, TheDesktopOptionsBringTheWindowForwardAnswerByThemselvesAndOpenTheCallersPage) {
  // The host's window and link channels as the app reaches them.
  QStringList asked;
  auto& hub = tarn::platform::ChannelHub::instance();
  for (const char* name : {tarn::desktop::kWindowManagerChannel, tarn::desktop::kUrlLauncherChannel}) {
    const QString channel = QString::fromLatin1(name);
    hub.setMethodHandler(channel,
                         [&asked, channel](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                           asked << channel.section(u'/', -1) + u' ' + method + u' ' +
                                        args.toMap().value(QStringLiteral("url")).toString();
                           co_return true;
                         });
  }
  struct Unhook {
    ~Unhook() {
      for (const char* name : {tarn::desktop::kWindowManagerChannel, tarn::desktop::kUrlLauncherChannel})
        tarn::platform::ChannelHub::instance().setMethodHandler(QString::fromLatin1(name), {});
    }
  } unhook;
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  window->resize(1440, 900);

  // By default a ringing call brings the window forward, once; declined, nothing opens.
  const QString kim = QStringLiteral("\"Kim Park\" <sip:1005@pbx.demo.test>;tag=kimtag");
  ASSERT_TRUE(callIn(QStringLiteral("in-1@far"), kim));
  ASSERT_TRUE(waitUntil([&] { return asked == QStringList{"window_manager focus "}; }))
      << asked.join(',').toStdString();
  ASSERT_TRUE(shown(QStringLiteral("incoming-panel")));
  click(QStringLiteral("call-decline"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));

  // Automatic answer and the caller's page, as the desktop options hold them.
  tarn::desktop::DesktopPrefs prefs;
  prefs.autoAnswer = true;
  prefs.externalUrl = QStringLiteral("https://crm.example/find?n={number}&who={name}");
  auto extras = tarn::platform::ViewModel::defaultContainer()->read(tarn::desktop::desktopExtrasProvider);
  runTask(extras->save(prefs));
  const QString lee = QStringLiteral("\"Lee Ray\" <sip:1006@pbx.demo.test>;tag=leetag");
  // Answered at once: the far end takes the answer without waiting to see the call ring.
  const QString leeId = QStringLiteral("in-2@far");
  farSessions.insert(leeId, runTask(farFactory.create({}), 10s));
  const QString offer = runTask(farSessions.value(leeId)->createOffer(), 10s);
  peer.reply(tarn::call::test::EngineFixture::invite(leeId, offer, {}, lee));
  ASSERT_TRUE(acknowledge(leeId, lee)) << "not answered by itself";
  ASSERT_TRUE(callIs(CallState::active, 20s));
  ASSERT_TRUE(shown(QStringLiteral("call-timer")));
  EXPECT_TRUE(waitUntil([&] { return asked.size() == 2; })) << asked.join(',').toStdString();
  EXPECT_EQ(asked.value(1), QStringLiteral("url_launcher launch https://crm.example/find?n=1006&who=Lee+Ray"));
  screenshots(QStringLiteral("answered-by-itself"));
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
  EXPECT_EQ(asked.size(), 2) << "the window stays where it is for an answered call";
}

TEST_F(CallWindow, TheDesktopOptionsPageSavesItsSwitchesAndTheCallersPageLink) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  window->resize(1440, 900);
  auto extras = tarn::platform::ViewModel::defaultContainer()->read(tarn::desktop::desktopExtrasProvider);
  const auto switchOn = [&](const QString& name) { return item(name) && item(name)->property("value").toBool(); };

  click(QStringLiteral("shell-settings"));
  ASSERT_TRUE(shown(QStringLiteral("shell-settings-open-desktop-options")));
  click(QStringLiteral("shell-settings-open-desktop-options"));
  ASSERT_TRUE(at(QStringLiteral("/settings/desktop")));
  ASSERT_TRUE(shown(QStringLiteral("desktop-prefs-page")));
  EXPECT_TRUE(switchOn(QStringLiteral("extras-focus")));
  EXPECT_FALSE(switchOn(QStringLiteral("extras-auto-answer")));
  screenshots(QStringLiteral("desktop-options"));

  // By pointer: the window stays where it is for a ringing call.
  click(QStringLiteral("extras-focus"));
  ASSERT_TRUE(waitUntil([&] { return !switchOn(QStringLiteral("extras-focus")); }));
  EXPECT_FALSE(extras->prefs().focusOnIncoming);
  // By keyboard: automatic answer on.
  ASSERT_TRUE(tabTo(QStringLiteral("extras-auto-answer"))) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return switchOn(QStringLiteral("extras-auto-answer")); }));
  EXPECT_TRUE(extras->prefs().autoAnswer);

  // The link: refused while it is not an http(s) link, saved once it is.
  ASSERT_TRUE(tabTo(QStringLiteral("extras-crm-url-input"), 16)) << focusName().toStdString();
  typeKeys(QStringLiteral("ftp://crm.example/"));
  ASSERT_TRUE(
      waitUntil([&] { return !item(QStringLiteral("extras-crm-url"))->property("error").toString().isEmpty(); }));
  EXPECT_TRUE(extras->prefs().externalUrl.isEmpty());
  screenshots(QStringLiteral("desktop-options-bad-link"));
  for (int i = 0; i < 18; ++i) key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("https://crm.example/find?n={number}"));
  key(Qt::Key_Return);
  ASSERT_TRUE(
      waitUntil([&] { return item(QStringLiteral("extras-crm-url"))->property("error").toString().isEmpty(); }));
  EXPECT_EQ(extras->prefs().externalUrl, QStringLiteral("https://crm.example/find?n={number}"));
  screenshots(QStringLiteral("desktop-options-link"));

  // Back home, a ringing call is answered by itself.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("desktop-prefs-page")));
  const QString lee = QStringLiteral("\"Lee Ray\" <sip:1006@pbx.demo.test>;tag=leetag");
  const QString leeId = QStringLiteral("in-opts@far");
  farSessions.insert(leeId, runTask(farFactory.create({}), 10s));
  const QString offer = runTask(farSessions.value(leeId)->createOffer(), 10s);
  peer.reply(tarn::call::test::EngineFixture::invite(leeId, offer, {}, lee));
  ASSERT_TRUE(acknowledge(leeId, lee)) << "not answered by itself";
  ASSERT_TRUE(callIs(CallState::active, 20s));
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
}

TEST_F(CallWindow, TheSidePaneShowsTheCallersContactWithItsCompanyOtherNumberAndNotes) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
  tarn::contacts::ContactFormValues robin;
  robin.firstName = QStringLiteral("Robin");
  robin.lastName = QStringLiteral("Vale");
  robin.company = QStringLiteral("Vale Joinery");
  robin.phone = QStringLiteral("+41 79 555 12 12");
  robin.mobile = QStringLiteral("+41 78 555 34 34");
  robin.notes = QStringLiteral("Prefers calls before noon.");
  const auto api = tarn::platform::ViewModel::defaultContainer()->read(tarn::core::apiClientProvider);
  runTask(tarn::contacts::createContact(api, robin, tarn::contacts::ContactBook::personal), 10s);

  window->resize(420, 900);
  const QString from = QStringLiteral("<sip:+41795551212@pbx.demo.test>;tag=robintag");
  const QString callId = QStringLiteral("in-robin@far");
  ASSERT_TRUE(callIn(callId, from));
  ASSERT_TRUE(shown(QStringLiteral("incoming-panel")));
  // The company once: in the line under the name, so not again in the line below it.
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("call-party")) == QStringLiteral("Robin Vale"); }));
  ASSERT_TRUE(waitUntil([&] {
    return textOf(QStringLiteral("call-number")).startsWith(QStringLiteral("Vale Joinery"));
  })) << textOf(QStringLiteral("call-number")).toStdString();
  EXPECT_TRUE(gone(QStringLiteral("call-context"))) << textOf(QStringLiteral("call-context")).toStdString();
  screenshots(QStringLiteral("incoming-contact"));
  // Answered by keyboard; the wide window shows the pane.
  ASSERT_TRUE(tabTo(QStringLiteral("call-answer"))) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(acknowledge(callId, from));
  ASSERT_TRUE(callIs(CallState::active, 20s));
  window->resize(1440, 900);
  ASSERT_TRUE(shown(QStringLiteral("call-side-pane")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("call-side-notes")) == robin.notes; }));
  EXPECT_EQ(textOf(QStringLiteral("call-side-name")), QStringLiteral("Robin Vale"));
  EXPECT_EQ(textOf(QStringLiteral("call-side-subtitle")), QStringLiteral("Vale Joinery"));
  ASSERT_TRUE(shown(QStringLiteral("call-side-mobile")));
  EXPECT_EQ(item(QStringLiteral("call-side-mobile"))->property("title").toString(),
            tarn::recents::formatPhoneNumber(robin.mobile));
  screenshots(QStringLiteral("side-pane-contact"));
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
}

TEST_F(CallWindow, TheCallersStoredPictureShowsWhileItRingsAndInTheCall) {
  // The account's pictures live in a folder of the test's own.
  QTemporaryDir photos;
  ASSERT_TRUE(photos.isValid());
  const QString folder = photos.path();
  ASSERT_NO_FATAL_FAILURE(startWithPhotosIn(folder, QStringLiteral("204")));
  // Inès's picture (extension 204), as the people screen would have kept it.
  QImage picture(96, 96, QImage::Format_RGB32);
  picture.fill(QColor(0x2e, 0x7d, 0x32));
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&out, "PNG"));
  ASSERT_TRUE(tarn::contacts::ProfilePhotoStore(folder).write(QStringLiteral("u-ines"), png, QStringLiteral("p1")));

  const QString ines = QStringLiteral("<sip:204@pbx.demo.test>;tag=inestag");
  const auto hasPicture = [&](const QString& name) {
    QQuickItem* avatar = item(name);
    return avatar && avatar->isVisible() && avatar->property("hasImage").toBool();
  };
  for (const int width : {420, 1440}) {
    window->resize(width, 900);
    const QString callId = QStringLiteral("in-pic-%1@far").arg(width);
    ASSERT_TRUE(callIn(callId, ines));
    ASSERT_TRUE(shown(QStringLiteral("incoming-panel")));
    ASSERT_TRUE(waitUntil([&] { return hasPicture(QStringLiteral("incoming-avatar")); })) << width;
    EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("call-party")).startsWith(QStringLiteral("In")); }));
    if (width == 420) {
      // Answered by pointer; the caller block keeps the picture.
      screenshots(QStringLiteral("incoming-picture"));
      click(QStringLiteral("call-answer"));
    } else {
      // Answered by keyboard.
      ASSERT_TRUE(tabTo(QStringLiteral("call-answer"))) << focusName().toStdString();
      key(Qt::Key_Return);
    }
    ASSERT_TRUE(acknowledge(callId, ines));
    ASSERT_TRUE(callIs(CallState::active, 20s));
    ASSERT_TRUE(waitUntil([&] { return hasPicture(QStringLiteral("call-avatar")); })) << width;
    if (width == 1440) {
      screenshots(QStringLiteral("call-picture"));
      // The minimised call's card: the same name and picture.
      click(QStringLiteral("call-minimize"));
      ASSERT_TRUE(at(QStringLiteral("/home")));
      ASSERT_TRUE(waitUntil([&] { return hasPicture(QStringLiteral("call-overlay-avatar")); }));
      EXPECT_EQ(textOf(QStringLiteral("call-ongoing-overlay-name")), QString::fromUtf8("In\u00e8s Moreau"));
      screenshots(QStringLiteral("minimised-picture"));
      click(QStringLiteral("call-ongoing-overlay-name"));
      ASSERT_TRUE(at(QStringLiteral("/call")));
    }
    click(QStringLiteral("call-hangup"));
    ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
  }
}

// No copy of the colleague's photo is stored: the number resolves through the directory to
// their photo, which the photo cache fetches: on the ringing screen, in the call and on the call
// list's row.
TEST_F(CallWindow, AColleaguesPhotoShowsByTheirNumberWithoutAStoredCopy) {
  QTemporaryDir photos;
  ASSERT_TRUE(photos.isValid());
  const QString folder = photos.path();
  ASSERT_NO_FATAL_FAILURE(startWithPhotosIn(folder, QStringLiteral("230")));
  tarn::platform::ProviderContainer& c = *tarn::platform::ViewModel::defaultContainer();
  // Nobody has stored Anna's photo (extension 230) yet.
  QString etag;
  ASSERT_FALSE(tarn::contacts::ProfilePhotoStore(folder).read(QStringLiteral("u-anna"), &etag));
  ASSERT_FALSE(c.read(tarn::contacts::profilePhotoCacheProvider).contains(QStringLiteral("u-anna")));
  const auto visibleWithPicture = [](QQuickItem* avatar) {
    return avatar && avatar->isVisible() && avatar->property("hasImage").toBool();
  };
  const auto hasPicture = [&](const QString& name) { return visibleWithPicture(item(name)); };
  window->resize(1440, 900);
  const QString callId = QStringLiteral("in-dirpic@far");
  const QString anna = QStringLiteral("<sip:230@pbx.demo.test>;tag=annadirtag");
  ASSERT_TRUE(callIn(callId, anna));
  ASSERT_TRUE(shown(QStringLiteral("incoming-panel")));
  ASSERT_TRUE(waitUntil([&] { return hasPicture(QStringLiteral("incoming-avatar")); }));
  ASSERT_TRUE(tabTo(QStringLiteral("call-answer"))) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(acknowledge(callId, anna));
  ASSERT_TRUE(callIs(CallState::active, 20s));
  ASSERT_TRUE(waitUntil([&] { return hasPicture(QStringLiteral("call-avatar")); }));
  screenshots(QStringLiteral("call-directory-picture"));
  // The minimised call's card shows it too, and by keyboard the call comes back.
  click(QStringLiteral("call-minimize"));
  ASSERT_TRUE(at(QStringLiteral("/home")));
  ASSERT_TRUE(waitUntil([&] { return hasPicture(QStringLiteral("call-overlay-avatar")); }));
  item(QStringLiteral("call-ongoing-overlay"))->forceActiveFocus(Qt::TabFocusReason);
  key(Qt::Key_Return);
  ASSERT_TRUE(at(QStringLiteral("/call")));
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
  // The call list's row of the call shows the same photo.
  ASSERT_TRUE(at(QStringLiteral("/home")));
  click(QStringLiteral("shell-tab-calls"));
  std::function<QQuickItem*(QQuickItem*)> rowAvatar = [&](QQuickItem* under) -> QQuickItem* {
    for (QQuickItem* child : under->childItems()) {
      if (child->objectName().startsWith(u"call-avatar-") && visibleWithPicture(child)) return child;
      if (QQuickItem* found = rowAvatar(child)) return found;
    }
    return nullptr;
  };
  ASSERT_TRUE(waitUntil([&] { return rowAvatar(window->contentItem()) != nullptr; }));
  screenshots(QStringLiteral("calls-directory-picture"));
}

TEST_F(CallWindow, TheForwardingPageExplainsWhereACallGoesUnderEachAssumption) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  const QString account = shell->accountServices().activeAccountId().value_or(QString());
  click(QStringLiteral("shell-accounts"));
  ASSERT_TRUE(at(QStringLiteral("/settings/accounts")));
  click(QStringLiteral("account-row-") + account);
  ASSERT_TRUE(at(QStringLiteral("/settings/accounts/") + account));
  click(QStringLiteral("account-forwarding-") + account);
  ASSERT_TRUE(at(QStringLiteral("/settings/forwarding")));

  // An outside caller, phones online, not on a call: the desk phone, the mobile, then voicemail.
  ASSERT_TRUE(shown(QStringLiteral("fwd-preview-line-1-0")));
  EXPECT_EQ(textOf(QStringLiteral("fwd-preview-title-0")), QStringLiteral("When the call arrives"));
  EXPECT_EQ(textOf(QStringLiteral("fwd-preview-line-0-0")), QStringLiteral("It rings on extension 101."));
  EXPECT_EQ(textOf(QStringLiteral("fwd-preview-line-0-1")),
            QStringLiteral("Your mobile +15550100 rings too after 5 s."));
  EXPECT_EQ(textOf(QStringLiteral("fwd-preview-line-1-0")),
            QStringLiteral("After 20 s without answer: It goes to the voicemail of 101."));
  EXPECT_TRUE(gone(QStringLiteral("fwd-preview-unsaved")));
  screenshots(QStringLiteral("forwarding"));

  click(QStringLiteral("fwd-preview-internal"));
  ASSERT_TRUE(waitUntil([&] {
    return textOf(QStringLiteral("fwd-preview-line-0-1")) == u"Your mobile does not ring (internal caller).";
  })) << textOf(QStringLiteral("fwd-preview-line-0-1")).toStdString();

  click(QStringLiteral("fwd-preview-offline"));
  ASSERT_TRUE(waitUntil([&] {
    return textOf(QStringLiteral("fwd-preview-line-0-0")) == u"101: goes to voicemail when your phones are offline";
  })) << textOf(QStringLiteral("fwd-preview-line-0-0")).toStdString();
  EXPECT_TRUE(gone(QStringLiteral("fwd-preview-section-1")));
  screenshots(QStringLiteral("forwarding-offline"));

  // A failed request says so; the switches still work and the next change asks again.
  server.setState(QJsonObject{{"fwdpreview.fail", 1}});
  click(QStringLiteral("fwd-preview-in-call"));
  ASSERT_TRUE(shown(QStringLiteral("fwd-preview-failed")));
  EXPECT_TRUE(gone(QStringLiteral("fwd-preview-result")));
  screenshots(QStringLiteral("forwarding-failed"));
  click(QStringLiteral("fwd-preview-offline"));
  ASSERT_TRUE(waitUntil([&] {
    return textOf(QStringLiteral("fwd-preview-line-0-1")) == u"It is forwarded to +15550100.";
  })) << textOf(QStringLiteral("fwd-preview-line-0-1")).toStdString();
  EXPECT_TRUE(gone(QStringLiteral("fwd-preview-failed")));

  // Opened for an id that names no saved account the page asks nothing of the account in use.
  const int asked = int(server.state().value(QStringLiteral("fwdpreview.queries")).toArray().size());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/forwarding?account=other")));
  ASSERT_TRUE(shown(QStringLiteral("forwarding-page")));
  // Whether the page asks is settled as it is made: only a page that reads an account makes the
  // panel that asks.
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the page of an unknown account"), [&] {
    QList<QQuickItem*> pages;
    tarn::test::allVisible(window->contentItem(), QStringLiteral("forwarding-page"), pages);
    QObject* scope = pages.isEmpty() ? nullptr : pages.last()->findChild<QObject*>(QStringLiteral("fwd-scope"));
    return scope && scope->property("unknownAccount").toBool();
  }));
  EXPECT_TRUE(gone(QStringLiteral("fwd-preview")));
  EXPECT_EQ(server.state().value(QStringLiteral("fwdpreview.queries")).toArray().size(), asked);
}

}  // namespace
