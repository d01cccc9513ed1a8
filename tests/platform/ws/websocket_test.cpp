// WebSocketConnection against the stand-in server's echo endpoint and in-process servers for
// sub-protocols, handshake headers and TLS; the connect time-out and pings run on a FakeClock.
#include "app/platform/ws/websocket.h"

#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"

#include <QtCore/QCryptographicHash>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <gtest/gtest.h>

#include "tests/platform/async/launch.h"
#include "tests/platform/http/raw_server.h"
#include "tests/platform/http/teardown_owner.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

using namespace std::chrono_literals;
using tarn::test::DevServerProcess;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace tarn::platform {
namespace {

QUrl wsUrl(const DevServerProcess& server, const QString& path) {
  QUrl url(server.baseUrl() + path);
  url.setScheme("ws");
  return url;
}

WebSocketException connectFailure(QCoro::Task<std::unique_ptr<WebSocketConnection>> task) {
  try {
    runTask(std::move(task));
  } catch (const WebSocketException& e) {
    return e;
  }
  ADD_FAILURE() << "connected";
  return WebSocketException(WebSocketFailureKind::connectionError, {});
}

// An in-process server that speaks only the sub-protocol "sip" and keeps the handshakes.
struct LocalServer {
  explicit LocalServer(QWebSocketServer::SslMode mode = QWebSocketServer::NonSecureMode) : server("test", mode) {
    server.setSupportedSubprotocols({"sip"});
    QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
      while (QWebSocket* s = server.nextPendingConnection()) {
        requests.append(s->request());
        sockets.emplace_back(s);
        QObject::connect(s, &QWebSocket::textMessageReceived, s, [s](const QString& t) { s->sendTextMessage(t); });
      }
    });
  }
  bool listen() { return server.listen(QHostAddress::LocalHost); }
  QUrl url(const char* scheme) const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/sip").arg(scheme).arg(server.serverPort()));
  }
  QWebSocketServer server;
  QList<QNetworkRequest> requests;
  std::vector<std::unique_ptr<QWebSocket>> sockets;
};

// Completes the upgrade by hand, then stops reading: once the socket buffers are full nothing
// the client writes (a close frame included) gets through.
struct SilentAfterUpgrade {
  SilentAfterUpgrade() {
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
          if (s->property("upgraded").toBool()) return;
          const QByteArray bytes = s->readAll();
          QByteArray key;
          for (const QByteArray& line : bytes.split('\n'))
            if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
          const QByteArray accept =
              QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                  .toBase64();
          s->write(
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: " +
              accept + "\r\n\r\n");
          s->setProperty("upgraded", true);
          s->setReadBufferSize(1024);
        });
      }
    });
    server.listen(QHostAddress::LocalHost);
  }
  QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())); }
  QTcpServer server;
};

// Completes the upgrade by hand, then announces one text frame of 300 MB and sends only its
// first bytes; whatever the client sends afterwards is ignored.
struct AnnouncesHugeFrame {
  AnnouncesHugeFrame() {
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
          const QByteArray bytes = s->readAll();
          if (s->property("upgraded").toBool()) return;
          QByteArray key;
          for (const QByteArray& line : bytes.split('\n'))
            if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
          const QByteArray accept =
              QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                  .toBase64();
          s->write(
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: " +
              accept + "\r\n\r\n");
          s->setProperty("upgraded", true);
          QByteArray head("\x81\x7f", 2);
          const quint64 length = 300'000'000;
          for (int shift = 56; shift >= 0; shift -= 8) head += char((length >> shift) & 0xff);
          s->write(head + QByteArray(4096, 'x'));
        });
      }
    });
    server.listen(QHostAddress::LocalHost);
  }
  QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/x").arg(server.serverPort())); }
  QTcpServer server;
};

TEST(WebSocket, EchoesTextAndBinaryFramesInOrder) {
  DevServerProcess server;
  auto ws = runTask(connectWebSocket(wsUrl(server, "/_test/ws/echo")));
  ASSERT_TRUE(ws->isOpen());
  EXPECT_TRUE(ws->sendText(R"({"op":"subscribe","topics":["chat"]})"));
  EXPECT_TRUE(ws->sendBinary(QByteArray("\x00\x01\xff", 3)));
  EXPECT_TRUE(ws->sendText("third"));
  EXPECT_EQ(runTask(ws->next()), WebSocketFrame::ofText(R"({"op":"subscribe","topics":["chat"]})"));
  EXPECT_EQ(runTask(ws->next()), WebSocketFrame::ofBinary(QByteArray("\x00\x01\xff", 3)));
  EXPECT_EQ(runTask(ws->next()), WebSocketFrame::ofText("third"));
}

TEST(WebSocket, FramesGeneratorEndsWhenTheServerClosesWithItsCode) {
  DevServerProcess server;
  auto ws = runTask(connectWebSocket(wsUrl(server, "/_test/ws/echo")));
  int closedSignals = 0;
  QObject::connect(ws.get(), &WebSocketConnection::closed, [&](int code, const QString& reason) {
    ++closedSignals;
    EXPECT_EQ(code, 4001);
    EXPECT_EQ(reason, "kicked: twice");
  });
  ws->sendText("a");
  ws->sendText("b");
  ws->sendText("close:4001:kicked: twice");
  QStringList seen;
  runTask([&]() -> QCoro::Task<void> {
    auto gen = ws->frames();
    QCORO_FOREACH(const WebSocketFrame& f, gen) { seen << f.text; }
  }());
  EXPECT_EQ(seen, (QStringList{"a", "b"}));
  EXPECT_FALSE(ws->isOpen());
  EXPECT_EQ(ws->closeCode(), 4001);
  EXPECT_EQ(ws->closeReason(), "kicked: twice");
  EXPECT_EQ(closedSignals, 1);
  EXPECT_FALSE(ws->sendText("late"));
  EXPECT_EQ(runTask(ws->next()), std::nullopt);
}

TEST(WebSocket, ClientCloseEndsAWaitingRead) {
  DevServerProcess server;
  auto ws = runTask(connectWebSocket(wsUrl(server, "/_test/ws/echo")));
  auto pending = ws->next();
  runTask(ws->close(1000, "bye"));
  EXPECT_EQ(runTask(std::move(pending)), std::nullopt);
  EXPECT_EQ(ws->closeCode(), 1000);
}

TEST(WebSocket, OffersSubprotocolsAndSendsHandshakeHeaders) {
  LocalServer local;
  ASSERT_TRUE(local.listen());
  WebSocketOptions options;
  options.subprotocols = {"chat.v9", "sip"};
  options.headers.set("X-Velk-Cli", "1");
  auto sip = runTask(connectWebSocket(local.url("ws"), options));
  EXPECT_EQ(sip->protocol(), "sip");
  ASSERT_EQ(local.requests.size(), 1);
  EXPECT_EQ(local.requests[0].rawHeader("X-Velk-Cli"), "1");

  auto plain = runTask(connectWebSocket(local.url("ws")));
  EXPECT_EQ(plain->protocol(), "");
}

TEST(WebSocket, TlsVerifiesThePeerAndTrustsTheExtraCertificate) {
  const auto cert = test::TestCertificate::make();
  const auto other = test::TestCertificate::make();
  LocalServer local(QWebSocketServer::SecureMode);
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setLocalCertificate(cert.certificate);
  config.setPrivateKey(cert.key);
  config.setPeerVerifyMode(QSslSocket::VerifyNone);
  local.server.setSslConfiguration(config);
  ASSERT_TRUE(local.listen());
  struct Case {
    const char* name;
    std::optional<QSslCertificate> extra;
    bool onlyExtra;
    bool opens;
  } cases[] = {
      {"system roots only", std::nullopt, false, false},
      {"the server's certificate besides the roots", cert.certificate, false, true},
      {"the server's certificate alone", cert.certificate, true, true},
      {"another certificate alone", other.certificate, true, false},
      {"alone without a certificate: no anchor at all", std::nullopt, true, false},
      {"alone with an unreadable certificate", QSslCertificate(), true, false},
  };
  for (const auto& c : cases) {
    WebSocketOptions options;
    options.subprotocols = {"sip"};
    options.extraTrustedCertificate = c.extra;
    options.trustOnlyExtraCertificate = c.onlyExtra;
    if (!c.opens) {
      EXPECT_EQ(connectFailure(connectWebSocket(local.url("wss"), options)).kind, WebSocketFailureKind::connectionError)
          << c.name;
      continue;
    }
    auto ws = runTask(connectWebSocket(local.url("wss"), options));
    EXPECT_EQ(ws->protocol(), "sip") << c.name;
    ws->sendText("over tls");
    EXPECT_EQ(runTask(ws->next()), WebSocketFrame::ofText("over tls")) << c.name;
  }
}

TEST(WebSocket, TakeFrameDoesNotWait) {
  DevServerProcess server;
  auto ws = runTask(connectWebSocket(wsUrl(server, "/_test/ws/echo")));
  EXPECT_EQ(ws->takeFrame(), std::nullopt);
  int queued = 0;
  QObject::connect(ws.get(), &WebSocketConnection::frameQueued, [&] { ++queued; });
  ws->sendText("one");
  ws->sendText("two");
  ASSERT_TRUE(waitUntil([&] { return queued == 2; }));
  EXPECT_EQ(ws->takeFrame(), WebSocketFrame::ofText("one"));
  EXPECT_EQ(ws->takeFrame(), WebSocketFrame::ofText("two"));
  EXPECT_EQ(ws->takeFrame(), std::nullopt);
}

// A reader set on the socket takes frames inside the socket's own read, may clear itself there,
// and a teardown inside it resumes the waiting read only once it has returned.
TEST(WebSocket, AFrameReaderTakesFramesAsTheyComeAndATeardownInsideItResumesTheReadAfterIt) {
  DevServerProcess server;
  auto ws = runTask(connectWebSocket(wsUrl(server, "/_test/ws/echo")));
  QStringList log;
  bool readEnded = false;
  auto reading = test::launch([&]() -> QCoro::Task<void> {
    const std::optional<WebSocketFrame> frame = co_await ws->next();
    log.append(frame ? frame->text : QStringLiteral("read ended with %1").arg(ws->closeCode().value_or(0)));
    readEnded = true;
  });
  ws->setFrameReader([&] {
    const std::optional<WebSocketFrame> frame = ws->takeFrame();
    if (!frame) return;
    log.append(QStringLiteral("took ") + frame->text);
    if (frame->text != u"two") return;
    ws->setFrameReader({});
    ws->endNow();
    log.append(QStringLiteral("reader returns"));
  });
  ws->sendText("one");
  ws->sendText("two");
  ASSERT_TRUE(waitUntil([&] { return readEnded; }));
  EXPECT_EQ(log, (QStringList{"took one", "took two", "reader returns", "read ended with 1006"}));
  EXPECT_EQ(ws->takeFrame(), std::nullopt);
}

TEST(WebSocket, CloseGivesUpAfterItsLimit) {
  SilentAfterUpgrade peer;
  FakeClock clock;
  WebSocketOptions options;
  options.timers = &clock;
  auto ws = runTask(connectWebSocket(peer.url(), options));
  ws->sendBinary(QByteArray(32 * 1024 * 1024, 'x'));
  bool done = false;
  auto closing = [&]() -> QCoro::Task<void> {
    const QString reason;
    co_await ws->close(1000, reason, 2s);
    done = true;
  };
  auto task = closing();
  ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; })) << "the close's limit was never set";
  clock.advance(1999ms);
  tarn::test::drainEvents();
  EXPECT_FALSE(done);
  clock.advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_FALSE(ws->isOpen());
  EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(WebSocket, RefusedAndUnansweredConnectsFail) {
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    closedPort = probe.serverPort();
  }
  EXPECT_EQ(connectFailure(connectWebSocket(QUrl(QStringLiteral("ws://127.0.0.1:%1/x").arg(closedPort)))).kind,
            WebSocketFailureKind::connectionError);

  test::FullBacklogListener listener;
  FakeClock clock;
  WebSocketOptions options;
  options.timers = &clock;
  bool done = false;
  std::optional<WebSocketFailureKind> kind;
  auto attempt = tarn::test::launch([&]() -> QCoro::Task<void> {
    try {
      co_await connectWebSocket(QUrl(QStringLiteral("ws://127.0.0.1:%1/x").arg(listener.port())), options);
    } catch (const WebSocketException& e) {
      kind = e.kind;
    }
    done = true;
  });
  ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; })) << "the connect's limit was never set";
  clock.advance(9999ms);
  tarn::test::drainEvents();
  EXPECT_FALSE(done);
  clock.advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(kind, WebSocketFailureKind::connectionTimeout);
}

// A stopped caller's connect does not wait for a peer that never answers (nor for its time-out).
TEST(WebSocket, ACancelledConnectEndsWithoutWaitingForThePeer) {
  test::FullBacklogListener listener;
  FakeClock clock;
  CancelSource cancel;
  WebSocketOptions options;
  options.timers = &clock;
  options.cancel = cancel.token();
  bool done = false;
  std::optional<std::string> failure;
  auto attempt = tarn::test::launch([&]() -> QCoro::Task<void> {
    try {
      co_await connectWebSocket(QUrl(QStringLiteral("ws://127.0.0.1:%1/x").arg(listener.port())), options);
    } catch (const WebSocketException& e) {
      failure = e.what();
    }
    done = true;
  });
  tarn::test::drainEvents();
  EXPECT_FALSE(done);
  cancel.cancel();
  EXPECT_FALSE(done);  // never inside the caller's cancel()
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(failure, "WebSocketFailureKind.connectionError: cancelled");
  EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(WebSocket, PingsAtTheSetInterval) {
  DevServerProcess server;
  FakeClock clock;
  WebSocketOptions options;
  options.timers = &clock;
  options.pingInterval = 15s;
  auto ws = runTask(connectWebSocket(wsUrl(server, "/_test/ws/echo"), options));
  int pongs = 0;
  QObject::connect(ws.get(), &WebSocketConnection::pongReceived, [&](quint64) { ++pongs; });
  // The echo of a text sent now comes after the pong of any ping sent before it.
  const auto roundTrip = [](WebSocketConnection& socket) {
    socket.sendText(QStringLiteral("marker"));
    std::optional<WebSocketFrame> echo;
    return waitUntil([&] { return (echo = socket.takeFrame()).has_value(); });
  };
  clock.advance(14s);
  ASSERT_TRUE(roundTrip(*ws));
  EXPECT_EQ(pongs, 0);
  for (int i = 1; i <= 3; ++i) {
    clock.advance(15s);
    ASSERT_TRUE(waitUntil([&] { return pongs == i; })) << i;
  }
  // A new interval while open restarts the pings at it; 0 stops them.
  ws->setPingInterval(20s);
  EXPECT_EQ(ws->pingInterval(), 20s);
  clock.advance(19s);
  ASSERT_TRUE(roundTrip(*ws));
  EXPECT_EQ(pongs, 3);
  clock.advance(1s);
  ASSERT_TRUE(waitUntil([&] { return pongs == 4; }));
  ws->setPingInterval(0s);
  clock.advance(60s);
  ASSERT_TRUE(roundTrip(*ws));
  EXPECT_EQ(pongs, 4);
  // No pings by default.
  auto quiet = runTask(connectWebSocket(wsUrl(server, "/_test/ws/echo")));
  int quietPongs = 0;
  QObject::connect(quiet.get(), &WebSocketConnection::pongReceived, [&](quint64) { ++quietPongs; });
  clock.advance(60s);
  ASSERT_TRUE(roundTrip(*quiet));
  EXPECT_EQ(quietPongs, 0);
}

TEST(WebSocket, MessagesAboveTheIncomingLimitCloseTheSocketUnread) {
  DevServerProcess server;
  struct Case {
    const char* name;
    qint64 limit;  // 0: the default
    qint64 size;
    bool taken;
  } cases[] = {{"at a small limit", 64 * 1024, 64 * 1024, true},
               {"one byte over a small limit", 64 * 1024, 64 * 1024 + 1, false},
               {"at the default limit", 0, kDefaultMaxIncomingMessageBytes, true},
               // The server sends this in 512 KiB fragments, each under the limit.
               {"fragments over the default limit", 0, 2 * kDefaultMaxIncomingMessageBytes, false}};
  for (const auto& c : cases) {
    WebSocketOptions options;
    if (c.limit > 0) options.maxIncomingMessageBytes = c.limit;
    auto ws = runTask(connectWebSocket(wsUrl(server, "/_test/ws/echo"), options));
    ws->sendText(QStringLiteral("big:%1").arg(c.size));
    ws->sendText("after");
    const auto first = runTask(ws->next());
    if (c.taken) {
      ASSERT_TRUE(first) << c.name;
      EXPECT_EQ(first->text.size(), c.size) << c.name;
      EXPECT_EQ(runTask(ws->next()), WebSocketFrame::ofText("after")) << c.name;
      EXPECT_TRUE(ws->isOpen()) << c.name;
    } else {
      EXPECT_EQ(first, std::nullopt) << c.name;
      EXPECT_FALSE(ws->isOpen()) << c.name;
      EXPECT_EQ(ws->closeCode(), 1009) << c.name;
    }
  }
}

TEST(WebSocket, AnAnnouncedOversizeFrameClosesWithoutWaitingForItsPayload) {
  AnnouncesHugeFrame peer;
  WebSocketOptions options;
  options.maxIncomingMessageBytes = 64 * 1024;
  auto ws = runTask(connectWebSocket(peer.url(), options));
  // The peer never sends the rest of the frame: only a refusal on its length ends the read.
  EXPECT_EQ(runTask(ws->next()), std::nullopt);
  EXPECT_FALSE(ws->isOpen());
  EXPECT_EQ(ws->closeCode(), 1009);
}

// The waits of a socket still under way at its owner's teardown end there, each through its own
// error path while the owner is whole: nothing stays suspended, nothing reaches the owner later.
TEST(WebSocketTeardown, WaitsEndedByTheirOwnersTeardownEndThroughTheirErrorPathsWhileTheOwnerIsWhole) {
  test::RawHttpServer silent(new QTcpServer, {});  // takes the upgrade request, never answers
  LocalServer echo;
  ASSERT_TRUE(echo.listen());
  SilentAfterUpgrade deaf;
  const QUrl unanswered(QStringLiteral("ws://127.0.0.1:%1/x").arg(silent.port()));
  QStringList log;
  qsizetype silentBefore = 0;
  const auto failed = [](const WebSocketException& e) { return toString(e.kind); };
  struct Case {
    const char* name;
    test::TeardownOwner::Work work;
    std::function<bool()> underWay;
    QStringList expected;
  };
  const Case cases[] = {
      {"a connect not answered",
       [&]() -> QCoro::Task<QString> {
         try {
           co_await connectWebSocket(unanswered);
         } catch (const WebSocketException& e) {
           co_return failed(e);
         }
         co_return QStringLiteral("connected");
       },
       [&] { return silent.requests().size() > silentBefore; },
       {"WebSocketFailureKind.connectionError", "unwound"}},
      {"a read on an open socket",
       [&]() -> QCoro::Task<QString> {
         auto ws = co_await connectWebSocket(echo.url("ws"));
         log.append(QStringLiteral("open"));
         const std::optional<WebSocketFrame> frame = co_await ws->next();
         co_return frame ? frame->text : QStringLiteral("read ended with %1").arg(ws->closeCode().value_or(0));
       },
       [&] { return log.contains("open"); },
       {"open", "read ended with 1006", "unwound"}},
      {"a close the peer does not answer",
       [&]() -> QCoro::Task<QString> {
         auto ws = co_await connectWebSocket(deaf.url());
         // Fills the buffers first, so that the close frame never gets through.
         ws->sendBinary(QByteArray(32 * 1024 * 1024, 'x'));
         log.append(QStringLiteral("open"));
         const QString reason;
         co_await ws->close(1000, reason, 60s);
         co_return QStringLiteral("closed with %1").arg(ws->closeCode().value_or(0));
       },
       [&] { return log.contains("open"); },
       {"open", "closed with 1006", "unwound"}},
      {"a second connect its error path starts",
       [&]() -> QCoro::Task<QString> {
         try {
           co_await connectWebSocket(unanswered);
         } catch (const WebSocketException&) {
           log.append(QStringLiteral("falls back"));
         }
         try {
           co_await connectWebSocket(unanswered);
         } catch (const WebSocketException& e) {
           co_return failed(e);
         }
         co_return QStringLiteral("connected");
       },
       [&] { return silent.requests().size() > silentBefore; },
       {"falls back", "WebSocketFailureKind.connectionError", "unwound"}},
  };
  for (const Case& c : cases) {
    log.clear();
    silentBefore = silent.requests().size();
    auto owner = std::make_unique<test::TeardownOwner>(log);
    owner->start(c.work);
    ASSERT_TRUE(waitUntil(c.underWay)) << c.name;
    EXPECT_EQ(requestsInFlight(), 1) << c.name;
    owner.reset();
    EXPECT_EQ(log, c.expected) << c.name;
    EXPECT_EQ(requestsInFlight(), 0) << c.name;
    EXPECT_TRUE(waitUntil([&] { return silent.openConnections() == 0; })) << c.name;
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tarn::platform
