#pragma once
// A call engine whose line talks to a LoopbackSipPeer that plays registrar and far end, with
// every timer of the line on a FakeClock. The far end's media, when a test needs it, is a real
// media session in the same process (test tone sources on loopback).
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/crypto/crypto.h"
#include "tests/call/media/session_pair.h"
#include "tests/sip/ua/loopback_sip_peer.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>

namespace tarn::call::test {

using namespace std::chrono_literals;
using sip::SipMessage;
using tarn::test::runTask;
using tarn::test::waitUntil;

// A task left running by itself: whether it ended, and how.
struct Running {
  bool done = false;
  std::exception_ptr error;
};
template <typename T>
std::shared_ptr<Running> launch(QCoro::Task<T> task) {
  auto r = std::make_shared<Running>();
  [](QCoro::Task<T> t, std::shared_ptr<Running> out) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      out->error = std::current_exception();
    }
    out->done = true;
  }(std::move(task), r);
  return r;
}

// The same for a task with a result, kept once it ends.
template <typename T>
std::pair<std::shared_ptr<Running>, std::shared_ptr<std::optional<T>>> launchValue(QCoro::Task<T> task) {
  auto value = std::make_shared<std::optional<T>>();
  auto r = launch([](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<void> {
    *out = co_await std::move(t);
  }(std::move(task), value));
  return {r, value};
}

// A response of the far end to a request the line sent.
inline SipMessage replyTo(const SipMessage& request, int status, const QString& reason, const QString& extra = {}) {
  SipMessage r = SipMessage::response(status, reason);
  for (const QString& v : request.headerValues(u"via")) r.addHeader(u"via", v);
  r.addHeader(u"from", *request.header(u"from"));
  QString to = *request.header(u"to");
  if (!to.contains(QStringLiteral(";tag="))) to += QStringLiteral(";tag=far");
  r.addHeader(u"to", to);
  r.addHeader(u"call-id", *request.header(u"call-id"));
  r.addHeader(u"cseq", *request.header(u"cseq"));
  if (!extra.isEmpty()) r.addHeader(u"contact", extra);
  return r;
}

struct EngineFixture {
  // ours: the capture of our side (a tone by default).
  explicit EngineFixture(platform::media::EngineOptions ours = tarn::test::toneSource(440))
      : media(nullptr, std::move(ours), &clock, &clock), engine(media) {
    peer.handler = [this](const SipMessage& m) {
      if (m.isRequest() && m.method() == u"REGISTER") {
        const QString contact = *m.header(u"contact") + QStringLiteral(";expires=") + *m.header(u"expires");
        peer.reply(replyTo(m, 200, QStringLiteral("OK"), contact));
      }
      if (onRequest && m.isRequest()) onRequest(m);
    };
    QObject::connect(&engine, &WebRtcSipEngine::callUpdated, [this](const CallInfo& info) {
      if (!latest.contains(info.id)) order << info.id;
      latest[info.id] = info;
      snapshots << info;
    });
    account.wsUri = peer.url();
    account.domain = QStringLiteral("example.test");
    account.user = QStringLiteral("alice");
    account.authUser = QStringLiteral("alice");
    account.password = types::SecretText(QStringLiteral("pw"));
    account.instanceId = QStringLiteral("8f0e6a32-6d2b-4c6e-9e0e-0123456789ab");
  }
  ~EngineFixture() {
    auto stopping = launch(engine.dispose());
    for (int i = 0; i < 40 && !stopping->done; ++i) advance(100ms);
  }
  void start() {
    runTask(engine.start(account), 5s);
    ASSERT_TRUE(waitUntil([&] { return engine.registration().status().state == RegistrationState::registered; }, 5s));
  }
  // What is due has run; with the line up, what the peer sent before has been handled and what
  // the line sent before has arrived.
  void settle() {
    tarn::test::drainEvents();
    if (engine.registration().status().state == RegistrationState::registered) {
      EXPECT_TRUE(peer.roundTrip()) << "the line did not answer the peer's OPTIONS";
    }
  }
  void advance(std::chrono::milliseconds d) {
    clock.advance(d);
    settle();
  }
  // The packets the call's media has received so far (real ones, on loopback).
  qint64 packetsIn(const QString& id) {
    WebRtcMediaSession* session = engine.mediaSession(id);
    return session ? runTask(session->stats(), 10s).packetsReceived : -1;
  }
  // Waits until the call's media has received more than `count` packets, asking for its counters
  // again each time the last answer is in.
  ::testing::AssertionResult packetsComeAfter(const QString& id, qint64 count) {
    qint64 seen = -1;
    std::shared_ptr<Running> asking;
    std::shared_ptr<std::optional<MediaStats>> answer;
    const bool came = waitUntil(
        [&] {
          if (asking && asking->done && *answer) seen = (*answer)->packetsReceived;
          if (seen > count) return true;
          WebRtcMediaSession* session = engine.mediaSession(id);
          if (session && (!asking || asking->done)) std::tie(asking, answer) = launchValue(session->stats());
          return false;
        },
        20s);
    if (came) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the media received " << seen << " packets, not more than " << count;
  }
  std::vector<SipMessage> requests(const char* method) const { return peer.requests(QString::fromLatin1(method)); }
  size_t responses(int status, const QString& callId) const {
    size_t n = 0;
    for (const auto& m : peer.received)
      if (m.isResponse() && m.statusCode() == status && m.header(u"call-id") == callId) ++n;
    return n;
  }
  std::optional<SipMessage> lastResponse(int status, const QString& callId) const {
    for (auto it = peer.received.rbegin(); it != peer.received.rend(); ++it)
      if (it->isResponse() && it->statusCode() == status && it->header(u"call-id") == callId) return *it;
    return std::nullopt;
  }

  // An INVITE from bob as the proxy hands it on; extra headers in order.
  static SipMessage invite(const QString& callId, const QString& body,
                           const QList<std::pair<QString, QString>>& extra = {},
                           const QString& from = QStringLiteral("\"Bob\" <sip:bob@example.test>;tag=bobtag")) {
    SipMessage m = SipMessage::request(QStringLiteral("INVITE"), QStringLiteral("sip:alice@example.test"));
    m.addHeader(u"via", QStringLiteral("SIP/2.0/WS proxy.invalid;branch=z9hG4bKinv-") + callId);
    m.addHeader(u"from", from);
    m.addHeader(u"to", QStringLiteral("<sip:alice@example.test>"));
    m.addHeader(u"call-id", callId);
    m.addHeader(u"cseq", QStringLiteral("1 INVITE"));
    m.addHeader(u"contact", QStringLiteral("<sip:bob@bob.invalid;transport=ws>"));
    for (const auto& [name, value] : extra) m.addHeader(name, value);
    if (!body.isEmpty()) m.addHeader(u"content-type", QStringLiteral("application/sdp"));
    m.setBody(body);
    return m;
  }
  // Bob's CANCEL of his INVITE.
  static SipMessage cancelOf(const SipMessage& invite) {
    SipMessage cancel = SipMessage::request(QStringLiteral("CANCEL"), QStringLiteral("sip:alice@example.test"));
    for (const char* h : {"via", "from", "to", "call-id"})
      cancel.addHeader(QString::fromLatin1(h), *invite.header(QString::fromLatin1(h)));
    cancel.addHeader(u"cseq", QStringLiteral("1 CANCEL"));
    return cancel;
  }
  // A request of bob inside the dialog our 200 made.
  SipMessage inDialog(const QString& callId, const char* method, qint64 cseq, const QString& body = {},
                      const QString& contentType = QStringLiteral("application/sdp")) const {
    const auto ok = lastResponse(200, callId);
    SipMessage m =
        SipMessage::request(QString::fromLatin1(method), QStringLiteral("sip:alice@alice.invalid;transport=ws"));
    m.addHeader(u"via", QStringLiteral("SIP/2.0/WS proxy.invalid;branch=z9hG4bK") + platform::randomHex(6));
    m.addHeader(u"from", QStringLiteral("\"Bob\" <sip:bob@example.test>;tag=bobtag"));
    m.addHeader(u"to", ok ? *ok->header(u"to") : QString());
    m.addHeader(u"call-id", callId);
    m.addHeader(u"cseq", QStringLiteral("%1 %2").arg(cseq).arg(QLatin1String(method)));
    m.addHeader(u"contact", QStringLiteral("<sip:bob@bob.invalid;transport=ws>"));
    if (!body.isEmpty()) m.addHeader(u"content-type", contentType);
    m.setBody(body);
    return m;
  }
  bool reaches(const QString& id, CallState state, std::chrono::milliseconds limit = 5s) const {
    return waitUntil([&] { return latest.contains(id) && latest[id].state == state; }, limit);
  }

  // Bob calls with a real offer from his own media session; we answer; bob takes our answer
  // and ACKs. The call is active once the media connects.
  QString activeCall(const QString& callId = QStringLiteral("live-1@bob")) {
    far = runTask(farFactory.create({}), 10s);
    const QString offer = runTask(far->createOffer(), 10s);
    peer.reply(invite(callId, offer));
    if (!reaches(callId, CallState::incoming)) return {};
    answering = launch(engine.answer(callId));
    if (!waitUntil([&] { return lastResponse(200, callId).has_value(); }, 10s)) return {};
    runTask(far->applyAnswer(lastResponse(200, callId)->body()), 10s);
    peer.reply(inDialog(callId, "ACK", 1));
    if (!reaches(callId, CallState::active, 10s)) return {};
    return callId;
  }

  // Bob calls, we answer and bob acknowledges, but he never takes our answer: the call stays
  // connecting without a media path. Whether it got there.
  bool answeredWithoutMedia(const QString& callId) {
    far = runTask(farFactory.create({}), 10s);
    peer.reply(invite(callId, runTask(far->createOffer(), 10s)));
    if (!reaches(callId, CallState::incoming)) return false;
    answering = launch(engine.answer(callId));
    if (!waitUntil([&] { return lastResponse(200, callId).has_value(); }, 10s)) return false;
    peer.reply(inDialog(callId, "ACK", 1));
    return waitUntil([&] { return answering->done; }) && reaches(callId, CallState::connecting);
  }

  platform::FakeClock clock;
  sip::test::LoopbackSipPeer peer;
  MediaSessionFactory media;
  WebRtcSipEngine engine;
  SipAccountConfig account;
  std::function<void(const SipMessage&)> onRequest;
  QHash<QString, CallInfo> latest;
  QList<QString> order;
  QList<CallInfo> snapshots;
  MediaSessionFactory farFactory{nullptr, tarn::test::toneSource(1000)};
  std::shared_ptr<WebRtcMediaSession> far;
  std::shared_ptr<Running> answering;
};

}  // namespace tarn::call::test
