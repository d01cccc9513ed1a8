/*
 * Translates the user agent's registration status into the phone's own and drives new
 * registrations when asked. Every published status goes through set, which stores it and emits the
 * engine's signal; ensure waits on that same signal instead of on the answer to a REGISTER. The
 * agent is fetched from the engine at each use, because it is null while the line is stopped and
 * another object after a restart.
 */
#include "app/call/engine/sip_line_registration.h"

#include "app/call/engine/webrtc_sip_engine.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/promise.h"
#include "app/sip/ua/sip_user_agent.h"

namespace tarn::call {

// Fields without a counterpart in the agent's status keep their defaults: no failure leaves error
// unset, and no connect failure leaves connectProblem unset.
RegistrationStatus SipLineRegistration::toRegistrationStatus(const sip::RegStatus& s) {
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
      // A registrar that stays silent and one that fails are reported alike.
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

std::optional<sip::ContactParams> SipLineRegistration::pushParams() const {
  if (!pushParams_) return std::nullopt;
  return pushParams_();
}

// Stores before emitting, so a slot that calls status() sees the new value.
void SipLineRegistration::set(const RegistrationStatus& status) {
  status_ = status;
  Q_EMIT engine_.registrationChanged(status);
}

// True when the agent's Contact parameters changed; ensure then registers again even if the line
// is registered. False without an agent or a source.
bool SipLineRegistration::updatePushParams() {
  sip::SipUserAgent* agent = engine_.agent();
  if (!agent || !pushParams_) return false;
  return agent->registration().setContactParams(pushParams_());
}

QCoro::Task<bool> SipLineRegistration::ensure(Millis timeout) {
  sip::SipUserAgent* agent = engine_.agent();
  if (!agent) co_return false;
  const bool changed = updatePushParams();
  // After connecting, no REGISTER is sent from here; the wait below watches for the status to turn
  // registered.
  if (agent->transport().state() != sip::TransportState::connected) {
    auto connecting = agent->transport().ensureConnected();
    co_await std::move(connecting);
  } else if (changed || status_.state != RegistrationState::registered) {
    // Not awaited: a registrar that does not answer must not outlast the timeout.
    platform::detach(agent->registration().registerContact(), QStringLiteral("register"));
  }
  // Read after the await, since the line may have registered meanwhile. A refresh sent only for
  // changed push parameters is not waited for while the status still reads registered.
  if (status_.state == RegistrationState::registered) co_return true;
  platform::Promise<bool> outcome;
  // No await lies between the check above and this connect, so no status can slip through. Other
  // states are passed over: a failed attempt does not end the wait, as a later one may succeed
  // within the timeout.
  const auto sub = QObject::connect(&engine_, &WebRtcSipEngine::registrationChanged, &engine_,
                                    [outcome](const RegistrationStatus& s) mutable {
                                      if (s.state == RegistrationState::registered) outcome.resolve(true);
                                    });
  platform::Timer limit = engine_.timers().singleShot(timeout, [outcome]() mutable { outcome.resolve(false); });
  const bool ok = co_await outcome;
  QObject::disconnect(sub);
  co_return ok;
}

QCoro::Task<void> SipLineRegistration::reRegister(std::optional<QString> authUser, std::optional<QString> password) {
  sip::SipUserAgent* agent = engine_.agent();
  if (!agent) throw SipEngineException(SipEngineErrorKind::notStarted);
  // Comes before the REGISTER so that this one already carries the current parameters. The result
  // does not matter here, as a REGISTER follows in either case.
  updatePushParams();
  // An auth user given without a password has no effect; the credentials are replaced only as a
  // pair.
  if (password) {
    sip::SipUaConfig c = agent->config();
    if (authUser) c.authUser = *authUser;
    c.password = *password;
    agent->setCredentials(c.authUser, c.password);
  }
  auto registering = agent->registration().registerContact();
  co_await std::move(registering);
}

}  // namespace tarn::call
