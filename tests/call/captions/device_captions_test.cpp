// Live captions from the host's recogniser, against a recogniser of the test on a channel hub
// of its own: which start tries the device ("auto" never; a wish for the server only in private
// mode), how its answers and events are read, what ends the captions and what goes on to the
// server, muting and holding as one pause, a failure retried on the fake clock, one call at a
// time. The bridge the app is built with asks the host nothing.
#include "app/call/captions/device_captions.h"
#include "app/call/public/captions.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QVariantMap>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::call;
using namespace tarn::call::captions;
using platform::Millis;

namespace {

// The host side: answers "supports" and "start" as told, records every call, sends events.
struct Recogniser {
  // The bridges and handlers below keep pointers to this hub and to the struct around it, so a
  // Recogniser has to stay at one address and outlive the captions that use it.
  platform::ChannelHub hub;
  // A QVariant and not a bool, so that a case can also answer null, which must count as "not
  // supported".
  QVariant supports = true;
  QVariant startAnswer = QStringLiteral("ok");
  QStringList calls;  // "method" or "method:argument"
  // Filled when the captions subscribe to the event channel. The tests send events through it, and
  // isActive() tells them whether the subscription still stands.
  platform::EventSink sink;
  Recogniser() {
    hub.setMethodHandler(
        kDeviceCaptionsChannel, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
          const QVariantMap a = args.toMap();
          // The empty check comes first because first() must not be called on an empty map. A bool
          // argument is recorded as text, which gives entries such as "setLocalPaused:true".
          calls << (a.isEmpty() ? method : method + u':' + a.first().toString());
          // A copy: GCC 12 moves from a member named in co_return.
          const QVariant answer = method == u"supports" ? supports : method == u"start" ? startAnswer : QVariant();
          co_return answer;
        });
    hub.setEventHandler(kDeviceCaptionEventsChannel, {[this](const QVariant&, platform::EventSink s) { sink = s; }});
  }
  // The flag true makes the bridge one that really asks the host; the last lines of
  // TheBuiltInBridgeAsksTheHostNothing show the same hub with false.
  std::shared_ptr<const DeviceCaptionsBridge> bridge() { return std::make_shared<DeviceCaptionsBridge>(true, &hub); }
};

// In the tables below options(true, false) therefore reads "device allowed, no server". Private
// mode stays off unless a row names it.
CaptionsOptions options(bool onDevice, bool server, bool privateMode = false) {
  CaptionsOptions o;
  o.onDevice = onDevice;
  o.server = server;
  o.privateMode = privateMode;
  return o;
}

// Member order matters: captions is declared last and so destroyed first, while the host and the
// clock it points to still exist.
struct Rig {
  Recogniser host;
  platform::FakeClock clock;
  std::unique_ptr<LiveCaptions> captions;
  // With available false, deps.device keeps its default, so the captions run on the bridge they
  // bring themselves, although a host is there to record any call.
  explicit Rig(bool available = true) {
    CaptionsDeps deps;
    // Retry waits run on this clock, so they end only when a test advances it.
    deps.timers = &clock;
    // No account: a server start fails at once and waits for a retry.
    deps.api = [] { return std::shared_ptr<core::ApiClient>(); };
    if (available) deps.device = host.bridge();
    captions = std::make_unique<LiveCaptions>(QStringLiteral("sip-1"), CallDirection::outgoing, deps);
  }
};

}  // namespace

TEST(DeviceCaptions, WhichStartsTryTheRecogniserAndWhereTheyEnd) {
  struct Case {
    const char* what;
    QString language;
    CaptionsOptions options;
    bool preferServer;
    QVariant supports;
    QVariant startAnswer;
    // Empty means the captions must be off after begin(): the loop derives the expected "on" from
    // whether a source is given.
    std::optional<CaptionSource> source;    // while on
    std::optional<CaptionProblem> problem;  // when it ended
    // The whole record in order. An empty list means the host was not even asked; "supports"
    // without "start" means the language was turned down before any start.
    QStringList calls;
  };
  const Case cases[] = {
      {"auto never asks the device", "auto", options(true, false), false, true, "ok", {}, CaptionProblem::language, {}},
      {"a language the device runs",
       "de-DE",
       options(true, false),
       false,
       true,
       "ok",
       CaptionSource::device,
       {},
       {"supports:de-DE", "start:de-DE"}},
      {"a wish for the server skips the device",
       "de-DE",
       options(true, true),
       true,
       true,
       "ok",
       CaptionSource::server,
       {},
       {}},
      {"in private mode the device first all the same",
       "de-DE",
       options(true, true, true),
       true,
       true,
       "ok",
       CaptionSource::device,
       {},
       {"supports:de-DE", "start:de-DE"}},
      {"no permission ends, the server is not tried",
       "de-DE",
       options(true, true),
       false,
       true,
       "permission",
       {},
       CaptionProblem::permission,
       {"supports:de-DE", "start:de-DE"}},
      {"a refused language goes on to the server",
       "de-DE",
       options(true, true),
       false,
       true,
       "language",
       CaptionSource::server,
       {},
       {"supports:de-DE", "start:de-DE"}},
      {"an unknown answer is a failure, the server next",
       "de-DE",
       options(true, true),
       false,
       true,
       "maybe",
       CaptionSource::server,
       {},
       {"supports:de-DE", "start:de-DE"}},
      {"not supported, no server: language",
       "de-DE",
       options(true, false),
       false,
       false,
       "ok",
       {},
       CaptionProblem::language,
       {"supports:de-DE"}},
      {"supports answers null: not supported",
       "de-DE",
       options(true, false),
       false,
       QVariant(),
       "ok",
       {},
       CaptionProblem::language,
       {"supports:de-DE"}},
      {"the device not allowed, no server: unavailable",
       "de-DE",
       options(false, false),
       false,
       true,
       "ok",
       {},
       CaptionProblem::unavailable,
       {}},
  };
  // A new rig for each row, so that neither recorded calls nor a waiting retry carry over to the
  // next one.
  for (const Case& c : cases) {
    Rig run;
    run.host.supports = c.supports;
    run.host.startAnswer = c.startAnswer;
    test::runTask(run.captions->begin(c.language, c.options, c.preferServer));
    const CaptionsState& s = run.captions->state();
    // Rows that end on the server also expect "on" and no problem: without an account the start
    // there fails, but a failure that waits for its retry does not end the captions.
    EXPECT_EQ(s.on, c.source.has_value()) << c.what;
    EXPECT_EQ(s.source, c.source) << c.what;
    EXPECT_EQ(s.problem, c.problem) << c.what;
    EXPECT_EQ(run.host.calls, c.calls) << c.what;
    // Comes after the calls were compared, so whatever ending the captions sends to the host
    // cannot change the result.
    run.captions->dispose();
  }
}

TEST(DeviceCaptions, EventsBecomeLinesAndProblems) {
  struct Case {
    const char* what;
    QVariant event;
    // One of three things: a line, a problem, or std::monostate for an event that cannot be read
    // and is to be ignored.
    DeviceCaptionEvent want;
  };
  const CaptionLine mine{CaptionSpeaker::you, 3, QStringLiteral("hello"), true, QStringLiteral("en-US")};
  // Expected from side "far", "final" given as the number 1 and no detected language: only a real
  // true makes a line final, and the missing language stays empty instead of becoming an empty
  // string.
  const CaptionLine theirs{CaptionSpeaker::them, 4, QStringLiteral("hi"), false, std::nullopt};
  // The reading is strict about types: seq "3" as text is dropped although QVariant could convert
  // it. Error words are lenient: "busy" is unknown and still counts as a failure.
  const Case cases[] = {
      {"the user's final line",
       QVariantMap{{"side", "you"}, {"seq", 3}, {"text", "hello"}, {"final", true}, {"detectedLanguage", "en-US"}},
       mine},
      {"the other side, final not exactly true", QVariantMap{{"side", "far"}, {"seq", 4}, {"text", "hi"}, {"final", 1}},
       theirs},
      {"permission", QVariantMap{{"error", "permission"}}, CaptionProblem::permission},
      {"any other error word", QVariantMap{{"error", "busy"}}, CaptionProblem::failed},
      {"a seq that is no integer", QVariantMap{{"side", "you"}, {"seq", "3"}, {"text", "x"}}, std::monostate{}},
      {"no text", QVariantMap{{"side", "you"}, {"seq", 3}}, std::monostate{}},
      {"not a map", QStringLiteral("hello"), std::monostate{}},
  };
  for (const Case& c : cases) EXPECT_EQ(deviceCaptionEvent(c.event), c.want) << c.what;

  // In a run: lines go into the transcript; "language" ends the captions and stops the device.
  Rig run;
  test::runTask(run.captions->begin(QStringLiteral("en-US"), options(true, false), false));
  // Shows that begin() has subscribed to the event channel as well as started the device; the
  // events below need that subscription.
  ASSERT_TRUE(run.host.sink.isActive());
  run.host.sink.success(QVariantMap{{"side", "you"}, {"seq", 0}, {"text", "hello"}, {"final", true}});
  test::spin();
  ASSERT_EQ(run.captions->state().lines.size(), 1);
  EXPECT_EQ(run.captions->state().lines[0].text, "hello");
  // The device was already running here, so this differs from a start answered with "language". No
  // server is allowed, so the captions end with the problem instead of moving on.
  run.host.sink.success(QVariantMap{{"error", "language"}});
  EXPECT_TRUE(test::waitUntil([&] { return !run.captions->state().on; }));
  EXPECT_EQ(run.captions->state().problem, CaptionProblem::language);
  // The stop reaches the host through the event loop, possibly after "on" has turned false, so it
  // is waited for and not read at once.
  EXPECT_TRUE(test::waitUntil([&] { return run.host.calls.contains("stop"); }));
  EXPECT_FALSE(run.host.sink.isActive());
}

TEST(DeviceCaptions, MutingAndHoldingPauseTheRecogniserOnce) {
  Rig run;
  test::runTask(run.captions->begin(QStringLiteral("en-US"), options(true, false), false));
  // Drops the "supports" and "start" of the beginning, so that the list below holds nothing but
  // the pause calls.
  run.host.calls.clear();
  // The first argument is holding, the second muting. The recogniser hears only about changes of
  // "either one": true, still true, then false makes two calls out of three.
  run.captions->setPaused(false, true);  // muted
  run.captions->setPaused(true, true);   // held as well: no second change
  run.captions->setPaused(false, false);
  test::spin();
  EXPECT_EQ(run.host.calls, QStringList({"setLocalPaused:true", "setLocalPaused:false"}));

  // A start while held pauses the recogniser at once.
  test::runTask(run.captions->stop());
  // Set while no captions run: the pause has to be remembered for the next begin(). The record is
  // cleared after it, so the "stop" from above is not in the list either.
  run.captions->setPaused(true, false);
  run.host.calls.clear();
  test::runTask(run.captions->begin(QStringLiteral("en-US"), options(true, false), false));
  test::spin();
  // The pause comes last because it applies to a recogniser that has already been started.
  EXPECT_EQ(run.host.calls, QStringList({"supports:en-US", "start:en-US", "setLocalPaused:true"}))
      << run.host.calls.join(", ").toStdString();
}

TEST(DeviceCaptions, AFailureIsRetriedOnTheRecogniser) {
  Rig run;
  test::runTask(run.captions->begin(QStringLiteral("en-US"), options(true, false), false));
  run.host.calls.clear();
  // Unlike "language", the word "failed" does not end the captions; it leaves them on with a retry
  // waiting.
  run.host.sink.success(QVariantMap{{"error", "failed"}});
  test::spin();
  EXPECT_TRUE(run.captions->retryPending());
  EXPECT_FALSE(run.captions->state().reconnecting);  // a device source waits without "reconnecting"
  run.clock.advance(Millis(499));
  test::spin();
  // The first wait is 500 ms: nothing at 499, the retry with the next millisecond. The empty list
  // also shows that the device is not stopped at the failure itself but when the retry runs.
  EXPECT_TRUE(run.host.calls.isEmpty());
  run.clock.advance(Millis(1));
  EXPECT_TRUE(test::waitUntil([&] {
    // The old run is stopped before the new start, and "supports" is not asked again for a
    // language that was already accepted.
    return run.host.calls == QStringList({"stop", "start:en-US"});
  })) << run.host.calls.join(", ").toStdString();
  EXPECT_TRUE(run.captions->state().on);
  EXPECT_EQ(run.captions->state().source, CaptionSource::device);
}

TEST(DeviceCaptions, TheBuiltInBridgeAsksTheHostNothing) {
  Rig run(false);
  test::runTask(run.captions->begin(QStringLiteral("en-US"), options(true, false), false));
  EXPECT_EQ(run.captions->state().problem, CaptionProblem::language);
  EXPECT_TRUE(run.host.calls.isEmpty());
  // Given a working hub on purpose: the silence must come from the flag, not from having nobody to
  // ask.
  const DeviceCaptionsBridge none(false, &run.host.hub);
  EXPECT_EQ(test::runTask(none.start(QStringLiteral("en-US"))), CaptionProblem::unavailable);
  EXPECT_FALSE(test::runTask(none.supports(QStringLiteral("en-US"))));
  test::runTask(none.stop());
  test::runTask(none.setLocalPaused(true));
  EXPECT_TRUE(run.host.calls.isEmpty());
}

TEST(DeviceCaptions, StartingOnASecondCallStopsTheFirstCallsDeviceCaptionsOnly) {
  // Host and clock stand before the controller, which uses both, so they are destroyed after it.
  Recogniser host;
  platform::FakeClock clock;
  CaptionsController::Parts parts;
  parts.deps.timers = &clock;
  // No account: the options are the defaults (the device allowed, no server).
  parts.deps.api = [] { return std::shared_ptr<core::ApiClient>(); };
  parts.deps.device = host.bridge();
  CaptionsController controller(parts);
  auto call = [](const char* id) {
    CallInfo c;
    c.id = QString::fromLatin1(id);
    c.state = CallState::active;
    return c;
  };
  test::runTask(controller.start(call("sip-a"), QStringLiteral("en-US")));
  // A plain pointer into the controller. It is read again after the second start, so the
  // controller has to keep the first call's captions when it stops them.
  LiveCaptions* first = controller.captionsOf(QStringLiteral("sip-a"));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->state().source, CaptionSource::device);
  host.calls.clear();
  test::runTask(controller.start(call("sip-b"), QStringLiteral("en-US")));
  EXPECT_FALSE(first->state().on);
  // Giving way to another call is an ordinary stop, so the user sees no problem on the first call.
  EXPECT_EQ(first->state().problem, std::nullopt);
  LiveCaptions* second = controller.captionsOf(QStringLiteral("sip-b"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->state().source, CaptionSource::device);
  // The order is the point: the first call's "stop" must reach the host before the second call
  // asks or starts, since both share one recogniser.
  EXPECT_EQ(host.calls, QStringList({"stop", "supports:en-US", "start:en-US"})) << host.calls.join(", ").toStdString();
}
