// Registration of the agent's contact: REGISTER with Outbound, ICE and push parameters, digest
// retries, 423, refresh and retry timers, Flow-Timer keep-alive and removal.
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

QString SipUserAgent::registrationContact() const {
  QString c = QStringLiteral("<sip:") + contactUser_ + u'@' + contactHost_ + QStringLiteral(";transport=ws");
  for (const auto& [key, value] : config_.contactParams) c += u';' + escapeUriParam(key) + u'=' + escapeUriParam(value);
  c += QStringLiteral(">;+sip.ice;reg-id=1;+sip.instance=\"<urn:uuid:") + escapeUriParam(config_.instanceId) +
       QStringLiteral(">\"");
  return c;
}

SipMessage SipUserAgent::buildRegister(int expires, const QString& authHeader, const QString& authValue) {
  const QString aor = config_.addressOfRecord();
  SipMessage r =
      SipMessage::request(QStringLiteral("REGISTER"), QStringLiteral("sip:") + escapeUriHost(config_.domain));
  r.addHeader(u"via", viaHeader());
  r.addHeader(u"max-forwards", QStringLiteral("70"));
  r.addHeader(u"from", u'<' + aor + QStringLiteral(">;tag=") + registerFromTag_);
  r.addHeader(u"to", u'<' + aor + u'>');
  r.addHeader(u"call-id", registerCallId_);
  r.addHeader(u"cseq", QString::number(++registerCSeq_) + QStringLiteral(" REGISTER"));
  r.addHeader(u"contact", registrationContact());
  r.addHeader(u"expires", QString::number(expires));
  r.addHeader(u"allow", QString::fromLatin1(kAllowedMethods));
  r.addHeader(u"supported", QStringLiteral("path, outbound, gruu"));
  r.addHeader(u"user-agent", config_.userAgent);
  if (!authHeader.isEmpty()) r.addHeader(authHeader, authValue);
  return r;
}

void SipUserAgent::setStatus(RegStatus status) {
  regStatus_ = status;
  qCDebug(lcSip).noquote() << "registration" << status.toString();
  QMetaObject::invokeMethod(
      this, [this, status] { Q_EMIT regStatusChanged(status); }, Qt::QueuedConnection);
}

QCoro::Task<void> SipUserAgent::registerContact() {
  wantRegistered_ = true;
  registrationBlocked_ = false;
  retryTimer_.cancel();
  if (transport_->state() == TransportState::connected) {
    co_await registerNow();
    co_return;
  }
  if (regStatus_.state != RegState::registering) {
    setStatus(RegStatus{RegState::registering});
    transport_->ensureConnected();
  }
}

QCoro::Task<void> SipUserAgent::registerNow() {
  if (registerInFlight_) {
    auto running = *registerInFlight_;
    co_await running;
    co_return;
  }
  platform::Promise<void> done;
  registerInFlight_ = done;
  QPointer<SipUserAgent> self(this);
  try {
    co_await sendRegister(config_.expires);
  } catch (const std::exception& e) {
    // Only a REGISTER that cannot be written lands here: configuration, not network.
    if (self) {
      qCWarning(lcSip) << "REGISTER not sent:" << e.what();
      setStatus(RegStatus{RegState::failed, RegFailure::server});
    }
  }
  if (self) registerInFlight_.reset();
  done.resolve();
}

QCoro::Task<void> SipUserAgent::sendRegister(int expires) {
  QPointer<SipUserAgent> self(this);
  for (int followUps = 0;; ++followUps) {
    if (expires > 0 && regStatus_.state != RegState::registering) setStatus(RegStatus{RegState::registering});

    // Arguments are built outside the co_await expression (GCC 12 may destroy such temporaries twice).
    QCoro::Task<SipMessage> plain = sendRequest(buildRegister(expires, {}, {}));
    SipMessage response = co_await std::move(plain);
    if (!self) co_return;
    const QString requestUri = QStringLiteral("sip:") + escapeUriHost(config_.domain);
    for (int j = 0; (response.statusCode() == 401 || response.statusCode() == 407) && j <= 2; ++j) {
      const bool proxy = response.statusCode() == 407;
      const auto challenge =
          pickDigestChallenge(response.headerValues(proxy ? u"proxy-authenticate" : u"www-authenticate"));
      if (!challenge) break;
      if (j > 0 && !challenge->stale()) break;
      const QString value = digest_.authorize(*challenge, QStringLiteral("REGISTER"), requestUri);
      QCoro::Task<SipMessage> answered = sendRequest(buildRegister(
          expires, proxy ? QStringLiteral("proxy-authorization") : QStringLiteral("authorization"), value));
      response = co_await std::move(answered);
      if (!self) co_return;
    }
    const int code = int(response.statusCode());

    if (code == 423 && expires > 0 && followUps < kMax423FollowUps) {
      const auto m = parseInteger(response.header(u"min-expires").value_or(QString()));
      if (m && *m > expires && *m <= kMaxMinExpires) {
        config_.expires = int(*m);
        expires = int(*m);
        continue;
      }
    }

    if (expires == 0) {
      setStatus(RegStatus{RegState::unregistered, std::nullopt, code});
      co_return;
    }
    if (!wantRegistered_) co_return;

    if (code >= 200 && code < 300) {
      regBackoff_.reset();
      const qint64 granted = std::clamp<qint64>(grantedExpires(response).value_or(expires), 0, kMaxGrantedSeconds);
      const auto flow = parseInteger(response.header(u"flow-timer").value_or(QString()));
      if (flow && *flow > 0 && *flow < 25) transport_->setPingInterval(std::chrono::seconds(*flow));
      setStatus(RegStatus{RegState::registered, std::nullopt, code, granted});
      refreshTimer_.cancel();
      refreshTimer_ = timers_.singleShot(std::max(Millis(granted * 600), Millis(5000)), [this] {
        if (wantRegistered_ && transport_->state() == TransportState::connected) registerNow();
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
      registrationBlocked_ = true;
      refreshTimer_.cancel();
      setStatus(RegStatus{RegState::failed, kind, code});
      co_return;
    }
    Millis delay = regBackoff_.next();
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
    retryTimer_ = timers_.singleShot(delay, [this] {
      if (wantRegistered_ && !registrationBlocked_) registerNow();
    });
    setStatus(RegStatus{RegState::failed, kind, code, std::nullopt, clock_.now().addMSecs(delay.count())});
    co_return;
  }
}

QCoro::Task<void> SipUserAgent::unregister() {
  wantRegistered_ = false;
  refreshTimer_.cancel();
  retryTimer_.cancel();
  if (transport_->state() != TransportState::connected) {
    setStatus(RegStatus{RegState::unregistered});
    co_return;
  }
  QPointer<SipUserAgent> self(this);
  if (registerInFlight_) {
    auto running = *registerInFlight_;
    co_await running;
    if (!self) co_return;
  }
  co_await sendRegister(0);
}

bool SipUserAgent::setContactParams(const ContactParams& params) {
  if (params == config_.contactParams) return false;
  config_.contactParams = params;
  return true;
}

void SipUserAgent::setCredentials(const QString& authUser, const QString& password) {
  config_.authUser = authUser;
  config_.password = password;
  digest_ = DigestClient(authUser, password);
}

std::optional<qint64> SipUserAgent::grantedExpires(const SipMessage& response) const {
  for (const auto& binding : response.contacts()) {
    if (!binding.uri.contains(contactHost_) || !binding.expires) continue;
    if (const auto n = parseInteger(*binding.expires)) return *n;
  }
  if (const auto e = response.header(u"expires"))
    if (const auto n = parseInteger(*e)) return *n;
  return std::nullopt;
}

}  // namespace tarn::sip
