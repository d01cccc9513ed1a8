// HttpClient against the stand-in server and small in-process servers: bodies and response
// types, status validation, the three failure paths of a connection, cancel and close, TLS.
#include "app/platform/http/http_client.h"

#include "app/platform/http/requests_in_flight.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include "tests/platform/http/raw_server.h"
#include "tests/platform/http/teardown_owner.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

using namespace std::chrono_literals;
using tarn::test::DevServerProcess;
using tarn::test::runTask;

namespace tarn::platform {
namespace {

// Exercises HttpClient end to end over real sockets. Many fixture tests talk to a
// DevServerProcess, whose routes and faults shape the replies and whose log shows what arrived;
// the wire, TLS and teardown tests use in-process RawHttpServer objects that expose raw requests
// and connections. runTask() drives a coroutine to its end, while failureOf() and readStream()
// turn an HttpException into a value to compare. The fixture shares one BaseOptions with its
// client, so a test can change options after construction and later requests follow. Teardown
// tests destroy an owner in mid-request and check its log right after.
class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() : options(std::make_shared<BaseOptions>()) {
    options->baseUrl = server.baseUrl();
    options->headers.set("Accept", "application/json, application/problem+json");
    options->connectTimeout = 10s;
    options->receiveTimeout = 20s;
    client = std::make_unique<HttpClient>(options);
  }

  // Runs the request and returns the failure it ended with (fails the test when it succeeds).
  HttpException failureOf(RequestOptions o) {
    try {
      runTask(client->fetch(std::move(o)));
    } catch (const HttpException& e) {
      return e;
    }
    // Reached only when nothing was thrown. ADD_FAILURE records the failure without ending the
    // test, so something must still be returned for the caller's checks to look at.
    ADD_FAILURE() << "request succeeded";
    return HttpException(HttpFailureKind::other, {});
  }

  // The log is in order of arrival and last() needs an entry, so call this only after a request
  // has reached the server.
  QJsonObject lastLogged() { return server.requests().last().toObject(); }

  // Declared first, so it runs before the constructor body asks for its base URL, and is destroyed
  // last, after the client has gone.
  DevServerProcess server;
  std::shared_ptr<BaseOptions> options;
  std::unique_ptr<HttpClient> client;
};

TEST_F(HttpClientTest, GetsJsonWithBaseHeaders) {
  const Response r = runTask(client->request("GET", "/api/v1/version"));
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.data.toObject().value("product").toString(), "Velk");
  // Only the start is compared, since a content type may carry parameters such as a charset after
  // it.
  EXPECT_TRUE(r.headers.value("Content-Type").startsWith("application/json"));
  EXPECT_EQ(lastLogged().value("headers").toObject().value("accept").toString(),
            "application/json, application/problem+json");
}

TEST_F(HttpClientTest, JsonBodiesGetTheJsonContentTypeUnlessOneIsSet) {
  // An empty presetType leaves the header unset, and the body's kind then picks the type:
  // application/json for JSON, application/octet-stream for raw bytes. A type set beforehand wins
  // for both. A JSON body given as a string goes out as it stands, hello without quotes around it.
  struct Case {
    RequestBody body;
    QString presetType;
    const char* sentType;
    const char* sentBody;
  } cases[] = {
      {RequestBody(QJsonObject{{"a", 1}}), {}, "application/json", R"({"a":1})"},
      {RequestBody(QJsonArray{QJsonObject{{"a", 1}}}), {}, "application/json", R"([{"a":1}])"},
      {RequestBody::json(QStringLiteral("hello")), {}, "application/json", "hello"},
      {RequestBody(QJsonObject{{"a", 1}}), "application/merge-patch+json", "application/merge-patch+json",
       R"({"a":1})"},
      {RequestBody::bytes("raw"), {}, "application/octet-stream", "raw"},
      {RequestBody::bytes("raw"), "image/png", "image/png", "raw"},
  };
  for (const auto& c : cases) {
    RequestOptions o = client->newRequest("POST", "/_test/ping");
    o.body = c.body;
    if (!c.presetType.isEmpty()) o.headers.set("content-type", c.presetType);
    // What was sent counts here; the server refuses a JSON body that is no object.
    o.acceptEveryStatus();
    runTask(client->fetch(o));
    const QJsonObject logged = lastLogged();
    EXPECT_EQ(logged.value("headers").toObject().value("content-type").toString(), c.sentType);
    EXPECT_EQ(logged.value("body_text").toString(), c.sentBody);
  }
}

TEST_F(HttpClientTest, StreamBodyIsSentWithItsLength) {
  auto buffer = std::make_shared<QBuffer>();
  buffer->setData("chunk of bytes");
  buffer->open(QIODevice::ReadOnly);
  RequestOptions o = client->newRequest("PUT", "/_test/ping");
  // The size is passed beside the device, so the length is known before any of the body is read.
  o.body = RequestBody::stream(buffer, buffer->size());
  qint64 lastSent = -1;
  o.onSendProgress = [&](qint64 sent, qint64) { lastSent = sent; };
  server.setRoute(QJsonObject{{"method", "PUT"}, {"path", "/_test/ping"}, {"status", 204}});
  EXPECT_EQ(runTask(client->fetch(o)).statusCode, 204);
  EXPECT_EQ(lastLogged().value("body_text").toString(), "chunk of bytes");
  // "chunk of bytes" is 14 bytes long, so the last progress report must cover the whole body.
  EXPECT_EQ(lastSent, 14);
}

TEST_F(HttpClientTest, RepeatedQueryParametersReachTheServer) {
  runTask(client->request("GET", "/api/v1/version", {}, QueryParameters{{"a", "2"}, {"a", "1"}, {"q", "x y"}}));
  // Order and repeats are kept: a=2 stays ahead of a=1 as given. The space is sent as %20, not as
  // a plus sign.
  EXPECT_EQ(lastLogged().value("query").toString(), "a=2&a=1&q=x%20y");
}

TEST_F(HttpClientTest, RefusedStatusIsABadResponseCarryingResponseAndExtra) {
  RequestOptions o = client->newRequest("GET", "/_test/http/nothing-here");
  // The mark must come back on the exception and on the response inside it, so a handler that
  // holds either one can tell that this request was already retried.
  o.extra.insert("velk.retried", true);
  const HttpException e = failureOf(o);
  EXPECT_EQ(e.kind, HttpFailureKind::badResponse);
  ASSERT_TRUE(e.response.has_value());
  EXPECT_EQ(e.response->statusCode, 404);
  EXPECT_EQ(e.response->data.toObject().value("code").toString(), "VELK-ROUTE-NOT-FOUND");
  EXPECT_EQ(e.extra().value("velk.retried").toBool(), true);
  EXPECT_EQ(e.response->extra().value("velk.retried").toBool(), true);

  // failureOf() took its own copy, so the same options can be changed and sent again. With every
  // status accepted, the same 404 is an ordinary response instead of an exception.
  o.acceptEveryStatus();
  const Response r = runTask(client->fetch(o));
  EXPECT_EQ(r.statusCode, 404);
  EXPECT_EQ(r.extra().value("velk.retried").toBool(), true);
}

TEST_F(HttpClientTest, ResponseTypesShapeTheBody) {
  server.setRoute(QJsonObject{{"method", "GET"},
                              {"path", "/_test/http/blob"},
                              {"body_base64", "AAEC/w=="},
                              {"headers", QJsonObject{{"content-type", "application/octet-stream"}}}});
  server.setRoute(QJsonObject{{"method", "GET"},
                              {"path", "/_test/http/text"},
                              {"body_text", "plain words"},
                              {"headers", QJsonObject{{"content-type", "text/plain"}}}});
  server.setRoute(QJsonObject{{"method", "GET"}, {"path", "/_test/http/empty"}, {"status", 204}});

  RequestOptions bytes = client->newRequest("GET", "/_test/http/blob");
  bytes.responseType = ResponseType::bytes;
  EXPECT_EQ(runTask(client->fetch(bytes)).bytes, QByteArray::fromBase64("AAEC/w=="));

  // With no response type set, plain text arrives as a string value, and a 204 without a body
  // gives null rather than a parse error.
  EXPECT_EQ(runTask(client->request("GET", "/_test/http/text")).data, QJsonValue("plain words"));
  EXPECT_TRUE(runTask(client->request("GET", "/_test/http/empty")).data.isNull());

  RequestOptions stream = client->newRequest("GET", "/api/v1/version");
  stream.responseType = ResponseType::stream;
  const Response r = runTask(client->fetch(stream));
  ASSERT_TRUE(r.stream);
  const QByteArray all = runTask(r.stream->readAll());
  EXPECT_TRUE(all.contains("\"product\""));
}

// Runs a stream request to its end; the failure it ended with, if any, and the bytes read.
std::pair<std::optional<HttpException>, qint64> readStream(HttpClient& client, const RequestOptions& o) {
  // Kept outside the try, so the bytes counted before a failure are still known in the catch.
  qint64 read = 0;
  try {
    const Response r = runTask(client.fetch(o));
    while (auto chunk = runTask(r.stream->read())) read += chunk->size();
  } catch (const HttpException& e) {
    return {e, read};
  }
  return {std::nullopt, read};
}

TEST_F(HttpClientTest, ReplyBodiesOverTheirLimitFailAsTooLarge) {
  // The limit is inclusive: 65536 bytes against a limit of 65536 are taken, 65537 are refused. A
  // limit of 0 in a row means that the options are left alone, which puts the default to the test.
  constexpr qint64 kSmall = 64 * 1024;
  struct Case {
    const char* name;
    ResponseType type;
    qint64 size;
    qint64 limit;  // 0: the default
    bool taken;
  } cases[] = {{"bytes at the limit", ResponseType::bytes, kSmall, kSmall, true},
               {"bytes one over", ResponseType::bytes, kSmall + 1, kSmall, false},
               {"json one over", ResponseType::json, kSmall + 1, kSmall, false},
               {"stream at the limit", ResponseType::stream, kSmall, kSmall, true},
               {"stream one over", ResponseType::stream, kSmall + 1, kSmall, false},
               {"over the default", ResponseType::bytes, kDefaultMaxResponseBytes + 1, 0, false},
               {"a call that allows more", ResponseType::bytes, kDefaultMaxResponseBytes + 1,
                kDefaultMaxResponseBytes + 1, true}};
  for (const auto& c : cases) {
    RequestOptions o = client->newRequest("GET", QStringLiteral("/_test/http/bytes/%1").arg(c.size));
    o.responseType = c.type;
    if (c.limit > 0) o.maxResponseBytes = c.limit;
    // Read back from the options, because a row without a limit of its own must fail with the
    // default named in the error.
    const qint64 limit = o.maxResponseBytes;
    if (c.taken) {
      if (c.type == ResponseType::stream) {
        const auto [failure, read] = readStream(*client, o);
        EXPECT_FALSE(failure) << c.name;
        EXPECT_EQ(read, c.size) << c.name;
      } else {
        EXPECT_EQ(runTask(client->fetch(o)).bytes.size(), c.size) << c.name;
      }
      continue;
    }
    // The Content-Length alone refuses these: the request fails before any body is handed on.
    const HttpException e = failureOf(o);
    // The size refusal is of kind other and has no response, which keeps it apart from a status
    // the server sent; the cause is what identifies it.
    EXPECT_EQ(e.kind, HttpFailureKind::other) << c.name;
    ASSERT_TRUE(e.causeAs<ResponseTooLarge>()) << c.name;
    EXPECT_EQ(e.causeAs<ResponseTooLarge>()->limit, limit) << c.name;
    EXPECT_FALSE(e.response) << c.name;
  }
  // The base options set the limit of every request made from them.
  options->maxResponseBytes = kSmall;
  RequestOptions o = client->newRequest("GET", QStringLiteral("/_test/http/bytes/%1").arg(kSmall + 1));
  EXPECT_TRUE(failureOf(o).causeAs<ResponseTooLarge>());
}

// Both orders of the two limits: whichever runs out first, a server that took the connection
// gives a receive time-out and a listener that never accepts gives a connection time-out.
struct TimeoutCase {
  std::chrono::milliseconds connect, receive;
};
// The second pair is the telling one: the connection stands well before 200 ms, and the silence
// goes on to 500 ms. A connection limit that kept running after the connect would end the request
// at 200 ms with the wrong kind.
const TimeoutCase kTimeoutCases[] = {{10s, 300ms}, {200ms, 500ms}};

TEST_F(HttpClientTest, SilentServerFailsWithReceiveTimeout) {
  for (const auto& c : kTimeoutCases) {
    server.addFault({{"path", "/api/v1/version"}, {"mode", "hang"}});
    options->connectTimeout = c.connect;
    options->receiveTimeout = c.receive;
    const HttpException e = failureOf(client->newRequest("GET", "/api/v1/version"));
    EXPECT_EQ(e.kind, HttpFailureKind::receiveTimeout) << c.connect.count();
    EXPECT_FALSE(e.response.has_value());
  }
  // After a body went out, silence counts from the end of the upload.
  server.addFault({{"path", "/_test/ping"}, {"mode", "hang"}});
  RequestOptions post = client->newRequest("POST", "/_test/ping");
  post.body = QJsonObject{{"a", 1}};
  // The few bytes of this body go out long before 5 s are over, so the send limit plays no part
  // and the fixture's short receive limit, 500 ms from the last round, must end the request.
  post.sendTimeout = 5s;
  EXPECT_EQ(failureOf(post).kind, HttpFailureKind::receiveTimeout);
}

TEST_F(HttpClientTest, ReceiveTimeoutCountsSilenceNotTotalTime) {
  // A reply that starts after 150 ms is within a 600 ms silence limit.
  server.addFault({{"path", "/api/v1/version"}, {"mode", "delay"}, {"delay_ms", 150}});
  options->receiveTimeout = 600ms;
  EXPECT_EQ(runTask(client->request("GET", "/api/v1/version")).statusCode, 200);
}

TEST_F(HttpClientTest, ListenerThatNeverAcceptsFailsWithConnectionTimeout) {
  test::FullBacklogListener listener;
  options->baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(listener.port());
  // The connection limit is the short one in the first round and the receive limit in the second.
  // No connection comes about in either, so the kind must stay connectionTimeout even when the 300
  // ms of the receive limit run out first.
  for (const auto& c : {TimeoutCase{300ms, 20s}, TimeoutCase{10s, 300ms}}) {
    options->connectTimeout = c.connect;
    options->receiveTimeout = c.receive;
    const HttpException e = failureOf(client->newRequest("GET", "/api/v1/version"));
    EXPECT_EQ(e.kind, HttpFailureKind::connectionTimeout) << c.connect.count();
  }
}

TEST_F(HttpClientTest, ServerThatStopsReadingFailsAnUploadWithSendTimeout) {
  // Accepts and never reads: once the socket buffers are full the upload stalls.
  QTcpServer deaf;
  ASSERT_TRUE(deaf.listen(QHostAddress::LocalHost));
  std::vector<QTcpSocket*> held;
  QObject::connect(&deaf, &QTcpServer::pendingConnectionAvailable, [&] {
    while (QTcpSocket* s = deaf.nextPendingConnection()) {
      // A Qt socket reads into its own buffer whenever the event loop runs. Held to one byte, it
      // leaves the rest with the system, so the sender's side fills up and stalls.
      s->setReadBufferSize(1);
      held.push_back(s);
    }
  });
  options->baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(deaf.serverPort());
  RequestOptions o = client->newRequest("PUT", "/upload");
  // The body has to be larger than the socket buffers at both ends. One that fitted would count as
  // sent, and the test would then wait for an answer instead of for the upload.
  o.body = RequestBody::bytes(QByteArray(64 * 1024 * 1024, 'x'));
  o.sendTimeout = 400ms;
  const HttpException e = failureOf(o);
  EXPECT_EQ(e.kind, HttpFailureKind::sendTimeout) << e.what();
}

TEST_F(HttpClientTest, ReceiveProgressIsReported) {
  server.setRoute(QJsonObject{{"method", "GET"},
                              {"path", "/_test/http/blob"},
                              {"body_text", QString(5000, u'z')},
                              {"headers", QJsonObject{{"content-type", "application/octet-stream"}}}});
  RequestOptions o = client->newRequest("GET", "/_test/http/blob");
  o.responseType = ResponseType::bytes;
  qint64 received = 0, total = 0;
  // Each report overwrites the one before, so the checks below look at the last one: it must have
  // reached all 5000 bytes and know the same total.
  o.onReceiveProgress = [&](qint64 r, qint64 t) {
    received = r;
    total = t;
  };
  EXPECT_EQ(runTask(client->fetch(o)).bytes.size(), 5000);
  EXPECT_EQ(received, 5000);
  EXPECT_EQ(total, 5000);
}

TEST_F(HttpClientTest, PortNotListeningIsAConnectionError) {
  quint16 port = 0;
  {
    // Listening once makes the system pick a free port. The probe closes at the end of this scope,
    // so nothing listens on that number when the request goes out.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    port = probe.serverPort();
  }
  options->baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
  const HttpException e = failureOf(client->newRequest("GET", "/api/v1/version"));
  EXPECT_EQ(e.kind, HttpFailureKind::connectionError);
  EXPECT_EQ(e.message, "ConnectionRefusedError");
}

TEST_F(HttpClientTest, CancelTokenCancelsARequestInFlight) {
  server.addFault({{"path", "/api/v1/version"}, {"mode", "hang"}});
  RequestOptions o = client->newRequest("GET", "/api/v1/version");
  CancelSource source;
  o.cancelToken = source.token();
  // The timer fires in the event loop that runs while failureOf() waits, so the token is cancelled
  // with the request still unanswered.
  QTimer::singleShot(50, [&] { source.cancel(); });
  EXPECT_EQ(failureOf(o).kind, HttpFailureKind::cancel);
  // A cancelled token fails new requests before they go out.
  server.clearRequests();
  EXPECT_EQ(failureOf(o).kind, HttpFailureKind::cancel);
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpClientTest, CloseLetsRequestsInFlightCompleteUnlessForced) {
  server.addFault({{"path", "/api/v1/version"}, {"mode", "delay"}, {"delay_ms", 100}});
  // Started before the client is destroyed and delayed by 100 ms, so the answer can only come
  // after the client has gone. The 200 shows that the request does not depend on the client object
  // to finish.
  auto inFlight = client->request("GET", "/api/v1/version");
  client.reset();  // destroying the client closes it without forcing
  EXPECT_EQ(runTask(std::move(inFlight)).statusCode, 200);

  HttpClient second(options);
  server.addFault({{"path", "/api/v1/version"}, {"mode", "hang"}});
  server.clearRequests();
  auto hanging = second.request("GET", "/api/v1/version");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !server.requests().isEmpty(); }));  // in flight
  // A forced close ends the waiting request with kind cancel. A request made on the closed client
  // afterwards gets kind other instead, so a caller can tell work that was cut off from work that
  // was not accepted.
  second.close(true);
  try {
    runTask(std::move(hanging));
    ADD_FAILURE() << "forced close did not fail the request";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.kind, HttpFailureKind::cancel);
  }
  try {
    runTask(second.request("GET", "/api/v1/version"));
    ADD_FAILURE() << "closed client sent a request";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.kind, HttpFailureKind::other);
  }
}

TEST_F(HttpClientTest, SharedOptionsAreSeenByBothClients) {
  // Both clients hold the same BaseOptions object, not copies of it. The header is set after both
  // were built, and the second one must still send it.
  HttpClient retry(client->options());
  options->headers.set("X-Velk-Cli", "7");
  runTask(retry.request("GET", "/api/v1/version"));
  EXPECT_EQ(lastLogged().value("headers").toObject().value("x-velk-cli").toString(), "7");
}

TEST(HttpClientWire, HeaderNamesKeepTheirSpelling) {
  test::RawHttpServer raw(new QTcpServer,
                          "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: application/json\r\n\r\n{}");
  HttpClient client;
  RequestOptions o = client.newRequest("GET", QStringLiteral("http://127.0.0.1:%1/x").arg(raw.port()));
  o.headers.set("accept-language", "de-CH");
  o.headers.set("X-Velk-Account-Code", "42");
  runTask(client.fetch(o));
  ASSERT_EQ(raw.requests().size(), 1);
  // The raw server keeps the bytes as they came, so this sees the spelling on the wire. The line
  // breaks in the pattern tie the match to one whole header line.
  EXPECT_TRUE(raw.requests()[0].contains("\r\naccept-language: de-CH\r\n")) << raw.requests()[0].constData();
  EXPECT_TRUE(raw.requests()[0].contains("\r\nX-Velk-Account-Code: 42\r\n"));
}

TEST(HttpClientWire, BodiesWithoutALengthStopAtTheLimit) {
  // No Content-Length: only the bytes that arrive tell; the peer would send 4 MiB.
  constexpr qint64 kLimit = 1024 * 1024;
  // Without a length the body ends where the connection does, so the client cannot refuse it from
  // the headers and has to count. At four times the limit, the body crosses it long before its
  // end.
  test::RawHttpServer raw(new QTcpServer,
                          "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                          "Connection: close\r\n\r\n" +
                              QByteArray(4 * kLimit, 'x'));
  HttpClient client;
  for (const ResponseType type : {ResponseType::bytes, ResponseType::json, ResponseType::stream}) {
    RequestOptions o = client.newRequest("GET", QStringLiteral("http://127.0.0.1:%1/x").arg(raw.port()));
    o.responseType = type;
    o.maxResponseBytes = kLimit;
    // Brings both ways of reading to one shape, a failure and the bytes handed on. For bytes and
    // JSON the count is 0, because a failed fetch gives the caller no part of the body.
    const auto [failure, read] = [&]() -> std::pair<std::optional<HttpException>, qint64> {
      if (type == ResponseType::stream) return readStream(client, o);
      try {
        runTask(client.fetch(o));
      } catch (const HttpException& e) {
        return {e, 0};
      }
      return {std::nullopt, 0};
    }();
    ASSERT_TRUE(failure) << toString(type).toStdString();
    EXPECT_EQ(failure->kind, HttpFailureKind::other);
    ASSERT_TRUE(failure->causeAs<ResponseTooLarge>());
    EXPECT_EQ(failure->causeAs<ResponseTooLarge>()->limit, kLimit);
    EXPECT_NE(QString::fromUtf8(failure->what()).indexOf("over the limit"), -1) << failure->what();
    EXPECT_LE(read, kLimit);  // a stream hands on nothing past the limit
  }
}

// A connection that closes before the answer may have carried a request the server acted on: a
// POST or PATCH is then never sent again by the transport (the caller decides), while the
// idempotent methods may be.
TEST(HttpClientWire, ARequestThatChangesStateIsNotSentAgainWhenTheConnectionCloses) {
  test::RawHttpServer closing(new QTcpServer, {}, true);
  HttpClient client;
  for (const char* method : {"POST", "PATCH", "POST-empty"}) {
    SCOPED_TRACE(method);
    // The server's list grows over the three rounds, so each round counts from its own start. The
    // difference must be 1; a request sent again would make it 2.
    const qsizetype before = closing.requests().size();
    // "POST-empty" is only a label for a POST without a body. It shows that the rule goes by the
    // method and does not depend on there being a body.
    const bool empty = std::string_view(method) == "POST-empty";
    RequestOptions o =
        client.newRequest(empty ? "POST" : method, QStringLiteral("http://127.0.0.1:%1/x").arg(closing.port()));
    if (!empty) o.body = RequestBody::json(QJsonObject{{"text", "once"}});
    try {
      runTask(client.fetch(o));
      ADD_FAILURE() << "an unanswered request succeeded";
    } catch (const HttpException& e) {
      EXPECT_EQ(e.kind, HttpFailureKind::connectionError) << e.what();
    }
    EXPECT_EQ(closing.requests().size() - before, 1);
  }
}

TEST(HttpClientTls, VerifiesPeersAndTrustsTheOneExtraCertificate) {
  const auto cert = test::TestCertificate::make();
  test::RawHttpServer tls(
      cert.newServer(),
      "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nContent-Type: application/json\r\n\r\n{\"tls\":true}");
  const QString url = QStringLiteral("https://127.0.0.1:%1/x").arg(tls.port());
  {
    // This client must fail first: only then does the success of the second client, against the
    // same server, show that the added certificate made the difference.
    HttpClient untrusting;
    try {
      runTask(untrusting.request("GET", url));
      ADD_FAILURE() << "an unknown certificate was accepted";
    } catch (const HttpException& e) {
      EXPECT_EQ(e.kind, HttpFailureKind::connectionError);
    }
  }
  auto options = std::make_shared<BaseOptions>();
  options->extraTrustedCertificate = cert.certificate;
  HttpClient trusting(options);
  EXPECT_EQ(runTask(trusting.request("GET", url)).data.toObject().value("tls").toBool(), true);
}

TEST(HttpClientTeardown, RequestsEndedByTheirOwnersTeardownEndThroughTheirErrorPathsWhileTheOwnerIsWhole) {
  test::RawHttpServer silent(new QTcpServer, {});
  // Promises 100 bytes and sends 7, so a reader gets one chunk and then waits for the rest.
  test::RawHttpServer partial(new QTcpServer, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
  const auto url = [](const test::RawHttpServer& s) { return QStringLiteral("http://127.0.0.1:%1/x").arg(s.port()); };
  HttpClient client;
  HttpClient other;
  QStringList log;
  // The silent server keeps its requests over all cases, so each case compares with the count at
  // its own start.
  qsizetype silentBefore = 0;
  struct Case {
    const char* name;
    test::TeardownOwner::Work work;
    // Tells when the work has come to the point where the teardown shall strike: the server has
    // the request, or the first chunk is in the log.
    std::function<bool()> underWay;
    QStringList expected;
  };
  const Case cases[] = {
      {"a request not answered yet",
       [&]() -> QCoro::Task<QString> {
         co_await client.request("GET", url(silent));
         co_return QStringLiteral("answered");
       },
       [&] { return silent.requests().size() > silentBefore; },
       {"HttpFailureKind.cancel", "unwound"}},
      {"a stream body half read",
       [&]() -> QCoro::Task<QString> {
         RequestOptions o = client.newRequest("GET", url(partial));
         o.responseType = ResponseType::stream;
         const Response head = co_await client.fetch(o);
         log.append(QString::fromUtf8((co_await head.stream->read()).value_or("nothing")));
         // The teardown finds the coroutine waiting in this loop. The read must end by throwing;
         // if it ended as a finished body, the log would say "read to its end".
         while (co_await head.stream->read()) {
         }
         co_return QStringLiteral("read to its end");
       },
       [&] { return log.contains("partial"); },
       {"partial", "HttpFailureKind.cancel", "unwound"}},
      {"a second request its error path starts",
       [&]() -> QCoro::Task<QString> {
         // The teardown ends the first request, and the catch then starts another on a different
         // client. That one has to be ended by the same teardown, so the log shows one cancel
         // after "falls back".
         try {
           co_await client.request("GET", url(silent));
         } catch (const HttpException&) {
           log.append(QStringLiteral("falls back"));
         }
         co_await other.request("GET", url(silent));
         co_return QStringLiteral("answered");
       },
       [&] { return silent.requests().size() > silentBefore; },
       {"falls back", "HttpFailureKind.cancel", "unwound"}},
  };
  for (const Case& c : cases) {
    log.clear();
    silentBefore = silent.requests().size();
    auto owner = std::make_unique<test::TeardownOwner>(log);
    owner->start(c.work);
    ASSERT_TRUE(tarn::test::waitUntil(c.underWay)) << c.name;
    // One in each case: a stream counts until its body is done, although fetch() has returned, and
    // the third case has not yet started its second request.
    EXPECT_EQ(requestsInFlight(), 1) << c.name;
    owner.reset();
    // No turn of the event loop stands between the reset and this check, so the work must have
    // failed, logged and unwound before the owner's destructor returned.
    EXPECT_EQ(log, c.expected) << c.name;
    EXPECT_EQ(requestsInFlight(), 0) << c.name;
    // The connections the requests went out on go, and nothing the loop still holds reaches the
    // owner afterwards. (The second request of the third case may be withdrawn before it is
    // written; the other client may then keep the connection it opened for it, empty.)
    EXPECT_TRUE(tarn::test::waitUntil([&] {
      return silent.openConnectionsThatCarriedARequest() == 0 && partial.openConnectionsThatCarriedARequest() == 0;
    })) << c.name;
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

// A request ended in the same turn it was made never leaves: Qt would hand it to its network
// thread on the next turn all the same, and it would reach the server with no one waiting.
TEST(HttpClientTeardown, ARequestEndedInTheTurnItWasMadeNeverLeaves) {
  test::RawHttpServer silent(new QTcpServer, {});
  test::RawHttpServer answering(new QTcpServer,
                                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: application/json\r\n\r\n{}");
  const auto url = [](const test::RawHttpServer& s) { return QStringLiteral("http://127.0.0.1:%1/x").arg(s.port()); };
  HttpClient client;
  QStringList log;
  auto owner = std::make_unique<test::TeardownOwner>(log);
  owner->start([&]() -> QCoro::Task<QString> {
    co_await client.request("GET", url(silent));
    co_return QStringLiteral("answered");
  });
  owner.reset();
  EXPECT_EQ(log, (QStringList{"HttpFailureKind.cancel", "unwound"}));
  // The client's network thread takes its requests in order: once a later one is answered, the
  // first would have been on its way.
  EXPECT_EQ(runTask(client.request("GET", url(answering))).statusCode, 200);
  QCoreApplication::processEvents();
  // The request and the connection are checked apart, because a connection opened and left empty
  // would not show among the requests.
  EXPECT_TRUE(silent.requests().isEmpty());
  EXPECT_EQ(silent.openConnections(), 0);
}

// Error handlers of a queued interceptor take their turns within the teardown: the one queued
// behind another that waits on a request of its own runs there too, not on a later turn.
TEST(HttpClientTeardown, AnErrorHandlerQueuedBehindAnotherRunsWithinTheTeardown) {
  test::RawHttpServer silent(new QTcpServer, {});
  const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(silent.port());
  // Declared before the client whose interceptor refers to it, so it is destroyed after that
  // client.
  HttpClient retry;
  HttpClient client;
  // One at a time, each handler tries once more on another client, as a token refresh does.
  client.addInterceptor(std::make_shared<FunctionInterceptor>(
      FunctionInterceptor::RequestFn{}, FunctionInterceptor::ResponseFn{},
      [&](HttpException error) -> QCoro::Task<ErrorAction> {
        // The second try fails as well and its error is dropped; the work gets the first error,
        // passed on below.
        try {
          co_await retry.request("GET", url);
        } catch (const HttpException&) {
        }
        co_return ErrorAction::next(std::move(error));
      },
      /*queued=*/true));
  QStringList log;
  auto owner = std::make_unique<test::TeardownOwner>(log);
  // Both works fail in one teardown, but the queue lets in one error handler at a time. The first
  // handler's own request has to be ended before the second handler can start, and that second
  // request has to be ended too.
  for (int i = 0; i < 2; ++i) {
    owner->start([&]() -> QCoro::Task<QString> {
      co_await client.request("GET", url);
      co_return QStringLiteral("answered");
    });
  }
  ASSERT_TRUE(tarn::test::waitUntil([&] { return silent.requests().size() == 2; }));
  owner.reset();
  // The pairs stand one after the other: the first work has unwound before the second one logs its
  // cancel.
  const QStringList expected{"HttpFailureKind.cancel", "unwound", "HttpFailureKind.cancel", "unwound"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(requestsInFlight(), 0);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(log, expected);
}

// Two owners on one thread, each with a client of its own: one's teardown ends only its own
// client's requests (a second one its error path starts on that client too), and the other's go on
// until its own teardown.
TEST(HttpClientTeardown, OneOwnersTeardownEndsOnlyItsOwnClientsRequestsWhileTheOtherOwnersGoOn) {
  test::RawHttpServer mineServer(new QTcpServer, {});
  test::RawHttpServer theirServer(new QTcpServer, {});
  const auto url = [](const test::RawHttpServer& s) { return QStringLiteral("http://127.0.0.1:%1/x").arg(s.port()); };
  auto mine = std::make_unique<HttpClient>();
  auto theirs = std::make_unique<HttpClient>();
  QStringList myLog;
  QStringList theirLog;
  // Naming a client ties the owner's teardown to that client's requests. The owners above are made
  // without one, and their teardown ends requests of more than one client.
  auto me = std::make_unique<test::TeardownOwner>(myLog, mine.get());
  auto them = std::make_unique<test::TeardownOwner>(theirLog, theirs.get());
  me->start([&]() -> QCoro::Task<QString> {
    try {
      co_await mine->request("GET", url(mineServer));
    } catch (const HttpException&) {
      myLog.append(QStringLiteral("falls back"));
    }
    // Starts during the teardown, on the client being torn down, and must end there too. The first
    // cancel was caught above, so the one in myLog comes from this request.
    co_await mine->request("GET", url(mineServer));
    co_return QStringLiteral("answered");
  });
  them->start([&]() -> QCoro::Task<QString> {
    co_await theirs->request("GET", url(theirServer));
    co_return QStringLiteral("answered");
  });
  ASSERT_TRUE(
      tarn::test::waitUntil([&] { return mineServer.requests().size() == 1 && theirServer.requests().size() == 1; }));
  EXPECT_EQ(requestsInFlight(), 2);

  // An owner's teardown takes its client with it.
  me.reset();
  // The client goes after its owner, because the work still uses it while it unwinds.
  mine.reset();
  EXPECT_EQ(myLog, (QStringList{"falls back", "HttpFailureKind.cancel", "unwound"}));
  EXPECT_TRUE(theirLog.isEmpty());
  EXPECT_EQ(requestsInFlight(), 1);
  EXPECT_TRUE(tarn::test::waitUntil([&] { return mineServer.openConnections() == 0; }));
  // The other owner's connection is still open, so ending one client's requests has not closed a
  // connection of the other.
  EXPECT_EQ(theirServer.openConnections(), 1);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(theirLog.isEmpty());

  them.reset();
  theirs.reset();
  EXPECT_EQ(theirLog, (QStringList{"HttpFailureKind.cancel", "unwound"}));
  EXPECT_EQ(requestsInFlight(), 0);
  EXPECT_TRUE(tarn::test::waitUntil([&] { return theirServer.openConnections() == 0; }));
}

}  // namespace
}  // namespace tarn::platform
