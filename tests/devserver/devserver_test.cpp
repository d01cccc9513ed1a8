/*
 * Drives a development server over HTTP and a WebSocket and checks what comes back. Each test
 * starts its own DevServerProcess, so routes, faults and logs set up in one test cannot reach
 * another. Control calls such as setRoute and addFault change the server first, then plain() sends
 * a request and returns status and body together. Routes that need a user take the token from
 * signIn(), while the version and ping routes are called without one. Socket steps wait for a
 * condition, because frames arrive through the event loop.
 */
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtWebSockets/QWebSocket>

#include <gtest/gtest.h>

#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

using tarn::test::DevServerProcess;

namespace {

// A reply that is not a JSON object gives an empty object, so a lookup in it yields an undefined
// value and the expectation fails without a crash.
QJsonObject body(const DevServerProcess::Plain& r) { return QJsonDocument::fromJson(r.body).object(); }

}  // namespace

TEST(DevServer, ServesVersionAndFixtureRoutes) {
  DevServerProcess server;
  const auto version = server.plain("GET", "/api/v1/version");
  EXPECT_EQ(version.status, 200);
  EXPECT_FALSE(body(version).value("version").toString().isEmpty());
  EXPECT_EQ(server.plain("GET", "/_test/ping").status, 200);
  // The token is sent so that the 404 speaks of the route and not of a missing sign-in.
  const auto missing = server.plain("GET", "/api/v1/nothing-here", {}, server.signIn());
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(body(missing).value("code").toString(), "VELK-ROUTE-NOT-FOUND");
}

TEST(DevServer, ControlRoutesReplaceAndCaptureParameters) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  // ":id" stands for exactly one path segment: "abc" matches and gets 201, while "abc/more" has
  // one segment too many and gets 404.
  server.setRoute({{"method", "GET"}, {"path", "/api/v1/rooms/:id"}, {"status", 201}, {"body", QJsonObject{{"x", 1}}}});
  const auto r = server.plain("GET", "/api/v1/rooms/abc", {}, token);
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(body(r).value("x").toInt(), 1);
  EXPECT_EQ(server.plain("GET", "/api/v1/rooms/abc/more", {}, token).status, 404);
  // Same method and pattern as before, so this answer has to replace the first one. With body_text
  // the reply is the bare text, not JSON.
  server.setRoute({{"method", "GET"}, {"path", "/api/v1/rooms/:id"}, {"status", 200}, {"body_text", "plain"}});
  EXPECT_EQ(server.plain("GET", "/api/v1/rooms/abc", {}, token).body, "plain");
}

TEST(DevServer, FaultsFailThenRecover) {
  DevServerProcess server;
  // The count is used up by matching requests: the first two get 503, and the third reaches the
  // normal route again.
  server.addFault({{"path", "/api/v1/version"}, {"mode", "fail"}, {"status", 503}, {"count", 2}});
  EXPECT_EQ(server.plain("GET", "/api/v1/version").status, 503);
  EXPECT_EQ(server.plain("GET", "/api/v1/version").status, 503);
  EXPECT_EQ(server.plain("GET", "/api/v1/version").status, 200);
}

TEST(DevServer, DropClosesTheConnectionWithoutAnAnswer) {
  DevServerProcess server;
  // The network layer resends once on a dropped connection, so both tries are dropped.
  server.addFault({{"path", "/_test/ping"}, {"mode", "drop"}, {"count", 2}});
  // Status 0 means that no HTTP answer came. This one call uses up both drops through the resend,
  // which is why the next call gets its 200.
  EXPECT_EQ(server.plain("POST", "/_test/ping").status, 0);
  EXPECT_EQ(server.plain("POST", "/_test/ping").status, 200);
}

TEST(DevServer, LogsRequestsWithHeadersAndBodies) {
  DevServerProcess server;
  server.plain("POST", "/_test/ping", R"({"hello":"world"})");
  const QJsonArray log = server.requests();
  // Exactly one entry also means that starting the server and reading the log leave no entries of
  // their own. It is an ASSERT because first() needs a non-empty array.
  ASSERT_EQ(log.size(), 1);
  const QJsonObject entry = log.first().toObject();
  EXPECT_EQ(entry.value("method").toString(), "POST");
  EXPECT_EQ(entry.value("path").toString(), "/_test/ping");
  // Header names are looked up in lower case. The test passes no content type itself, so this is
  // the one plain() sends with a body.
  EXPECT_EQ(entry.value("headers").toObject().value("content-type").toString(), "application/json");
  EXPECT_EQ(entry.value("body_text").toString(), R"({"hello":"world"})");
  server.clearRequests();
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST(DevServer, EventSocketRecordsAndReceivesFrames) {
  DevServerProcess server;
  QWebSocket socket;
  QString received;
  QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& t) { received = t; });
  // Only the scheme changes; host and port stay those of the running server.
  QUrl url(server.baseUrl().replace("http://", "ws://") + "/api/v1/events");
  socket.open(url);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
  socket.sendTextMessage(R"({"op":"subscribe"})");
  // The recorded frame shows that the server has this socket under the path, so the frame sent
  // next has a receiver.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return server.frames("/api/v1/events").size() == 1; }));
  server.sendFrame("/api/v1/events", R"({"op":"event"})");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !received.isEmpty(); }));
  EXPECT_EQ(received, R"({"op":"event"})");
}

// The demo colleagues' pictures are real small images (initials on a colour), not one pixel.
TEST(DevServer, ServesTheFixturesAvatarPictures) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  const auto picture = server.plain("GET", QStringLiteral("/api/v1/users/u-ines/avatar"), {}, token);
  ASSERT_EQ(picture.status, 200);
  // The hex escape ends before "P", which is no hex digit, so the literal is the byte 0x89
  // followed by "PNG".
  EXPECT_TRUE(picture.body.startsWith("\x89PNG"));
  // A PNG's IHDR holds the width and height (big-endian) at bytes 16 and 20.
  ASSERT_GT(picture.body.size(), 24);
  // Each byte goes through uchar first, since a signed char of 0x80 or more would spread its sign
  // over the upper bits. The bytes 00 00 00 60 give 0x60, which is 96.
  const auto be32 = [&](int at) {
    return (quint32(uchar(picture.body[at])) << 24) | (quint32(uchar(picture.body[at + 1])) << 16) |
           (quint32(uchar(picture.body[at + 2])) << 8) | quint32(uchar(picture.body[at + 3]));
  };
  EXPECT_EQ(be32(16), 96u);
  EXPECT_EQ(be32(20), 96u);
}

TEST(DevServer, TheExecutiveUpdateNeedsIfMatchKeepsNullKeysAndRefusesWrongKinds) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  const QList<QPair<QByteArray, QByteArray>> any{{"If-Match", "*"}};
  const QString path = QStringLiteral("/api/v1/me/executive");
  // The body is valid and the token is there, so the missing If-Match alone causes the 428.
  EXPECT_EQ(server.plain("PATCH", path, R"({"screening":"all"})", token).status, 428);
  const auto set = server.plain("PATCH", path, R"({"screening":"all","private_callers":["+4420"]})", token, any);
  ASSERT_EQ(set.status, 200);
  // Nulls leave both values as they were.
  const auto kept = server.plain("PATCH", path, R"({"screening":null,"private_callers":null})", token, any);
  ASSERT_EQ(kept.status, 200);
  EXPECT_EQ(body(kept).value("screening").toString(), "all");
  EXPECT_EQ(body(kept).value("private_callers").toArray().size(), 1);
  // A value of the wrong JSON type is a 400, also inside the array, whereas a string that is just
  // not a known choice is a 422 below.
  for (const QByteArray& bad : {QByteArray(R"({"screening":3})"), QByteArray(R"({"private_callers":"+44"})"),
                                QByteArray(R"({"private_callers":[1]})")})
    EXPECT_EQ(server.plain("PATCH", path, bad, token, any).status, 400) << bad.constData();
  EXPECT_EQ(server.plain("PATCH", path, R"({"screening":"sometimes"})", token, any).status, 422);
}
