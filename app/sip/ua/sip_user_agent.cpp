#include "app/sip/ua/sip_user_agent.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/sip/message/sip_message_serialize.h"
#include "app/sip/ua/sip_trace.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace tarn::sip {

using Millis = std::chrono::milliseconds;

SipMessage buildResponse(const SipMessage& request, int status, const QString& reason,
                         const std::optional<QString>& toTag) {
  SipMessage r = SipMessage::response(status, reason);
  for (const QString& v : request.headerValues(u"via")) r.addHeader(u"via", v);
  if (status > 100 && status < 300)
    for (const QString& v : request.headerValues(u"record-route")) r.addHeader(u"record-route", v);
  r.addHeader(u"from", request.header(u"from").value_or(QString()));
  QString to = request.header(u"to").value_or(QString());
  if (toTag && status > 100 && !request.to().tag) to += QStringLiteral(";tag=") + *toTag;
  r.addHeader(u"to", to);
  r.addHeader(u"call-id", request.header(u"call-id").value_or(QString()));
  r.addHeader(u"cseq", request.header(u"cseq").value_or(QString()));
  return r;
}

SipUserAgent::SipUserAgent(SipUaConfig config, platform::Clock& clock, platform::TimerService& timers,
                           SipConnector connector, std::function<double()> random)
    : config_(std::move(config)),
      clock_(clock),
      timers_(timers),
      transport_(std::make_unique<SipTransport>(config_.wsUri, config_.extraCertificate, timers, std::move(connector),
                                                random)),
      digest_(config_.authUser, config_.password),
      contactUser_(randomHex(4)),
      contactHost_(randomHex(5) + QStringLiteral(".invalid")),
      registration_(*this, random) {}

SipUserAgent::~SipUserAgent() {
  disconnect(frameSubscription_);
  disconnect(stateSubscription_);
  // A transaction may outlive the agent in a task still waiting for it; its time-out must not
  // reach back into the agent.
  for (const std::shared_ptr<ClientTransaction>& tx : std::as_const(transactions_)) tx->timer.cancel();
}

const QString& SipUserAgent::processSuffix() {
  static const QString suffix = randomHex(3);
  return suffix;
}

QString SipUserAgent::newCallId() { return randomHex(10) + u'@' + processSuffix(); }

QCoro::Task<void> SipUserAgent::start() {
  disconnect(frameSubscription_);
  disconnect(stateSubscription_);
  frameSubscription_ = connect(transport_.get(), &SipTransport::received, this, &SipUserAgent::onFrame);
  stateSubscription_ = connect(transport_.get(), &SipTransport::stateChanged, this, &SipUserAgent::onTransportState);
  co_await transport_->start();
}

QCoro::Task<void> SipUserAgent::stop() { return stopBounded(std::nullopt); }

QCoro::Task<void> SipUserAgent::stopWithin(Millis budget) { return stopBounded(budget); }

QCoro::Task<void> SipUserAgent::stopBounded(std::optional<Millis> budget) {
  QPointer<SipUserAgent> self(this);
  const Millis started = clock_.monotonic();
  // Time left until the given share of the budget is used up, never more than cap.
  const auto until = [&](int quarters, Millis cap) {
    if (!budget) return cap;
    return std::clamp(*budget * quarters / 4 - (clock_.monotonic() - started), Millis(0), cap);
  };
  registration_.refreshTimer_.cancel();
  registration_.retryTimer_.cancel();
  // Every hang-up starts at once, in table order; a BYE without an answer must not hold the stop.
  const auto sessions = dialogs_.all();
  if (!sessions.isEmpty()) {
    platform::Promise<void> all;
    auto pending = std::make_shared<qsizetype>(sessions.size());
    for (const auto& s : sessions) {
      [](std::shared_ptr<SipDialog> d, std::shared_ptr<qsizetype> n, platform::Promise<void> p) -> QCoro::Task<void> {
        QCoro::Task<bool> hangingUp = platform::stepOrTell([&] { return d->hangUp(); },
                                                           [](const std::exception_ptr& e) {
                                                             qCWarning(lcSip) << "hang-up on stop failed:"
                                                                              << platform::describeError(e);
                                                           });
        (void)co_await std::move(hangingUp);
        if (--*n == 0) p.resolve();
      }(s, pending, all);
    }
    platform::Timer limit = timers_.singleShot(until(2, kHangUpOnStopLimit), [all]() mutable { all.resolve(); });
    co_await all;
    if (!self) co_return;
  }
  if (registration_.status().state == RegState::registered && transport_->state() == TransportState::connected) {
    platform::Promise<void> done;
    [](SipUserAgent* ua, platform::Promise<void> d) -> QCoro::Task<void> {
      QPointer<SipUserAgent> guard(ua);
      co_await ua->registration().unregister();
      d.resolve();
    }(this, done);
    platform::Timer limit = timers_.singleShot(until(3, kUnregisterOnStopLimit), [done]() mutable { done.resolve(); });
    co_await done;
    if (!self) co_return;
  }
  registration_.wanted_ = false;
  if (budget) {
    platform::Promise<void> closed;
    [](SipTransport* t, platform::Promise<void> p) -> QCoro::Task<void> {
      co_await t->stop();
      p.resolve();
    }(transport_.get(), closed);
    platform::Timer limit = timers_.singleShot(until(4, *budget), [closed]() mutable { closed.resolve(); });
    co_await closed;
  } else {
    co_await transport_->stop();
  }
  if (!self) co_return;
  disconnect(frameSubscription_);
  disconnect(stateSubscription_);
}

QCoro::Task<void> SipUserAgent::dispose() {
  QPointer<SipUserAgent> self(this);
  co_await stop();
  if (!self) co_return;
  co_await transport_->dispose();
}

QString SipUserAgent::viaHeader() const {
  const QString token =
      config_.wsUri.scheme().compare(u"wss", Qt::CaseInsensitive) == 0 ? QStringLiteral("WSS") : QStringLiteral("WS");
  return QStringLiteral("SIP/2.0/") + token + u' ' + contactHost_ + QStringLiteral(";branch=z9hG4bK") + randomHex(8) +
         QStringLiteral(";rport");
}

QString SipUserAgent::outboundContact() const {
  return QStringLiteral("sip:") + contactUser_ + u'@' + contactHost_ + QStringLiteral(";transport=ws;ob");
}

SipMessage SipUserAgent::buildRequest(const QString& method, const QString& requestUri, const QString& callId,
                                      qint64 cseq, const QString& from, const QString& to) const {
  SipMessage r = SipMessage::request(method, requestUri);
  r.addHeader(u"via", viaHeader());
  r.addHeader(u"max-forwards", QStringLiteral("70"));
  r.addHeader(u"from", from);
  r.addHeader(u"to", to);
  r.addHeader(u"call-id", callId);
  r.addHeader(u"cseq", QString::number(cseq) + u' ' + r.method());
  r.addHeader(u"user-agent", config_.userAgent);
  return r;
}

SipMessage SipUserAgent::localResponse(const SipMessage& request, int status, const QString& reason) {
  SipMessage r = SipMessage::response(status, reason);
  for (const char16_t* name : {u"via", u"from", u"to", u"call-id", u"cseq"}) {
    const auto v = request.header(name);
    if (v)
      r.addHeader(name, *v);
    else if (QStringView(name) == u"call-id")
      r.addHeader(name, QString());
  }
  return r;
}

void SipUserAgent::trace(const char* direction, const SipMessage& message) const {
  qCDebug(lcSip).noquote() << direction << traceText(message);
}

bool SipUserAgent::send(const SipMessage& message) {
  const QString wire = serializeSipMessage(message);
  trace("send", message);
  return transport_->send(wire);
}

QCoro::Task<SipMessage> SipUserAgent::sendRequest(SipMessage request, ProvisionalCallback onProvisional) {
  const QString wire = serializeSipMessage(request);  // the one way this can throw
  QPointer<SipUserAgent> self(this);
  if (transport_->state() != TransportState::connected) {
    transport_->ensureConnected();
    platform::Promise<bool> up;
    connectWaiters_.append(up);
    platform::Timer limit = timers_.singleShot(kConnectWait, [up]() mutable { up.resolve(false); });
    const bool connected = co_await up;
    if (!self || !connected || transport_->state() != TransportState::connected)
      co_return localResponse(request, 503, QStringLiteral("Service Unavailable"));
  }
  auto tx = std::make_shared<ClientTransaction>();
  tx->request = request;
  tx->onProvisional = std::move(onProvisional);
  const QString key = request.viaBranch().value_or(QStringView()).toString() + u'|' + request.method();
  transactions_.insert(key, tx);
  std::weak_ptr<ClientTransaction> weak = tx;
  tx->timer = timers_.singleShot(kTransactionTimeout, [this, weak] {
    if (auto t = weak.lock()) completeTransaction(t, localResponse(t->request, 408, QStringLiteral("Request Timeout")));
  });
  trace("send", request);
  if (!transport_->send(wire)) completeTransaction(tx, localResponse(request, 503, QStringLiteral("Flow Failed")));
  auto result = tx->result;
  co_return co_await result;
}

void SipUserAgent::completeTransaction(const std::shared_ptr<ClientTransaction>& tx, const SipMessage& response) {
  tx->timer.cancel();
  for (auto it = transactions_.begin(); it != transactions_.end();) {
    if (it.value() == tx)
      it = transactions_.erase(it);
    else
      ++it;
  }
  auto result = tx->result;  // resolving may resume a waiter that drops the transaction
  result.resolve(response);
}

void SipUserAgent::onFrame(const SipFrame& frame) {
  // A keep-alive (CRLF) is no message.
  if (frame.binary ? QByteArrayView(frame.bytes).trimmed().isEmpty() : QStringView(frame.text).trimmed().isEmpty())
    return;
  std::optional<SipMessage> message;
  try {
    // Parsed in the form it came in: the body stays in the frame either way.
    message = frame.binary ? parseSipMessage(frame.bytes) : parseSipMessage(frame.text);
  } catch (const SipFormatError& e) {
    refuseFrame(e, frame);
    return;
  }
  trace("recv", *message);
  try {
    if (message->isResponse())
      handleResponse(*message);
    else
      handleRequest(*message);
  } catch (const std::exception& e) {
    qCWarning(lcSip) << "frame handling failed:" << e.what();
  }
}

namespace {

// Methods of RFC 3261 and its common extensions: what this agent recognises, whether it takes
// them or not.
bool isKnownMethod(QStringView method) {
  static const QStringList known =
      QString::fromLatin1(kAllowedMethods).split(QStringLiteral(", ")) +
      QStringList{QStringLiteral("REGISTER"), QStringLiteral("SUBSCRIBE"), QStringLiteral("REFER"),
                  QStringLiteral("MESSAGE"),  QStringLiteral("PRACK"),     QStringLiteral("PUBLISH")};
  return known.contains(method);
}

}  // namespace

void SipUserAgent::refuseFrame(const SipFormatError& error, const SipFrame& frame) {
  const auto unparsed = [&frame] {
    return frame.binary ? traceUnparsed(QByteArrayView(frame.bytes)) : traceUnparsed(frame.text);
  };
  const SipMessage* bad = error.framed();
  // A response, an ACK (never answered) or a request without the headers an answer copies.
  if (!bad || error.status() == 0 || bad->method() == u"ACK") {
    qCDebug(lcSip).noquote() << "dropped frame:" << error.what() << unparsed();
    return;
  }
  int status = error.status();
  QString reason = status == 505 ? QStringLiteral("Version Not Supported") : QStringLiteral("Bad Request");
  // RFC 3261 8.2.1: a method not recognised is answered 501 before its headers are looked at.
  if (status == 400 && !isKnownMethod(bad->method())) {
    status = 501;
    reason = QStringLiteral("Not Implemented");
  }
  qCDebug(lcSip).noquote() << "refused frame:" << status << error.what() << unparsed();
  SipMessage answer = buildResponse(*bad, status, reason, bad->to().tag ? std::nullopt : std::optional(randomHex(5)));
  if (status == 501) answer.addHeader(u"allow", QString::fromLatin1(kAllowedMethods));
  try {
    send(answer);
  } catch (const SipFormatError& e) {
    qCDebug(lcSip) << "refusal not sent:" << e.what();
  }
}

void SipUserAgent::endForkedAnswer(const SipMessage& invite, const SipMessage& response) {
  const QString callId = response.callId().toString();
  const QString tag = response.toTag().value_or(QString());
  for (const auto& f : endedForks_)
    if (f->callId == callId && f->tag == tag) {
      send(f->ack);
      return;
    }
  // The fork's own dialog: its Contact, its Record-Route in reverse, our From, its To.
  const auto contact = response.contactUri();
  const QString target = contact ? contact->toString() : invite.requestUri();
  QStringList routes;
  for (const QString& v : response.headerValues(u"record-route")) routes += splitHeaderList(v);
  std::reverse(routes.begin(), routes.end());
  const QString from = invite.header(u"from").value_or(QString());
  const QString to = response.header(u"to").value_or(QString());
  const qint64 cseq = response.cseqNumber();

  SipMessage ack = SipMessage::request(QStringLiteral("ACK"), target);
  ack.addHeader(u"via", viaHeader());
  for (const QString& r : routes) ack.addHeader(u"route", r);
  ack.addHeader(u"max-forwards", QStringLiteral("70"));
  ack.addHeader(u"from", from);
  ack.addHeader(u"to", to);
  ack.addHeader(u"call-id", callId);
  ack.addHeader(u"cseq", QString::number(cseq) + QStringLiteral(" ACK"));
  // RFC 3261 13.2.2.4: the ACK carries the INVITE's credentials.
  for (const char16_t* h : {u"authorization", u"proxy-authorization"})
    for (const QString& v : invite.headerValues(h)) ack.addHeader(h, v);
  auto ended = std::make_shared<EndedFork>(EndedFork{callId, tag, ack, {}});
  std::weak_ptr<EndedFork> weak = ended;
  ended->expiry = timers_.singleShot(kForkWindow, [this, weak] {
    endedForks_.removeIf([&](const std::shared_ptr<EndedFork>& f) { return f == weak.lock(); });
  });
  endedForks_.append(ended);
  send(ack);

  SipMessage bye = buildRequest(QStringLiteral("BYE"), target, callId, cseq + 1, from, to);
  for (const QString& r : routes) bye.addHeader(u"route", r);
  platform::detach(sendRequest(bye), QStringLiteral("sip fork bye"));
}

void SipUserAgent::handleResponse(const SipMessage& response) {
  const QString branch = response.viaBranch().value_or(QStringView()).toString();
  const QString key = branch + u'|' + response.cseqMethod();
  const auto tx = transactions_.value(key);
  const bool inviteOk =
      response.cseqMethod() == u"INVITE" && response.statusCode() >= 200 && response.statusCode() < 300;
  if (!tx) {
    if (!inviteOk) return;
    // Another fork's 2xx to an INVITE that a first 2xx answered: a dialog of its own, whatever
    // became of the first one.
    const auto answered = answeredInvites_.value(branch);
    const auto tag = response.toTag();
    if (answered && tag && *tag != answered->tag) {
      endForkedAnswer(answered->invite, response);
      return;
    }
    if (auto s = dialogs_.find(response.callId().toString())) s->resendAck(response);
    return;
  }
  if (inviteOk && tx->request.method() == u"INVITE" && !tx->request.to().tag) {
    auto answered =
        std::make_shared<AnsweredInvite>(AnsweredInvite{tx->request, response.toTag().value_or(QString()), {}});
    answered->expiry = timers_.singleShot(kForkWindow, [this, branch] { answeredInvites_.remove(branch); });
    answeredInvites_.insert(branch, answered);
  }
  if (response.statusCode() >= 200) {
    if (tx->request.method() == u"INVITE" && response.statusCode() >= 300) {
      const SipMessage& invite = tx->request;
      SipMessage ack = SipMessage::request(QStringLiteral("ACK"), invite.requestUri());
      ack.addHeader(u"via", invite.header(u"via").value_or(QString()));
      for (const QString& r : invite.headerValues(u"route")) ack.addHeader(u"route", r);
      ack.addHeader(u"max-forwards", QStringLiteral("70"));
      ack.addHeader(u"from", invite.header(u"from").value_or(QString()));
      ack.addHeader(u"to", response.header(u"to").value_or(QString()));
      ack.addHeader(u"call-id", invite.header(u"call-id").value_or(QString()));
      ack.addHeader(u"cseq", QString::number(invite.cseqNumber()) + QStringLiteral(" ACK"));
      send(ack);
    }
    completeTransaction(tx, response);
    return;
  }
  if (tx->request.method() == u"INVITE") {
    std::weak_ptr<ClientTransaction> weak = tx;
    tx->timer = timers_.singleShot(kInviteProvisionalTimeout, [this, weak] {
      if (auto t = weak.lock())
        completeTransaction(t, localResponse(t->request, 408, QStringLiteral("Request Timeout")));
    });
  }
  if (tx->onProvisional) {
    auto callback = tx->onProvisional;
    callback(response);
  }
}

void SipUserAgent::handleRequest(const SipMessage& request) {
  const QString callId = request.callId().toString();
  const auto dialog = dialogs_.find(callId);
  const QString method = request.method();
  const auto toTag = request.toTag();

  if (method == u"OPTIONS") {
    SipMessage ok =
        buildResponse(request, 200, QStringLiteral("OK"), toTag ? std::nullopt : std::optional(randomHex(4)));
    ok.addHeader(u"allow", QString::fromLatin1(kAllowedMethods));
    ok.addHeader(u"accept", QStringLiteral("application/sdp"));
    send(ok);
    return;
  }
  if (method == u"INVITE" && !toTag) {
    if (dialog) {
      dialog->onInviteRetransmission(request);
      return;
    }
    send(buildResponse(request, 100, QStringLiteral("Trying")));
    const SipDialogTable::IncomingDialogFactory& factory = dialogs_.incomingDialogFactory();
    if (!factory) {
      send(buildResponse(request, 480, QStringLiteral("Temporarily Unavailable"), randomHex(5)));
      return;
    }
    auto created = factory(*this, request);
    if (!created) return;
    dialogs_.add(created);
    dialogs_.noteServerInvite(*created, request);
    created->sendRinging();
    QMetaObject::invokeMethod(
        this, [this, created] { Q_EMIT incomingSession(created); }, Qt::QueuedConnection);
    return;
  }
  if (method == u"ACK") {
    if (dialog && dialogs_.matchesServerInvite(*dialog, request, true)) dialog->onAck(request);
    return;
  }
  if (method == u"CANCEL") {
    if (dialog && dialogs_.matchesServerInvite(*dialog, request, false))
      dialog->onCancel(request);
    else
      send(buildResponse(request, 481, QStringLiteral("Call/Transaction Does Not Exist")));
    return;
  }
  if (dialog && toTag && *toTag == dialog->localTag()) {
    // A re-INVITE: its ACK and CANCEL name it from now on (a stale one is refused by the dialog).
    if (method == u"INVITE") dialogs_.noteServerInvite(*dialog, request);
    dialog->handleInDialogRequest(request);
    return;
  }
  send(buildResponse(request, 481, QStringLiteral("Call/Transaction Does Not Exist")));
}

void SipUserAgent::onTransportState(TransportState state) {
  if (state == TransportState::connected) {
    const auto waiters = std::exchange(connectWaiters_, {});
    for (auto w : waiters) w.resolve(true);
    registration_.onConnected();
    return;
  }
  if (state != TransportState::disconnected) return;
  registration_.onDisconnected();
  const auto pending = transactions_.values();
  for (const auto& tx : pending)
    completeTransaction(tx, localResponse(tx->request, 503, QStringLiteral("Flow Failed")));
}

void SipUserAgent::setCredentials(const QString& authUser, const QString& password) {
  config_.authUser = authUser;
  config_.password = password;
  digest_ = DigestClient(authUser, password);
}

}  // namespace tarn::sip
