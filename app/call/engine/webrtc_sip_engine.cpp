/*
 * Runs one SIP line: it owns the user agent and the table of calls, and connects the two. start
 * builds the agent and registers; startCall and onIncomingSession enter a SipCall under its
 * Call-ID in calls_ and order_, and removeCall takes it out of both. Operations on a call find it
 * through lookup, which throws for an unknown id, and pass on to the call or one of its parts.
 * State flows back through publishCall as the callUpdated signal, which SipTransfers listens to as
 * well. The agent can go away during an await, so startCall and start check it again afterwards.
 */
#include "app/call/engine/webrtc_sip_engine.h"

#include "app/call/engine/sip_call.h"
#include "app/call/engine/sip_call_parts.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/timeout.h"
#include "app/sip/dialog/invite_session.h"
#include "app/sip/message/sip_message.h"
#include "app/sip/sdp/sdp_rewrite.h"
#include "app/sip/ua/sip_user_agent.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>

namespace tarn::call {

using detail::warnedStep;
using sip::SessionState;

namespace {

// Takes no URI with parameters or headers, since neither ; nor ? is allowed. The brackets in the
// host part let IPv6 literals through.
const QRegularExpression& sipUriPattern() {
  static const QRegularExpression re(QStringLiteral("^sips?:[A-Za-z0-9*#+._~%-]{1,64}@[A-Za-z0-9.:\\[\\]-]{1,255}$"));
  return re;
}

bool matches(const QString& pattern, const QString& text) {
  const QRegularExpression re(pattern);
  return re.match(text).hasMatch();
}

// Takes "Desk" <sip:200@pbx> to sip:200@pbx; text without a closed pair of angle brackets is taken
// as the URI itself and only trimmed.
QString uriOf(const QString& nameAddr) {
  const int lt = nameAddr.indexOf(u'<');
  const int gt = nameAddr.indexOf(u'>', lt + 1);
  if (lt >= 0 && gt > lt) return nameAddr.mid(lt + 1, gt - lt - 1);
  return nameAddr.trimmed();
}

// The first snapshot of an incoming call. Marks that only the server may set (auto-answer, a
// verified caller) count only when the server vouched for the caller with P-Asserted-Identity:
// a caller can write any From or Alert-Info it likes.
CallInfo firstIncoming(const sip::InviteSession& dialog, const QDateTime& now) {
  CallInfo c;
  c.id = dialog.callId();
  c.direction = CallDirection::incoming;
  c.remoteNumber = remoteNumberOf(dialog.route().remoteUri);
  c.remoteName = displayNameOf(dialog.route().remoteNameAddr);
  c.state = CallState::incoming;
  c.startedAt = now;
  c.callUuid = dialog.facts().callUuid;
  c.note = dialog.facts().note;
  c.screenedId = dialog.facts().screenedId;
  const auto& invite = dialog.inviteRequest();
  const auto asserted = invite ? invite->header(u"p-asserted-identity") : std::nullopt;
  // Both are needed: without the asserted identity a request for auto-answer is dropped and the
  // call rings as usual.
  c.autoAnswer = asserted.has_value() && dialog.facts().autoAnswer;
  if (asserted) c.verstat = verstatOf(uriOf(*asserted));
  // Read from the offer, so the ringing screen can already tell that the caller sends video.
  c.remoteVideo = sip::sendsVideo(dialog.remoteOffer());
  return c;
}

}  // namespace

WebRtcSipEngine::WebRtcSipEngine(MediaSessionFactory& media, PushParamsSource pushParams, sip::SipConnector connector)
    : media_(media), connector_(std::move(connector)), registration_(*this, std::move(pushParams)) {}

// The agent's signals are cut first, so none reaches an engine being torn down. A call can outlive
// the engine, as its coroutines hold it by shared_ptr, and so has to let go of its engine here.
WebRtcSipEngine::~WebRtcSipEngine() {
  for (const auto& c : agentSubscriptions_) QObject::disconnect(c);
  for (const auto& call : calls_) call->detachFromEngine();
}

// Accepts three forms, here with the domain pbx: sip:200@other stays as it is, 200@other gets the
// scheme in front, and a plain 200 becomes sip:200@pbx. Anything else, such as a number with a
// space inside, throws SipFormatError, which the callers in the engine and in SipTransfers turn
// into their own result.
QString WebRtcSipEngine::normalizeTarget(const QString& target, const QString& domain) {
  const QString t = target.trimmed();
  if (sipUriPattern().match(t).hasMatch()) return t;
  if (t.contains(u'@') && sipUriPattern().match(QStringLiteral("sip:") + t).hasMatch())
    return QStringLiteral("sip:") + t;
  if (matches(QStringLiteral("^[A-Za-z0-9*#+._~-]{1,64}$"), t)) return QStringLiteral("sip:") + t + u'@' + domain;
  throw sip::SipFormatError("not a dialable target");
}

// --- line

QCoro::Task<void> WebRtcSipEngine::start(SipAccountConfig account) {
  // The old agent has to be gone before account_ and agent_ are replaced, so its stop is awaited.
  if (agent_) {
    auto stopping = stop();
    co_await std::move(stopping);
  }
  account_ = account;
  // Servers set during the previous run do not carry over; the account's own list applies until
  // setIceServers is called again.
  iceOverride_.reset();
  sip::SipUaConfig c;
  c.wsUri = account.wsUri;
  c.domain = account.domain;
  c.user = account.user;
  c.authUser = account.authUser;
  c.password = account.password.reveal();
  c.instanceId = account.instanceId;
  c.expires = account.expires;
  c.userAgent = account.userAgentText;
  c.extraCertificate = account.trustedCertificate;
  if (auto params = registration_.pushParams()) c.contactParams = std::move(*params);
  agent_ = std::make_unique<sip::SipUserAgent>(c, clock(), timers(), connector_);
  sip::installInviteSessions(*agent_);
  // Connected before agent->start(), so that the first status or incoming call is not lost.
  agentSubscriptions_ << connect(agent_.get(), &sip::SipUserAgent::regStatusChanged, this,
                                 [this](const sip::RegStatus& s) { onRegStatus(s); });
  agentSubscriptions_ << connect(agent_.get(), &sip::SipUserAgent::incomingSession, this,
                                 [this](std::shared_ptr<sip::SipDialog> d) { onIncomingSession(std::move(d)); });
  sip::SipUserAgent* agent = agent_.get();
  // Guards, not the raw pointers: the engine or its agent may be gone when the transport
  // answers, and a new agent may sit at the old one's address.
  const QPointer<WebRtcSipEngine> self(this);
  const QPointer<sip::SipUserAgent> started(agent);
  auto starting = agent->start();
  co_await std::move(starting);
  if (!self || !started || agent_.get() != agent) co_return;  // stopped meanwhile
  auto registering = agent->registration().registerContact();
  co_await std::move(registering);
}

QCoro::Task<void> WebRtcSipEngine::stop(Millis budget) {
  // Every hang-up goes out at once and the unregister runs beside them: a quit keeps its budget
  // however many calls there are and whether or not the far ends answer.
  const auto calls = calls_.values();
  // Goes over a copy, as a call that ends may take itself out of calls_ through removeCall.
  for (const auto& call : calls) platform::detach(call->hangUp(), QStringLiteral("hang-up on stop"));
  for (const auto& c : agentSubscriptions_) QObject::disconnect(c);
  agentSubscriptions_.clear();
  // A poll left running would call networkChanged on a line that is stopped or newly started.
  networkChangePending_ = false;
  networkPoll_.cancel();
  // Moved out before the await, so the other methods see a stopped line at once and report
  // notStarted instead of using an agent on its way out.
  std::unique_ptr<sip::SipUserAgent> agent = std::move(agent_);
  if (agent) {
    // The budget is given to the agent and also set as an outer limit. A stop that fails or takes
    // too long is only logged as a warning, and the cleanup below still runs.
    QCoro::Task<bool> stopping =
        warnedStep([&] { return platform::withTimeout(agent->stopWithin(budget), budget, timers()); },
                   "stop did not finish in time");
    co_await std::move(stopping);
    // The agent's own coroutines may still unwind on this turn of the loop.
    sip::SipUserAgent* raw = agent.release();
    raw->deleteLater();
  }
  // The agent's signals are cut above, so the status has to be reset by hand for listeners to see
  // the line go down.
  registration_.set(RegistrationStatus{});
}

QCoro::Task<void> WebRtcSipEngine::dispose() {
  auto stopping = stop();
  co_await std::move(stopping);
}

void WebRtcSipEngine::onRegStatus(const sip::RegStatus& status) {
  registration_.set(SipLineRegistration::toRegistrationStatus(status));
  if (registration_.status().state != RegistrationState::registered) return;
  // Calls hear of each successful registration, renewals included, so what they do here has to
  // bear being repeated.
  for (const auto& call : calls_) call->recovery().onLineRegistered();
}

QCoro::Task<void> WebRtcSipEngine::networkChanged() {
  if (!agent_) co_return;
  bool settingUp = false;
  for (const auto& call : calls_) settingUp = settingUp || call->isSettingUp();
  // Without a connection there is no flow to protect, so the reconnect goes ahead even while a
  // call is being set up.
  if (settingUp && agent_->transport().state() == sip::TransportState::connected) {
    // A new flow now would strand the INVITE or the ACK under way: try again each second.
    networkChangePending_ = true;
    // Each tick runs networkChanged again and may come back to this point; the check keeps the one
    // timer instead of starting another.
    if (!networkPoll_.isActive())
      networkPoll_ = timers().periodic(
          kNetworkChangePoll, [this] { platform::detach(networkChanged(), QStringLiteral("network change")); });
    co_return;
  }
  networkChangePending_ = false;
  networkPoll_.cancel();
  // The calls are told before the old connection goes; onRegStatus tells them again once the line
  // is registered over the new one.
  for (const auto& call : calls_) call->recovery().prepareNetworkChange();
  auto reconnecting = agent_->transport().reconnectNow();
  co_await std::move(reconnecting);
}

// Kept for calls still to come and handed to those that have media. A call that is still ringing
// in has none and is skipped.
void WebRtcSipEngine::setIceServers(const QList<IceServerConfig>& servers) {
  iceOverride_ = servers;
  for (const auto& call : calls_)
    if (call->media()) call->media()->updateIceServers(servers);
}

QList<IceServerConfig> WebRtcSipEngine::iceServers() const {
  if (iceOverride_) return *iceOverride_;
  if (account_) return account_->iceServers;
  return {};
}

// --- calls

std::shared_ptr<SipCall> WebRtcSipEngine::lookup(const QString& callId) const {
  const auto it = calls_.find(callId);
  if (it == calls_.end()) throw SipEngineException(SipEngineErrorKind::unknownCall);
  return *it;
}

// Lists the calls in the order they were added, which is what order_ is kept for beside the table.
QList<CallInfo> WebRtcSipEngine::currentCalls() const {
  QList<CallInfo> out;
  for (const QString& id : order_)
    if (const auto it = calls_.find(id); it != calls_.end()) out << (*it)->info();
  return out;
}

WebRtcMediaSession* WebRtcSipEngine::mediaSession(const QString& callId) const { return lookup(callId)->media(); }

void WebRtcSipEngine::publishCall(const CallInfo& info) { Q_EMIT callUpdated(info); }

void WebRtcSipEngine::removeCall(SipCall* call) {
  const QString id = call->info().id;
  const auto it = calls_.find(id);
  // The object is compared too: if another call sits under this id, it must keep its entry.
  if (it == calls_.end() || it->get() != call) return;
  // Dropped on a later turn: the call may be inside one of its own callbacks right now.
  std::shared_ptr<SipCall> keep = *it;
  calls_.erase(it);
  order_.removeOne(id);
  // The lambda does nothing; its captured pointer holds the call until the event loop has run it.
  QMetaObject::invokeMethod(
      this, [keep] {}, Qt::QueuedConnection);
}

QCoro::Task<QString> WebRtcSipEngine::call(QString target, std::optional<QString> callerId, bool video, bool anonymous,
                                           std::optional<QString> accountCode) {
  if (!agent_ || !account_) throw SipEngineException(SipEngineErrorKind::notStarted);
  // A malformed account code is dropped and the call goes out without it, whereas a malformed
  // caller id stops the call, so nobody is called under a number other than the one chosen.
  if (accountCode && !matches(QStringLiteral("^[0-9]{2,12}$"), *accountCode)) accountCode.reset();
  // A plus sign and 7 to 15 digits, the first of them not 0: the E.164 form.
  if (callerId && !matches(QStringLiteral("^\\+[1-9][0-9]{6,14}$"), *callerId))
    throw SipEngineException(SipEngineErrorKind::invalidTarget, QStringLiteral("caller id"));
  sip::InviteSession::ExtraHeaders headers;
  if (callerId) headers.append({QStringLiteral("X-Velk-Cli"), *callerId});
  // Privacy: id (RFC 3325) asks the network not to pass the asserted identity on to the called
  // party.
  if (anonymous) headers.append({QStringLiteral("Privacy"), QStringLiteral("id")});
  if (accountCode) headers.append({QStringLiteral("X-Velk-Account-Code"), *accountCode});
  const QString domain = account_->domain;
  std::shared_ptr<sip::InviteSession> dialog;
  // Both kinds of exception become invalidTarget, so callers have a single error to handle for a
  // target that cannot be dialled.
  try {
    const QString uri = normalizeTarget(target, domain);
    dialog = sip::InviteSession::outgoing(*agent_, uri, headers,
                                          [domain](const QString& t) { return normalizeTarget(t, domain); });
  } catch (const sip::SipFormatError&) {
    throw SipEngineException(SipEngineErrorKind::invalidTarget, QStringLiteral("target"));
  } catch (const std::invalid_argument&) {
    throw SipEngineException(SipEngineErrorKind::invalidTarget, QStringLiteral("target"));
  }
  auto starting = startCall(dialog, video);
  const QString id = co_await std::move(starting);
  co_return id;
}

QCoro::Task<QString> WebRtcSipEngine::startCall(std::shared_ptr<sip::InviteSession> dialog, bool video) {
  auto creating = media_.create(iceServers());
  std::shared_ptr<WebRtcMediaSession> media = co_await std::move(creating);
  // The line may have stopped while the media was being created. No call owns the media yet, so it
  // is closed here.
  if (!agent_) {
    media->close();
    throw SipEngineException(SipEngineErrorKind::notStarted);
  }
  const CallInfo first = outgoingCall(dialog->callId(), dialog->route().remoteUri, std::nullopt, clock().now());
  auto call = std::make_shared<SipCall>(*this, dialog, CallDirection::outgoing, media, first);
  // Entered before the camera await, so the call can already be looked up, and stop hangs it up
  // too.
  calls_.insert(first.id, call);
  order_ << first.id;
  dialog->setCall(call.get());
  if (video) {
    // Awaited before startOutgoing, so that the first offer already includes the camera and no
    // second one is needed.
    auto camera = call->video().enableCameraEarly();
    co_await std::move(camera);
  }
  publishCall(call->info());
  // Not awaited: the caller gets the Call-ID right away and follows the call through callUpdated.
  platform::detach(call->startOutgoing(), QStringLiteral("outgoing call"));
  const QString id = first.id;
  co_return id;
}

void WebRtcSipEngine::onIncomingSession(std::shared_ptr<sip::SipDialog> session) {
  auto dialog = std::dynamic_pointer_cast<sip::InviteSession>(session);
  if (!dialog) return;
  const QDateTime now = clock().now();
  // The caller gave up before the session got here. It is published once as missed and never
  // enters the table.
  if (dialog->state() == SessionState::terminated) {
    CallInfo ended = firstIncoming(*dialog, now);
    ended.state = CallState::ended;
    ended.endReason = CallEndReason::missed;
    publishCall(ended);
    return;
  }
  int ringing = 0;
  // Only calls still ringing in count towards the cap; answered and outgoing ones do not. The new
  // call is not in the table yet, so it is not counted itself.
  for (const auto& c : calls_)
    if (c->info().direction == CallDirection::incoming && c->info().state == CallState::incoming) ++ringing;
  if (ringing >= kMaxIncomingCalls) {
    // Past the cap the caller hears busy; the phone still learns of the attempt once.
    dialog->reject(486, QStringLiteral("Busy Here"));
    CallInfo ended = firstIncoming(*dialog, now);
    ended.state = CallState::ended;
    ended.endReason = CallEndReason::busy;
    ended.sipCode = 486;
    publishCall(ended);
    return;
  }
  // A call that replaces one of ours (RFC 3891) must name a live one; anything else is refused.
  std::shared_ptr<SipCall> replaced;
  if (const auto& invite = dialog->inviteRequest(); invite && invite->hasHeader(u"replaces")) {
    const auto id = sip::parseReplaces(invite->header(u"replaces").value_or(QString()));
    if (id) replaced = transfers_.replacedCall(*id);
    // A header that cannot be parsed ends here just like one that names no live call.
    if (!replaced) {
      dialog->reject(481, QStringLiteral("Call/Transaction Does Not Exist"));
      return;
    }
  }
  const CallInfo first = firstIncoming(*dialog, now);
  // An incoming call starts without media, so code that uses call->media() has to expect null.
  auto call = std::make_shared<SipCall>(*this, dialog, CallDirection::incoming, nullptr, first);
  calls_.insert(first.id, call);
  order_ << first.id;
  dialog->setCall(call.get());
  publishCall(call->info());
  // Comes last, as takeOver answers a call that must already be in the table and published. It is
  // detached because this handler cannot wait.
  if (replaced) platform::detach(transfers_.takeOver(call, replaced), QStringLiteral("replacing call"));
}

QCoro::Task<void> WebRtcSipEngine::answer(QString callId, bool video) {
  // The local pointer keeps the call through the await, even if removeCall drops it from the
  // table; the other operations below do the same.
  auto call = lookup(callId);
  auto answering = call->answer(video);
  co_await std::move(answering);
}

QCoro::Task<void> WebRtcSipEngine::reject(QString callId, bool decline) {
  auto call = lookup(callId);
  auto rejecting = call->reject(decline);
  co_await std::move(rejecting);
}

QCoro::Task<void> WebRtcSipEngine::hangUp(QString callId) {
  auto call = lookup(callId);
  auto ending = call->hangUp();
  co_await std::move(ending);
}

void WebRtcSipEngine::setMuted(const QString& callId, bool muted) { lookup(callId)->controls().setMuted(muted); }

QCoro::Task<void> WebRtcSipEngine::setHold(QString callId, bool hold) {
  auto call = lookup(callId);
  auto holding = call->controls().setHold(hold);
  co_await std::move(holding);
}

QCoro::Task<void> WebRtcSipEngine::sendDtmf(QString callId, QString digits, std::optional<int> durationMs) {
  // Checked before the lookup: 1 to 64 keys out of the digits, A to D in either case, star, hash
  // and comma. Anything else is refused as a whole, so no part of a wrong sequence is sent.
  if (!matches(QStringLiteral("^[0-9A-Da-d*#,]{1,64}$"), digits))
    throw SipEngineException(SipEngineErrorKind::invalidTarget, QStringLiteral("keys"));
  auto call = lookup(callId);
  auto sending = call->controls().sendDtmf(digits, durationMs);
  co_await std::move(sending);
}

QCoro::Task<MediaStats> WebRtcSipEngine::stats(QString callId) {
  auto call = lookup(callId);
  // A call without media, such as one still ringing in, reads as default statistics instead of an
  // error.
  if (!call->media()) co_return MediaStats{};
  auto reading = call->media()->stats();
  const MediaStats s = co_await std::move(reading);
  co_return s;
}

}  // namespace tarn::call
