// The transport against a real WebSocket server in this process, on loopback; back-off and
// ping timers run on a FakeClock.
#include "app/sip/transport/sip_transport.h"

#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "tests/sip/sip_test_print.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslKey>
#include <QtNetwork/QTcpServer>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <gtest/gtest.h>

using namespace tarn::sip;
using tarn::platform::FakeClock;
using tarn::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// A loopback WebSocket server that selects "sip" unless told not to.
class Peer : public QObject {
 public:
  explicit Peer(bool offerSip = true) : server_(QStringLiteral("peer"), QWebSocketServer::NonSecureMode) {
    if (offerSip) server_.setSupportedSubprotocols({QStringLiteral("sip")});
    // Port 0 lets the system choose a free port, which url() reads back, so tests can run side by
    // side.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QWebSocketServer::newConnection, this, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied until it
      // returns null.
      while (auto* s = server_.nextPendingConnection()) {
        s->setParent(this);
        sockets.append(s);
        connect(s, &QWebSocket::textMessageReceived, this, [this](const QString& t) { received.append(t); });
      }
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/sip").arg(server_.serverPort())); }
  // abort() cuts the sockets without a closing handshake, which the client sees as a lost
  // connection. The list is emptied so that index 0 is the next connection again.
  void dropAll() {
    for (auto* s : sockets) s->abort();
    sockets.clear();
  }
  QWebSocketServer server_;
  QList<QWebSocket*> sockets;
  QStringList received;
};

// Finds a free port by listening on it for a moment. Once the probe is closed nobody listens
// there, so a connection to the URL is refused at once.
QUrl refusedUrl() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return QUrl(QStringLiteral("ws://127.0.0.1:%1/sip").arg(port));
}

struct Fixture {
  // The random source always returns 0.5, the middle of the jitter range, so back-off waits come
  // out as exact values such as 500 ms.
  explicit Fixture(const QUrl& url, SipConnector connector = {})
      : transport(url, std::nullopt, clock, std::move(connector), [] { return 0.5; }) {
    QObject::connect(&transport, &SipTransport::stateChanged, [this](TransportState s) { states.append(s); });
    QObject::connect(&transport, &SipTransport::frameReceived, [this](const QString& f) { frames.append(f); });
    QObject::connect(&transport, &SipTransport::received, [this](const SipFrame& f) { raw.push_back(f); });
  }
  // Must be declared before the transport: members are built in this order, and the transport is
  // handed the clock in its constructor and must not outlive it.
  FakeClock clock;
  SipTransport transport;
  QList<TransportState> states;
  QStringList frames;
  std::vector<SipFrame> raw;
};

TEST(SipTransport, ConnectsSendsReceivesAndPings) {
  Peer peer;
  Fixture f(peer.url());
  EXPECT_FALSE(f.transport.send(QStringLiteral("early")));  // nothing is queued
  tarn::test::runTask(f.transport.start());
  ASSERT_EQ(f.transport.state(), TransportState::connected);
  // The full list of changes is compared, so a repeated or additional state would fail here.
  EXPECT_EQ(f.states, (QList{TransportState::connecting, TransportState::connected}));
  EXPECT_EQ(f.transport.connection()->subprotocol(), "sip");
  EXPECT_EQ(f.transport.connection()->pingInterval(), 25s);
  // The client can be connected before the server side has handled its newConnection signal, so
  // sockets[0] may be used only after this wait.
  ASSERT_TRUE(waitUntil([&] { return !peer.sockets.isEmpty(); }));
  EXPECT_TRUE(f.transport.send(QStringLiteral("OPTIONS")));
  ASSERT_TRUE(waitUntil([&] { return peer.received.size() == 1; }));
  peer.sockets[0]->sendTextMessage(QStringLiteral("text frame"));
  // The bytes ff and fe are not valid UTF-8. The decoded frame shows one replacement character for
  // each, while the raw frame must still hold the original bytes.
  peer.sockets[0]->sendBinaryMessage(QByteArray("bad \xff\xfe utf-8"));
  ASSERT_TRUE(waitUntil([&] { return f.frames.size() == 2; }));
  EXPECT_EQ(f.frames[0], "text frame");
  EXPECT_EQ(f.frames[1], QString::fromUtf8("bad \xEF\xBF\xBD\xEF\xBF\xBD utf-8"));
  // In the form they came in: the text frame's text, the binary frame's bytes untouched.
  ASSERT_EQ(f.raw.size(), 2u);
  EXPECT_FALSE(f.raw[0].binary);
  EXPECT_EQ(f.raw[0].text, "text frame");
  EXPECT_TRUE(f.raw[1].binary);
  EXPECT_EQ(f.raw[1].bytes, QByteArray("bad \xff\xfe utf-8"));

  // A registrar's Flow-Timer: this socket and every later one.
  f.transport.setPingInterval(20s);
  // The new interval applies to the open socket at once; after the reconnection below, the next
  // socket must start with it as well.
  EXPECT_EQ(f.transport.connection()->pingInterval(), 20s);
  peer.dropAll();
  ASSERT_TRUE(waitUntil([&] { return f.transport.state() == TransportState::disconnected; }));
  // nextDue() gives the time left from now, not a point in time.
  EXPECT_EQ(f.clock.nextDue(), 500ms);  // first loss after a success waits about 0.5 s
  f.clock.advance(500ms);
  ASSERT_TRUE(waitUntil([&] { return f.transport.state() == TransportState::connected; }));
  EXPECT_EQ(f.transport.connection()->pingInterval(), 20s);
  tarn::test::runTask(f.transport.stop());
  EXPECT_EQ(f.transport.state(), TransportState::disconnected);
  // A timer left here would open a new connection later on.
  EXPECT_EQ(f.clock.pendingTimers(), 0);  // no reconnect after stop
}

TEST(SipTransport, AFrameOverSixtyFourKibiBytesDropsTheConnection) {
  Peer peer;
  Fixture f(peer.url());
  tarn::test::runTask(f.transport.start());
  ASSERT_TRUE(waitUntil([&] { return !peer.sockets.isEmpty(); }));
  // The limit itself is still allowed: a frame of exactly kMaxSipFrameBytes arrives, one byte more
  // ends the connection. The text is plain ASCII, so characters and bytes count the same.
  peer.sockets[0]->sendTextMessage(QString(kMaxSipFrameBytes, u'x'));
  ASSERT_TRUE(waitUntil([&] { return f.frames.size() == 1; }));
  EXPECT_EQ(f.frames[0].size(), kMaxSipFrameBytes);
  peer.sockets[0]->sendTextMessage(QString(kMaxSipFrameBytes + 1, u'x'));
  // Sent right behind the oversized frame on the same socket, to show that nothing more is
  // delivered once the limit is broken.
  peer.sockets[0]->sendTextMessage(QStringLiteral("after"));
  ASSERT_TRUE(waitUntil([&] { return f.transport.state() == TransportState::disconnected; }));
  EXPECT_EQ(f.frames.size(), 1);  // neither the large frame nor what followed it
  tarn::test::runTask(f.transport.stop());
}

TEST(SipTransport, BackoffAfterRepeatedFailures) {
  Fixture f(refusedUrl());
  tarn::test::runTask(f.transport.start());
  QList<std::chrono::milliseconds> waits;
  for (int i = 0; i < 5; ++i) {
    // Both conditions are needed: the state alone could be seen before the retry timer is set, and
    // nextDue() would then have no value to read.
    ASSERT_TRUE(waitUntil([&] { return f.transport.state() == TransportState::disconnected && f.clock.nextDue(); }));
    waits.append(*f.clock.nextDue());
    // Moves the clock by exactly the pending wait, which starts the next attempt. That attempt
    // fails in real time against the closed port, so the loop has to wait for it again.
    f.clock.advance(*f.clock.nextDue());
  }
  EXPECT_EQ(waits, (QList<std::chrono::milliseconds>{500ms, 1000ms, 2000ms, 4000ms, 8000ms}));
  tarn::test::runTask(f.transport.stop());
  // The sixth attempt is still being refused; it ends (its handshake limit on the clock let go)
  // before the clock goes.
  ASSERT_TRUE(
      tarn::test::waitFor(QStringLiteral("the last attempt to end"), [&] { return f.clock.pendingTimers() == 0; }));
  // Objects released with deleteLater() would otherwise wait for an event loop that no longer runs
  // in this test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What a failed attempt says about its cause: a name that does not resolve and a refused port
// are told apart from failures that say nothing a user can act on.
TEST(SipTransport, AFailedAttemptNamesItsCause) {
  struct Case {
    const char* name;
    QUrl url;
    std::optional<ConnectFailure> failure;
  };
  const Case cases[] = {
      {"refused", refusedUrl(), ConnectFailure::refused},
      {"no such name", QUrl(QStringLiteral("ws://no-such-host.invalid:5066/")), ConnectFailure::nameNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.url);
    // The name lookup is done by the system in real time, not on the fake clock, so this case gets
    // a longer limit. The .invalid domain is reserved and does not resolve.
    tarn::test::runTask(f.transport.start(), 20s);
    ASSERT_TRUE(waitUntil([&] { return f.transport.state() == TransportState::disconnected; }, 20s));
    EXPECT_EQ(f.transport.lastFailure(), c.failure);
    tarn::test::runTask(f.transport.stop());
  }
  // An error name is mapped to a cause only if the user can act on it; a plain timeout text gives
  // no cause at all.
  EXPECT_EQ(connectFailureOf(QStringLiteral("SslHandshakeFailedError")), ConnectFailure::certificateUntrusted);
  EXPECT_EQ(connectFailureOf(QStringLiteral("no connection in time")), std::nullopt);
}

TEST(SipTransport, BackoffFormulaWithJitterAndCap) {
  double r = 0.0;
  // The random value is read through a reference at each step, so changing r steers the next wait.
  // With a jitter of 0.2, r = 0 gives the factor 0.8, r = 0.5 gives 1 and r close to 1 gives 1.2.
  auto b = tarn::platform::Backoff::doubling(500ms, 30000ms).jittered(0.2, [&] { return r; });
  EXPECT_EQ(b.next(), 400ms);  // 500 x 0.8
  r = 0.999999;
  // 1000 ms times 1.1999996 is 1199.9996 ms, so this also shows that the result is rounded and not
  // cut off.
  EXPECT_EQ(b.next(), 1200ms);  // 1000 x 1.2
  r = 0.5;
  // These five steps use up 2000, 4000, 8000, 16000 and 30000 ms; the last would have been 32000
  // without the cap.
  for (int i = 0; i < 5; ++i) b.next();
  EXPECT_EQ(b.next(), 30000ms);           // capped
  for (int i = 0; i < 40; ++i) b.next();  // 2^k stays bounded
  EXPECT_EQ(b.next(), 30000ms);
  b.reset();
  // After a reset the series starts again from its first value.
  EXPECT_EQ(b.next(), 500ms);
}

TEST(SipTransport, ServerWithoutSipSubprotocolIsAFailedAttempt) {
  Peer peer(/*offerSip=*/false);
  Fixture f(peer.url());
  tarn::test::runTask(f.transport.start());
  EXPECT_EQ(f.transport.state(), TransportState::disconnected);
  EXPECT_EQ(f.clock.nextDue(), 500ms);
  // The WebSocket handshake itself can succeed here, yet connected must never show up: the
  // subprotocol is checked before the state changes.
  EXPECT_EQ(f.states, (QList{TransportState::connecting, TransportState::disconnected}));
  std::string error;
  try {
    // Opening directly shows the error as an exception. The transport above turned the same
    // failure into a state and a retry.
    tarn::test::runTask(openSipWebSocket(peer.url(), std::nullopt, f.clock));
  } catch (const SipTransportError& e) {
    error = e.what();
  }
  EXPECT_EQ(error, "server did not accept the sip subprotocol");
  tarn::test::runTask(f.transport.stop());
}

TEST(SipTransport, HandshakeTimesOutAfterTenSeconds) {
  QTcpServer silent;  // accepts TCP, never answers the upgrade
  silent.listen(QHostAddress::LocalHost, 0);
  Fixture f(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(silent.serverPort())));
  // Not run to its end here, because the attempt can finish only after the fake clock has moved.
  auto started = f.transport.start();
  ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }));
  EXPECT_EQ(f.transport.state(), TransportState::connecting);
  // One millisecond short of the limit. Draining the events gives a timer that fired too early the
  // chance to show itself.
  f.clock.advance(9999ms);
  tarn::test::drainEvents();
  EXPECT_EQ(f.transport.state(), TransportState::connecting);
  f.clock.advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return f.transport.state() == TransportState::disconnected; }));
  // A timed-out handshake counts as a failed attempt like any other, so the first back-off wait
  // follows.
  EXPECT_EQ(f.clock.nextDue(), 500ms);
  tarn::test::runTask(f.transport.stop());
}

// A connector that holds each attempt until the test releases it.
struct GatedConnector {
  // Set by the test after the Fixture exists, because the clock lives in the Fixture and the
  // Fixture already needs the connector. It is first used after a gate opens, so it must be set
  // before any gate is resolved.
  tarn::platform::TimerService* timers = nullptr;
  // One entry per attempt, in the order the attempts began. The entry is a copy of the promise the
  // attempt awaits, and resolving the copy releases the attempt.
  QList<tarn::platform::Promise<void>> gates;
  int opened = 0;
  // The returned function keeps a pointer to this object, so the object must outlive the
  // transport; the tests declare it ahead of the Fixture.
  SipConnector make() {
    return
        [this](const QUrl& url, const std::optional<QByteArray>& cert) -> QCoro::Task<std::shared_ptr<SipConnection>> {
          tarn::platform::Promise<void> gate;
          gates.append(gate);
          co_await gate;
          auto c = co_await openSipWebSocket(url, cert, *timers);
          ++opened;
          co_return c;
        };
  }
};

TEST(SipTransport, ReconnectNowDiscardsTheRunningAttempt) {
  Peer peer;
  GatedConnector gated;
  Fixture f(peer.url(), gated.make());
  gated.timers = &f.clock;
  auto first = f.transport.start();
  ASSERT_EQ(gated.gates.size(), 1);
  auto second = f.transport.reconnectNow();
  ASSERT_EQ(gated.gates.size(), 2);
  // The running attempt is given up visibly: a disconnected state stands between the two
  // connecting ones.
  EXPECT_EQ(f.states, (QList{TransportState::connecting, TransportState::disconnected, TransportState::connecting}));
  gated.gates[0].resolve();  // the stale attempt opens later and is closed
  ASSERT_TRUE(waitUntil([&] { return gated.opened == 1; }));
  // The stale connection did open, but it must not be taken for the current attempt.
  EXPECT_EQ(f.transport.state(), TransportState::connecting);
  gated.gates[1].resolve();
  ASSERT_TRUE(waitUntil([&] { return f.transport.state() == TransportState::connected; }));
  // The peer sees both connections. The stale one was opened first, so it is sockets[0] and is the
  // one that must end up closed.
  ASSERT_TRUE(waitUntil([&] { return peer.sockets.size() == 2; }));
  ASSERT_TRUE(waitUntil([&] { return peer.sockets[0]->state() == QAbstractSocket::UnconnectedState; }));
  tarn::test::runTask(f.transport.stop());
}

TEST(SipTransport, StopDuringAnAttemptClosesTheLateConnection) {
  Peer peer;
  GatedConnector gated;
  Fixture f(peer.url(), gated.make());
  gated.timers = &f.clock;
  auto first = f.transport.start();
  // stop() finishes while the gate is still shut, so it does not wait for the running attempt.
  tarn::test::runTask(f.transport.stop());
  EXPECT_EQ(f.transport.state(), TransportState::disconnected);
  gated.gates[0].resolve();
  ASSERT_TRUE(waitUntil([&] { return gated.opened == 1; }));
  // The late connection reaches the server and is then closed by the transport, without a change
  // of state or a new timer.
  ASSERT_TRUE(waitUntil(
      [&] { return !peer.sockets.isEmpty() && peer.sockets[0]->state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_EQ(f.transport.state(), TransportState::disconnected);
  EXPECT_EQ(f.clock.pendingTimers(), 0);
}

TEST(SipTransport, EnsureConnectedOnlyWhenStartedAndDown) {
  Peer peer;
  Fixture f(peer.url());
  // Without an earlier start() this does nothing and reports no state. While connected it is also
  // without effect, so the two states from start() remain the only ones.
  tarn::test::runTask(f.transport.ensureConnected());
  EXPECT_EQ(f.transport.state(), TransportState::disconnected);  // not started
  EXPECT_TRUE(f.states.isEmpty());
  tarn::test::runTask(f.transport.start());
  tarn::test::runTask(f.transport.ensureConnected());
  EXPECT_EQ(f.states.size(), 2);  // nothing new while connected
  tarn::test::runTask(f.transport.dispose());
}

}  // namespace

namespace {

// A wss peer with a throwaway certificate made at test time: trusted only as the extra certificate.
TEST(SipTransport, SecureSocketTrustsExactlyTheExtraCertificate) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                 QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                 QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                 QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
  // Needs the openssl program on the search path; without it the test fails here and is not
  // skipped.
  ASSERT_TRUE(openssl.waitForFinished(20000));
  ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
  QFile certFile(cert), keyFile(key);
  ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
  const QByteArray certPem = certFile.readAll();

  QWebSocketServer server(QStringLiteral("wss-peer"), QWebSocketServer::SecureMode);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(QSslCertificate(certPem));
  tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
  // The server asks for no client certificate; only the client's check of the server is under
  // test.
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  server.setSslConfiguration(tls);
  server.setSupportedSubprotocols({QStringLiteral("sip")});
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QList<QWebSocket*> accepted;
  QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
    while (auto* s = server.nextPendingConnection()) accepted.append(s);
  });
  const QUrl url(QStringLiteral("wss://127.0.0.1:%1/sip").arg(server.serverPort()));

  FakeClock clock;
  SipTransport trusted(url, certPem, clock);
  tarn::test::runTask(trusted.start());
  EXPECT_EQ(trusted.state(), TransportState::connected);
  EXPECT_EQ(trusted.lastFailure(), std::nullopt);
  tarn::test::runTask(trusted.stop());

  SipTransport untrusted(url, std::nullopt, clock);  // system roots only: the throwaway cert is refused
  tarn::test::runTask(untrusted.start());
  EXPECT_EQ(untrusted.state(), TransportState::disconnected);
  EXPECT_EQ(untrusted.lastFailure(), ConnectFailure::certificateUntrusted);
  tarn::test::runTask(untrusted.stop());
  // The sockets are children of the server. Deleting them here, while the server still exists,
  // takes them off its list, so they are not deleted twice.
  qDeleteAll(accepted);
}

}  // namespace
