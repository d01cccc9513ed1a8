/*
 * Drives one INVITE dialog from creation to its end, for calls in either direction. The state
 * moves from calling or early to confirmed and then terminated, and the methods test it before
 * acting, so a late or repeated call has little or no effect. Requests within the dialog draw on
 * one route record for tags, targets and CSeq numbers, while the waits for an ACK, the re-offers
 * and the transfers are handed to member parts. Endings that the call must hear of pass through
 * terminate(), which releases the waiting coroutines and reports the end once. Methods that may
 * lose the last outside reference or suspend hold a shared pointer to the session.
 */
#include "app/sip/dialog/invite_session.h"

#include "app/platform/async/detach.h"
#include "app/sip/auth/digest.h"
#include "app/sip/dialog/challenge_answer.h"
#include "app/sip/dialog/dial_target.h"

#include <QtCore/QRegularExpression>

namespace tarn::sip {

using Millis = std::chrono::milliseconds;

QString toString(SessionState s) {
  switch (s) {
    case SessionState::calling:
      return QStringLiteral("SessionState.calling");
    case SessionState::early:
      return QStringLiteral("SessionState.early");
    case SessionState::confirmed:
      return QStringLiteral("SessionState.confirmed");
    case SessionState::terminated:
      return QStringLiteral("SessionState.terminated");
  }
  return {};
}

// --- SipCallHandler defaults: a call that ignores what it does not need.

SipCallHandler::~SipCallHandler() {
  // A session may already have been given another handler; its pointer is cleared only if it still
  // names this one.
  if (auto s = linked_.lock())
    if (s->call_ == this) s->call_ = nullptr;
}
void SipCallHandler::onProvisional(int, const std::optional<QString>&) {}
void SipCallHandler::onAnswered(const QString&) {}
void SipCallHandler::onInviteFailed(InviteSession&, int, const QString&) {}
void SipCallHandler::onSessionEnded(bool, const QString&) {}
void SipCallHandler::onAckSdp(const QString&) {}
void SipCallHandler::onInfo(const QString&, const QString&) {}
// No value here means no SDP for the other side's offer, which handleOffer() answers with 488.
QCoro::Task<std::optional<QString>> SipCallHandler::answerReoffer(const QString&) { co_return std::nullopt; }
QCoro::Task<std::optional<QString>> SipCallHandler::offerForReinvite() { co_return std::nullopt; }
bool SipCallHandler::onRefer(const ReferTarget&, const std::optional<QString>&) { return false; }

namespace {

// Header values one by one, also when one line carries several (Record-Route: <a>, <b>).
QStringList listValues(const SipMessage& m, QStringView name) {
  QStringList out;
  for (const QString& v : m.headerValues(name)) out += splitHeaderList(v);
  return out;
}

}  // namespace

// Requests add the remote tag themselves, so one left in the stored address would appear twice.
// "<sip:a@b>;tag=x1;p=2" becomes "<sip:a@b>;p=2".
QString withoutTagParams(const QString& nameAddr) {
  static const QRegularExpression re(QStringLiteral(";\\s*tag=[^;]*"), QRegularExpression::CaseInsensitiveOption);
  QString out = nameAddr;
  return out.remove(re);
}

// --- creation

InviteSession::InviteSession(SipUserAgent& ua, bool outgoing)
    : ua_(&ua), outgoing_(outgoing), localTag_(randomHex(5)) {}

InviteSession::~InviteSession() = default;

std::shared_ptr<InviteSession> InviteSession::outgoing(SipUserAgent& ua, const QString& target,
                                                       ExtraHeaders extraHeaders, TargetNormalizer normalizer) {
  if (!normalizer) {
    const QString domain = ua.config().domain;
    normalizer = [domain](const QString& t) { return normalizeTarget(t, domain); };
  }
  // The default normalizer throws SipFormatError for text that cannot be dialed, before any
  // session exists.
  const QString uri = normalizer(target);
  std::shared_ptr<InviteSession> s(new InviteSession(ua, true));
  s->normalizer_ = std::move(normalizer);
  s->callId_ = SipUserAgent::newCallId();
  s->route_.remoteUri = uri;
  s->state_ = SessionState::calling;
  s->route_.localNameAddr = QStringLiteral("<sip:") + ua.config().user + u'@' + ua.config().domain + u'>';
  s->route_.remoteNameAddr = u'<' + uri + u'>';
  s->outgoingInvite_.extraHeaders_ = std::move(extraHeaders);
  return s;
}

// The roles are swapped against an outgoing call: From of the INVITE describes the remote side and
// To the local one. The dialog starts as early, with the peer's CSeq remembered so that later
// requests can be checked against it.
std::shared_ptr<InviteSession> InviteSession::incoming(SipUserAgent& ua, const SipMessage& invite) {
  std::shared_ptr<InviteSession> s(new InviteSession(ua, false));
  const QString domain = ua.config().domain;
  s->normalizer_ = [domain](const QString& t) { return normalizeTarget(t, domain); };
  const QString from = invite.header(u"from").value_or(QString());
  s->callId_ = invite.callId().toString();
  s->route_.remoteUri = invite.from().uri.toString();
  s->state_ = SessionState::early;
  s->invite_ = invite;
  s->route_.remoteTag = copied(invite.from().tag);
  s->route_.remoteNameAddr = withoutTagParams(from);
  s->route_.localNameAddr = invite.header(u"to").value_or(QString());
  if (const auto contact = invite.contactUri()) s->route_.remoteTarget = contact->toString();
  // The proxies' entries keep the order in which they were received; requests of this dialog
  // repeat them as Route headers in that order.
  s->route_.routeSet = listValues(invite, u"record-route");
  s->route_.remoteCSeq = invite.cseqNumber();
  s->remoteOffer_ = invite.body();
  s->facts_ = readIncomingInviteFacts(invite);
  return s;
}

void InviteSession::setCall(SipCallHandler* call) {
  call_ = call;
  // The weak link back lets the handler's destructor clear `call_`, so the session is not left
  // with a dangling pointer and the handler does not keep the session alive.
  if (call) call->linked_ = weak_from_this();
}

void installInviteSessions(SipUserAgent& ua) {
  ua.dialogs().setIncomingDialogFactory(
      [](SipUserAgent& agent, const SipMessage& invite) -> std::shared_ptr<SipDialog> {
        return InviteSession::incoming(agent, invite);
      });
}

std::shared_ptr<InviteSession> newOutgoingSession(SipUserAgent& ua, const QString& target,
                                                  InviteSession::ExtraHeaders extraHeaders) {
  return InviteSession::outgoing(ua, target, std::move(extraHeaders));
}

// --- ACK of a 2xx to our INVITE

void InviteSession::sendAck(qint64 cseq, const AuthHeader& credentials) {
  if (!uaAlive()) return;
  // Built by hand and not with buildRequest(), which would advance the local CSeq: an ACK must
  // repeat the number of the INVITE it acknowledges.
  SipMessage ack = SipMessage::request(QStringLiteral("ACK"), requestTarget());
  ack.addHeader(u"via", ua_->viaHeader());
  for (const QString& r : route_.routeSet) ack.addHeader(u"route", r);
  ack.addHeader(u"max-forwards", QStringLiteral("70"));
  ack.addHeader(u"from", route_.localNameAddr + QStringLiteral(";tag=") + localTag_);
  ack.addHeader(u"to", route_.remoteTag ? route_.remoteNameAddr + QStringLiteral(";tag=") + *route_.remoteTag
                                        : route_.remoteNameAddr);
  ack.addHeader(u"call-id", callId_);
  ack.addHeader(u"cseq", QString::number(cseq) + QStringLiteral(" ACK"));
  if (credentials) ack.addHeader(credentials->first, credentials->second);
  // Kept because a 2xx that arrives again, after our ACK was lost, is answered with the same ACK.
  lastAck_ = ack;
  ua_->send(ack);
}

void InviteSession::resendAck(const SipMessage& response) {
  if (!uaAlive()) return;
  const auto tag = response.toTag();
  // A 2xx from another fork that the agent no longer tracks (it takes them itself for 32 s).
  if (outgoing_ && tag && route_.remoteTag && *tag != *route_.remoteTag && invite_ &&
      response.cseqNumber() == invite_->cseqNumber()) {
    ua_->endForkedAnswer(*invite_, response);
    return;
  }
  // Only the ACK with the response's own CSeq fits; the 2xx to an earlier INVITE gets nothing once
  // a newer ACK has replaced it.
  if (lastAck_ && lastAck_->cseqNumber() == response.cseqNumber()) ua_->send(*lastAck_);
}

// --- incoming INVITE

void InviteSession::sendRinging() {
  if (!invite_ || !uaAlive()) return;
  SipMessage ringing = buildResponse(*invite_, 180, QStringLiteral("Ringing"), localTag_);
  ringing.addHeader(u"contact", ua_->contactHeader());
  // Remembered so that a repeated INVITE gets the same 180 until there is a final response.
  lastProvisional_ = ringing;
  ua_->send(ringing);
}

void InviteSession::onInviteRetransmission(const SipMessage&) {
  if (!uaAlive()) return;
  // The final response goes first: once the call is answered or refused, repeating the 180 would
  // tell the caller that it still rings.
  if (finalResponse_)
    ua_->send(*finalResponse_);
  else if (lastProvisional_)
    ua_->send(*lastProvisional_);
}

QCoro::Task<void> InviteSession::accept(QString answer) {
  auto self = shared_from_this();
  // Only an incoming call that has not been answered, refused or cancelled can be accepted;
  // otherwise the coroutine completes at once without sending.
  if (outgoing_ || state_ != SessionState::early || !invite_ || !uaAlive()) co_return;
  SipMessage ok = buildResponse(*invite_, 200, QStringLiteral("OK"), localTag_);
  ok.addHeader(u"contact", ua_->contactHeader());
  ok.addHeader(u"allow", QString::fromLatin1(kAllowedMethods));
  ok.addHeader(u"supported", QStringLiteral("outbound"));
  ok.addHeader(u"content-type", QStringLiteral("application/sdp"));
  ok.setBody(answer);
  finalResponse_ = ok;
  // Must be set before the wait for the ACK, because ackOrBye() sends a BYE only in the confirmed
  // state.
  state_ = SessionState::confirmed;
  // An INVITE without an offer makes `answer` our offer, and the peer's answer then comes in the
  // ACK.
  ackWait_.start(ok, remoteOffer_.trimmed().isEmpty());
  QCoro::Task<void> waiting = ackWait_.ackOrBye();
  co_await std::move(waiting);
}

void InviteSession::onAck(const SipMessage& ack) { ackWait_.onAck(ack); }

// Refuses the INVITE and ends the session without notifying the call; a caller that needs
// onSessionEnded() must also call terminate(), as hangUp() does.
void InviteSession::reject(int status, const QString& reason, const QList<std::pair<QString, QString>>& headers) {
  if (outgoing_ || state_ != SessionState::early || !invite_ || !uaAlive()) return;
  auto self = shared_from_this();
  finalResponse_ = buildResponse(*invite_, status, reason, localTag_);
  for (const auto& [name, value] : headers) finalResponse_->addHeader(name, value);
  ua_->send(*finalResponse_);
  state_ = SessionState::terminated;
  ua_->dialogs().remove(this);
}

void InviteSession::onCancel(const SipMessage& cancel) {
  if (!uaAlive()) return;
  auto self = shared_from_this();
  // The CANCEL is a transaction of its own and gets its 200 even when it comes too late to stop
  // the call.
  ua_->send(buildResponse(cancel, 200, QStringLiteral("OK"), localTag_));
  // Once the INVITE has its final response, a CANCEL changes nothing.
  if (outgoing_ || state_ != SessionState::early || !invite_) return;
  finalResponse_ = buildResponse(*invite_, 487, QStringLiteral("Request Terminated"), localTag_);
  ua_->send(*finalResponse_);
  // A Reason such as "SIP;cause=200" says that another device took the call, so it is not reported
  // as a plain cancellation. The word boundary keeps "cause=2000" from matching.
  static const QRegularExpression cause(QStringLiteral("cause\\s*=\\s*200\\b"));
  bool elsewhere = false;
  for (const QString& r : cancel.headerValues(u"reason"))
    if (cause.match(r).hasMatch()) elsewhere = true;
  terminate(true, QString::fromLatin1(elsewhere ? end_reason::kAnsweredElsewhere : end_reason::kCancelled));
}

// --- ending

QCoro::Task<void> InviteSession::hangUp() {
  auto self = shared_from_this();
  switch (state_) {
    case SessionState::calling:
    case SessionState::early:
      if (outgoing_) {
        // The state stays as it is here; asking for the CANCEL is all that hangUp() does for an
        // outgoing call not yet confirmed.
        outgoingInvite_.requestCancel();
      } else {
        reject(486, QStringLiteral("Busy Here"));
        // reject() leaves the call uninformed and does nothing if the agent is gone; this reports
        // the end in both cases.
        terminate(false, QString::fromLatin1(end_reason::kRejected));
      }
      break;
    case SessionState::confirmed:
      co_await bye();
      break;
    case SessionState::terminated:
      break;
  }
}

QCoro::Task<void> InviteSession::bye() {
  auto self = shared_from_this();
  if (state_ != SessionState::confirmed || !uaAlive()) co_return;
  // The 200 must not go out again once the BYE is on its way.
  ackWait_.stopResending();
  // Built while the agent is known to be alive, because terminate() below runs the call's own
  // code.
  const SipMessage request = buildRequest(QStringLiteral("BYE"));
  QPointer<SipUserAgent> ua = ua_;
  // The session ends before the BYE is answered, so the call hears of it at once and a second
  // bye() stops at the state check above. The response to the BYE is not evaluated.
  terminate(false, QString::fromLatin1(end_reason::kLocalHangup));
  if (!ua) co_return;
  co_await ua->sendRequest(request);
}

void InviteSession::terminate(bool remote, const QString& reason) {
  auto self = shared_from_this();
  // The state comes first: ending the two parts below resumes their waiters at once. ackOrBye()
  // would otherwise still see a confirmed dialog and send a BYE, and incomingInvitesOver() would
  // go on waiting.
  state_ = SessionState::terminated;
  ackWait_.end();
  reoffers_.end();
  if (uaAlive()) ua_->dialogs().remove(this);
  transfer_.closeStatuses();
  // terminate() may run more than once for a session, for example through a callback; the call is
  // told only the first time, with the first reason.
  if (!endNotified_) {
    endNotified_ = true;
    if (call_) call_->onSessionEnded(remote, reason);
  }
}

// --- in-dialog requests

SipMessage InviteSession::buildRequest(const QString& method) {
  // Each built request uses up a number, sent or not: after 4 the next one carries 5. Build a
  // request only when it is needed, and build it anew for a retry.
  ++route_.localCSeq;
  const QString to =
      route_.remoteTag ? route_.remoteNameAddr + QStringLiteral(";tag=") + *route_.remoteTag : route_.remoteNameAddr;
  SipMessage r = ua_->buildRequest(method, requestTarget(), callId_, route_.localCSeq,
                                   route_.localNameAddr + QStringLiteral(";tag=") + localTag_, to);
  for (const QString& route : route_.routeSet) r.addHeader(u"route", route);
  return r;
}

QCoro::Task<SipMessage> InviteSession::sendInfo(QString contentType, QString body) {
  auto self = shared_from_this();
  // The local 481 below needs a request to answer, so a bare one is made when there is no agent to
  // build it.
  SipMessage request =
      uaAlive() ? buildRequest(QStringLiteral("INFO")) : SipMessage::request(QStringLiteral("INFO"), route_.remoteUri);
  if (state_ != SessionState::confirmed || !uaAlive())
    co_return SipUserAgent::localResponse(request, 481, QStringLiteral("Call/Transaction Does Not Exist"));
  request.addHeader(u"content-type", contentType);
  request.setBody(body);
  const SipMessage response = co_await ua_->sendRequest(request);
  co_return response;
}

// Sends a request and, if it is challenged, sends it once more with credentials. `build` is called
// for each attempt and must return a fresh request, and `body` must be the body it sets, since the
// digest may cover it. The status returned is that of the last attempt, even if it is another
// challenge.
QCoro::Task<int> InviteSession::sendAnsweringChallenge(std::function<SipMessage()> build, QString method,
                                                       QString body) {
  auto self = shared_from_this();
  SipMessage first = build();
  const SipMessage response = co_await ua_->sendRequest(first);
  // The agent may have gone while the response was awaited; its digest client is then out of reach
  // and the first status stands.
  const AuthHeader answer =
      uaAlive() ? answerChallenge(ua_->digest(), response, method, requestTarget(), body) : std::nullopt;
  if (!answer) co_return int(response.statusCode());
  SipMessage again = build();  // the next CSeq
  again.addHeader(answer->first, answer->second);
  const SipMessage second = co_await ua_->sendRequest(again);
  co_return int(second.statusCode());
}

void InviteSession::respond(const SipMessage& request, int status, const QString& reason) {
  if (uaAlive()) ua_->send(buildResponse(request, status, reason));
}

void InviteSession::handleInDialogRequest(const SipMessage& request) {
  if (!uaAlive()) return;
  auto self = shared_from_this();
  const QString method = request.method();
  const qint64 n = request.cseqNumber();
  // Numbers must rise but may skip: after 7, a request with 7 or 6 is refused and one with 8 or 12
  // is taken. ACK is exempt because it repeats the number of its INVITE.
  if (route_.remoteCSeq && *route_.remoteCSeq >= n && method != u"ACK") {
    respond(request, 500, QStringLiteral("Server Internal Error"));
    return;
  }
  route_.remoteCSeq = n;
  if (method == u"BYE") {
    // The 200 goes out before terminate(), which notifies the call and drops the dialog from the
    // agent.
    respond(request, 200, QStringLiteral("OK"));
    terminate(true, QString::fromLatin1(end_reason::kRemoteHangup));
  } else if (method == u"NOTIFY") {
    respond(request, 200, QStringLiteral("OK"));
    transfer_.onNotify(request);
  } else if (method == u"INFO") {
    respond(request, 200, QStringLiteral("OK"));
    if (call_) call_->onInfo(request.header(u"content-type").value_or(QString()), request.body());
  } else if (method == u"INVITE" || method == u"UPDATE") {
    // Answering may take several waits, so it runs detached; the coroutine has its own copy of the
    // request and holds the session.
    platform::detach(reoffers_.handleOffer(request), QStringLiteral("sip offer"));
  } else if (method == u"REFER") {
    transfer_.onRefer(request);
  } else {
    // The Allow header tells the peer which methods it may use instead.
    SipMessage refused = buildResponse(request, 405, QStringLiteral("Method Not Allowed"));
    refused.addHeader(u"allow", QString::fromLatin1(kAllowedMethods));
    ua_->send(refused);
  }
}

}  // namespace tarn::sip
