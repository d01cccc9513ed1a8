#pragma once
// A user agent with InviteSession dialogs on a FakeClock, talking to the loopback peer, and a
// call that records what its dialog tells it.
#include "app/platform/async/detach.h"
#include "app/sip/dialog/invite_session.h"
#include "tests/sip/ua/ua_fixture.h"

#include <memory>

namespace tarn::sip::test {

class RecordingCall : public SipCallHandler {
 public:
  void onProvisional(int status, const std::optional<QString>& body) override {
    log << QStringLiteral("provisional %1%2").arg(status).arg(body ? QStringLiteral(" ") + *body : QString());
  }
  void onAnswered(const QString& answer) override { log << QStringLiteral("answered ") + answer; }
  void onInviteFailed(InviteSession&, int status, const QString& reason) override {
    log << QStringLiteral("failed %1 %2").arg(status).arg(reason);
  }
  void onSessionEnded(bool remote, const QString& reason) override {
    log << QStringLiteral("ended %1 %2").arg(remote ? QStringLiteral("remote") : QStringLiteral("local"), reason);
  }
  void onAckSdp(const QString& sdp) override { log << QStringLiteral("ackSdp ") + sdp; }
  void onInfo(const QString& type, const QString& body) override {
    log << QStringLiteral("info %1 %2").arg(type, body);
  }
  QCoro::Task<std::optional<QString>> answerReoffer(const QString& offer) override {
    log << QStringLiteral("reoffer ") + offer;
    const std::optional<QString> copy = answer;  // g++ 12 moves from a member named in co_return
    co_return copy;
  }
  QCoro::Task<std::optional<QString>> offerForReinvite() override {
    log << QStringLiteral("offerForReinvite");
    const std::optional<QString> copy = offer;
    co_return copy;
  }
  bool onRefer(const ReferTarget& target, const std::optional<QString>& referredBy) override {
    log << QStringLiteral("refer %1 %2 %3")
               .arg(target.uri, target.replaces.value_or(QString()), referredBy.value_or(QString()));
    return takeRefer;
  }
  QStringList log;
  bool takeRefer = true;
  std::optional<QString> answer = QStringLiteral("sdp-answer");
  std::optional<QString> offer = QStringLiteral("sdp-offer");
};

// Runs a task on by itself; the flag says when it finished.
template <typename T>
std::shared_ptr<bool> launch(QCoro::Task<T> task) {
  auto done = std::make_shared<bool>(false);
  [](QCoro::Task<T> t, std::shared_ptr<bool> d) -> QCoro::Task<void> {
    co_await std::move(t);
    *d = true;
  }(std::move(task), done);
  return done;
}

struct DialogFixture : UaFixture {
  DialogFixture() {
    installInviteSessions(ua);
    QObject::connect(&ua, &SipUserAgent::incomingSession, [this](std::shared_ptr<SipDialog> d) {
      incoming.append(std::dynamic_pointer_cast<InviteSession>(d));
    });
    start();
  }

  // Frames the agent sent, as messages, by method or by status.
  size_t countRequests(const char* method) const { return peer.requests(QString::fromLatin1(method)).size(); }
  size_t countResponses(int status, const char* cseqMethod = "INVITE") const {
    size_t n = 0;
    for (const auto& m : peer.received)
      if (m.isResponse() && m.statusCode() == status && m.cseqMethod() == QLatin1String(cseqMethod)) ++n;
    return n;
  }
  bool waitForRequest(const char* method, size_t n = 1) { return waitForRequests(QString::fromLatin1(method), n); }
  bool waitForResponse(int status, const char* cseqMethod = "INVITE", size_t n = 1) {
    return waitUntil([&] { return countResponses(status, cseqMethod) >= n; }, std::chrono::seconds(5));
  }
  SipMessage lastRequest(const char* method) const { return peer.requests(QString::fromLatin1(method)).back(); }
  std::optional<SipMessage> lastResponse(int status, const char* cseqMethod = "INVITE") const {
    for (auto it = peer.received.rbegin(); it != peer.received.rend(); ++it)
      if (it->isResponse() && it->statusCode() == status && it->cseqMethod() == QLatin1String(cseqMethod)) return *it;
    return std::nullopt;
  }

  // An INVITE from bob to alice as the proxy hands it on.
  static SipMessage inviteFromBob(const QString& callId, const QString& body = QStringLiteral("bob-offer")) {
    SipMessage m = SipMessage::request(QStringLiteral("INVITE"), QStringLiteral("sip:alice@example.test"));
    m.addHeader(u"via", QStringLiteral("SIP/2.0/WS proxy.invalid;branch=z9hG4bKinv-") + callId);
    m.addHeader(u"record-route", QStringLiteral("<sip:p1.invalid;lr>"));
    m.addHeader(u"record-route", QStringLiteral("<sip:p2.invalid;lr>"));
    m.addHeader(u"from", QStringLiteral("\"Bob\" <sip:bob@example.test>;tag=bobtag"));
    m.addHeader(u"to", QStringLiteral("<sip:alice@example.test>"));
    m.addHeader(u"call-id", callId);
    m.addHeader(u"cseq", QStringLiteral("1 INVITE"));
    m.addHeader(u"contact", QStringLiteral("<sip:bob@bob.invalid;transport=ws>"));
    if (!body.isEmpty()) m.addHeader(u"content-type", QStringLiteral("application/sdp"));
    m.setBody(body);
    return m;
  }
  // The incoming dialog made for the INVITE, after its 180.
  std::shared_ptr<InviteSession> receive(const SipMessage& invite) {
    const auto before = incoming.size();
    peer.reply(invite);
    if (!waitUntil([&] { return incoming.size() > before; }, std::chrono::seconds(5))) return nullptr;
    return incoming.last();
  }

  // A request of the other side inside the session's dialog.
  static SipMessage inDialog(const InviteSession& s, const char* method, qint64 cseq, const QString& body = {}) {
    SipMessage m =
        SipMessage::request(QString::fromLatin1(method), QStringLiteral("sip:alice@alice.invalid;transport=ws"));
    m.addHeader(u"via", QStringLiteral("SIP/2.0/WS proxy.invalid;branch=z9hG4bK") + randomHex(6));
    m.addHeader(u"from", s.route().remoteNameAddr + QStringLiteral(";tag=") + s.route().remoteTag.value_or(QString()));
    m.addHeader(u"to", s.route().localNameAddr + QStringLiteral(";tag=") + s.localTag());
    m.addHeader(u"call-id", s.callId());
    m.addHeader(u"cseq", QStringLiteral("%1 %2").arg(cseq).arg(QLatin1String(method)));
    m.addHeader(u"contact", QStringLiteral("<sip:bob@bob2.invalid;transport=ws>"));
    if (!body.isEmpty()) m.addHeader(u"content-type", QStringLiteral("application/sdp"));
    m.setBody(body);
    return m;
  }
  // The ACK of the other side for the session's last 200.
  static SipMessage ackFor(const InviteSession& s, qint64 cseq, const QString& body = {}) {
    SipMessage m = inDialog(s, "ACK", cseq, body);
    return m;
  }

  // Drives the fake clock and lets the frames it made travel.
  void advance(std::chrono::milliseconds d) {
    clock.advance(d);
    settle();
  }

  QList<std::shared_ptr<InviteSession>> incoming;
};

// A 2xx/4xx/... of the far end to a request the agent sent, with a To tag, Contact and routes.
inline SipMessage reply(const SipMessage& request, int status, const QString& reason,
                        const QString& tag = QStringLiteral("srv"), const QString& body = {}) {
  SipMessage r = SipMessage::response(status, reason);
  for (const QString& v : request.headerValues(u"via")) r.addHeader(u"via", v);
  r.addHeader(u"from", *request.header(u"from"));
  QString to = *request.header(u"to");
  if (status > 100 && !tagParam(to)) to += QStringLiteral(";tag=") + tag;
  r.addHeader(u"to", to);
  r.addHeader(u"call-id", *request.header(u"call-id"));
  r.addHeader(u"cseq", *request.header(u"cseq"));
  if (status > 100 && status < 300 && request.method() == u"INVITE")
    r.addHeader(u"contact", QStringLiteral("<sip:bob@%1.invalid;transport=ws>").arg(tag));
  if (!body.isEmpty()) r.addHeader(u"content-type", QStringLiteral("application/sdp"));
  r.setBody(body);
  return r;
}

}  // namespace tarn::sip::test
