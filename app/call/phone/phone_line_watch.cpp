/*
 * Turns the engine's registration reports into phone state and repairs a line the registrar
 * refuses. A refusal goes from onRegistration through scheduleReprovision to reprovision, which
 * either registers again as before or fetches new credentials and hands them to the engine. The
 * attempt counter links these rounds: it grows with each scheduled repair and returns to zero once
 * the line registers or restart() runs. Code that uses the phone again after a wait or a timer
 * checks the alive guard first, then the generation or the engine pointer, since the phone may
 * have ended or started anew meanwhile.
 */
#include "app/call/phone/phone_line_watch.h"

#include "app/call/phone/phone_controller.h"
#include "app/platform/async/detach.h"
#include "app/types/enums/enum_traits.h"

#include <algorithm>
#include <iterator>

namespace tarn::call {

void PhoneLineWatch::restart() {
  reprovisionTimer_.cancel();
  // At zero the next refusal is repaired without delay, and a first credentials rejection stays
  // off the display.
  reprovisionAttempts_ = 0;
  startRegistrationWatchdog();
}

// Stops only the timers. A repair already waiting for the server runs on until its own generation
// check ends it.
void PhoneLineWatch::cancel() {
  reprovisionTimer_.cancel();
  watchdog_.cancel();
}

void PhoneLineWatch::onRegistration(const RegistrationStatus& status) {
  PhoneStateChange c;
  c.registration = status;
  // A registered line has no line problem.
  c.clearLineProblem = status.state == RegistrationState::registered;
  // Must come before the switch: reportSetupProblem reads the registration from the state and
  // would drop the problem if that still said registered.
  phone_.update(c);
  switch (status.state) {
    case RegistrationState::registered:
      reprovisionAttempts_ = 0;
      reprovisionTimer_.cancel();
      watchdog_.cancel();
      return;
    case RegistrationState::registering:
      // A server whose name does not resolve, that refuses or whose certificate is not
      // trusted says so at once; the user agent keeps trying.
      if (status.connectProblem) {
        reportSetupProblem(*status.connectProblem,
                           QStringLiteral("connect: ") + types::memberName(*status.connectProblem));
        return;
      }
      // A running watchdog is left alone, so repeated registering reports cannot push its deadline
      // out.
      if (!watchdog_.isActive() && !phone_.state().lineProblem) startRegistrationWatchdog();
      return;
    case RegistrationState::unregistered:
      return;
    case RegistrationState::failed:
      break;
  }
  // A missing error is treated as a server error, so the switch below can dereference it.
  if (!status.error || *status.error == RegistrationError::server) {
    // The user agent retries the registration itself.
    reportSetupProblem(LineProblem::unreachable, QStringLiteral("server not answering"));
    return;
  }
  switch (*status.error) {
    case RegistrationError::forbidden:
      reportSetupProblem(LineProblem::refused, QStringLiteral("SIP 403"));
      break;
    case RegistrationError::notFound:
      reportSetupProblem(LineProblem::refused, QStringLiteral("SIP 404"));
      break;
    case RegistrationError::credentialsRejected:
      // The first rejection only renews the credentials; the problem shows if that did not help.
      if (reprovisionAttempts_ > 0) reportSetupProblem(LineProblem::refused, QStringLiteral("SIP 401"));
      break;
    case RegistrationError::server:
      break;
  }
  // Stays after the switch because it raises the counter read there. The first 401 finds 0, shows
  // nothing and leaves 1; a second 401 finds 1 and shows the line as refused.
  scheduleReprovision(*status.error);
}

void PhoneLineWatch::scheduleReprovision(RegistrationError error) {
  // One repair waits at a time. Refusals arriving meanwhile do not count as attempts, and the
  // waiting repair keeps the error it was scheduled with.
  if (reprovisionTimer_.isActive()) return;
  constexpr int last = int(std::size(kReprovisionDelays)) - 1;
  // With five delays last is 4: counts 0 to 4 wait 0, 15, 60, 300 and 900 s, and a count of 5 or
  // more is held at 900 s.
  const platform::Millis delay = kReprovisionDelays[std::min(reprovisionAttempts_, last)];
  ++reprovisionAttempts_;
  const platform::AliveGuard alive = phone_.alive();
  const quint64 generation = phone_.generation_;
  reprovisionTimer_ = phone_.timers_->singleShot(delay, [this, alive, generation, error] {
    if (alive) platform::detach(reprovision(generation, error), QStringLiteral("phone reprovision"));
  });
}

void PhoneLineWatch::startRegistrationWatchdog() {
  const platform::AliveGuard alive = phone_.alive();
  const quint64 generation = phone_.generation_;
  watchdog_ = phone_.timers_->singleShot(kRegistrationWatchdog, [this, alive, generation] {
    // The alive test comes first: the watch is a member of the phone, so once the phone is gone
    // nothing behind this may be read.
    if (!alive || generation != phone_.generation_) return;
    // A set-up that failed already says why; a phone that stopped has no line to watch.
    if (phone_.state().phase == PhoneSetup::idle || phone_.state().phase == PhoneSetup::error) return;
    if (phone_.state().registration.state != RegistrationState::registered)
      reportSetupProblem(LineProblem::unreachable, QStringLiteral("timeout"));
  });
}

QCoro::Task<void> PhoneLineWatch::retryLine() {
  phone_.update(phoneChangeOf([&](PhoneStateChange& c) { c.lastAttemptAt = phone_.clock_->now(); }));
  phone_.retryTimer_.cancel();
  restart();
  if (phone_.state().phase == PhoneSetup::ready && phone_.engine_) {
    auto reconnecting = phone_.engine_->networkChanged();
    co_await std::move(reconnecting);
    co_return;
  }
  auto starting = phone_.start(phone_.provisionedOnly_, phone_.forceNewDevice_);
  co_await std::move(starting);
}

QCoro::Task<RegistrationStatus> PhoneLineWatch::refreshRegistration() {
  if (!phone_.engine_ || phone_.state().phase != PhoneSetup::ready) {
    const RegistrationStatus current = phone_.state().registration;
    co_return current;
  }
  const platform::AliveGuard alive = phone_.alive();
  // Kept to compare after each wait: another engine, or none, means the awaited result no longer
  // concerns this phone's line.
  MultiLineSipEngine* engine = phone_.engine_.get();
  bool failed = false;
  try {
    auto again = engine->reRegister();
    co_await std::move(again);
  } catch (const SipEngineException&) {
    failed = true;
  }
  if (failed || !alive || phone_.engine_.get() != engine) {
    RegistrationStatus refused;
    refused.state = RegistrationState::failed;
    refused.error = RegistrationError::server;
    co_return refused;
  }
  // Waits only if the outcome is still open; one that is already in might not be signalled again.
  // Nothing suspends between this test and the connect, so no outcome slips through on the event
  // loop.
  if (engine->registration().state == RegistrationState::registering) {
    // Whichever comes first: an outcome of the active line or the wait's end.
    platform::Promise<void> settled;
    const QMetaObject::Connection watching =
        QObject::connect(engine, &MultiLineSipEngine::registrationChanged, &phone_.context_,
                         [settled](const RegistrationStatus& s) mutable {
                           if (s.state != RegistrationState::registering) settled.resolve();
                         });
    // Lives in the coroutine's frame, so it ends the wait even if the phone goes and takes
    // context_ and its connection along.
    platform::Timer limit = phone_.timers_->singleShot(kRefreshOutcomeWait, [settled]() mutable { settled.resolve(); });
    co_await settled;
    QObject::disconnect(watching);
    if (!alive || phone_.engine_.get() != engine) {
      const RegistrationStatus gone = RegistrationStatus{};
      co_return gone;
    }
  }
  // When the time limit ended the wait, this may still read registering.
  const RegistrationStatus outcome = engine->registration();
  co_return outcome;
}

void PhoneLineWatch::onNetworkChange() {
  if (!phone_.engine_) return;
  // Neither is waited for: the transport reconnects, live calls restart ICE, and TURN
  // credentials close to expiry are fetched again.
  platform::detach(phone_.engine_->networkChanged(), QStringLiteral("phone network change"));
  platform::detach(phone_.turn().refreshIfExpiring(), QStringLiteral("phone network refresh"));
}

QCoro::Task<void> PhoneLineWatch::reprovision(quint64 generation, RegistrationError error) {
  // The timer's callback tests only that the phone is alive, so a superseded start is caught here.
  if (generation != phone_.generation_) co_return;
  const platform::AliveGuard alive = phone_.alive();
  phone_.update(phoneChangeOf([&](PhoneStateChange& c) { c.lastAttemptAt = phone_.clock_->now(); }));
  // A provisioned-only line never fetches credentials here; it registers again with what it has.
  bool registerAgain = phone_.provisionedOnly_;
  if (!registerAgain && error != RegistrationError::credentialsRejected) {
    // An identity or user refused with a device the server still lists: the registrar had
    // a passing problem, not our credentials.
    try {
      const SipSetupService service = phone_.parts_.setupService();
      auto asking = service.deviceStanding();
      registerAgain = co_await std::move(asking) == DeviceStanding::usable;
    } catch (const SipSetupFailure&) {
      // An unanswered question counts as usable: the present credentials are tried again rather
      // than replaced.
      registerAgain = true;
    }
    if (!alive || generation != phone_.generation_) co_return;
  }
  if (registerAgain) {
    auto again = reRegister(generation);
    co_await std::move(again);
    co_return;
  }
  // The failure is carried out of the handler so that one check below covers both outcomes before
  // the phone is touched.
  std::optional<SipSetupFailure> failure;
  std::optional<SipAccountConfig> config;
  try {
    const SipSetupService service = phone_.parts_.setupService();
    auto fetching = service.fetchCredentials();
    config = co_await std::move(fetching);
  } catch (const SipSetupFailure& f) {
    failure = f;
  }
  if (!alive || generation != phone_.generation_) co_return;
  if (config && phone_.engine_) {
    try {
      auto again = phone_.engine_->reRegister(config->authUser, config->password.reveal());
      co_await std::move(again);
    } catch (const SipEngineException&) {
    }
    co_return;
  }
  // Without a failure the credentials did arrive, but there is no engine left to use them.
  if (!failure) co_return;
  // A revoked device ends the repairs: no further one is scheduled.
  if (failure->kind == SipSetupFailureKind::deviceRevoked) {
    platform::detach(phone_.deviceRevoked(generation), QStringLiteral("phone device revoked"));
    co_return;
  }
  reportSetupProblem(
      failure->kind == SipSetupFailureKind::unreachable ? LineProblem::unreachable : LineProblem::refused,
      QStringLiteral("credentials: ") + failure->code.value_or(types::memberName(failure->kind)));
  // Passes the registrar's original error on, so the next round takes the same branch. If the
  // first repair, run at 0 s, cannot fetch, the next follows 15 s later.
  scheduleReprovision(error);
}

QCoro::Task<void> PhoneLineWatch::reRegister(quint64 generation) {
  if (generation != phone_.generation_ || !phone_.engine_) co_return;
  try {
    auto again = phone_.engine_->reRegister();
    co_await std::move(again);
  } catch (const SipEngineException&) {
  }
}

void PhoneLineWatch::reportSetupProblem(LineProblem problem, const QString& detail) {
  if (phone_.state().registration.state == RegistrationState::registered) return;  // a registered line is never marked
  // Only unreachable can turn into offline; a refusal means that a server answered. Without
  // networkChanges the problem stays as given.
  const bool offline = problem == LineProblem::unreachable && phone_.parts_.networkChanges &&
                       phone_.parts_.networkChanges->knownOffline();
  PhoneStateChange c;
  c.lineProblem = offline ? LineProblem::offline : problem;
  c.lineProblemDetail = offline ? QStringLiteral("offline") : detail;
  c.lastAttemptAt = phone_.clock_->now();
  phone_.update(c);
}

}  // namespace tarn::call
