/*
 * Drives our INVITE from the first send to its final answer. send() enters the session in the
 * agent's table, awaits sendInvite() and repeats it at most once with credentials, then either
 * ends the session or fills in the dialog route, acknowledges and reports the answer. Provisional
 * responses arrive through a callback while send() is suspended. A cancel can be asked for at any
 * point before the final answer; three flags shared by these methods decide whether a CANCEL goes
 * out now, later or not at all.
 */
#include "app/sip/dialog/outgoing_invite.h"

#include "app/platform/async/detach.h"
#include "app/sip/dialog/invite_session.h"

#include <algorithm>

namespace tarn::sip {

namespace {

std::optional<QString> nonBlank(const QString& body) {
  if (body.trimmed().isEmpty()) return std::nullopt;
  return body;
}

}  // namespace

QCoro::Task<SipMessage> OutgoingInvite::sendInvite(QString offer, AuthHeader authorization) {
  auto self = session_.shared_from_this();
  InviteSession& s = session_;
  // Each attempt takes a new CSeq: if the first INVITE goes out as 1, the one with credentials is
  // 2.
  ++s.route_.localCSeq;
  SipMessage req =
      s.ua_->buildRequest(QStringLiteral("INVITE"), s.route_.remoteUri, s.callId_, s.route_.localCSeq,
                          s.route_.localNameAddr + QStringLiteral(";tag=") + s.localTag_, s.route_.remoteNameAddr);
  req.addHeader(u"contact", s.ua_->contactHeader());
  req.addHeader(u"allow", QString::fromLatin1(kAllowedMethods));
  req.addHeader(u"supported", QStringLiteral("outbound"));
  req.addHeader(u"content-type", QStringLiteral("application/sdp"));
  for (const auto& [name, value] : extraHeaders_) req.setHeader(name.toLower(), value);
  if (authorization) req.addHeader(authorization->first, authorization->second);
  req.setBody(offer);
  // Kept before sending because sendCancel() copies its headers from the latest INVITE, and send()
  // refuses to start again once it is set.
  s.invite_ = req;
  // The retry is a new transaction, so a provisional response to the first INVITE does not permit
  // a CANCEL of the second.
  provisionalSeen_ = false;
  // Weak, so a pending request's callback does not itself keep the session alive.
  std::weak_ptr<InviteSession> weak = self;
  // Named, not a temporary inside the co_await: g++ 12 destroys such a temporary twice.
  SipUserAgent::ProvisionalCallback onProvisional = [weak](const SipMessage& r) {
    if (auto session = weak.lock()) session->outgoingInvite_.onProvisional(r);
  };
  auto sending = s.ua_->sendRequest(req, std::move(onProvisional));
  const SipMessage response = co_await sending;
  co_return response;
}

QCoro::Task<void> OutgoingInvite::send(QString offer) {
  auto self = session_.shared_from_this();
  InviteSession& s = session_;
  if (!s.outgoing_ || s.state_ != SessionState::calling || !s.uaAlive() || s.invite_) co_return;
  s.ua_->dialogs().add(self);
  SipMessage response = co_await sendInvite(offer, std::nullopt);
  // The agent may have gone or the session ended during the await, so both are checked before
  // s.ua_ is used again.
  if (!s.uaAlive() || s.state_ == SessionState::terminated) co_return;
  // One retry with the answer to a digest challenge.
  const AuthHeader authorization =
      cancelRequested_
          ? std::nullopt
          : answerChallenge(s.ua_->digest(), response, QStringLiteral("INVITE"), s.route_.remoteUri, offer);
  if (authorization) {
    SipMessage retried = co_await sendInvite(offer, authorization);
    response = retried;
    if (!s.uaAlive() || s.state_ == SessionState::terminated) co_return;
  }
  const int status = int(response.statusCode());
  if (cancelRequested_ && status >= 300) {
    s.terminate(false, QString::fromLatin1(end_reason::kCancelled));
    co_return;
  }
  if (status < 200 || status >= 300) {
    s.state_ = SessionState::terminated;
    // self keeps the session alive after the table lets go of it, so the handler can still be
    // given s.
    s.ua_->dialogs().remove(&s);
    const QString reject = response.header(u"x-velk-reject").value_or(QString()).trimmed();
    // Set before onInviteFailed() so that the handler can already read it.
    rejectText_ = reject.isEmpty() ? std::nullopt : std::optional(reject);
    if (s.call_) s.call_->onInviteFailed(s, status, response.reason());
    co_return;
  }
  DialogRoute& route = s.route_;
  route.remoteTag = response.toTag();
  route.remoteNameAddr = withoutTagParams(response.header(u"to").value_or(route.remoteNameAddr));
  const auto contact = response.contactUri();
  route.remoteTarget = contact ? contact->toString() : route.remoteUri;
  // Every Record-Route value, also when one line carries several, in reverse.
  QStringList routes;
  // Lines "a, b" and "c" collect as a, b, c and reverse to c, b, a: the proxy nearest to us comes
  // first.
  for (const QString& v : response.headerValues(u"record-route")) routes += splitHeaderList(v);
  std::reverse(routes.begin(), routes.end());
  route.routeSet = routes;
  s.state_ = SessionState::confirmed;
  s.sendAck(response.cseqNumber(), authorization);
  // The answer beat the cancel. The dialog exists by now, so it is acknowledged and ended with
  // BYE, and the call never hears onAnswered().
  if (cancelRequested_)
    co_await s.bye();
  else if (s.call_)
    s.call_->onAnswered(response.body());
}

void OutgoingInvite::onProvisional(const SipMessage& response) {
  InviteSession& s = session_;
  if (response.statusCode() == 100) return;
  if (s.state_ != SessionState::calling && s.state_ != SessionState::early) return;
  // The handler may drop its reference to the session while it runs.
  auto self = s.shared_from_this();
  provisionalSeen_ = true;
  if (s.state_ == SessionState::calling) s.state_ = SessionState::early;
  if (s.call_) s.call_->onProvisional(int(response.statusCode()), nonBlank(response.body()));
  // If the handler itself asked to cancel, requestCancel() has already sent it, as
  // provisionalSeen_ was set first; cancelSent_ prevents a second one.
  if (cancelRequested_ && !cancelSent_) sendCancel();
}

void OutgoingInvite::requestCancel() {
  InviteSession& s = session_;
  if (!s.outgoing_ || s.state_ == SessionState::confirmed || s.state_ == SessionState::terminated) return;
  cancelRequested_ = true;
  // No CANCEL before a provisional response; the first one sends it.
  if (provisionalSeen_ && !cancelSent_) sendCancel();
}

void OutgoingInvite::sendCancel() {
  InviteSession& s = session_;
  if (!s.invite_ || !s.uaAlive()) return;
  cancelSent_ = true;
  const SipMessage& inv = *s.invite_;
  SipMessage cancel = SipMessage::request(QStringLiteral("CANCEL"), inv.requestUri());
  // The server finds the INVITE to cancel by its Via, so that is copied along with the
  // Request-URI, Route and From.
  cancel.addHeader(u"via", inv.header(u"via").value_or(QString()));
  for (const QString& r : inv.headerValues(u"route")) cancel.addHeader(u"route", r);
  cancel.addHeader(u"max-forwards", QStringLiteral("70"));
  cancel.addHeader(u"from", inv.header(u"from").value_or(QString()));
  cancel.addHeader(u"to", withoutTagParams(inv.header(u"to").value_or(QString())));
  cancel.addHeader(u"call-id", s.callId_);
  // Same number as the INVITE with the method changed: "2 INVITE" is cancelled by "2 CANCEL", and
  // localCSeq stays as it is.
  cancel.addHeader(u"cseq", QString::number(inv.cseqNumber()) + QStringLiteral(" CANCEL"));
  // The answer to the CANCEL is not used here; send() still waits for the INVITE's own final
  // response.
  platform::detach(s.ua_->sendRequest(cancel), QStringLiteral("sip cancel"));
}

}  // namespace tarn::sip
