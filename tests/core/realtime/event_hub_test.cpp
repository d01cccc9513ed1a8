// The shared events socket of an account against the stand-in server: ticket or auth frame,
// subscription, markers, the faults the server injects, back-off on a fake clock, several
// topics on one socket, and cancellation.
#include "app/core/realtime/event_hub.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::core;
using tarn::platform::FakeClock;
using tarn::platform::Millis;
using tarn::platform::Subscription;
using tarn::test::DevServerProcess;
using tarn::test::waitUntil;

namespace {

// Nothing is asserted here: a reply without the field gives an empty string, which then shows up
// as a failure in the calling test.
QString signIn(DevServerProcess& server) {
  const auto r =
      server.plain("POST", QStringLiteral("/api/v1/auth/login"), R"({"login":"demo@example.com","password":"demo"})");
  return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("access_token")).toString();
}

QString ticketFor(DevServerProcess& server, const QString& token) {
  const auto r = server.plain("POST", QStringLiteral("/api/v1/events/ticket"), {}, token.toUtf8());
  return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("ticket")).toString();
}

// Wraps a fixed answer as the coroutine the hub asks for a ticket or token, and counts the calls
// through asked, which must outlive the hub. The captures live in the lambda and not in the
// coroutine's frame, so a co_await placed before the last use of v would need the lambda to stay
// alive across it.
TextSource fixed(std::optional<QString> v, int* asked = nullptr) {
  return [v, asked](tarn::platform::CancelToken) -> QCoro::Task<std::optional<QString>> {
    if (asked) ++*asked;
    co_return v;
  };
}

// Turns markers and events into one list of names, so that a test can compare their order as well
// as their number. The sink keeps a pointer to the recorder, which therefore has to stay in place
// and outlive the stream; the tests declare it before the subscription.
struct Recorder {
  QStringList items;
  std::function<void(const StreamItem<TopicEvent>&)> sink() {
    return [this](const StreamItem<TopicEvent>& item) {
      if (std::holds_alternative<StreamConnected>(item))
        items.append(QStringLiteral("connected"));
      else if (std::holds_alternative<StreamDisconnected>(item))
        items.append(QStringLiteral("disconnected"));
      else
        items.append(std::get<TopicEvent>(item).type);
    };
  }
  int count(const QString& what) const { return static_cast<int>(items.count(what)); }
};

// Each test gets a fresh server, clock and counters, because GoogleTest builds a new fixture
// object per test. The hubs hold pointers to the clock and counters, which is sound since a hub
// local to a test body is gone before the fixture is.
class EventHubTest : public ::testing::Test {
 protected:
  // nullopt stands for a credential that is not to be had. The back-off timers run on the fake
  // clock, so a wait ends when the test advances it and costs no real time.
  EventHubSettings settings(std::optional<QString> ticket, std::optional<QString> token) {
    EventHubSettings s;
    const QString base = server.baseUrl();
    s.baseUrl = [base] { return base; };
    s.ticket = fixed(std::move(ticket), &ticketsAsked);
    s.token = fixed(std::move(token), &tokensAsked);
    s.timers = &clock;
    return s;
  }
  void publish(const QString& type, const QJsonObject& data = {}, int count = 1) {
    server.control(
        "POST", QStringLiteral("events/publish"),
        QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("data"), data}, {QStringLiteral("count"), count}});
  }
  void fault(const QString& mode) {
    server.control("POST", QStringLiteral("events/fault"), QJsonObject{{QStringLiteral("mode"), mode}});
  }
  QJsonArray sockets() { return server.control("GET", QStringLiteral("events/sockets")).toArray(); }

  DevServerProcess server;
  FakeClock clock;
  int ticketsAsked = 0;
  int tokensAsked = 0;
};

TEST_F(EventHubTest, ATicketGoesInTheAddressAndNoAuthFrameIsSent) {
  const QString token = signIn(server);
  EventHub hub(settings(ticketFor(server, token), token));
  Recorder r;
  Subscription sub = openTopicEventStream(hub, QStringLiteral("chat"), QStringLiteral("chat."), r.sink());
  ASSERT_TRUE(waitUntil([&] { return r.count("connected") == 1; }));
  // Both credentials were on offer; the ticket wins and the token source is not even asked.
  EXPECT_EQ(tokensAsked, 0);
  const QJsonArray open = sockets();
  ASSERT_EQ(open.size(), 1);
  EXPECT_TRUE(open[0].toObject().value(QStringLiteral("ticket")).toBool());
  EXPECT_EQ(open[0].toObject().value(QStringLiteral("user")).toString(), QStringLiteral("u-demo"));
  const QJsonArray frames = server.frames(QStringLiteral("/api/v1/events"));
  ASSERT_EQ(frames.size(), 1);
  EXPECT_EQ(frames[0].toObject().value(QStringLiteral("text")).toString(),
            QStringLiteral(R"({"op":"subscribe","topics":["chat"]})"));
}

TEST_F(EventHubTest, WithoutATicketTheFirstFrameIsTheAuthFrame) {
  // An absent ticket and an empty one must both lead to the auth frame.
  for (const std::optional<QString>& noTicket : {std::optional<QString>(), std::optional<QString>(QString())}) {
    // The reset empties the server's frame log, so the count of two below holds in the second
    // round as well.
    server.control("POST", QStringLiteral("reset"));
    const QString token = signIn(server);
    EventHub hub(settings(noTicket, token));
    Recorder r;
    Subscription sub = openTopicEventStream(hub, QStringLiteral("chat"), QStringLiteral("chat."), r.sink());
    ASSERT_TRUE(waitUntil([&] { return r.count("connected") == 1; }));
    const QJsonArray frames = server.frames(QStringLiteral("/api/v1/events"));
    ASSERT_EQ(frames.size(), 2);
    // The server's log shows the token redacted; the socket carried the real one (it signed in).
    EXPECT_EQ(frames[0].toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral(R"({"op":"auth","token":"<redacted>"})"));
    EXPECT_EQ(frames[1].toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral(R"({"op":"subscribe","topics":["chat"]})"));
    EXPECT_FALSE(sockets()[0].toObject().value(QStringLiteral("ticket")).toBool());
  }
}

TEST_F(EventHubTest, EventsPassThePrefixAndFaultyFramesAreIgnored) {
  const QString token = signIn(server);
  EventHub hub(settings(std::nullopt, token));
  Recorder r;
  // Set before the stream opens, because this fault acts on the confirmation that is sent while
  // connecting.
  fault(QStringLiteral("double_subscribed"));
  Subscription sub = openTopicEventStream(hub, QStringLiteral("chat"), QStringLiteral("chat."), r.sink());
  ASSERT_TRUE(waitUntil([&] { return r.count("connected") == 1; }));
  publish(QStringLiteral("chat.message_created"), QJsonObject{{QStringLiteral("id"), QStringLiteral("m1")}});
  fault(QStringLiteral("invalid_json"));
  fault(QStringLiteral("binary"));
  publish(QStringLiteral("chatx.other"));  // same topic on the server, other prefix
  publish(QStringLiteral("chat.message_deleted"));
  // This event was sent last on the same socket, so once it is here the frames before it have been
  // dealt with, and the exact list below can show that they delivered nothing.
  ASSERT_TRUE(waitUntil([&] { return r.count("chat.message_deleted") == 1; }));
  // The second "subscribed" delivered nothing; the faulty frames neither, nor did they end it.
  EXPECT_EQ(r.items, (QStringList{"connected", "chat.message_created", "chat.message_deleted"}));
  // Still the first connection: a bad frame must not be answered by reconnecting.
  EXPECT_EQ(server.state().value(QStringLiteral("events.connections")).toInt(), 1);
}

TEST_F(EventHubTest, ADroppedSocketReconnectsAfterTheBackOff) {
  const QString token = signIn(server);
  EventHub hub(settings(std::nullopt, token));
  Recorder r;
  Subscription sub = openTopicEventStream(hub, QStringLiteral("config"), QStringLiteral("config."), r.sink());
  ASSERT_TRUE(waitUntil([&] { return r.count("connected") == 1; }));
  // nextDue() gives the time left, not a point on the clock, so it reads 1000 in each round
  // although earlier rounds have moved the clock on. Without the return to the first wait, the
  // second round would already find 2000.
  for (int round = 1; round <= 3; ++round) {
    fault(QStringLiteral("drop"));
    ASSERT_TRUE(waitUntil([&] { return r.count("disconnected") == round; }));
    // Each confirmed connection brought the wait back to 1 s.
    ASSERT_EQ(clock.nextDue(), Millis(1000));
    clock.advance(Millis(1000));
    ASSERT_TRUE(waitUntil([&] { return r.count("connected") == round + 1; }));
  }
  publish(QStringLiteral("config.changed"));
  ASSERT_TRUE(waitUntil([&] { return r.count("config.changed") == 1; }));
  // The first connection and one for each of the three rounds.
  EXPECT_EQ(server.state().value(QStringLiteral("events.connections")).toInt(), 4);
}

TEST_F(EventHubTest, TopicsShareOneSocket) {
  const QString token = signIn(server);
  EventHub hub(settings(std::nullopt, token));
  Recorder chat;
  Recorder config;
  Subscription a = openTopicEventStream(hub, QStringLiteral("chat"), QStringLiteral("chat."), chat.sink());
  ASSERT_TRUE(waitUntil([&] { return chat.count("connected") == 1; }));
  // Opened after the first stream is confirmed, so this topic has to be added to a socket that is
  // already running.
  Subscription b = openTopicEventStream(hub, QStringLiteral("config"), QStringLiteral("config."), config.sink());
  ASSERT_TRUE(waitUntil([&] { return config.count("connected") == 1; }));
  // A third stream on a topic already subscribed is confirmed without a new subscribe.
  Recorder chat2;
  Subscription c = openTopicEventStream(hub, QStringLiteral("chat"), QStringLiteral("chat."), chat2.sink());
  ASSERT_TRUE(waitUntil([&] { return chat2.count("connected") == 1; }));
  const QJsonArray open = sockets();
  ASSERT_EQ(open.size(), 1);
  EXPECT_EQ(open[0].toObject().value(QStringLiteral("topics")).toArray(), (QJsonArray{"chat", "config"}));
  // One subscribe for "chat" and one for "config"; the third stream added none.
  EXPECT_EQ(server.state().value(QStringLiteral("events.subscribes")).toInt(), 2);
  publish(QStringLiteral("config.changed"));
  publish(QStringLiteral("chat.message_created"));
  // "config.changed" went out first on the same socket, so it has been handed out by the time the
  // later event arrives and both lists can be compared at once.
  ASSERT_TRUE(waitUntil([&] { return chat2.count("chat.message_created") == 1; }));
  EXPECT_EQ(chat.items, (QStringList{"connected", "chat.message_created"}));
  EXPECT_EQ(config.items, (QStringList{"connected", "config.changed"}));
  EXPECT_EQ(hub.stats().connections, 1);

  // The last listener leaving closes the socket; one leaving earlier does not.
  a.cancel();
  c.cancel();
  EXPECT_EQ(sockets().size(), 1);
  b.cancel();
  // The close has to travel to the server, hence the wait, unlike the check above that the socket
  // is still there.
  ASSERT_TRUE(waitUntil([&] { return sockets().isEmpty(); }));
  // Still two items each: a stream that is cancelled gets no "disconnected" marker. Nor does the
  // wanted close start a back-off, which the timer count shows.
  EXPECT_EQ(chat.items.size(), 2);
  EXPECT_EQ(config.items.size(), 2);
  EXPECT_EQ(clock.pendingTimers(), 0);
}

// Listeners that come or go while an event is handed out: one that left hears nothing more,
// even of that event; one that came hears from the next event on.
TEST_F(EventHubTest, ListenersThatLeaveOrComeDuringAnEventChangeOnlyWhatFollows) {
  const QString token = signIn(server);
  EventHub hub(settings(std::nullopt, token));
  Recorder leaving;
  Recorder coming;
  Subscription second;
  Subscription third;
  QStringList first;
  // This listener is added first and hears the event first, so it can cancel the second one before
  // that one's turn. Both the cancel and the new stream change the hub's listeners in the middle
  // of a delivery, which the hub has to withstand.
  Subscription a = openTopicEventStream(
      hub, QStringLiteral("chat"), QStringLiteral("chat."), [&](const StreamItem<TopicEvent>& item) {
        const auto* e = std::get_if<TopicEvent>(&item);
        if (!e) return;
        first.append(e->type);
        // The change is made on the first event only; on "chat.two" a repeat would replace the
        // third stream just as it is due to hear that event.
        if (first.size() != 1) return;
        second.cancel();
        third = openTopicEventStream(hub, QStringLiteral("chat"), QStringLiteral("chat."), coming.sink());
      });
  second = openTopicEventStream(hub, QStringLiteral("chat"), QStringLiteral("chat."), leaving.sink());
  ASSERT_TRUE(waitUntil([&] { return leaving.count("connected") == 1; }));
  publish(QStringLiteral("chat.one"));
  publish(QStringLiteral("chat.two"));
  ASSERT_TRUE(waitUntil([&] { return coming.count("chat.two") == 1; }));
  EXPECT_EQ(first, (QStringList{"chat.one", "chat.two"}));
  EXPECT_EQ(leaving.items, (QStringList{"connected"}));
  // (Its marker comes on a later turn than the queued events, so it is left out here.)
  EXPECT_EQ(coming.items.filter(QStringLiteral("chat.")), (QStringList{"chat.two"}));
}

// The callback destroys the hub that is calling it, with about 4900 events of the burst still to
// come. After the callback returns, the delivery must not touch the hub again.
TEST_F(EventHubTest, AHubItsListenerEndsInTheMiddleOfABurstStopsThere) {
  const QString token = signIn(server);
  auto hub = std::make_unique<EventHub>(settings(std::nullopt, token));
  int connected = 0;
  int events = 0;
  Subscription sub = openTopicEventStream(*hub, QStringLiteral("chat"), QStringLiteral("chat."),
                                          [&](const StreamItem<TopicEvent>& item) {
                                            if (std::holds_alternative<StreamConnected>(item)) ++connected;
                                            // The short circuit keeps markers out of the count:
                                            // ++events runs for topic events alone, and the code
                                            // below it runs at exactly the hundredth.
                                            if (!std::holds_alternative<TopicEvent>(item) || ++events != 100) return;
                                            sub.cancel();
                                            hub.reset();
                                          });
  ASSERT_TRUE(waitUntil([&] { return connected == 1; }));
  publish(QStringLiteral("chat.message_created"), {}, 5000);
  // The first half shows that the callback got to its end, the second that the server saw the
  // socket go.
  ASSERT_TRUE(waitUntil([&] { return !hub && sockets().isEmpty(); }, std::chrono::seconds(30)));
  // Delivers whatever is still queued, so that a late event would push the count past 100.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(events, 100);
}

// The wait doubles from 1 s and is then cut to the maximum: after 16 comes 32, which a maximum of
// 30 turns into 30, while a maximum of 60 lets 32 pass and cuts the next 64 to 60. At the maximum
// it stays.
TEST_F(EventHubTest, WithoutAddressOrCredentialsTheWaitsGrowToTheMaximum) {
  struct Case {
    const char* base;
    std::optional<QString> token;
    int maxSeconds;
    std::vector<int> waits;
  } cases[] = {
      {"ftp://velk.example.com", QStringLiteral("t"), 30, {1, 2, 4, 8, 16, 30, 30}},
      {"", QStringLiteral("t"), 30, {1, 2, 4, 8, 16, 30}},
      {"http://velk.example.com", QStringLiteral("t"), 30, {1, 2, 4}},  // plain ws to another computer
      {"USE_SERVER", std::nullopt, 60, {1, 2, 4, 8, 16, 32, 60, 60}},
  };
  for (const Case& c : cases) {
    EventHubSettings s = settings(std::nullopt, c.token);
    // The server's address is known only at run time, so a placeholder in the table stands for it.
    // That case has a usable address and lacks both ticket and token.
    const QString base = QString::fromUtf8(c.base) == u"USE_SERVER" ? server.baseUrl() : QString::fromUtf8(c.base);
    s.baseUrl = [base] { return base; };
    s.maximumBackoff = Millis(c.maxSeconds * 1000);
    EventHub hub(std::move(s));
    Recorder r;
    Subscription sub = openTopicEventStream(hub, QStringLiteral("chat"), QStringLiteral("chat."), r.sink());
    for (size_t i = 0; i < c.waits.size(); ++i) {
      // Every failed round reports "disconnected", even though no connection came before it.
      ASSERT_TRUE(waitUntil([&] { return r.count("disconnected") == static_cast<int>(i) + 1; })) << c.base;
      ASSERT_EQ(clock.nextDue(), Millis(c.waits[i] * 1000)) << c.base << " wait " << i;
      clock.advance(*clock.nextDue());
    }
    // A round that fails for want of an address or a credential ends before it counts as an
    // attempt.
    EXPECT_EQ(hub.stats().attempts, 0) << c.base;
    EXPECT_EQ(r.count("connected"), 0);
    // Cancelling during the wait ends the loop at once.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() == 1; }));
    sub.cancel();
    // Checked with no turn of the event loop in between, so the cancel itself has to remove the
    // timer. This also leaves the shared clock empty for the next case.
    EXPECT_EQ(clock.pendingTimers(), 0);
  }
  EXPECT_EQ(server.state().value(QStringLiteral("events.connections")).toInt(), 0);
}

TEST_F(EventHubTest, ASilentSocketNeverReportsConnected) {
  const QString token = signIn(server);
  fault(QStringLiteral("silent"));
  EventHub hub(settings(std::nullopt, token));
  Recorder r;
  Subscription sub = openTopicEventStream(hub, QStringLiteral("chat"), QStringLiteral("chat."), r.sink());
  // The client has nothing to report here, so the server's own count tells when the subscribe has
  // arrived.
  ASSERT_TRUE(waitUntil([&] { return server.state().value(QStringLiteral("events.subscribes")).toInt() == 1; }));
  // Nothing goes out to a silent socket, so nothing is on its way.
  EXPECT_EQ(server
                .control("POST", QStringLiteral("events/publish"),
                         QJsonObject{{QStringLiteral("type"), QStringLiteral("chat.message_created")}})
                .toObject()
                .value(QStringLiteral("sockets"))
                .toInt(),
            0);
  // Gives anything queued the chance to be delivered before the test claims that nothing came.
  tarn::test::drainEvents();
  EXPECT_TRUE(r.items.isEmpty());
  EXPECT_FALSE(hub.stats().connected);
  // The server speaking again after a reconnection confirms it.
  fault(QStringLiteral("none"));
  // The order matters: "none" first makes the server answer again, then "drop" ends the
  // unconfirmed socket, so the reconnection meets a server that speaks.
  fault(QStringLiteral("drop"));
  ASSERT_TRUE(waitUntil([&] { return r.count("disconnected") == 1; }));
  clock.advance(Millis(1000));
  ASSERT_TRUE(waitUntil([&] { return r.count("connected") == 1; }));
}

// A bad token is found out by the server and not by the hub, so the socket does open and counts as
// a connection. The stream gets a "disconnected" without a "connected" before it, and no separate
// error item.
TEST_F(EventHubTest, ARefusedTokenEndsTheAttemptQuietly) {
  EventHub hub(settings(std::nullopt, QStringLiteral("not-a-token")));
  Recorder r;
  Subscription sub = openTopicEventStream(hub, QStringLiteral("chat"), QStringLiteral("chat."), r.sink());
  ASSERT_TRUE(waitUntil([&] { return r.count("disconnected") == 1; }));
  EXPECT_EQ(r.items, QStringList{"disconnected"});
  EXPECT_EQ(hub.stats().connections, 1);
}

TEST_F(EventHubTest, NoSecretReachesTheLog) {
  // Static because a message handler is a plain function pointer, so the lambda cannot capture a
  // local list. It is cleared since it would keep its lines if the test ran again in the same
  // process.
  static QStringList logged;
  logged.clear();
  // Installed before signing in, so that the requests which fetch the secrets are covered too.
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { logged.append(m); });
  const QString token = signIn(server);
  const QString ticket = ticketFor(server, token);
  {
    // The inner scope destroys the hub while the handler is still in place, which catches what is
    // logged during teardown. The steps lead through a connection that succeeds, one that drops
    // and one that is refused, as each may log something different.
    EventHub hub(settings(ticket, token));
    Recorder r;
    Subscription sub = openTopicEventStream(hub, QStringLiteral("chat"), QStringLiteral("chat."), r.sink());
    ASSERT_TRUE(waitUntil([&] { return r.count("connected") == 1; }));
    fault(QStringLiteral("drop"));
    ASSERT_TRUE(waitUntil([&] { return r.count("disconnected") == 1; }));
    clock.advance(Millis(1000));  // the ticket was used: the server refuses it this time
    ASSERT_TRUE(waitUntil([&] { return r.count("disconnected") == 2; }));
  }
  qInstallMessageHandler(previous);
  for (const QString& line : logged) {
    EXPECT_FALSE(line.contains(token)) << line.toStdString();
    EXPECT_FALSE(line.contains(ticket)) << line.toStdString();
  }
}

}  // namespace

namespace {

TEST_F(EventHubTest, ABurstOfTenThousandEventsArrivesWholeAndInOrder) {
  const QString token = signIn(server);
  EventHub hub(settings(std::nullopt, token));
  QList<int> seqs;
  int connected = 0;
  Subscription sub = openTopicEventStream(hub, QStringLiteral("chat"), QStringLiteral("chat."),
                                          [&](const StreamItem<TopicEvent>& item) {
                                            if (std::holds_alternative<StreamConnected>(item)) ++connected;
                                            // The server numbers the events of a burst from 0 in
                                            // "seq". A missing number reads as -1, which matches
                                            // no position and so fails the order check.
                                            if (const auto* e = std::get_if<TopicEvent>(&item))
                                              seqs.append(e->data.value(QStringLiteral("seq")).toInt(-1));
                                          });
  ASSERT_TRUE(waitUntil([&] { return connected == 1; }));
  constexpr int kCount = 10000;
  publish(QStringLiteral("chat.message_created"), QJsonObject{{QStringLiteral("room"), QStringLiteral("r1")}}, kCount);
  ASSERT_TRUE(waitUntil([&] { return seqs.size() == kCount; }, std::chrono::seconds(60))) << seqs.size();
  // Comparing each number with its position finds a loss, a duplicate and a swap alike.
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(seqs[i], i);
  // One more event after the burst: anything the burst still had on its way comes before it.
  publish(QStringLiteral("chat.message_created"), QJsonObject{{QStringLiteral("seq"), kCount}});
  // Waits for more than kCount rather than for an exact size, so a surplus event ends the wait and
  // is caught by the equality below.
  ASSERT_TRUE(waitUntil([&] { return seqs.size() > kCount; }));
  EXPECT_EQ(seqs.size(), kCount + 1);
  EXPECT_EQ(seqs.last(), kCount);
  // A single marker shows that the burst came over one connection, without a reconnect in between.
  EXPECT_EQ(connected, 1);
}

}  // namespace
