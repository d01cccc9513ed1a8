#pragma once
// The call screen in the whole app, in a real window: the fixture the call window tests share.
// Signed in at the stand-in server, the phone provisioned there and registered at a loopback SIP
// peer that also plays the far end with a real media session (test tones on loopback).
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

namespace tarn::call::window_test {

using tarn::call::CallState;
using tarn::call::test::replyTo;
using tarn::sip::SipMessage;
using tarn::test::runTask;
using tarn::test::waitUntil;
using namespace std::chrono_literals;

// The shown output rows of an audio output picker ("route-…"), and the one labelled "Two".
inline void outputRows(QQuickItem* i, QStringList& routes, QString& two) {
  if (!i->isVisible()) return;
  if (i->objectName().startsWith(u"route-")) {
    routes << i->objectName();
    if (i->property("label").toString() == u"Two") two = i->objectName();
  }
  for (QQuickItem* child : i->childItems()) outputRows(child, routes, two);
}

// Warnings of the media layer: the far end's webrtcbin names a telephone-event stream it
// cannot decode, which is how the keypad's tones show up there.
inline QStringList gMediaWarnings;
inline QtMessageHandler gPreviousHandler = nullptr;
inline void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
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
    runTask(phone().actions().dial(number), 10s);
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

}  // namespace tarn::call::window_test
