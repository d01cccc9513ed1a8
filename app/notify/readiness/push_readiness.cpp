/*
 * Works out whether this computer can take calls and keeps the report current. refresh() wraps
 * runRefresh(), which gathers signals through the probe, combines them with the sign-in and phone
 * state, and stores the evaluated report with its inputs. Later registration changes arrive
 * through the listener set in build() and either re-evaluate the stored inputs or start a full
 * refresh. generation_ lets the newest refresh win, and recheckPending_ remembers a change that
 * came in during a check.
 */
#include "app/notify/public/push_readiness.h"

#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/offline/net_state.h"
#include "app/core/support/clock_providers.h"
#include "app/notify/public/last_push.h"
#include "app/notify/readiness/media_path_probe.h"
#include "app/platform/async/outcome.h"
#include "app/platform/media/media_engine.h"
#include "app/registry/shell_services.h"

#include <algorithm>
#include <utility>

namespace tarn::notify {

using types::PhoneSetup;
using types::RegistrationState;
using types::ServerReach;

// Zero also while no report exists yet.
int blockingIssueCount(const PushReadiness& state) {
  return state.report ? core::blockingIssueCount(state.report->issues) : 0;
}

// An unset list means not known, but an empty one means no network. {"none"} gives false, {"none",
// "wifi"} gives true.
std::optional<bool> networkUpOf(const std::optional<QStringList>& kinds) {
  if (!kinds) return std::nullopt;
  return std::any_of(kinds->begin(), kinds->end(), [](const QString& k) { return !k.isEmpty() && k != u"none"; });
}

// An empty device list says nothing about the microphone, so the answer is not known rather than
// false. {"audiooutput"} gives false here and true in speakerOf().
std::optional<bool> microphoneOf(const QStringList& deviceKinds) {
  if (deviceKinds.isEmpty()) return std::nullopt;
  return deviceKinds.contains(QStringLiteral("audioinput"));
}

std::optional<bool> speakerOf(const QStringList& deviceKinds) {
  if (deviceKinds.isEmpty()) return std::nullopt;
  return deviceKinds.contains(QStringLiteral("audiooutput"));
}

// Any state other than online gives false, which runRefresh() turns into an unreachable server for
// a signed-in user.
std::optional<bool> serverAnswersNow() {
  shell::ShellServices* shell = shell::shellServices();
  if (!shell) return std::nullopt;
  return shell->netState().state() == types::NetState::online;
}

const platform::Provider<ReadinessProbe> readinessProbeProvider(
    QStringLiteral("readinessProbeProvider"), [](platform::Ref& ref) {
      // The container is captured, not the ref, so each gather reads the phone state of that
      // moment. The container has to outlive a gather that is running.
      platform::ProviderContainer* c = &ref.container();
      return ReadinessProbe{[c]() -> QCoro::Task<ReadinessSignals> {
        QStringList kinds;
        for (const platform::media::MediaDeviceInfo& d : platform::media::MediaEngine::enumerateDevices())
          kinds.append(d.kind);
        ReadinessSignals found{networkUpOf(core::ConnectionKinds::instance().current()), microphoneOf(kinds),
                               serverAnswersNow()};
        found.speakerPresent = speakerOf(kinds);
        // A registered line proves the signalling only: its calls also need their media to connect.
        if (c->read(call::phoneControllerProvider).registration.state == RegistrationState::registered) {
          // Can wait for two pairs in turn, about 16 seconds at the default limit, and
          // registration may change meanwhile. Without a registered line mediaPath stays unset,
          // which is not a failure.
          auto probing =
              probeMediaPath(c->readNotifier(call::phoneControllerProvider).turn().iceServers(),
                             mediaPathProbeOptions(), *c->read(core::timersProvider), *c->read(core::clockProvider));
          found.mediaPath = co_await std::move(probing);
        }
        co_return found;
      }};
    });

namespace {

bool connecting(const call::PhoneState& phone) {
  return phone.phase == PhoneSetup::provisioning || phone.registration.state == RegistrationState::registering;
}

}  // namespace

PushReadiness PushReadinessNotifier::build(platform::Ref& ref) {
  const platform::AliveGuard alive = this->alive();
  // Only the phase and the registration state are selected, so other changes of the phone state do
  // not reach the callback.
  ref.listen(platform::select(call::phoneControllerProvider,
                              [](const call::PhoneState& s) { return std::make_pair(s.phase, s.registration.state); }),
             [this, alive](const std::pair<PhoneSetup, RegistrationState>& pair) {
               if (alive) onRegistrationChanged(pair.second);
             });
  return PushReadiness{};
}

QCoro::Task<void> PushReadinessNotifier::refresh() {
  const platform::AliveGuard alive = this->alive();
  // Catches the failure as a value, so the checking flag can be reset before the exception goes on
  // to the caller.
  QCoro::Task<platform::Outcome<void>> running = platform::outcomeOf([this] { return runRefresh(); });
  const platform::Outcome<void> refreshed = co_await std::move(running);
  if (refreshed) co_return;
  // A failed refresh leaves the last report and lets refresh and fix run again.
  if (alive) {
    PushReadiness next = state();
    next.checking = false;
    setState(std::move(next));
  }
  std::rethrow_exception(refreshed.failure());
}

QCoro::Task<void> PushReadinessNotifier::runRefresh() {
  const platform::AliveGuard alive = this->alive();
  // With two overlapping refreshes the first holds 1 while generation_ is 2, so it leaves without
  // writing and the second stores the report.
  const int mine = ++generation_;
  {
    PushReadiness next = state();
    next.checking = true;
    setState(std::move(next));
  }
  // The gather lambda is a coroutine that reads its capture through the closure object, so this
  // copy must live until the gather has finished.
  const ReadinessProbe probe = ref().read(readinessProbeProvider);
  QCoro::Task<void> loadingLastPush = ref().readNotifier(lastPushProvider).loadOnce();
  co_await std::move(loadingLastPush);
  if (!alive) co_return;
  QCoro::Task<ReadinessSignals> gathering = probe.gather();
  const ReadinessSignals found = co_await std::move(gathering);
  if (!alive || mine != generation_) co_return;  // a newer refresh finishes the job

  // Read after the awaits, so the report describes the phone as it is now and not as it was when
  // the refresh began.
  const auth::AuthState auth = ref().read(auth::authStateProvider);
  const bool signedIn = std::holds_alternative<auth::AuthSignedIn>(auth);
  const call::PhoneState phone = ref().read(call::phoneControllerProvider);
  core::PushReadinessInputs in;
  in.platform = core::readinessPlatform();
  in.networkUp = found.networkUp;
  in.microphoneAllowed = found.microphoneAllowed;
  in.speakerPresent = found.speakerPresent;
  // This host asks the server nothing: its reach is what the network state found, else the
  // line's set-up and registration.
  in.serverReach = ServerReach::unknown;
  if (signedIn) {
    // An unset serverAnswers does not equal false and so does not count as unreachable.
    // Unreachable is tested first and wins even over a registered line.
    if (found.serverAnswers == false ||
        (phone.phase == PhoneSetup::error && phone.setupFailure == types::SipSetupFailureKind::unreachable))
      in.serverReach = ServerReach::unreachable;
    else if (phone.registration.state == RegistrationState::registered)
      in.serverReach = ServerReach::ok;
    in.lineRegistered = phone.registration.state == RegistrationState::registered;
    in.mediaPath = found.mediaPath;
  }
  in.lineConnecting = connecting(phone);
  if (const std::optional<LastPushRecord> last = ref().read(lastPushProvider)) in.lastPushAt = last->receivedAt;
  in.lastTestVerdict = state().testVerdict;
  in.lastTestReason = state().testReason;

  // Copied from the current state so that fields not set below, such as the test verdict, survive.
  PushReadiness next = state();
  next.report = evaluateReadiness(in);
  // Moved only after the evaluation above has read it; kept so that onRegistrationChanged() can
  // evaluate again without a gather.
  next.inputs = std::move(in);
  next.checking = false;
  next.checkedAt = QDateTime::currentDateTime();
  setState(std::move(next));
  // Runs after checking was cleared and stored, otherwise onRegistrationChanged() would only set
  // the flag again.
  if (recheckPending_) {
    recheckPending_ = false;
    onRegistrationChanged(ref().read(call::phoneControllerProvider).registration.state);
  }
}

void PushReadinessNotifier::afterLineRefresh() {
  // Before the first report there is nothing to bring up to date, so no probe is started.
  if (!hasState() || !state().report) return;
  platform::detach(refresh(), QStringLiteral("readiness refresh after the line's"));
}

void PushReadinessNotifier::onRegistrationChanged(RegistrationState registration) {
  if (!hasState() || !state().inputs || !state().report) return;
  if (state().checking) {
    // Only the fact of a change is kept; runRefresh() reads the registration afresh when it
    // replays it.
    recheckPending_ = true;
    return;
  }
  // A line that comes up while something blocks calls may have cured more than itself, so all
  // signals are gathered again.
  if (registration == RegistrationState::registered && blockingIssueCount(state()) > 0) {
    platform::detach(refresh(), QStringLiteral("readiness refresh"));
    return;
  }
  // Otherwise the stored inputs get the new line values and are evaluated at once, without devices
  // or media being probed.
  const call::PhoneState phone = ref().read(call::phoneControllerProvider);
  PushReadiness next = state();
  next.inputs = next.inputs->withLine(registration == RegistrationState::registered, connecting(phone));
  next.report = evaluateReadiness(*next.inputs);
  setState(std::move(next));
}

const platform::NotifierProvider<PushReadinessNotifier> pushReadinessProvider(QStringLiteral("pushReadinessProvider"));

void PushReadinessNotifier::runTestCall() {
  // The push test and the echo call back are the mobile hosts': this host neither receives the
  // test push nor shows the test card, so the request changes nothing here.
  if (core::readinessPlatform() == types::ReadinessPlatform::desktop) return;
}

}  // namespace tarn::notify
