// The headset's button and media keys on calls: what each button does to which call, and the
// host channel's conversation (start, the call state only when it changes, buttons from the
// host, no channel at all).
#include "app/desktop/calls/headset_calls.h"
#include "tests/support/qt_test_support.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::call;
using namespace tarn::desktop;
using call::CallInfo;
using types::CallDirection;
using types::CallState;
using Kind = HeadsetAction::Kind;
using tarn::test::runTask;

namespace {

// Exercises the headset's buttons at two levels: headsetActionFor as a plain function from a
// button and the calls to an action, then HeadsetCalls talking to a host over a ChannelHub. A
// handler set on the hub plays the host, and invokeApp sends the host's buttons the other way.
// HeadsetCalls reads the calls through a callback, so a test changes the list first and then calls
// callsChanged. Messages to the host may arrive later, hence the waits on the length of its log.
CallInfo callOf(const char* id, CallDirection direction, CallState state, bool muted = false) {
  CallInfo c;
  c.id = QString::fromLatin1(id);
  c.direction = direction;
  c.state = state;
  c.muted = muted;
  return c;
}

TEST(HeadsetAction, WhatEachButtonDoes) {
  const CallInfo ringing = callOf("ring", CallDirection::incoming, CallState::incoming);
  const CallInfo live = callOf("live", CallDirection::outgoing, CallState::active);
  const CallInfo liveMuted = callOf("live", CallDirection::incoming, CallState::active, true);
  const CallInfo held = callOf("held", CallDirection::incoming, CallState::held);
  // Ringing on an outgoing call means the other side is being rung, so the hook hangs up; a call
  // to be answered has the state incoming.
  const CallInfo dialling = callOf("out", CallDirection::outgoing, CallState::ringing);
  const CallInfo ended = callOf("gone", CallDirection::outgoing, CallState::ended);
  struct Case {
    const char* what;
    const char* button;
    QList<CallInfo> calls;
    std::optional<HeadsetAction> action;
  } cases[] = {
      {"no call", "hook", {}, std::nullopt},
      {"a ringing call is answered", "hook", {ringing}, HeadsetAction{Kind::answer, "ring"}},
      {"ringing beside a live call: answered first", "hook", {live, ringing}, HeadsetAction{Kind::answer, "ring"}},
      {"a live call is hung up", "hook", {live}, HeadsetAction{Kind::hangUp, "live"}},
      {"the newest live call", "hook", {held, live}, HeadsetAction{Kind::hangUp, "live"}},
      {"an outgoing call still ringing out is hung up", "hook", {dialling}, HeadsetAction{Kind::hangUp, "out"}},
      {"an ended call is left alone", "hook", {ended}, std::nullopt},
      {"mute", "mute", {live}, HeadsetAction{Kind::mute, "live"}},
      {"unmute", "mute", {liveMuted}, HeadsetAction{Kind::unmute, "live"}},
      {"mute never touches a ringing call", "mute", {ringing}, std::nullopt},
      {"mute of an ended call", "mute", {ended}, std::nullopt},
      {"an unknown button", "eject", {live}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(headsetActionFor(QLatin1String(c.button), c.calls), c.action) << c.what;
}

TEST(HeadsetCalls, StartsTellsTheCallStateOnChangeAndTakesTheHostsButtons) {
  platform::ChannelHub hub;
  QStringList host;
  hub.setMethodHandler(kHeadsetChannelName, [&](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    // A method without an argument is logged by its name alone and a bool as text, which gives
    // entries such as start and callActive false.
    host.append(method + (args.isValid() ? QStringLiteral(" ") + args.toString() : QString()));
    co_return method == u"start" ? QVariant(true) : QVariant();
  });
  QList<CallInfo> calls;
  QList<HeadsetAction> done;
  // The callbacks capture by reference, so calls and done are declared first and outlive headset.
  HeadsetCalls headset({[&] { return calls; },
                        [&](HeadsetAction a) -> QCoro::Task<void> {
                          done.append(a);
                          co_return;
                        }},
                       hub);
  EXPECT_TRUE(runTask(headset.start()));
  // A successful start is followed by the current call state, even with no calls. That message may
  // come after start has returned, so the log is awaited before it is compared.
  ASSERT_TRUE(test::waitUntil([&] { return host.size() == 2; }));
  EXPECT_EQ(host, (QStringList{"start", "callActive false"}));

  calls = {callOf("ring", CallDirection::incoming, CallState::incoming)};
  headset.callsChanged();
  headset.callsChanged();  // no change: nothing more is said
  ASSERT_TRUE(test::waitUntil([&] { return host.size() == 3; }));
  EXPECT_EQ(host.last(), "callActive true");

  // The button is matched against the calls as they are now, and the action has run by the time
  // the task ends.
  runTask(hub.invokeApp(kHeadsetChannelName, QStringLiteral("button"), QStringLiteral("hook")));
  EXPECT_EQ(done, (QList<HeadsetAction>{{Kind::answer, "ring"}}));
  // A method HeadsetCalls does not know is refused with an exception, whereas an unknown button
  // merely gives no action.
  EXPECT_THROW(runTask(hub.invokeApp(kHeadsetChannelName, QStringLiteral("volume"), 3)),
               platform::ChannelNotImplemented);

  calls.clear();
  headset.callsChanged();
  // Four entries in all, so the repeated callsChanged above added none.
  ASSERT_TRUE(test::waitUntil([&] { return host.size() == 4; }));
  EXPECT_EQ(host.last(), "callActive false");
}

TEST(HeadsetCalls, TheSwitchStartsAndStopsItAndWhileStoppedNothingIsSaidOrDone) {
  platform::ChannelHub hub;
  QStringList host;
  bool mediaKeys = true;
  bool slowStart = false;
  hub.setMethodHandler(kHeadsetChannelName, [&](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    host.append(method + (args.isValid() ? QStringLiteral(" ") + args.toString() : QString()));
    // Holds back the answer, so that a follow(false) made right after follow(true) comes before
    // the start is done.
    if (method == u"start" && slowStart) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return method == u"start" ? QVariant(mediaKeys) : QVariant();
  });
  QList<CallInfo> calls;
  QList<HeadsetAction> done;
  HeadsetCalls headset({[&] { return calls; },
                        [&](HeadsetAction a) -> QCoro::Task<void> {
                          done.append(a);
                          co_return;
                        }},
                       hub);
  const auto press = [&] {
    runTask(hub.invokeApp(kHeadsetChannelName, QStringLiteral("button"), QStringLiteral("hook")));
  };
  // Off from the start: the host hears nothing, its buttons do nothing.
  headset.follow(false);
  calls = {callOf("ring", CallDirection::incoming, CallState::incoming)};
  headset.callsChanged();
  // The press returns normally although nothing is started: the button is accepted and dropped,
  // not refused with ChannelNotImplemented.
  press();
  EXPECT_TRUE(host.isEmpty());
  EXPECT_TRUE(done.isEmpty());

  headset.follow(true);
  ASSERT_TRUE(test::waitUntil([&] { return host.size() == 2; }));
  EXPECT_EQ(host, (QStringList{"start", "callActive true"}));
  EXPECT_TRUE(headset.started());
  headset.follow(true);  // another option of the page changed: nothing new
  press();
  EXPECT_EQ(done, (QList<HeadsetAction>{{Kind::answer, "ring"}}));

  headset.follow(false);
  ASSERT_TRUE(test::waitUntil([&] { return !headset.started() && host.size() == 3; }));
  EXPECT_EQ(host.last(), "stop");
  // The calls change and a button comes while stopped; the comparison of the entries after the
  // third, further down, shows that none of it reached the host.
  calls.clear();
  headset.callsChanged();
  calls = {callOf("ring", CallDirection::incoming, CallState::incoming)};
  press();
  EXPECT_EQ(done.size(), 1);

  // Switched off while the start is still under way: the stop follows once it is done.
  slowStart = true;
  headset.follow(true);
  headset.follow(false);
  ASSERT_TRUE(test::waitUntil([&] { return host.size() == 6; }));
  // The stop does not cut the start short: the call state is still sent in between.
  EXPECT_EQ(host.mid(3), (QStringList{"start", "callActive true", "stop"}));
  EXPECT_FALSE(headset.started());
  // And on, off and on again: it ends started.
  headset.follow(true);
  headset.follow(false);
  headset.follow(true);
  ASSERT_TRUE(test::waitUntil([&] { return headset.started(); }));
  ASSERT_TRUE(test::waitUntil([&] { return host.size() == 8; }));
  // The last wish counts: two new entries mean one start, with neither a stop nor a second start
  // for the off and on in between.
  EXPECT_EQ(host.mid(6), (QStringList{"start", "callActive true"}));

  // A desktop without media keys is asked once per switch-on, not at every change of the page.
  headset.follow(false);
  ASSERT_TRUE(test::waitUntil([&] { return !headset.started() && host.size() == 9; }));
  mediaKeys = false;
  slowStart = false;  // answered at once: once nothing is due, the refused start has come back
  headset.follow(true);
  headset.follow(true);
  ASSERT_TRUE(test::waitUntil([&] { return host.size() == 10; }));
  // Lets late messages arrive, as a second start or a callActive would otherwise go unseen.
  test::drainEvents();
  EXPECT_EQ(host.mid(9), QStringList{"start"});
  EXPECT_FALSE(headset.started());
}

TEST(HeadsetCalls, AHostWithoutTheChannelOrWithoutMediaKeysIsNoFailure) {
  platform::ChannelHub hub;
  QList<CallInfo> calls;
  {
    // The inner block destroys headset before the last check, which relies on its end taking the
    // button handler off the hub.
    HeadsetCalls headset({[&] { return calls; }, [](HeadsetAction) -> QCoro::Task<void> { co_return; }}, hub);
    // No handler is on the hub yet: start comes back false instead of throwing.
    EXPECT_FALSE(runTask(headset.start()));
    hub.setMethodHandler(kHeadsetChannelName,
                         [](const QString&, const QVariant&) -> QCoro::Task<QVariant> { co_return false; });
    // The same object may try again, and a host that answers false gives the same result.
    EXPECT_FALSE(runTask(headset.start()));
  }
  // Gone: the buttons reach nobody.
  EXPECT_THROW(runTask(hub.invokeApp(kHeadsetChannelName, QStringLiteral("button"), QStringLiteral("hook"))),
               platform::ChannelNotImplemented);
}

}  // namespace
