/*
 * Checks method calls and event streams that pass between callers and host handlers through a
 * ChannelHub, which keeps the handlers by channel name. A call runs the handler's coroutine and
 * comes back as a value or as a ChannelError. For events, the first listener opens a host session,
 * and its EventSink feeds the listeners until the last one cancels, the stream ends or the
 * handlers are removed. Each test builds its own hub, so no handler or session carries over.
 */
#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QPoint>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

using namespace tarn::platform;
using tarn::test::runTask;

namespace {
const QString kRingtone = QStringLiteral("com.quorvane.velk/ringtone");
const QString kDock = QStringLiteral("velk/dock");
}  // namespace

TEST(MethodChannels, ChannelWithoutHandlerAnswersNotImplemented) {
  ChannelHub hub;
  MethodChannel ringtone(kRingtone, hub);
  // The error is caught by hand because both its code and its message are checked, the latter for
  // the name of the method that was called.
  try {
    runTask(ringtone.invoke("stopPreview"));
    FAIL() << "expected ChannelNotImplemented";
  } catch (const ChannelNotImplemented& e) {
    EXPECT_EQ(e.code(), "not_implemented");
    EXPECT_TRUE(e.message().contains("stopPreview"));
  }
  // The caller's fallback in one step.
  EXPECT_EQ(runTask(ringtone.invokeOr("isPlaying", {}, false)), QVariant(false));
}

TEST(MethodChannels, HandlerAnswersValuesAndErrors) {
  ChannelHub hub;
  QStringList calls;
  // The parameters are references, which a coroutine does not copy into its frame. This handler
  // never suspends, so they hold throughout; one that waits would depend on its caller keeping
  // them alive.
  hub.setMethodHandler(kDock, [&](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    calls << method;
    if (method == "setBadge") co_return args.toMap().value("count").toInt() * 2;
    if (method == "bounce") throw ChannelError("busy", "dock is busy", QVariantMap{{"retry", 1}});
    // An exception that is not a ChannelError reaches the caller as one, with the general code
    // "error".
    if (method == "crash") throw std::runtime_error("native failure");
    throw ChannelNotImplemented(kDock, method);
  });
  MethodChannel dock(kDock, hub);
  EXPECT_TRUE(hub.hasMethodHandler(kDock));
  EXPECT_EQ(runTask(dock.invoke("setBadge", QVariantMap{{"count", 21}})).toInt(), 42);

  struct Case {
    QString method;
    QString code;
  };
  // All three are caught as ChannelError, so ChannelNotImplemented is one too, and a handler for
  // the base type must tell them apart by code.
  for (const auto& c : {Case{"bounce", "busy"}, Case{"crash", "error"}, Case{"unknown", "not_implemented"}}) {
    try {
      runTask(dock.invoke(c.method));
      ADD_FAILURE() << c.method.toStdString();
    } catch (const ChannelError& e) {
      EXPECT_EQ(e.code(), c.code) << c.method.toStdString();
      if (c.method == "bounce") {
        EXPECT_EQ(e.details().toMap().value("retry").toInt(), 1);
      }
    }
  }
  // A method the handler does not know falls back too; other errors do not.
  EXPECT_EQ(runTask(dock.invokeOr("unknown", {}, "default")).toString(), "default");
  EXPECT_THROW(runTask(dock.invokeOr("bounce", {}, "default")), ChannelError);

  // An empty handler unregisters the channel, and calls to it fail as if none had ever been set.
  hub.setMethodHandler(kDock, {});
  EXPECT_THROW(runTask(dock.invoke("setBadge")), ChannelNotImplemented);
  // The six are setBadge, the three of the loop and the two invokeOr calls. The last setBadge came
  // after the handler was removed and is not among them.
  EXPECT_EQ(calls.size(), 6);
}

TEST(MethodChannels, ValuesOutsideTheCodecAreRefused) {
  ChannelHub hub;
  hub.setMethodHandler(kDock, [](const QString&, const QVariant&) -> QCoro::Task<QVariant> {
    co_return QVariant::fromValue(QObject().objectName());  // a QString: fine
  });
  MethodChannel dock(kDock, hub);
  // The check goes down into maps and lists: an empty QVariant is a valid value, while a single
  // QPoint inside a list spoils the whole.
  EXPECT_TRUE(isCodecValue(QVariantMap{{"a", QVariantList{1, "x", QByteArray("b"), 2.5, true, QVariant()}}}));
  EXPECT_FALSE(isCodecValue(QVariant::fromValue(QPoint(1, 2))));
  EXPECT_FALSE(isCodecValue(QVariantList{QVariant::fromValue(QPoint(1, 2))}));
  // The argument is refused with std::invalid_argument although this handler never looks at it.
  EXPECT_THROW(runTask(dock.invoke("x", QVariant::fromValue(QPoint(1, 2)))), std::invalid_argument);
  EXPECT_NO_THROW(runTask(dock.invoke("x", QVariantList{1, 2})));
}

TEST(EventChannels, BroadcastToEveryListenerWithOneHostSession) {
  ChannelHub hub;
  int listens = 0, cancels = 0;
  EventSink sink;
  QVariant listenArgs;
  hub.setEventHandler(kRingtone, {.onListen =
                                      [&](const QVariant& args, EventSink s) {
                                        ++listens;
                                        listenArgs = args;
                                        // The test keeps the sink and so plays the host, sending
                                        // events whenever it likes.
                                        sink = s;
                                      },
                                  .onCancel = [&] { ++cancels; }});
  EventChannel events(kRingtone, hub);
  QStringList a, b;
  // This first listener opens the session, so its arguments are the ones onListen gets. The second
  // joins the same session and listens stays at 1.
  auto subA = events.listen({.onEvent = [&](const QVariant& v) { a << v.toString(); }}, QVariantMap{{"id", 1}});
  auto subB = events.listen({.onEvent = [&](const QVariant& v) { b << v.toString(); }});
  EXPECT_EQ(listens, 1);
  EXPECT_EQ(listenArgs.toMap().value("id").toInt(), 1);
  sink.success("one");
  // One listener leaving does not end the session: "two" still reaches b, and onCancel waits for
  // the last cancel.
  subA.cancel();
  sink.success("two");
  EXPECT_EQ(a, QStringList{"one"});
  EXPECT_EQ(b, (QStringList{"one", "two"}));
  EXPECT_EQ(cancels, 0);
  subB.cancel();
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(sink.isActive());
  sink.success("late");  // dropped
  EXPECT_EQ(b.size(), 2);
}

TEST(EventChannels, ErrorsAndEndOfStreamReachListeners) {
  ChannelHub hub;
  EventSink sink;
  hub.setEventHandler(kDock, {.onListen = [&](const QVariant&, EventSink s) { sink = s; }});
  QStringList log;
  // The EventChannel is a temporary; the subscription works on after it is gone and is what has to
  // be kept.
  auto sub = EventChannel(kDock, hub)
                 .listen({.onEvent = [&](const QVariant& v) { log << v.toString(); },
                          .onError = [&](const ChannelError& e) { log << "error " + e.code(); },
                          .onDone = [&] { log << "done"; }});
  // An error is delivered like an event and leaves the stream open. Only endOfStream closes it,
  // after which values are dropped.
  sink.error("denied", "no permission");
  sink.endOfStream();
  sink.success("after end");
  EXPECT_EQ(log, (QStringList{"error denied", "done"}));
}

TEST(EventChannels, UnservedChannelReportsNotImplementedAndStartsWhenTheHostArrives) {
  ChannelHub hub;
  QStringList log;
  auto sub = EventChannel(kDock, hub)
                 .listen({.onEvent = [&](const QVariant& v) { log << v.toString(); },
                          .onError = [&](const ChannelError& e) { log << e.code(); }});
  EXPECT_EQ(log, QStringList{"not_implemented"});
  // The listener has been told that nobody serves the channel, yet it stays registered, so a host
  // that arrives later can still start the session.
  EXPECT_EQ(hub.listenerCount(kDock), 1);
  // Setting the handler calls onListen for the waiting listener at once, and a value sent from
  // inside onListen already gets through.
  hub.setEventHandler(kDock, {.onListen = [&](const QVariant&, EventSink s) { s.success("hello"); }});
  EXPECT_EQ(log, (QStringList{"not_implemented", "hello"}));
}

TEST(EventChannels, SubscriptionOutlivingTheHubIsHarmless) {
  // The subscription and the sink are declared outside the block so that both outlive the hub.
  Subscription sub;
  EventSink kept;
  int cancels = 0;
  QStringList log;
  {
    ChannelHub hub;
    hub.setEventHandler(kDock, {.onListen = [&](const QVariant&, EventSink s) { kept = std::move(s); },
                                .onCancel = [&] { ++cancels; }});
    sub = EventChannel(kDock, hub).listen({.onEvent = [&](const QVariant& v) { log << v.toString(); }});
    ASSERT_TRUE(kept.isActive());
    kept.success("while the hub lives");
  }
  // The gone hub delivers nothing more and calls none of its handlers; the handle just ends.
  EXPECT_FALSE(kept.isActive());
  kept.success("after the hub");
  // The subscription does not notice that the hub has gone and counts as active until it is
  // cancelled.
  ASSERT_TRUE(sub.isActive());
  sub.cancel();
  EXPECT_FALSE(sub.isActive());
  // Neither the hub's destruction nor the late cancel calls onCancel, in contrast to
  // removeAllHandlers(), which does.
  EXPECT_EQ(cancels, 0);
  EXPECT_EQ(log, QStringList{"while the hub lives"});
}

TEST(ChannelHubTest, RemovingAllHandlersReleasesWhatTheyHoldAndEndsSessions) {
  ChannelHub hub;
  auto held = std::make_shared<int>(1);
  bool cancelled = false;
  hub.setMethodHandler(kDock,
                       [held](const QString&, const QVariant&) -> QCoro::Task<QVariant> { co_return QVariant(); });
  hub.setEventHandler(kDock,
                      {.onListen = [held](const QVariant&, EventSink) {}, .onCancel = [&] { cancelled = true; }});
  Subscription sub = EventChannel(kDock, hub).listen({.onEvent = [](const QVariant&) {}});
  hub.removeAllHandlers();
  // Both handlers captured a copy of the pointer, so a count of 1 means that the hub has let go of
  // each of them.
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(hub.hasMethodHandler(kDock));
  EXPECT_FALSE(hub.hasEventHandler(kDock));
  sub.cancel();
}
