// The services over the live calls: outgoing-call cues, the screen wake lock through the host's
// channel, the release of screen capture and the call-log refreshes, driven by the phone's state.

#include "app/call/phone/call_services.h"

#include "app/call/phone/phone_controller.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarn::call;
using namespace std::chrono_literals;
using tarn::platform::ProviderContainer;

namespace {

// Outgoing is the default because only outgoing calls give cues. connectedAt stays unset, so a
// call made here counts as never connected unless its state says otherwise.
CallInfo call(const QString& id, CallState state, CallDirection direction = CallDirection::outgoing) {
  CallInfo c;
  c.id = id;
  c.remoteNumber = QStringLiteral("1002");
  c.direction = direction;
  c.state = state;
  return c;
}

// Works on a copy and keeps everything but state and reason, so flags such as video remain set on
// the ended call, as some tests need.
CallInfo ended(CallInfo c, CallEndReason reason) {
  c.state = CallState::ended;
  c.endReason = reason;
  return c;
}

// One step of a call from previous to next. An empty previous means the call was not seen before,
// and an empty cue means that nothing is felt.
struct CueCase {
  const char* name;
  std::optional<CallInfo> previous;
  CallInfo next;
  std::optional<CallOutcomeHaptic> cue;
};

// Sets the time of connection independently of the state, for a call that has been connected but
// is not active at the moment.
CallInfo connected(CallState state) {
  CallInfo c = call(QStringLiteral("c"), state);
  c.connectedAt = QDateTime::fromSecsSinceEpoch(1700000000);
  return c;
}

// Success needs a step into active from a state before the answer, so a resumed call or one first
// seen active stays silent. An error needs an outgoing call that ends as busy, failed or
// unanswered without having been connected.
TEST(OutgoingCallCue, OnlyAnOutgoingCallThatConnectsOrFailsToReachGivesACue) {
  const QString id = QStringLiteral("c");
  // Some rows differ from a sounding one in a single point. "failed after connecting" is silent
  // because of connectedAt, as its state never shows active, and "incoming missed" ends as busy,
  // which gives an error on an outgoing call.
  const CueCase cases[] = {
      {"ringing", call(id, CallState::calling), call(id, CallState::ringing), std::nullopt},
      {"answered after ringing", call(id, CallState::ringing), call(id, CallState::active), CallOutcomeHaptic::success},
      {"answered while connecting", call(id, CallState::connecting), call(id, CallState::active),
       CallOutcomeHaptic::success},
      {"resumed", call(id, CallState::held), call(id, CallState::active), std::nullopt},
      {"first seen active", std::nullopt, call(id, CallState::active), std::nullopt},
      {"same state again", call(id, CallState::active), call(id, CallState::active), std::nullopt},
      {"incoming answered", call(id, CallState::ringing, CallDirection::incoming),
       call(id, CallState::active, CallDirection::incoming), std::nullopt},
      {"busy", call(id, CallState::calling), ended(call(id, CallState::calling), CallEndReason::busy),
       CallOutcomeHaptic::error},
      {"failed unseen", std::nullopt, ended(call(id, CallState::calling), CallEndReason::failed),
       CallOutcomeHaptic::error},
      {"no answer", call(id, CallState::ringing), ended(call(id, CallState::ringing), CallEndReason::noAnswer),
       CallOutcomeHaptic::error},
      {"cancelled", call(id, CallState::ringing), ended(call(id, CallState::ringing), CallEndReason::cancelled),
       std::nullopt},
      {"hung up by us", call(id, CallState::calling), ended(call(id, CallState::calling), CallEndReason::localHangup),
       std::nullopt},
      {"network lost after talking", call(id, CallState::active),
       ended(call(id, CallState::active), CallEndReason::networkLost), std::nullopt},
      {"lost while held", call(id, CallState::held), ended(call(id, CallState::held), CallEndReason::networkLost),
       std::nullopt},
      {"failed after connecting", connected(CallState::connecting),
       ended(connected(CallState::connecting), CallEndReason::failed), std::nullopt},
      {"incoming missed", call(id, CallState::incoming, CallDirection::incoming),
       ended(call(id, CallState::incoming, CallDirection::incoming), CallEndReason::busy), std::nullopt},
  };
  for (const CueCase& c : cases) EXPECT_EQ(outgoingCallCue(c.previous, c.next), c.cue) << c.name;
}

TEST(OutgoingCallCue, TheScreenIsNeededForVideoOrASharedScreenOfALiveCall) {
  CallInfo audio = call(QStringLiteral("c"), CallState::active);
  EXPECT_FALSE(callNeedsScreen(audio));
  CallInfo camera = audio;
  camera.video = true;
  EXPECT_TRUE(callNeedsScreen(camera));
  CallInfo turningOff = camera;
  turningOff.videoPending = false;  // the pending choice wins over the camera's state
  EXPECT_FALSE(callNeedsScreen(turningOff));
  CallInfo turningOn = audio;
  turningOn.videoPending = true;
  EXPECT_TRUE(callNeedsScreen(turningOn));
  // Each flag is set alone on an audio call, so every one of them must be enough by itself.
  for (bool CallInfo::*flag : {&CallInfo::remoteVideo, &CallInfo::screenSharing, &CallInfo::remoteScreenSharing}) {
    CallInfo c = audio;
    c.*flag = true;
    EXPECT_TRUE(callNeedsScreen(c));
    // The flag is still set on the ended call; the state has to win, or the screen would be kept
    // on after the hang-up.
    EXPECT_FALSE(callNeedsScreen(ended(c, CallEndReason::localHangup)));
  }
}

// Counts the releases, since a second one for the same share would be as wrong as none.
struct CountingCapture : ScreenCaptureService {
  int releases = 0;
  void release() override { ++releases; }
};

// Finishes without suspending, so the count is up to date as soon as the state change that caused
// it returns.
struct CountingSink : CallLogSink {
  int refreshes = 0;
  QCoro::Task<void> refresh() override {
    ++refreshes;
    co_return;
  }
};

// Runs the real services on a container whose outer edges are replaced: time, haptics, screen
// capture, the call log and the host's side of the wake lock channel. A test changes the phone's
// state with show() and reads what reached those edges.
class CallServices : public ::testing::Test {
 protected:
  // The fake clock serves as both timers and clock, so delays and recorded times agree.
  // HostWakeLock is the real one and talks to the hub, which lets the tests see the calls that a
  // host would get.
  CallServices()
      : haptics(std::make_shared<Haptics>()),
        capture(std::make_shared<CountingCapture>()),
        sink(std::make_shared<CountingSink>()),
        container(std::make_unique<ProviderContainer>(std::vector<tarn::platform::Override>{
            phoneControllerPartsProvider.overrideWithValue(parts()),
            tarn::core::timersProvider.overrideWithValue(&clock),
            tarn::core::clockProvider.overrideWithValue(&clock),
            hapticsProvider.overrideWithValue(haptics),
            wakeLockProvider.overrideWithValue(std::make_shared<HostWakeLock>(hub)),
            screenCaptureServiceProvider.overrideWithValue(capture),
            callLogSinkProvider.overrideWithValue(sink),
        })) {
    // Each cue is noted with the clock's time, so the lists check when it was felt as well as
    // which one it was.
    haptics->impact = [this] { felt << QStringLiteral("impact@%1").arg(clock.monotonic().count()); };
    haptics->vibrate = [this] { felt << QStringLiteral("vibrate@%1").arg(clock.monotonic().count()); };
    // Stands in for the host: it notes the method name and answers with an empty value, which
    // counts as success.
    hub.setMethodHandler(QString::fromLatin1(kWakeLockChannel),
                         [this](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
                           lockCalls << method;
                           co_return QVariant();
                         });
  }
  // Without listening to the sign-in the controller does not follow an account, and the tests set
  // its state themselves. The initializer list calls this, so the clock must already exist.
  PhoneController::Parts parts() {
    PhoneController::Parts p;
    p.listenToSignIn = false;
    p.media = std::make_shared<MediaSessionFactory>(nullptr, tarn::platform::media::EngineOptions{}, &clock, &clock);
    return p;
  }
  // Replaces the whole state in one step, so a call can leave the list and appear as the last
  // ended one at the same moment. Leaving out lastEnded clears it.
  void show(QList<CallInfo> calls, std::optional<CallInfo> lastEnded = std::nullopt) {
    PhoneState s;
    s.calls = std::move(calls);
    s.lastEndedCall = std::move(lastEnded);
    // The listeners run within this call, which is why the tests check results right after show()
    // without waiting.
    container->readNotifier(phoneControllerProvider).setState(s);
  }

  // The clock, the hub and the three doubles are declared before the container because its
  // overrides use them. They also outlive it, so a release sent while it is torn down still finds
  // the hub.
  tarn::platform::FakeClock clock;
  tarn::platform::ChannelHub hub;
  std::shared_ptr<Haptics> haptics;
  std::shared_ptr<CountingCapture> capture;
  std::shared_ptr<CountingSink> sink;
  std::unique_ptr<ProviderContainer> container;
  QStringList felt;
  QStringList lockCalls;
};

TEST_F(CallServices, AnOutgoingCallThatConnectsTapsTwiceAndOneRejectedBusyVibratesOnce) {
  // Started with no calls, so that each step shown from here on is a change the services see.
  startCallServices(*container);
  const QString id = QStringLiteral("out-1");
  show({call(id, CallState::calling)});
  show({call(id, CallState::ringing)});
  clock.advance(1000ms);
  show({call(id, CallState::active)});
  EXPECT_EQ(felt, QStringList{"impact@1000"});
  clock.advance(100ms);
  // The second tap comes from a timer 90 ms after the first. It is noted at 1090 and not 1100,
  // because the fake clock runs a timer at its due time even when advanced past it.
  EXPECT_EQ(felt, (QStringList{"impact@1000", "impact@1090"}));
  // Hold and resume give nothing more, nor does the hang-up.
  show({call(id, CallState::held)});
  show({call(id, CallState::active)});
  show({}, ended(call(id, CallState::active), CallEndReason::localHangup));
  clock.advance(1000ms);
  EXPECT_EQ(felt.size(), 2);

  // A second call refused busy ends through the last ended call.
  const QString busy = QStringLiteral("out-2");
  show({call(busy, CallState::calling)});
  show({}, ended(call(busy, CallState::calling), CallEndReason::busy));
  // The clock stands at 1000 + 100 + 1000 = 2100. The busy call has left the list, so its cue can
  // only come from the last ended call.
  EXPECT_EQ(felt.last(), "vibrate@2100");
  // One the user cancels gives none.
  const QString cancelled = QStringLiteral("out-3");
  show({call(cancelled, CallState::ringing)});
  show({}, ended(call(cancelled, CallState::ringing), CallEndReason::cancelled));
  // Two taps and one vibration; the cancelled call added nothing.
  EXPECT_EQ(felt.size(), 3);
}

// Follows the lock through the calls that reach the host: one enable when video starts, one
// disable when the call ends, however many states are shown in between.
TEST_F(CallServices, TheWakeLockIsHeldWhileACallShowsVideoAndReleasedAtItsEnd) {
  CallInfo audio = call(QStringLiteral("a"), CallState::active);
  show({audio});
  startCallServices(*container);
  EXPECT_TRUE(lockCalls.isEmpty()) << "an audio call never takes the lock";
  CallInfo video = audio;
  video.video = true;
  show({video});
  // The same state again must not send a second enable.
  show({video});
  EXPECT_EQ(lockCalls, QStringList{"enable"});
  EXPECT_TRUE(container->read(callWakeLockProvider)->held());
  show({}, ended(video, CallEndReason::localHangup));
  EXPECT_EQ(lockCalls, (QStringList{"enable", "disable"}));

  // A call already showing video when the services start takes it at once; disposal releases it.
  CallInfo shared = audio;
  shared.remoteScreenSharing = true;
  show({shared});
  // Remote screen sharing alone takes the lock anew, as the third call to the host.
  EXPECT_EQ(lockCalls.size(), 3);
  // Destroying the container with the call still showing must give the lock back; nobody would be
  // left to do it later and the screen would stay awake.
  container.reset();
  EXPECT_EQ(lockCalls, (QStringList{"enable", "disable", "enable", "disable"}));
}

// The host is told only of the first hold and the last release. The count goes 1 for the board, 2
// with the call, 1 without the board, 2 with the new board, 1 after the call and 0 at off().
TEST_F(CallServices, AnotherHoldersKeepAwakeIsCountedWithTheCallsHold) {
  startCallServices(*container);
  CallInfo video = call(QStringLiteral("v"), CallState::active);
  video.video = true;
  auto board = std::make_unique<ScreenKeepAwake>(container->read(wakeLockHoldsProvider));
  board->on();
  board->on();  // one hold per holder
  show({video});
  EXPECT_EQ(lockCalls, QStringList{"enable"});
  // Destroying the holder gives up its hold just as off() does.
  board.reset();  // leaving the board keeps the call's hold
  EXPECT_EQ(lockCalls, QStringList{"enable"});
  board = std::make_unique<ScreenKeepAwake>(container->read(wakeLockHoldsProvider));
  board->on();
  show({}, ended(video, CallEndReason::localHangup));  // the call's end keeps the board's
  EXPECT_EQ(lockCalls, QStringList{"enable"});
  // This was the last hold, so only now is the host told to let the screen sleep.
  board->off();
  EXPECT_EQ(lockCalls, (QStringList{"enable", "disable"}));
}

TEST_F(CallServices, AFailingWakeLockLeavesTheCallAlone) {
  // Takes the place of the fixture's handler; it still notes the method before it fails, so the
  // attempts can be counted.
  hub.setMethodHandler(QString::fromLatin1(kWakeLockChannel),
                       [this](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
                         lockCalls << method;
                         throw tarn::platform::ChannelError(QStringLiteral("unavailable"), QStringLiteral("no saver"));
                         // Not reached, but it makes the lambda a coroutine. The exception is then
                         // carried by the returned task and surfaces where that is awaited, as it
                         // would from a real host.
                         co_return QVariant();
                       });
  startCallServices(*container);
  CallInfo video = call(QStringLiteral("v"), CallState::active);
  video.video = true;
  show({video});
  // The release is sent although the enable failed: the hold follows what the call needs, not what
  // the host managed to do.
  show({});
  EXPECT_EQ(lockCalls, (QStringList{"enable", "disable"}));
  // An empty handler takes the host's side of the channel away.
  hub.setMethodHandler(QString::fromLatin1(kWakeLockChannel), {});
  show({video});  // no host channel at all: still nothing but the attempt
  // held() tells that the call wants the lock, even when no host could grant it.
  EXPECT_TRUE(container->read(callWakeLockProvider)->held());
}

// Capture is shared by all calls, so releasing it when one call stops would also end the share of
// the other.
TEST_F(CallServices, ScreenCaptureIsReleasedOnlyWhenTheLastShareEnds) {
  startCallServices(*container);
  CallInfo one = call(QStringLiteral("1"), CallState::active);
  // A held call that still shares counts like an active one.
  CallInfo two = call(QStringLiteral("2"), CallState::held);
  one.screenSharing = true;
  two.screenSharing = true;
  show({one, two});
  one.screenSharing = false;
  // The order of the calls changes along with the flag, so the check must not depend on a call's
  // place in the list.
  show({two, one});
  EXPECT_EQ(capture->releases, 0);
  two.screenSharing = false;
  show({one, two});
  // The release belongs to the step from some share to none, which is why showing the same state
  // again below adds no other.
  EXPECT_EQ(capture->releases, 1);
  show({one, two});
  EXPECT_EQ(capture->releases, 1);
}

TEST_F(CallServices, TheCallLogIsToldOfNewChangedAndGoneCallsOnly) {
  CallInfo first = call(QStringLiteral("1"), CallState::ringing);
  show({first});
  startCallServices(*container);
  EXPECT_EQ(sink->refreshes, 1);  // the state at creation
  // The quality differs from the state before, but it is not among the values that the log
  // follows.
  first.quality = CallQuality::poor;
  show({first});
  EXPECT_EQ(sink->refreshes, 1) << "what the call log does not show changes nothing";
  // Each flag is set in a state of its own, so the three changes bring the count from 1 to 4.
  for (bool CallInfo::*flag : {&CallInfo::muted, &CallInfo::held, &CallInfo::remoteHeld}) {
    first.*flag = true;
    show({first});
  }
  EXPECT_EQ(sink->refreshes, 4);
  first.state = CallState::active;
  show({first, call(QStringLiteral("2"), CallState::calling)});
  // One state with two differences gives two refreshes, one for the call that became active and
  // one for the new call: 4 + 2 = 6.
  EXPECT_EQ(sink->refreshes, 6);
  show({first});
  // The second call is gone and the first is unchanged, so only one refresh is added.
  EXPECT_EQ(sink->refreshes, 7);
}

}  // namespace
