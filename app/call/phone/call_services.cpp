/*
 * Turns changes of the phone state into side effects. Providers at the end subscribe each service
 * to phoneControllerProvider, either to the whole state or to one boolean selected from it. The
 * services remember what they saw last and act on the difference, so a repeated state causes
 * nothing. Wake-lock switches and call-log refreshes run as detached coroutines whose failures are
 * noted and do not reach the phone state's listeners.
 */
#include "app/call/phone/call_services.h"

#include "app/call/media/audio_settings.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/phone/phone_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QSet>

#include <algorithm>

namespace tarn::call {

namespace {

// The states before an outgoing call is connected; only a step from one of them to active counts
// as a connection.
bool isReaching(CallState s) {
  return s == CallState::calling || s == CallState::ringing || s == CallState::connecting;
}

bool isFailureReason(const std::optional<CallEndReason>& reason) {
  // A call that ended without a stated reason is not treated as a failure.
  if (!reason) return false;
  switch (*reason) {
    case CallEndReason::busy:
    case CallEndReason::declined:
    case CallEndReason::noAnswer:
    case CallEndReason::notFound:
    case CallEndReason::forbidden:
    case CallEndReason::failed:
    case CallEndReason::networkLost:
    case CallEndReason::serverUnreachable:
    case CallEndReason::microphoneUnavailable:
    case CallEndReason::noMediaPath:
    case CallEndReason::answerTooLate:
      return true;
    // Any reason not listed gives no error cue, so a new failure reason has to be added above to
    // be felt.
    default:
      return false;
  }
}

bool anyNeedsScreen(const PhoneState& s) {
  for (const CallInfo& c : s.calls)
    if (callNeedsScreen(c)) return true;
  return false;
}

bool anySharing(const PhoneState& s) {
  for (const CallInfo& c : s.calls)
    if (c.screenSharing) return true;
  return false;
}

// The lock's own failures (no host channel, no screen saver) change nothing for the call.
QCoro::Task<void> switchLock(std::shared_ptr<WakeLock> lock, bool on) {
  // The lock is a by-value parameter, so this coroutine keeps it alive until the switch is done
  // even though nobody waits for it.
  QCoro::Task<bool> switching = platform::stepOrNote([&] { return on ? lock->enable() : lock->disable(); },
                                                     "call.phone", "the wake lock was not switched");
  co_await std::move(switching);
}

QCoro::Task<void> refreshSink(std::shared_ptr<CallLogSink> sink) {
  QCoro::Task<bool> refreshing =
      platform::stepOrNote([&] { return sink->refresh(); }, "call.phone", "the call log was not refreshed");
  co_await std::move(refreshing);
}

// The fields whose change is worth a refresh. A change in anything else, such as video or screen
// sharing, leaves the call log alone.
bool sameForCallLog(const CallInfo& a, const CallInfo& b) {
  return a.state == b.state && a.muted == b.muted && a.held == b.held && a.remoteHeld == b.remoteHeld &&
         a.endReason == b.endReason;
}

}  // namespace

// Judges one step of one call. ringing to active gives success, ringing to ended with busy gives
// error, and held to active gives nothing.
std::optional<CallOutcomeHaptic> outgoingCallCue(const std::optional<CallInfo>& previous, const CallInfo& next) {
  if (next.direction != CallDirection::outgoing) return std::nullopt;
  // The phone state is reported again for unrelated changes, such as mute; without this check a
  // call that stays in the ended state would repeat its error cue.
  if (previous && previous->state == next.state) return std::nullopt;
  if (next.state == CallState::active) {
    // A resume from hold, or a call first seen active, is no connection.
    if (previous && isReaching(previous->state)) return CallOutcomeHaptic::success;
    return std::nullopt;
  }
  if (next.state != CallState::ended) return std::nullopt;
  if (previous) {
    // A call that was once connected did not fail to connect, whatever reason it ends with.
    // connectedAt covers a call whose last seen state is neither active nor held.
    if (previous->state == CallState::active || previous->state == CallState::held || previous->connectedAt)
      return std::nullopt;
  }
  if (!isFailureReason(next.endReason)) return std::nullopt;
  return CallOutcomeHaptic::error;
}

bool callNeedsScreen(const CallInfo& call) {
  if (call.state == CallState::ended) return false;
  // While a camera switch is pending, the requested value wins over the current one: video on with
  // a pending "off" counts as no camera.
  const bool camera = call.videoPending.value_or(call.video);
  return camera || call.remoteVideo || call.screenSharing || call.remoteScreenSharing;
}

// --- cues

OutgoingCallCues::OutgoingCallCues(std::shared_ptr<Haptics> haptics, platform::TimerService& timers)
    : haptics_(std::move(haptics)), timers_(timers) {}

// Compares each call with its copy from the last report, then deals with calls that have left the
// list. Both paths use outgoingCallCue(), so the same rules decide the cue.
void OutgoingCallCues::onState(const QList<CallInfo>& calls, const std::optional<CallInfo>& lastEnded) {
  QSet<QString> ids;
  for (const CallInfo& c : calls) {
    ids.insert(c.id);
    const auto found = seen_.constFind(c.id);
    // Copied out before the insert below, which overwrites the entry that the iterator points to.
    const std::optional<CallInfo> previous =
        found == seen_.constEnd() ? std::nullopt : std::optional<CallInfo>(found.value());
    seen_.insert(c.id, c);
    if (const auto cue = outgoingCallCue(previous, c)) play(*cue);
  }
  for (auto it = seen_.begin(); it != seen_.end();) {
    if (ids.contains(it.key())) {
      ++it;
      continue;
    }
    // Copied before the erase, since the entry is needed afterwards to judge the call's last step.
    const CallInfo removed = it.value();
    it = seen_.erase(it);
    // A call can leave the list without having been seen there as ended; its final state then
    // comes from lastEnded. If it was last seen ringing and lastEnded says declined, the error cue
    // plays here. If it had already been seen as ended, the states are equal and no second cue
    // follows.
    if (lastEnded && lastEnded->id == removed.id) {
      if (const auto cue = outgoingCallCue(removed, *lastEnded)) play(*cue);
    }
  }
}

void OutgoingCallCues::play(CallOutcomeHaptic cue) {
  if (!haptics_) return;
  // An error is a single vibration; success is two impacts, the second after kSuccessPause (90
  // ms).
  if (cue == CallOutcomeHaptic::error) {
    if (haptics_->vibrate) haptics_->vibrate();
    return;
  }
  if (!haptics_->impact) return;
  haptics_->impact();
  // Finished pauses stay in the list until the next cue; a cue is rare.
  pauses_.erase(std::remove_if(pauses_.begin(), pauses_.end(), [](const platform::Timer& t) { return !t.isActive(); }),
                pauses_.end());
  // The callback holds the haptics themselves and not this object, so it does not depend on the
  // lifetime of the cues.
  pauses_.push_back(timers_.singleShot(kSuccessPause, [haptics = haptics_] {
    if (haptics->impact) haptics->impact();
  }));
}

// --- wake lock

HostWakeLock::HostWakeLock(platform::ChannelHub& hub) : hub_(hub) {}

// Finishes when the channel has answered; a failure passes through to the awaiter, which for the
// holds is switchLock().
QCoro::Task<void> HostWakeLock::enable() {
  QCoro::Task<QVariant> asking =
      platform::MethodChannel(QString::fromLatin1(kWakeLockChannel), hub_).invoke(QStringLiteral("enable"));
  co_await std::move(asking);
}

QCoro::Task<void> HostWakeLock::disable() {
  QCoro::Task<QVariant> asking =
      platform::MethodChannel(QString::fromLatin1(kWakeLockChannel), hub_).invoke(QStringLiteral("disable"));
  co_await std::move(asking);
}

void WakeLockHolds::take() {
  // Only the step from 0 to 1 switches the platform lock. With two holders, the second take just
  // raises the count to 2, the first release lowers it to 1, and the second release switches the
  // lock off.
  if (++count_ == 1 && lock_) platform::detach(switchLock(lock_, true), QStringLiteral("[call] wake lock"));
}

void WakeLockHolds::release() {
  // A release without a take is ignored, so the count cannot go negative and swallow the next
  // take.
  if (count_ == 0) return;
  if (--count_ == 0 && lock_) platform::detach(switchLock(lock_, false), QStringLiteral("[call] wake lock"));
}

void ScreenKeepAwake::on() {
  // held_ limits this holder to one unit of the shared count, however often on() is called;
  // otherwise a single off() would leave the lock on.
  if (held_ || !holds_) return;
  held_ = true;
  holds_->take();
}

void ScreenKeepAwake::off() {
  if (!held_) return;
  held_ = false;
  holds_->release();
}

// --- screen share

void ScreenShareWatcher::onSharing(bool sharing) {
  // Acts only on the change from sharing to not sharing. sharing_ starts as false, so a first
  // report of "not sharing" releases nothing.
  if (sharing_ && !sharing && capture_) capture_->release();
  sharing_ = sharing;
}

// --- call log

void CallLogSync::sync(const QList<CallInfo>& calls) {
  QSet<QString> ids;
  for (const CallInfo& c : calls) {
    ids.insert(c.id);
    const auto found = tracked_.constFind(c.id);
    // The stored copy is left as it is when the compared fields match; the fields that differ are
    // not looked at here anyway.
    if (found != tracked_.constEnd() && sameForCallLog(found.value(), c)) continue;
    tracked_.insert(c.id, c);
    // One refresh per new or changed call: a report that holds one call and answers another asks
    // for two.
    notify();
  }
  // Calls that left the list are forgotten, and each departure asks for a refresh too, even if the
  // call was already seen as ended.
  for (auto it = tracked_.begin(); it != tracked_.end();) {
    if (ids.contains(it.key())) {
      ++it;
      continue;
    }
    it = tracked_.erase(it);
    notify();
  }
}

void CallLogSync::notify() {
  // Detached, so sync() returns to the state listener without waiting for the sink.
  if (sink_) platform::detach(refreshSink(sink_), QStringLiteral("[call] call log"));
}

// --- providers

const platform::Provider<std::shared_ptr<Haptics>> hapticsProvider(QStringLiteral("hapticsProvider"),
                                                                   [](platform::Ref&) {
                                                                     // A null pointer is a valid value here:
                                                                     // OutgoingCallCues still follows the calls, and
                                                                     // play() returns at once.
                                                                     return std::shared_ptr<Haptics>();
                                                                   });

const platform::Provider<std::shared_ptr<OutgoingCallCues>> outgoingCallCuesProvider(
    QStringLiteral("outgoingCallCuesProvider"), [](platform::Ref& ref) {
      platform::TimerService* timers = ref.read(core::timersProvider);
      auto cues = std::make_shared<OutgoingCallCues>(ref.read(hapticsProvider), *timers);
      // The listener shares ownership of the cues, as the other listeners below do with their
      // services.
      ref.listen(phoneControllerProvider,
                 [cues](const PhoneState& state) { cues->onState(state.calls, state.lastEndedCall); });
      return cues;
    });

const platform::Provider<std::shared_ptr<WakeLock>> wakeLockProvider(QStringLiteral("wakeLockProvider"),
                                                                     [](platform::Ref&) -> std::shared_ptr<WakeLock> {
                                                                       return std::make_shared<HostWakeLock>(
                                                                           platform::ChannelHub::instance());
                                                                     });

// Holders must take their hold through this shared object; a second WakeLockHolds would count
// separately and could switch the lock off under the first.
const platform::Provider<std::shared_ptr<WakeLockHolds>> wakeLockHoldsProvider(QStringLiteral("wakeLockHoldsProvider"),
                                                                               [](platform::Ref& ref) {
                                                                                 return std::make_shared<WakeLockHolds>(
                                                                                     ref.read(wakeLockProvider));
                                                                               });

const platform::Provider<std::shared_ptr<CallWakeLock>> callWakeLockProvider(
    QStringLiteral("callWakeLockProvider"), [](platform::Ref& ref) {
      auto lock = std::make_shared<CallWakeLock>(ref.read(wakeLockHoldsProvider));
      // The selection reduces the state to one boolean for all calls, so the lock stays held when
      // one video call ends while another still shows video.
      ref.listen(
          platform::select(phoneControllerProvider, anyNeedsScreen), [lock](bool needed) { lock->apply(needed); },
          platform::ListenOptions{true});
      // Gives the hold back when the provider goes, even in the middle of a video call. It is
      // harmless if nothing is held, because off() checks held_.
      ref.onDispose([lock] { lock->apply(false); });
      return lock;
    });

const platform::Provider<std::shared_ptr<ScreenCaptureService>> screenCaptureServiceProvider(
    QStringLiteral("screenCaptureServiceProvider"),
    [](platform::Ref&) { return std::make_shared<ScreenCaptureService>(); });

const platform::Provider<std::shared_ptr<ScreenShareWatcher>> screenShareWatcherProvider(
    QStringLiteral("screenShareWatcherProvider"), [](platform::Ref& ref) {
      auto watcher = std::make_shared<ScreenShareWatcher>(ref.read(screenCaptureServiceProvider));
      // Also one boolean across all calls, so capture is released when the last share ends, not
      // when the first one does.
      ref.listen(
          platform::select(phoneControllerProvider, anySharing),
          [watcher](bool sharing) { watcher->onSharing(sharing); }, platform::ListenOptions{true});
      return watcher;
    });

const platform::Provider<std::shared_ptr<CallLogSink>> callLogSinkProvider(QStringLiteral("callLogSinkProvider"),
                                                                           [](platform::Ref&) {
                                                                             return std::make_shared<CallLogSink>();
                                                                           });

const platform::Provider<std::shared_ptr<BasicAudioRouteController>> audioRouteServiceProvider(
    QStringLiteral("audioRouteServiceProvider"), [](platform::Ref& ref) {
      auto routes = std::make_shared<BasicAudioRouteController>();
      ref.onDispose([routes] { routes->dispose(); });
      return routes;
    });

const platform::Provider<std::shared_ptr<CallLogSync>> callLogSyncProvider(
    QStringLiteral("callLogSyncProvider"), [](platform::Ref& ref) {
      // Keeps the phone and the output routing alive as long as the call log follows them.
      (void)ref.read(audioRouteServiceProvider);
      auto sync = std::make_shared<CallLogSync>(ref.read(callLogSinkProvider));
      // Passes on the whole call list without a selection; sync() itself filters out the reports
      // that change nothing for the log.
      ref.listen(
          phoneControllerProvider, [sync](const PhoneState& state) { sync->sync(state.calls); },
          platform::ListenOptions{true});
      return sync;
    });

// Reading a provider is what creates its service and its subscription, so the returned pointers
// can be dropped. Without these reads nothing here would follow the calls.
void startCallServices(platform::ProviderContainer& container) {
  (void)container.read(callLogSyncProvider);
  (void)container.read(outgoingCallCuesProvider);
  (void)container.read(callWakeLockProvider);
  (void)container.read(screenShareWatcherProvider);
}

}  // namespace tarn::call
