#include "app/sip/ua/sip_registration.h"

#include "app/sip/ua/sip_trace.h"
#include "app/sip/ua/sip_user_agent.h"
#include "app/sip/ua/uri_escape.h"

#include <QtCore/QPointer>

namespace tarn::sip {
namespace {

using Millis = std::chrono::milliseconds;

// Registrar-supplied durations are cut to these before any arithmetic or timer sees them.
constexpr qint64 kMaxGrantedSeconds = 7 * 86400;
constexpr qint64 kMaxRetryAfterSeconds = 3600;
constexpr qint64 kMaxMinExpires = 86400;
constexpr int kMax423FollowUps = 5;

std::optional<qint64> parseInteger(QStringView v) {
  bool ok = false;
  const qint64 n = v.trimmed().toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return n;
}

}  // namespace

SipRegistration::SipRegistration(SipUserAgent& ua, std::function<double()> random)
    : ua_(ua),
      backoff_(platform::Backoff::doubling(Millis(5000), Millis(300000)).jittered(0.2, std::move(random))),
      callId_(SipUserAgent::newCallId()),
      fromTag_(randomHex(5)) {}

QString SipRegistration::registrationContact() const {
  QString c = QStringLiteral("<sip:") + ua_.contactUser_ + u'@' + ua_.contactHost_ + QStringLiteral(";transport=ws");
  for (const auto& [key, value] : ua_.config_.contactParams)
    c += u';' + escapeUriParam(key) + u'=' + escapeUriParam(value);
  c += QStringLiteral(">;+sip.ice;reg-id=1;+sip.instance=\"<urn:uuid:") + escapeUriParam(ua_.config_.instanceId) +
       QStringLiteral(">\"");
  return c;
}

SipMessage SipRegistration::buildRegister(int expires, const QString& authHeader, const QString& authValue) {
  const QString aor = ua_.config_.addressOfRecord();
  SipMessage r =
      SipMessage::request(QStringLiteral("REGISTER"), QStringLiteral("sip:") + escapeUriHost(ua_.config_.domain));
  r.addHeader(u"via", ua_.viaHeader());
  r.addHeader(u"max-forwards", QStringLiteral("70"));
  r.addHeader(u"from", u'<' + aor + QStringLiteral(">;tag=") + fromTag_);
  r.addHeader(u"to", u'<' + aor + u'>');
  r.addHeader(u"call-id", callId_);
  r.addHeader(u"cseq", QString::number(++cseq_) + QStringLiteral(" REGISTER"));
  r.addHeader(u"contact", registrationContact());
  r.addHeader(u"expires", QString::number(expires));
  r.addHeader(u"allow", QString::fromLatin1(kAllowedMethods));
  r.addHeader(u"supported", QStringLiteral("path, outbound, gruu"));
  r.addHeader(u"user-agent", ua_.config_.userAgent);
  if (!authHeader.isEmpty()) r.addHeader(authHeader, authValue);
  return r;
}

void SipRegistration::setStatus(RegStatus status) {
  status_ = status;
  qCDebug(lcSip).noquote() << "registration" << status.toString();
  SipUserAgent* ua = &ua_;
  QMetaObject::invokeMethod(
      ua, [ua, status] { Q_EMIT ua->regStatusChanged(status); }, Qt::QueuedConnection);
}

QCoro::Task<void> SipRegistration::registerContact() {
  wanted_ = true;
  blocked_ = false;
  retryTimer_.cancel();
  if (ua_.transport_->state() == TransportState::connected) {
    co_await registerNow();
    co_return;
  }
  if (status_.state != RegState::registering) {
    setStatus(RegStatus{RegState::registering});
    ua_.transport_->ensureConnected();
  }
}

QCoro::Task<void> SipRegistration::registerNow() {
  if (inFlight_) {
    auto running = *inFlight_;
    co_await running;
    co_return;
  }
  platform::Promise<void> done;
  inFlight_ = done;
  QPointer<SipUserAgent> self(&ua_);
  try {
    co_await sendRegister(ua_.config_.expires);
  } catch (const std::exception& e) {
    // Only a REGISTER that cannot be written lands here: configuration, not network.
    if (self) {
      qCWarning(lcSip) << "REGISTER not sent:" << e.what();
      setStatus(RegStatus{RegState::failed, RegFailure::server});
    }
  }
  if (self) inFlight_.reset();
  done.resolve();
}

QCoro::Task<void> SipRegistration::sendRegister(int expires) {
  QPointer<SipUserAgent> self(&ua_);
  for (int followUps = 0;; ++followUps) {
    if (expires > 0 && status_.state != RegState::registering) setStatus(RegStatus{RegState::registering});

    // Arguments are built outside the co_await expression (GCC 12 may destroy such temporaries twice).
    QCoro::Task<SipMessage> plain = ua_.sendRequest(buildRegister(expires, {}, {}));
    SipMessage response = co_await std::move(plain);
    if (!self) co_return;
    const QString requestUri = QStringLiteral("sip:") + escapeUriHost(ua_.config_.domain);
    for (int j = 0; (response.statusCode() == 401 || response.statusCode() == 407) && j <= 2; ++j) {
      const bool proxy = response.statusCode() == 407;
      const auto challenge =
          pickDigestChallenge(response.headerValues(proxy ? u"proxy-authenticate" : u"www-authenticate"));
      if (!challenge) break;
      if (j > 0 && !challenge->stale()) break;
      const QString value = ua_.digest_.authorize(*challenge, QStringLiteral("REGISTER"), requestUri);
      QCoro::Task<SipMessage> answered = ua_.sendRequest(buildRegister(
          expires, proxy ? QStringLiteral("proxy-authorization") : QStringLiteral("authorization"), value));
      response = co_await std::move(answered);
      if (!self) co_return;
    }
    const int code = int(response.statusCode());

    if (code == 423 && expires > 0 && followUps < kMax423FollowUps) {
      const auto m = parseInteger(response.header(u"min-expires").value_or(QString()));
      if (m && *m > expires && *m <= kMaxMinExpires) {
        ua_.config_.expires = int(*m);
        expires = int(*m);
        continue;
      }
    }

    if (expires == 0) {
      setStatus(RegStatus{RegState::unregistered, std::nullopt, code});
      co_return;
    }
    if (!wanted_) co_return;

    if (code >= 200 && code < 300) {
      backoff_.reset();
      const qint64 granted = std::clamp<qint64>(grantedExpires(response).value_or(expires), 0, kMaxGrantedSeconds);
      const auto flow = parseInteger(response.header(u"flow-timer").value_or(QString()));
      if (flow && *flow > 0 && *flow < 25) ua_.transport_->setPingInterval(std::chrono::seconds(*flow));
      setStatus(RegStatus{RegState::registered, std::nullopt, code, granted});
      refreshTimer_.cancel();
      refreshTimer_ = ua_.timers_.singleShot(std::max(Millis(granted * 600), Millis(5000)), [this] {
        if (wanted_ && ua_.transport_->state() == TransportState::connected) registerNow();
      });
      co_return;
    }

    if (code == 503 && response.reason() == u"Flow Failed") co_return;  // the reconnection registers again
    RegFailure kind = RegFailure::server;
    if (code == 401 || code == 407)
      kind = RegFailure::authRejected;
    else if (code == 403)
      kind = RegFailure::forbidden;
    else if (code == 404)
      kind = RegFailure::notFound;
    else if (code == 408)
      kind = RegFailure::timeout;

    if (kind == RegFailure::authRejected || kind == RegFailure::forbidden || kind == RegFailure::notFound) {
      blocked_ = true;
      refreshTimer_.cancel();
      setStatus(RegStatus{RegState::failed, kind, code});
      co_return;
    }
    Millis delay = backoff_.next();
    if (const auto retryAfter = response.header(u"retry-after")) {
      // The delta-seconds, before any comment or parameter.
      const QStringView value = QStringView(*retryAfter).trimmed();
      qsizetype end = 0;
      while (end < value.size() && !value[end].isSpace() && value[end] != u';' && value[end] != u'(') ++end;
      const auto r = parseInteger(value.left(end));
      if (r && *r > 0) delay = Millis(std::min(*r, kMaxRetryAfterSeconds) * 1000);
    }
    refreshTimer_.cancel();
    retryTimer_.cancel();
    retryTimer_ = ua_.timers_.singleShot(delay, [this] {
      if (wanted_ && !blocked_) registerNow();
    });
    setStatus(RegStatus{RegState::failed, kind, code, std::nullopt, ua_.clock_.now().addMSecs(delay.count())});
    co_return;
  }
}

QCoro::Task<void> SipRegistration::unregister() {
  wanted_ = false;
  refreshTimer_.cancel();
  retryTimer_.cancel();
  if (ua_.transport_->state() != TransportState::connected) {
    setStatus(RegStatus{RegState::unregistered});
    co_return;
  }
  QPointer<SipUserAgent> self(&ua_);
  if (inFlight_) {
    auto running = *inFlight_;
    co_await running;
    if (!self) co_return;
  }
  co_await sendRegister(0);
}

bool SipRegistration::setContactParams(const ContactParams& params) {
  if (params == ua_.config_.contactParams) return false;
  ua_.config_.contactParams = params;
  return true;
}

std::optional<qint64> SipRegistration::grantedExpires(const SipMessage& response) const {
  for (const auto& binding : response.contacts()) {
    if (!binding.uri.contains(ua_.contactHost_) || !binding.expires) continue;
    if (const auto n = parseInteger(*binding.expires)) return *n;
  }
  if (const auto e = response.header(u"expires"))
    if (const auto n = parseInteger(*e)) return *n;
  return std::nullopt;
}

void SipRegistration::onConnected() {
  if (!wanted_ || blocked_) return;
  retryTimer_.cancel();
  registerNow();
}

void SipRegistration::onDisconnected() {
  refreshTimer_.cancel();
  if (!wanted_ || blocked_) return;
  RegStatus next{RegState::registering};
  next.connectFailure = ua_.transport_->lastFailure();
  if (status_.state != RegState::registering || status_.connectFailure != next.connectFailure) setStatus(next);
}

}  // namespace tarn::sip
