// The call screen in the whole app, in a real window: signed in at the stand-in server, the
// phone provisioned there and registered at a loopback SIP peer that also plays the far end
// with a real media session (test tones on loopback). The user types a number on the keypad,
// presses call and the call screen opens; the far end answers; mute, hold, the in-call keypad
// (the far end receives the tones), the add-call sheet and its notice, a blind transfer through
// the transfer sheet; then an incoming call answered from the incoming-call panel by keyboard, a
// second one answered from its waiting row (the first is held), and both hung up.
// A second run calls a door phone: its camera picture and opener, recording and its pause
// from the more menu with the banner, live captions from the stand-in server's caption events
// (panel, recovery after the events socket drops, the language picker, the note), the camera
// prompt, and the move sheet.
// Another run binds the call keys of its own at the server and uses them in a call.
// A third run opens the forwarding page from the account's settings and its explanation of
// where a call goes now, under each assumption, and after a failed request.
// One more follows the desktop's options: a ringing call brings the window forward; with
// automatic answer on, a call is answered by itself and its caller's outside page opens.
// The desktop options page, from the settings menu: switches by pointer and keyboard, the
// outside page's link refused until it is an http(s) link; a call is then answered by itself.
// A caller in the personal phonebook: the ringing panel names the company, the side pane the
// company, the contact's other number and its notes.
// A colleague's stored picture shows on the incoming-call panel and on the call screen.
// With two speakers on a private PulseAudio, the audio output menu moves the call to one; the
// park sheet parks the call and the screen says where to pick it up. The Sounds settings page
// chooses among the same speakers with the same picker, by pointer and keyboard.
// One run goes through a real Kamailio over secure WebSocket to a far end with its own engine;
// another joins two such far ends by an attended transfer from the transfer sheet.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-call-<step>-<light|dark>-<width>.png.
#include "app/call/features/call_video_actions.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/sip_setup_service.h"
#include "app/call/public/stored_sip_device.h"
#include "app/callscreen/call_features.h"
#include "app/callscreen/video/preview_corners.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/directory_index.h"
#include "app/core/directory/phonebook.h"
#include "app/core/directory/photo_cache.h"
#include "app/core/history/recents_providers.h"
#include "app/core/identity/caller_identity.h"
#include "app/core/numbers/number_format.h"
#include "app/design/qml/overlay_objects.h"
#include "app/design/rules/toast_lifecycle.h"
#include "app/desktop/calls/desktop_call_reactions.h"
#include "app/desktop/prefs/desktop_prefs.h"
#include "app/notify/public/push_readiness.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/channels/channels.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/view_model.h"
#include "app/shell/app_lock_view.h"
#include "tests/ai/ondevice/on_device_host.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/call/audio/pulse_sinks.h"
#include "tests/call/engine/engine_fixture.h"
#include "tests/call/lines/line_peers.h"
#include "tests/call/lines/phone_on_line.h"
#include "tests/call/ui/phone_window_test.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

using namespace std::chrono_literals;
using tarn::call::CallState;
using tarn::call::test::replyTo;
using tarn::sip::SipMessage;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// The shown output rows of an audio output picker ("route-…"), and the one labelled "Two".
void outputRows(QQuickItem* i, QStringList& routes, QString& two) {
  if (!i->isVisible()) return;
  if (i->objectName().startsWith(u"route-")) {
    routes << i->objectName();
    if (i->property("label").toString() == u"Two") two = i->objectName();
  }
  for (QQuickItem* child : i->childItems()) outputRows(child, routes, two);
}

// Warnings of the media layer: the far end's webrtcbin names a telephone-event stream it
// cannot decode, which is how the keypad's tones show up there.
QStringList gMediaWarnings;
QtMessageHandler gPreviousHandler = nullptr;
void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(u"[media]")) gMediaWarnings << text;
  if (gPreviousHandler) gPreviousHandler(type, context, text);
}

class CallWindow : public tarn::test::PhoneWindowTest {
 protected:
  // Signed in with the account's pictures in `folder`, the line ready and the directory in
  // (it knows `extension`).
  void startWithPhotosIn(const QString& folder, const QString& extension) {
    const auto phoneParts = testOverrides;
    testOverrides = [phoneParts, folder] {
      std::vector<tarn::platform::Override> o = phoneParts();
      o.push_back(tarn::contacts::photoFolderProvider.overrideWith([folder](tarn::platform::Ref&) { return folder; }));
      return o;
    };
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_TRUE(waitUntil([&] { return phone().state().phase == tarn::types::PhoneSetup::ready; }, 20s));
    tarn::platform::ProviderContainer& c = *tarn::platform::ViewModel::defaultContainer();
    runTask(tarn::contacts::loadColleaguesOrEmpty(c), 10s);
    ASSERT_TRUE(waitUntil([&] { return c.read(tarn::contacts::directoryIndexProvider).byNumber.contains(extension); }));
  }
  void SetUp() override {
    shotPrefix = QStringLiteral("call");
    lineOverrides.webSocketUrl = peer.url();
    testOverrides = [this] {
      std::vector<tarn::platform::Override> o;
      const tarn::core::SipDevOverrides line = lineOverrides;
      // The device is provisioned at the stand-in server; its line goes to the loopback peer.
      o.push_back(tarn::call::test::phoneOnLine(line, ourMedia));
      // The caller's phone book and picture may come as late as a loaded machine sends them;
      // the product's bound on them is tested on its own.
      o.push_back(tarn::core::callerSourceLimitProvider.overrideWithValue(std::chrono::milliseconds(60000)));
      // This computer's facts as all good, so that only a line refresh runs the checks again.
      o.push_back(tarn::notify::readinessProbeProvider.overrideWithValue(
          tarn::notify::ReadinessProbe{[this]() -> QCoro::Task<tarn::notify::ReadinessSignals> {
            ++readinessChecks;
            co_return tarn::notify::ReadinessSignals{true, true, true};
          }}));
      return o;
    };
    peer.handler = [this](const SipMessage& m) { onLine(m); };
    gMediaWarnings.clear();
    gPreviousHandler = qInstallMessageHandler(recordWarnings);
  }
  QString accessibleName(const QString& name) {
    QQuickItem* i = item(name);
    QAccessibleInterface* a = i ? QAccessible::queryAccessibleInterface(i) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
  }
  void TearDown() override {
    qInstallMessageHandler(gPreviousHandler);
    SignInWindowTest::TearDown();
  }

  // The far end: registrar, callee of the app's calls and caller of its own.
  void onLine(const SipMessage& m) {
    if (!m.isRequest()) return;
    const QString method = m.method();
    if (method == u"REGISTER") {
      const QString contact = *m.header(u"contact") + QStringLiteral(";expires=") + *m.header(u"expires");
      peer.reply(replyTo(m, 200, QStringLiteral("OK"), contact));
    } else if (method == u"INVITE") {
      lastInvite = m;
      invites.push_back(m);
      const QString callId = *m.header(u"call-id");
      if (farSessions.contains(callId))
        answerOffer(m, farSessions.value(callId));  // hold and resume
      else
        peer.reply(replyTo(m, 180, QStringLiteral("Ringing")));
    } else if (method == u"REFER") {
      refer = m;
      peer.reply(replyTo(m, 202, QStringLiteral("Accepted")));
      SipMessage notify = farRequest(invites.front(), "NOTIFY", 2, QStringLiteral("SIP/2.0 200 OK\r\n"),
                                     QStringLiteral("message/sipfrag"));
      notify.addHeader(u"event", QStringLiteral("refer"));
      notify.addHeader(u"subscription-state", QStringLiteral("terminated;reason=noresource"));
      peer.reply(notify);
      // The transferee leaves the transferor once the new call stands.
      if (byeAfterRefer) peer.reply(farRequest(invites.front(), "BYE", 3));
    } else if (method == u"BYE" || method == u"INFO" || method == u"CANCEL") {
      peer.reply(replyTo(m, 200, QStringLiteral("OK")));
    }
  }
  // The far end's media answers an offer of the app, in a 200 to its INVITE.
  void answerOffer(const SipMessage& invite, const std::shared_ptr<tarn::call::WebRtcMediaSession>& session) {
    const QString answer = runTask(session->answerOffer(invite.body()), 10s);
    SipMessage ok = replyTo(invite, 200, QStringLiteral("OK"), QStringLiteral("<sip:1002@far.invalid;transport=ws>"));
    ok.addHeader(u"content-type", QStringLiteral("application/sdp"));
    ok.setBody(answer);
    peer.reply(ok);
  }
  // A request of the far end inside the dialog of the app's first INVITE.
  SipMessage farRequest(const SipMessage& invite, const char* method, qint64 cseq, const QString& body = {},
                        const QString& contentType = QStringLiteral("application/sdp")) const {
    const QString contact = *invite.header(u"contact");
    const QString target = contact.section(u'<', 1).section(u'>', 0, 0);
    SipMessage m = SipMessage::request(QString::fromLatin1(method), target);
    m.addHeader(u"via", QStringLiteral("SIP/2.0/WS far.invalid;branch=z9hG4bK") + tarn::platform::randomHex(6));
    m.addHeader(u"from", *invite.header(u"to") + QStringLiteral(";tag=far"));
    m.addHeader(u"to", *invite.header(u"from"));
    m.addHeader(u"call-id", *invite.header(u"call-id"));
    m.addHeader(u"cseq", QStringLiteral("%1 %2").arg(cseq).arg(QLatin1String(method)));
    m.addHeader(u"contact", QStringLiteral("<sip:1002@far.invalid;transport=ws>"));
    if (!body.isEmpty()) m.addHeader(u"content-type", contentType);
    m.setBody(body);
    return m;
  }
  // The far end calls the app with its own media; true once the app rings.
  bool callIn(const QString& callId, const QString& from) {
    auto session = runTask(farFactory.create({}), 10s);
    farSessions.insert(callId, session);
    const QString offer = runTask(session->createOffer(), 10s);
    peer.reply(tarn::call::test::EngineFixture::invite(callId, offer, {}, from));
    return waitUntil([&] {
      for (const auto& c : phone().state().calls)
        if (c.id == callId && c.state == CallState::incoming) return true;
      return false;
    });
  }
  // The app answered: the far end takes the answer and acknowledges it.
  bool acknowledge(const QString& callId, const QString& from) {
    std::optional<SipMessage> ok;
    if (!waitUntil(
            [&] {
              for (const auto& r : peer.received)
                if (r.isResponse() && r.statusCode() == 200 && r.header(u"call-id") == callId &&
                    r.header(u"cseq")->endsWith(QStringLiteral("INVITE")))
                  ok = r;
              return ok.has_value();
            },
            15s))
      return false;
    runTask(farSessions.value(callId)->applyAnswer(ok->body()), 10s);
    SipMessage ack = SipMessage::request(QStringLiteral("ACK"), QStringLiteral("sip:201@alice.invalid;transport=ws"));
    ack.addHeader(u"via", QStringLiteral("SIP/2.0/WS far.invalid;branch=z9hG4bK") + tarn::platform::randomHex(6));
    ack.addHeader(u"from", from);
    ack.addHeader(u"to", *ok->header(u"to"));
    ack.addHeader(u"call-id", callId);
    ack.addHeader(u"cseq", QStringLiteral("1 ACK"));
    peer.reply(ack);
    return true;
  }
  // The app calls `number` and the far end answers with its own media; the call's id.
  void callAnswered(const QString& number, QString* callId) {
    runTask(phone().dial(number), 10s);
    ASSERT_TRUE(at(QStringLiteral("/call")));
    ASSERT_TRUE(waitUntil([&] { return !invites.empty(); }, 15s));
    *callId = *invites.front().header(u"call-id");
    farSessions.insert(*callId, runTask(farFactory.create({}), 10s));
    answerOffer(invites.front(), farSessions.value(*callId));
    ASSERT_TRUE(callIs(CallState::active, 20s));
  }
  std::optional<tarn::call::CallInfo> callOf(const QString& id) {
    for (const auto& c : phone().state().calls)
      if (c.id == id) return c;
    return std::nullopt;
  }
  void pressKeypad(const QString& prefix, const QString& digits) {
    for (const QChar d : digits) click(prefix + d);
  }
  // Signed in with the line on that Kamailio (the stand-in issues the proxy's password), wide.
  void signedInOnKamailio(tarn::test::WssProxy& proxy) {
    lineOverrides.webSocketUrl = proxy.wssUrl();
    lineOverrides.extraTrustedCertificate = proxy.certificate();
    server.setState({{QStringLiteral("sip_setup.device_password"), proxy.password()}});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_TRUE(
        waitUntil([&] { return phone().state().registration.state == tarn::call::RegistrationState::registered; }, 20s))
        << proxy.log().right(3000).toStdString();
    window->resize(1440, 900);
  }
  // As signedInOnKamailio, and the number typed on the keypad and called: the call screen opens.
  void dialOnKamailio(tarn::test::WssProxy& proxy, const QString& number) {
    ASSERT_NO_FATAL_FAILURE(signedInOnKamailio(proxy));
    click(QStringLiteral("shell-tab-keypad"));
    pressKeypad(QStringLiteral("dialer-key-"), number);
    click(QStringLiteral("dialer-call"));
    ASSERT_TRUE(at(QStringLiteral("/call")));
  }

  // As dialOnKamailio, and `far` answers: the call is active at both ends (`farId` at the far end).
  void answeredOnKamailio(tarn::test::WssProxy& proxy, tarn::call::test::FarEnd& far, const QString& number,
                          QString& farId) {
    ASSERT_NO_FATAL_FAILURE(dialOnKamailio(proxy, number));
    farId = far.seen.waitForCall();
    ASSERT_TRUE(far.seen.reaches(farId, CallState::incoming)) << proxy.log().right(3000).toStdString();
    runTask(far.engine.answer(farId), 10s);
    ASSERT_TRUE(callIs(CallState::active, 20s));
  }

  tarn::sip::test::LoopbackSipPeer peer;
  tarn::call::MediaSessionFactory farFactory{nullptr, tarn::test::toneSource(1000)};
  // The app's own capture (set before the sign-in).
  tarn::platform::media::EngineOptions ourMedia = tarn::test::toneSource(440);
  QHash<QString, std::shared_ptr<tarn::call::WebRtcMediaSession>> farSessions;  // by Call-ID
  std::vector<SipMessage> invites;
  std::optional<SipMessage> lastInvite;
  std::optional<SipMessage> refer;
  bool byeAfterRefer = true;
  int readinessChecks = 0;
  // Where the phone's line goes: the loopback peer unless a test sends it elsewhere.
  tarn::core::SipDevOverrides lineOverrides;
};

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
  runTask(phone().sendDtmf(onlyCall()->id, QStringLiteral("1")), 10s);
  const auto heard = [&] { return farSessions.value(id)->peerConnection()->receivedTelephoneEvents(); };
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
  runTask(phone().decline(callId), 10s);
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
  runTask(phone().dial(QStringLiteral("204")), 10s);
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
  runTask(ines.engine.setVideo(far, true), 15s);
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
  runTask(phone().dial(QStringLiteral("0049301234")), 10s);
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
