#include "app/call/engine/webrtc_sip_engine.h"

#include "app/call/engine/sip_call.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/promise.h"
#include "app/platform/async/timeout.h"
#include "app/sip/dialog/invite_session.h"
#include "app/sip/message/sip_message.h"
#include "app/sip/sdp/sdp_rewrite.h"
#include "app/sip/ua/sip_user_agent.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>

namespace tarn::call {

using sip::SessionState;

namespace {

// A step the engine goes on past when it fails, with a warning line that says which.
template <typename F>
QCoro::Task<bool> warnedStep(F step, const char* what) {
  return platform::stepOrTell(std::move(step), [what](const std::exception_ptr& e) {
    qWarning("call engine: %s: %s", what, qPrintable(platform::describeError(e)));
  });
}

const QRegularExpression& sipUriPattern() {
  static const QRegularExpression re(QStringLiteral("^sips?:[A-Za-z0-9*#+._~%-]{1,64}@[A-Za-z0-9.:\\[\\]-]{1,255}$"));
  return re;
}

bool matches(const QString& pattern, const QString& text) {
  const QRegularExpression re(pattern);
  return re.match(text).hasMatch();
}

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
  c.remoteNumber = remoteNumberOf(dialog.remoteUri());
  c.remoteName = displayNameOf(dialog.remoteNameAddr());
  c.state = CallState::incoming;
  c.startedAt = now;
  c.callUuid = dialog.facts().callUuid;
  c.note = dialog.facts().note;
  c.screenedId = dialog.facts().screenedId;
  const auto& invite = dialog.inviteRequest();
  const auto asserted = invite ? invite->header(u"p-asserted-identity") : std::nullopt;
  c.autoAnswer = asserted.has_value() && dialog.facts().autoAnswer;
  if (asserted) c.verstat = verstatOf(uriOf(*asserted));
  c.remoteVideo = sip::sendsVideo(dialog.remoteOffer());
  return c;
}

}  // namespace

WebRtcSipEngine::WebRtcSipEngine(MediaSessionFactory& media, PushParamsSource pushParams, sip::SipConnector connector)
    : media_(media), pushParams_(std::move(pushParams)), connector_(std::move(connector)) {}

WebRtcSipEngine::~WebRtcSipEngine() {
  for (const auto& c : agentSubscriptions_) QObject::disconnect(c);
  for (const auto& call : calls_) call->detachFromEngine();
}

QString WebRtcSipEngine::normalizeTarget(const QString& target, const QString& domain) {
  const QString t = target.trimmed();
  if (sipUriPattern().match(t).hasMatch()) return t;
  if (t.contains(u'@') && sipUriPattern().match(QStringLiteral("sip:") + t).hasMatch())
    return QStringLiteral("sip:") + t;
  if (matches(QStringLiteral("^[A-Za-z0-9*#+._~-]{1,64}$"), t)) return QStringLiteral("sip:") + t + u'@' + domain;
  throw sip::SipFormatError("not a dialable target");
}

RegistrationStatus WebRtcSipEngine::toRegistrationStatus(const sip::RegStatus& s) {
  RegistrationStatus r;
  switch (s.state) {
    case sip::RegState::unregistered:
      r.state = RegistrationState::unregistered;
      break;
    case sip::RegState::registering:
      r.state = RegistrationState::registering;
      break;
    case sip::RegState::registered:
      r.state = RegistrationState::registered;
      break;
    case sip::RegState::failed:
      r.state = RegistrationState::failed;
      break;
  }
  if (s.failure) {
    switch (*s.failure) {
      case sip::RegFailure::authRejected:
        r.error = RegistrationError::credentialsRejected;
        break;
      case sip::RegFailure::forbidden:
        r.error = RegistrationError::forbidden;
        break;
      case sip::RegFailure::notFound:
        r.error = RegistrationError::notFound;
        break;
      case sip::RegFailure::timeout:
      case sip::RegFailure::server:
        r.error = RegistrationError::server;
        break;
    }
  }
  r.retryAt = s.retryAt;
  if (s.connectFailure) {
    switch (*s.connectFailure) {
      case sip::ConnectFailure::nameNotFound:
        r.connectProblem = LineProblem::nameNotFound;
        break;
      case sip::ConnectFailure::refused:
        r.connectProblem = LineProblem::connectionRefused;
        break;
      case sip::ConnectFailure::certificateUntrusted:
        r.connectProblem = LineProblem::certificateUntrusted;
        break;
    }
  }
  return r;
}

// --- line

QCoro::Task<void> WebRtcSipEngine::start(SipAccountConfig account) {
  if (agent_) {
    auto stopping = stop();
    co_await std::move(stopping);
  }
  account_ = account;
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
  if (pushParams_) c.contactParams = pushParams_();
  agent_ = std::make_unique<sip::SipUserAgent>(c, clock(), timers(), connector_);
  sip::installInviteSessions(*agent_);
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
  auto registering = agent->registerContact();
  co_await std::move(registering);
}

QCoro::Task<void> WebRtcSipEngine::stop(Millis budget) {
  // Every hang-up goes out at once and the unregister runs beside them: a quit keeps its budget
  // however many calls there are and whether or not the far ends answer.
  const auto calls = calls_.values();
  for (const auto& call : calls) platform::detach(call->hangUp(), QStringLiteral("hang-up on stop"));
  for (const auto& c : agentSubscriptions_) QObject::disconnect(c);
  agentSubscriptions_.clear();
  networkChangePending_ = false;
  networkPoll_.cancel();
  std::unique_ptr<sip::SipUserAgent> agent = std::move(agent_);
  if (agent) {
    QCoro::Task<bool> stopping =
        warnedStep([&] { return platform::withTimeout(agent->stopWithin(budget), budget, timers()); },
                   "stop did not finish in time");
    co_await std::move(stopping);
    // The agent's own coroutines may still unwind on this turn of the loop.
    sip::SipUserAgent* raw = agent.release();
    raw->deleteLater();
  }
  setRegistration(RegistrationStatus{});
}

QCoro::Task<void> WebRtcSipEngine::dispose() {
  auto stopping = stop();
  co_await std::move(stopping);
}

void WebRtcSipEngine::onRegStatus(const sip::RegStatus& status) {
  setRegistration(toRegistrationStatus(status));
  if (registration_.state != RegistrationState::registered) return;
  for (const auto& call : calls_) call->recovery().onLineRegistered();
}

QCoro::Task<void> WebRtcSipEngine::networkChanged() {
  if (!agent_) co_return;
  bool settingUp = false;
  for (const auto& call : calls_) settingUp = settingUp || call->isSettingUp();
  if (settingUp && agent_->transport().state() == sip::TransportState::connected) {
    // A new flow now would strand the INVITE or the ACK under way: try again each second.
    networkChangePending_ = true;
    if (!networkPoll_.isActive())
      networkPoll_ = timers().periodic(
          kNetworkChangePoll, [this] { platform::detach(networkChanged(), QStringLiteral("network change")); });
    co_return;
  }
  networkChangePending_ = false;
  networkPoll_.cancel();
  for (const auto& call : calls_) call->recovery().prepareNetworkChange();
  auto reconnecting = agent_->transport().reconnectNow();
  co_await std::move(reconnecting);
}

void WebRtcSipEngine::setRegistration(const RegistrationStatus& status) {
  registration_ = status;
  Q_EMIT registrationChanged(status);
}

bool WebRtcSipEngine::updatePushParams() {
  if (!agent_ || !pushParams_) return false;
  return agent_->setContactParams(pushParams_());
}

QCoro::Task<bool> WebRtcSipEngine::ensureRegistered(Millis timeout) {
  if (!agent_) co_return false;
  const bool changed = updatePushParams();
  if (agent_->transport().state() != sip::TransportState::connected) {
    auto connecting = agent_->transport().ensureConnected();
    co_await std::move(connecting);
  } else if (changed || registration_.state != RegistrationState::registered) {
    // Not awaited: a registrar that does not answer must not outlast the timeout.
    platform::detach(agent_->registerContact(), QStringLiteral("register"));
  }
  if (registration_.state == RegistrationState::registered) co_return true;
  platform::Promise<bool> outcome;
  const auto sub =
      connect(this, &WebRtcSipEngine::registrationChanged, this, [outcome](const RegistrationStatus& s) mutable {
        if (s.state == RegistrationState::registered) outcome.resolve(true);
      });
  platform::Timer limit = timers().singleShot(timeout, [outcome]() mutable { outcome.resolve(false); });
  const bool ok = co_await outcome;
  QObject::disconnect(sub);
  co_return ok;
}

QCoro::Task<void> WebRtcSipEngine::reRegister(std::optional<QString> authUser, std::optional<QString> password) {
  if (!agent_) throw SipEngineException(SipEngineErrorKind::notStarted);
  updatePushParams();
  if (password) {
    sip::SipUaConfig c = agent_->config();
    if (authUser) c.authUser = *authUser;
    c.password = *password;
    agent_->setCredentials(c.authUser, c.password);
  }
  auto registering = agent_->registerContact();
  co_await std::move(registering);
}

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
  if (it == calls_.end() || it->get() != call) return;
  // Dropped on a later turn: the call may be inside one of its own callbacks right now.
  std::shared_ptr<SipCall> keep = *it;
  calls_.erase(it);
  order_.removeOne(id);
  QMetaObject::invokeMethod(
      this, [keep] {}, Qt::QueuedConnection);
}

QCoro::Task<QString> WebRtcSipEngine::call(QString target, std::optional<QString> callerId, bool video, bool anonymous,
                                           std::optional<QString> accountCode) {
  if (!agent_ || !account_) throw SipEngineException(SipEngineErrorKind::notStarted);
  if (accountCode && !matches(QStringLiteral("^[0-9]{2,12}$"), *accountCode)) accountCode.reset();
  if (callerId && !matches(QStringLiteral("^\\+[1-9][0-9]{6,14}$"), *callerId))
    throw SipEngineException(SipEngineErrorKind::invalidTarget, QStringLiteral("caller id"));
  sip::InviteSession::ExtraHeaders headers;
  if (callerId) headers.append({QStringLiteral("X-Velk-Cli"), *callerId});
  if (anonymous) headers.append({QStringLiteral("Privacy"), QStringLiteral("id")});
  if (accountCode) headers.append({QStringLiteral("X-Velk-Account-Code"), *accountCode});
  const QString domain = account_->domain;
  std::shared_ptr<sip::InviteSession> dialog;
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
  if (!agent_) {
    media->close();
    throw SipEngineException(SipEngineErrorKind::notStarted);
  }
  const CallInfo first = outgoingCall(dialog->callId(), dialog->remoteUri(), std::nullopt, clock().now());
  auto call = std::make_shared<SipCall>(*this, dialog, CallDirection::outgoing, media, first);
  calls_.insert(first.id, call);
  order_ << first.id;
  dialog->setCall(call.get());
  if (video) {
    auto camera = call->video().enableCameraEarly();
    co_await std::move(camera);
  }
  publishCall(call->info());
  platform::detach(call->startOutgoing(), QStringLiteral("outgoing call"));
  const QString id = first.id;
  co_return id;
}

void WebRtcSipEngine::onIncomingSession(std::shared_ptr<sip::SipDialog> session) {
  auto dialog = std::dynamic_pointer_cast<sip::InviteSession>(session);
  if (!dialog) return;
  const QDateTime now = clock().now();
  if (dialog->state() == SessionState::terminated) {
    CallInfo ended = firstIncoming(*dialog, now);
    ended.state = CallState::ended;
    ended.endReason = CallEndReason::missed;
    publishCall(ended);
    return;
  }
  int ringing = 0;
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
    if (id) replaced = replacedCall(*id);
    if (!replaced) {
      dialog->reject(481, QStringLiteral("Call/Transaction Does Not Exist"));
      return;
    }
  }
  const CallInfo first = firstIncoming(*dialog, now);
  auto call = std::make_shared<SipCall>(*this, dialog, CallDirection::incoming, nullptr, first);
  calls_.insert(first.id, call);
  order_ << first.id;
  dialog->setCall(call.get());
  publishCall(call->info());
  if (replaced) platform::detach(takeOver(call, replaced), QStringLiteral("replacing call"));
}

std::shared_ptr<SipCall> WebRtcSipEngine::replacedCall(const sip::ReplacesId& id) const {
  for (const auto& c : calls_) {
    const sip::InviteSession& d = c->dialog();
    if (!c->isClosed() && d.state() == SessionState::confirmed && d.callId() == id.callId && d.localTag() == id.toTag &&
        d.remoteTag() == id.fromTag)
      return c;
  }
  return nullptr;
}

QCoro::Task<void> WebRtcSipEngine::takeOver(std::shared_ptr<SipCall> call, std::shared_ptr<SipCall> replaced) {
  QCoro::Task<bool> answering = warnedStep([&] { return call->answer(false); }, "the replacing call was not answered");
  if (!co_await std::move(answering)) co_return;
  if (replaced->isClosed()) co_return;
  auto ending = replaced->hangUp();
  co_await std::move(ending);
}

bool WebRtcSipEngine::takeTransfer(std::shared_ptr<SipCall> call, const sip::ReferTarget& target,
                                   const std::optional<QString>& referredBy) {
  if (!agent_ || !account_ || call->isClosed()) return false;
  if (call->info().state != CallState::active && call->info().state != CallState::held) return false;
  QList<std::pair<QString, QString>> headers;
  if (target.replaces) {
    // Rebuilt from its parts: nothing of the REFER's text goes into our INVITE unchecked.
    const auto id = sip::parseReplaces(*target.replaces);
    if (!id) return false;
    headers.append({QStringLiteral("Replaces"),
                    id->callId + QStringLiteral(";to-tag=") + id->toTag + QStringLiteral(";from-tag=") + id->fromTag});
  }
  QString uri;
  try {
    // The target's URI parameters (a transport, say) are the referrer's routing, not our line's.
    uri = normalizeTarget(target.uri.section(u';', 0, 0), account_->domain);
  } catch (const sip::SipFormatError&) {
    return false;
  }
  headers.append({QStringLiteral("Referred-By"), referredBy.value_or(call->dialog().remoteNameAddr())});
  // After the 202 and the first NOTIFY have gone out.
  QMetaObject::invokeMethod(
      this,
      [this, call, uri, headers] { platform::detach(followTransfer(call, uri, headers), QStringLiteral("transfer")); },
      Qt::QueuedConnection);
  return true;
}

QCoro::Task<void> WebRtcSipEngine::followTransfer(std::shared_ptr<SipCall> referring, QString uri,
                                                  QList<std::pair<QString, QString>> headers) {
  const QPointer<WebRtcSipEngine> self(this);
  auto referrer = referring->dialogPtr();
  platform::Promise<int> outcome;
  QMetaObject::Connection watch;
  QCoro::Task<platform::Outcome<int>> calling = platform::outcomeOf([&]() -> QCoro::Task<int> {
    if (!agent_ || !account_) throw SipEngineException(SipEngineErrorKind::notStarted);
    const QString domain = account_->domain;
    auto dialog = sip::InviteSession::outgoing(*agent_, uri, headers,
                                               [domain](const QString& t) { return normalizeTarget(t, domain); });
    const QString id = dialog->callId();
    watch = connect(this, &WebRtcSipEngine::callUpdated, this, [id, outcome](const CallInfo& c) mutable {
      if (c.id != id) return;
      if (c.state == CallState::active) outcome.resolve(200);
      if (c.state == CallState::ended) outcome.resolve(c.sipCode.value_or(503));
    });
    auto starting = startCall(dialog, false);
    co_await std::move(starting);
    co_return co_await outcome;
  });
  const platform::Outcome<int> called = co_await std::move(calling);
  if (!called)
    qWarning("call engine: the transfer's call did not start: %s",
             qPrintable(platform::describeError(called.failure())));
  const int status = called ? called.value() : 503;
  QObject::disconnect(watch);
  if (!self) co_return;
  auto notifying = referrer->notifyRefer(status, true);
  co_await std::move(notifying);
  if (status != 200 || referring->isClosed()) co_return;
  auto ending = referring->hangUp();
  co_await std::move(ending);
}

QCoro::Task<void> WebRtcSipEngine::answer(QString callId, bool video) {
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

void WebRtcSipEngine::setMuted(const QString& callId, bool muted) { lookup(callId)->setMuted(muted); }

QCoro::Task<void> WebRtcSipEngine::setHold(QString callId, bool hold) {
  auto call = lookup(callId);
  auto holding = call->setHold(hold);
  co_await std::move(holding);
}

QCoro::Task<void> WebRtcSipEngine::sendDtmf(QString callId, QString digits, std::optional<int> durationMs) {
  if (!matches(QStringLiteral("^[0-9A-Da-d*#,]{1,64}$"), digits))
    throw SipEngineException(SipEngineErrorKind::invalidTarget, QStringLiteral("keys"));
  auto call = lookup(callId);
  auto sending = call->sendDtmf(digits, durationMs);
  co_await std::move(sending);
}

QCoro::Task<void> WebRtcSipEngine::setVideo(QString callId, bool on) {
  auto call = lookup(callId);
  auto changing = call->video().setCamera(on);
  co_await std::move(changing);
}

QCoro::Task<void> WebRtcSipEngine::shareScreen(QString callId, bool on, std::optional<QString> sourceId) {
  auto call = lookup(callId);
  auto changing = call->video().shareScreen(on, sourceId);
  co_await std::move(changing);
}

void WebRtcSipEngine::switchCamera(const QString& callId) {
  auto call = lookup(callId);
  if (!call->media()) throw SipEngineException(SipEngineErrorKind::cameraUnavailable, QStringLiteral("no media"));
  platform::detach(call->media()->switchCamera(), QStringLiteral("switch camera"));
}

VideoRoster WebRtcSipEngine::videoRoster(const QString& callId) const {
  const auto it = calls_.find(callId);
  if (it == calls_.end()) return VideoRoster{};
  VideoRoster roster = (*it)->media() ? (*it)->media()->videoRoster() : VideoRoster{};
  roster.room = (*it)->info().room;
  // A member the room reports as sharing its screen presents in its tile.
  if (roster.room)
    for (VideoParticipant& p : roster.participants)
      if (const RoomMember* m = roster.room->member(p.participantId); m && m->screen) p.presenting = true;
  return roster;
}

QCoro::Task<MediaStats> WebRtcSipEngine::stats(QString callId) {
  auto call = lookup(callId);
  if (!call->media()) co_return MediaStats{};
  auto reading = call->media()->stats();
  const MediaStats s = co_await std::move(reading);
  co_return s;
}

QCoro::Task<TransferOutcome> WebRtcSipEngine::transfer(QString callId, QString target) {
  auto call = lookup(callId);
  auto referring = referWith(call, target, nullptr);
  const TransferOutcome outcome = co_await std::move(referring);
  co_return outcome;
}

QCoro::Task<TransferOutcome> WebRtcSipEngine::park(QString callId, QString code) {
  auto call = lookup(callId);
  auto referring = referWith(call, code, nullptr, false);
  const TransferOutcome outcome = co_await std::move(referring);
  co_return outcome;
}

QCoro::Task<TransferOutcome> WebRtcSipEngine::attendedTransfer(QString callId, QString otherCallId) {
  auto call = lookup(callId);
  auto other = lookup(otherCallId);
  const auto live = [](const SipCall& c) {
    return c.dialog().state() == SessionState::confirmed &&
           (c.info().state == CallState::active || c.info().state == CallState::held);
  };
  if (callId == otherCallId || !live(*other))
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("no call to join"));
  auto referring = referWith(call, other->dialog().remoteUri(), other);
  const TransferOutcome outcome = co_await std::move(referring);
  // A target that took the Replaces ends our call with it itself; a phone without Replaces
  // rang as for a new call and answered it, and ours with it is left to us.
  if (!other->isClosed()) platform::detach(other->hangUp(), QStringLiteral("transferred call"));
  co_return outcome;
}

QCoro::Task<TransferOutcome> WebRtcSipEngine::referWith(std::shared_ptr<SipCall> call, QString target,
                                                        std::shared_ptr<SipCall> replaces, bool reportNeeded) {
  if (call->dialog().state() != SessionState::confirmed ||
      (call->info().state != CallState::active && call->info().state != CallState::held))
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("not in a call"));
  // The first final progress report, or none when no report comes within the wait.
  platform::Promise<std::optional<int>> report;
  auto dialog = call->dialogPtr();
  const auto onStatus = connect(dialog.get(), &sip::InviteSession::referStatus, this, [report](int s) mutable {
    if (s >= 200) report.resolve(s);
  });
  const auto onEnd = connect(dialog.get(), &sip::InviteSession::referStatusesEnded, this,
                             [report]() mutable { report.resolve(std::nullopt); });
  platform::Timer limit =
      timers().singleShot(kTransferReportWait, [report]() mutable { report.resolve(std::nullopt); });
  int status = 0;
  bool badTarget = false;
  try {
    auto referring = dialog->refer(target, replaces ? replaces->dialogPtr() : nullptr);
    status = co_await std::move(referring);
  } catch (const sip::SipFormatError&) {
    badTarget = true;
  }
  std::optional<int> outcome;
  if (!badTarget && status >= 200 && status < 300 && reportNeeded) outcome = co_await report;
  QObject::disconnect(onStatus);
  QObject::disconnect(onEnd);
  if (badTarget) throw SipEngineException(SipEngineErrorKind::invalidTarget, QStringLiteral("transfer target"));
  if (status < 200 || status >= 300)
    throw SipEngineException(SipEngineErrorKind::transferFailed, QStringLiteral("REFER answered %1").arg(status));
  if (outcome && *outcome < 300) {
    // RFC 5589 6.1: the transferee is with the target now; our dialog with it ends.
    if (!call->isClosed()) platform::detach(call->hangUp(), QStringLiteral("transferred call"));
    co_return TransferOutcome::done;
  }
  // A park is done once the lot took the REFER; the lot ends the call when it has it.
  if (!reportNeeded) co_return TransferOutcome::done;
  // A failed or missing report: the call goes on with us, taken back off hold.
  if (!call->isClosed() && call->info().held) {
    QCoro::Task<bool> resuming =
        warnedStep([&] { return call->setHold(false); }, "the call was not taken off hold after the transfer failed");
    co_await std::move(resuming);
  }
  throw SipEngineException(SipEngineErrorKind::transferFailed,
                           outcome ? QStringLiteral("the target answered %1").arg(*outcome)
                                   : QStringLiteral("no report of the transfer came"));
}

}  // namespace tarn::call
