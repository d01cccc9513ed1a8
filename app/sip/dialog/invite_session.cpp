#include "app/sip/dialog/invite_session.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/sip/auth/digest.h"
#include "app/sip/dialog/dial_target.h"
#include "app/sip/ua/sip_trace.h"

#include <algorithm>

#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QUrl>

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
  if (auto s = linked_.lock())
    if (s->call_ == this) s->call_ = nullptr;
}
void SipCallHandler::onProvisional(int, const std::optional<QString>&) {}
void SipCallHandler::onAnswered(const QString&) {}
void SipCallHandler::onInviteFailed(InviteSession&, int, const QString&) {}
void SipCallHandler::onSessionEnded(bool, const QString&) {}
void SipCallHandler::onAckSdp(const QString&) {}
void SipCallHandler::onInfo(const QString&, const QString&) {}
QCoro::Task<std::optional<QString>> SipCallHandler::answerReoffer(const QString&) { co_return std::nullopt; }
QCoro::Task<std::optional<QString>> SipCallHandler::offerForReinvite() { co_return std::nullopt; }
bool SipCallHandler::onRefer(const ReferTarget&, const std::optional<QString>&) { return false; }

namespace {

std::optional<QString> nonBlank(const QString& body) {
  if (body.trimmed().isEmpty()) return std::nullopt;
  return body;
}

// Header values one by one, also when one line carries several (Record-Route: <a>, <b>).
QStringList listValues(const SipMessage& m, QStringView name) {
  QStringList out;
  for (const QString& v : m.headerValues(name)) out += splitHeaderList(v);
  return out;
}

}  // namespace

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
  const QString uri = normalizer(target);
  std::shared_ptr<InviteSession> s(new InviteSession(ua, true));
  s->normalizer_ = std::move(normalizer);
  s->callId_ = SipUserAgent::newCallId();
  s->route_.remoteUri = uri;
  s->state_ = SessionState::calling;
  s->route_.localNameAddr = QStringLiteral("<sip:") + ua.config().user + u'@' + ua.config().domain + u'>';
  s->route_.remoteNameAddr = u'<' + uri + u'>';
  s->extraHeaders_ = std::move(extraHeaders);
  return s;
}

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
  s->route_.routeSet = listValues(invite, u"record-route");
  s->route_.remoteCSeq = invite.cseqNumber();
  s->remoteOffer_ = invite.body();
  s->facts_ = readIncomingInviteFacts(invite);
  return s;
}

void InviteSession::setCall(SipCallHandler* call) {
  call_ = call;
  if (call) call->linked_ = weak_from_this();
}

void installInviteSessions(SipUserAgent& ua) {
  ua.setIncomingDialogFactory([](SipUserAgent& agent, const SipMessage& invite) -> std::shared_ptr<SipDialog> {
    return InviteSession::incoming(agent, invite);
  });
}

std::shared_ptr<InviteSession> newOutgoingSession(SipUserAgent& ua, const QString& target,
                                                  InviteSession::ExtraHeaders extraHeaders) {
  return InviteSession::outgoing(ua, target, std::move(extraHeaders));
}

// --- outgoing INVITE

namespace {
// The Authorization (401) or Proxy-Authorization (407) header answering the challenge of the
// response, or none without a usable challenge.
std::optional<std::pair<QString, QString>> answerChallenge(DigestClient& digest, const SipMessage& response,
                                                           const QString& method, const QString& uri,
                                                           const QString& body) {
  const int status = int(response.statusCode());
  if (status != 401 && status != 407) return std::nullopt;
  const bool www = status == 401;
  const auto challenge = pickDigestChallenge(response.headerValues(www ? u"www-authenticate" : u"proxy-authenticate"));
  if (!challenge) return std::nullopt;
  try {
    return std::pair{www ? QStringLiteral("authorization") : QStringLiteral("proxy-authorization"),
                     digest.authorize(*challenge, method, uri, body)};
  } catch (const DigestUnsupported&) {
    return std::nullopt;
  }
}
}  // namespace

QCoro::Task<SipMessage> InviteSession::sendInvite(QString offer,
                                                  std::optional<std::pair<QString, QString>> authorization) {
  auto self = shared_from_this();
  ++route_.localCSeq;
  SipMessage req = ua_->buildRequest(QStringLiteral("INVITE"), route_.remoteUri, callId_, route_.localCSeq,
                                     route_.localNameAddr + QStringLiteral(";tag=") + localTag_, route_.remoteNameAddr);
  req.addHeader(u"contact", ua_->contactHeader());
  req.addHeader(u"allow", QString::fromLatin1(kAllowedMethods));
  req.addHeader(u"supported", QStringLiteral("outbound"));
  req.addHeader(u"content-type", QStringLiteral("application/sdp"));
  for (const auto& [name, value] : extraHeaders_) req.setHeader(name.toLower(), value);
  if (authorization) req.addHeader(authorization->first, authorization->second);
  req.setBody(offer);
  invite_ = req;
  provisionalSeen_ = false;
  std::weak_ptr<InviteSession> weak = self;
  // Named, not a temporary inside the co_await: g++ 12 destroys such a temporary twice.
  SipUserAgent::ProvisionalCallback onProvisional = [weak](const SipMessage& r) {
    if (auto s = weak.lock()) s->onProvisional(r);
  };
  auto sending = ua_->sendRequest(req, std::move(onProvisional));
  const SipMessage response = co_await sending;
  co_return response;
}

QCoro::Task<void> InviteSession::invite(QString offer) {
  auto self = shared_from_this();
  if (!outgoing_ || state_ != SessionState::calling || !uaAlive() || invite_) co_return;
  ua_->addSession(self);
  SipMessage response = co_await sendInvite(offer, std::nullopt);
  if (!uaAlive() || state_ == SessionState::terminated) co_return;
  // One retry with the answer to a digest challenge.
  const AuthHeader authorization =
      cancelRequested_ ? std::nullopt
                       : answerChallenge(ua_->digest(), response, QStringLiteral("INVITE"), route_.remoteUri, offer);
  if (authorization) {
    SipMessage retried = co_await sendInvite(offer, authorization);
    response = retried;
    if (!uaAlive() || state_ == SessionState::terminated) co_return;
  }
  const int status = int(response.statusCode());
  if (cancelRequested_ && status >= 300) {
    terminate(false, QString::fromLatin1(end_reason::kCancelled));
    co_return;
  }
  if (status < 200 || status >= 300) {
    state_ = SessionState::terminated;
    ua_->removeSession(this);
    const QString reject = response.header(u"x-velk-reject").value_or(QString()).trimmed();
    rejectText_ = reject.isEmpty() ? std::nullopt : std::optional(reject);
    if (call_) call_->onInviteFailed(*this, status, response.reason());
    co_return;
  }
  route_.remoteTag = response.toTag();
  route_.remoteNameAddr = withoutTagParams(response.header(u"to").value_or(route_.remoteNameAddr));
  const auto contact = response.contactUri();
  route_.remoteTarget = contact ? contact->toString() : route_.remoteUri;
  QStringList routes = listValues(response, u"record-route");
  std::reverse(routes.begin(), routes.end());
  route_.routeSet = routes;
  state_ = SessionState::confirmed;
  sendAck(response.cseqNumber(), authorization);
  if (cancelRequested_)
    co_await bye();
  else if (call_)
    call_->onAnswered(response.body());
}

void InviteSession::onProvisional(const SipMessage& response) {
  if (response.statusCode() == 100) return;
  if (state_ != SessionState::calling && state_ != SessionState::early) return;
  auto self = shared_from_this();
  provisionalSeen_ = true;
  if (state_ == SessionState::calling) state_ = SessionState::early;
  if (call_) call_->onProvisional(int(response.statusCode()), nonBlank(response.body()));
  if (cancelRequested_ && !cancelSent_) sendCancel();
}

void InviteSession::requestCancel() {
  if (!outgoing_ || state_ == SessionState::confirmed || state_ == SessionState::terminated) return;
  cancelRequested_ = true;
  // No CANCEL before a provisional response; the first one sends it.
  if (provisionalSeen_ && !cancelSent_) sendCancel();
}

void InviteSession::sendCancel() {
  if (!invite_ || !uaAlive()) return;
  cancelSent_ = true;
  const SipMessage& inv = *invite_;
  SipMessage cancel = SipMessage::request(QStringLiteral("CANCEL"), inv.requestUri());
  cancel.addHeader(u"via", inv.header(u"via").value_or(QString()));
  for (const QString& r : inv.headerValues(u"route")) cancel.addHeader(u"route", r);
  cancel.addHeader(u"max-forwards", QStringLiteral("70"));
  cancel.addHeader(u"from", inv.header(u"from").value_or(QString()));
  cancel.addHeader(u"to", withoutTagParams(inv.header(u"to").value_or(QString())));
  cancel.addHeader(u"call-id", callId_);
  cancel.addHeader(u"cseq", QString::number(inv.cseqNumber()) + QStringLiteral(" CANCEL"));
  platform::detach(ua_->sendRequest(cancel), QStringLiteral("sip cancel"));
}

void InviteSession::sendAck(qint64 cseq, const AuthHeader& credentials) {
  if (!uaAlive()) return;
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
  if (lastAck_ && lastAck_->cseqNumber() == response.cseqNumber()) ua_->send(*lastAck_);
}

// --- incoming INVITE

void InviteSession::sendRinging() {
  if (!invite_ || !uaAlive()) return;
  SipMessage ringing = buildResponse(*invite_, 180, QStringLiteral("Ringing"), localTag_);
  ringing.addHeader(u"contact", ua_->contactHeader());
  lastProvisional_ = ringing;
  ua_->send(ringing);
}

void InviteSession::onInviteRetransmission(const SipMessage&) {
  if (!uaAlive()) return;
  if (finalResponse_)
    ua_->send(*finalResponse_);
  else if (lastProvisional_)
    ua_->send(*lastProvisional_);
}

QCoro::Task<void> InviteSession::accept(QString answer) {
  auto self = shared_from_this();
  if (outgoing_ || state_ != SessionState::early || !invite_ || !uaAlive()) co_return;
  SipMessage ok = buildResponse(*invite_, 200, QStringLiteral("OK"), localTag_);
  ok.addHeader(u"contact", ua_->contactHeader());
  ok.addHeader(u"allow", QString::fromLatin1(kAllowedMethods));
  ok.addHeader(u"supported", QStringLiteral("outbound"));
  ok.addHeader(u"content-type", QStringLiteral("application/sdp"));
  ok.setBody(answer);
  finalResponse_ = ok;
  state_ = SessionState::confirmed;
  ackWait_.start(ok, remoteOffer_.trimmed().isEmpty());
  QCoro::Task<void> waiting = ackWait_.ackOrBye();
  co_await std::move(waiting);
}

void InviteSession::onAck(const SipMessage& ack) { ackWait_.onAck(ack); }

void InviteSession::reject(int status, const QString& reason, const QList<std::pair<QString, QString>>& headers) {
  if (outgoing_ || state_ != SessionState::early || !invite_ || !uaAlive()) return;
  auto self = shared_from_this();
  finalResponse_ = buildResponse(*invite_, status, reason, localTag_);
  for (const auto& [name, value] : headers) finalResponse_->addHeader(name, value);
  ua_->send(*finalResponse_);
  state_ = SessionState::terminated;
  ua_->removeSession(this);
}

void InviteSession::onCancel(const SipMessage& cancel) {
  if (!uaAlive()) return;
  auto self = shared_from_this();
  ua_->send(buildResponse(cancel, 200, QStringLiteral("OK"), localTag_));
  if (outgoing_ || state_ != SessionState::early || !invite_) return;
  finalResponse_ = buildResponse(*invite_, 487, QStringLiteral("Request Terminated"), localTag_);
  ua_->send(*finalResponse_);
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
        requestCancel();
      } else {
        reject(486, QStringLiteral("Busy Here"));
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
  ackWait_.stopResending();
  const SipMessage request = buildRequest(QStringLiteral("BYE"));
  QPointer<SipUserAgent> ua = ua_;
  terminate(false, QString::fromLatin1(end_reason::kLocalHangup));
  if (!ua) co_return;
  co_await ua->sendRequest(request);
}

void InviteSession::terminate(bool remote, const QString& reason) {
  auto self = shared_from_this();
  state_ = SessionState::terminated;
  ackWait_.end();
  if (incomingInvitesDone_) std::exchange(incomingInvitesDone_, std::nullopt)->resolve();
  if (uaAlive()) ua_->removeSession(this);
  transfer_.closeStatuses();
  if (!endNotified_) {
    endNotified_ = true;
    if (call_) call_->onSessionEnded(remote, reason);
  }
}

// --- in-dialog requests

SipMessage InviteSession::buildRequest(const QString& method) {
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
  SipMessage request =
      uaAlive() ? buildRequest(QStringLiteral("INFO")) : SipMessage::request(QStringLiteral("INFO"), route_.remoteUri);
  if (state_ != SessionState::confirmed || !uaAlive())
    co_return SipUserAgent::localResponse(request, 481, QStringLiteral("Call/Transaction Does Not Exist"));
  request.addHeader(u"content-type", contentType);
  request.setBody(body);
  const SipMessage response = co_await ua_->sendRequest(request);
  co_return response;
}

QCoro::Task<SipMessage> InviteSession::sendReinvite(QString offer,
                                                    std::optional<std::pair<QString, QString>> authorization) {
  auto self = shared_from_this();
  SipMessage req = buildRequest(QStringLiteral("INVITE"));
  req.addHeader(u"contact", ua_->contactHeader());
  req.addHeader(u"allow", QString::fromLatin1(kAllowedMethods));
  req.addHeader(u"content-type", QStringLiteral("application/sdp"));
  if (authorization) req.addHeader(authorization->first, authorization->second);
  req.setBody(offer);
  reinviteCSeq_ = req.cseqNumber();
  const SipMessage response = co_await ua_->sendRequest(req);
  co_return response;
}

QCoro::Task<void> InviteSession::incomingInvitesOver() {
  auto self = shared_from_this();
  while (incomingInvites_ > 0 && state_ != SessionState::terminated) {
    if (!incomingInvitesDone_) incomingInvitesDone_.emplace();
    const platform::Promise<void> done = *incomingInvitesDone_;
    co_await done;
  }
}

void InviteSession::endIncomingInvite() {
  if (--incomingInvites_ > 0 || !incomingInvitesDone_) return;
  std::exchange(incomingInvitesDone_, std::nullopt)->resolve();
}

QCoro::Task<ReinviteResult> InviteSession::reinvite(QString offer, AnswerApplier applyAnswer) {
  auto self = shared_from_this();
  if (state_ != SessionState::confirmed || !uaAlive()) co_return ReinviteResult{std::nullopt, 481};
  reinviteInProgress_ = true;
  std::exception_ptr failure;
  ReinviteResult result;
  try {
    SipMessage response = co_await sendReinvite(offer, std::nullopt);
    const AuthHeader authorization =
        uaAlive() ? answerChallenge(ua_->digest(), response, QStringLiteral("INVITE"), requestTarget(), offer)
                  : std::nullopt;
    if (authorization) {
      SipMessage retried = co_await sendReinvite(offer, authorization);
      response = retried;
    }
    result.status = int(response.statusCode());
    if (!uaAlive()) {
      // the agent is gone: nothing more to do in this dialog
    } else if (result.status < 200 || result.status >= 300) {
      reinviteInProgress_ = false;
      if (result.status == 481)
        terminate(true, QString::fromLatin1(end_reason::kDialogGone));
      else if (result.status == 408)
        platform::detach(bye(), QStringLiteral("sip bye after 408"));
    } else {
      sendAck(response.cseqNumber(), authorization);
      platform::Promise<void> guard;
      answerGuard_ = guard;
      if (applyAnswer) {
        QCoro::Task<platform::Outcome<void>> applying =
            platform::outcomeOf([&] { return applyAnswer(response.body()); });
        const platform::Outcome<void> applied = co_await std::move(applying);
        failure = applied.failure();
      }
      // The other side's offer waiting on the guard is answered normally, not as glare.
      reinviteInProgress_ = false;
      answerGuard_.reset();
      guard.resolve();  // never with an error
      result.answer = response.body();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  reinviteInProgress_ = false;
  answerGuard_.reset();
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

QCoro::Task<int> InviteSession::sendAnsweringChallenge(std::function<SipMessage()> build, QString method,
                                                       QString body) {
  auto self = shared_from_this();
  SipMessage first = build();
  const SipMessage response = co_await ua_->sendRequest(first);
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
  if (route_.remoteCSeq && *route_.remoteCSeq >= n && method != u"ACK") {
    respond(request, 500, QStringLiteral("Server Internal Error"));
    return;
  }
  route_.remoteCSeq = n;
  if (method == u"BYE") {
    respond(request, 200, QStringLiteral("OK"));
    terminate(true, QString::fromLatin1(end_reason::kRemoteHangup));
  } else if (method == u"NOTIFY") {
    respond(request, 200, QStringLiteral("OK"));
    transfer_.onNotify(request);
  } else if (method == u"INFO") {
    respond(request, 200, QStringLiteral("OK"));
    if (call_) call_->onInfo(request.header(u"content-type").value_or(QString()), request.body());
  } else if (method == u"INVITE" || method == u"UPDATE") {
    platform::detach(handleOffer(request), QStringLiteral("sip offer"));
  } else if (method == u"REFER") {
    transfer_.onRefer(request);
  } else {
    SipMessage refused = buildResponse(request, 405, QStringLiteral("Method Not Allowed"));
    refused.addHeader(u"allow", QString::fromLatin1(kAllowedMethods));
    ua_->send(refused);
  }
}

QCoro::Task<void> InviteSession::handleOffer(SipMessage request) {
  auto self = shared_from_this();
  const bool isInvite = request.method() == u"INVITE";
  if (isInvite) ++incomingInvites_;
  const auto over = qScopeGuard([this, isInvite] {
    if (isInvite) endIncomingInvite();
  });
  // The answer to our own re-INVITE is applied first.
  while (answerGuard_) {
    const auto guard = *answerGuard_;
    co_await guard;
  }
  if (!uaAlive()) co_return;
  if (isInvite && reinviteInProgress_) {
    qCWarning(lcSip).nospace() << "refusing the other side's re-INVITE (CSeq " << request.cseqNumber()
                               << ") with 491: our re-INVITE (CSeq " << reinviteCSeq_ << ") is under way";
    SipMessage pending = buildResponse(request, 491, QStringLiteral("Request Pending"));
    pending.addHeader(u"retry-after", QStringLiteral("2"));
    ua_->send(pending);
    co_return;
  }
  if (const auto contact = request.contactUri()) route_.remoteTarget = contact->toString();
  const bool hasSdp = !request.body().trimmed().isEmpty();
  if (!isInvite && !hasSdp) {
    SipMessage ok = buildResponse(request, 200, QStringLiteral("OK"));
    ok.addHeader(u"contact", ua_->contactHeader());
    ua_->send(ok);
    co_return;
  }
  std::optional<QString> sdp;
  if (call_) {
    SipCallHandler* call = call_;
    QCoro::Task<std::optional<std::optional<QString>>> handling =
        platform::valueOrTell([&] { return hasSdp ? call->answerReoffer(request.body()) : call->offerForReinvite(); },
                              [](const std::exception_ptr& e) {
                                qCWarning(lcSip) << "offer handling failed:" << platform::describeError(e);
                              });
    sdp = (co_await std::move(handling)).value_or(std::nullopt);
  }
  if (!uaAlive()) co_return;
  if (state_ == SessionState::terminated) {
    respond(request, 481, QStringLiteral("Call/Transaction Does Not Exist"));
    co_return;
  }
  if (!sdp) {
    respond(request, 488, QStringLiteral("Not Acceptable Here"));
    co_return;
  }
  SipMessage ok = buildResponse(request, 200, QStringLiteral("OK"));
  ok.addHeader(u"contact", ua_->contactHeader());
  ok.addHeader(u"content-type", QStringLiteral("application/sdp"));
  ok.setBody(*sdp);
  if (!isInvite) {
    ua_->send(ok);
    co_return;
  }
  ackWait_.start(ok, !hasSdp);
  QCoro::Task<void> waiting = ackWait_.ackOrBye();
  co_await std::move(waiting);
}

}  // namespace tarn::sip
