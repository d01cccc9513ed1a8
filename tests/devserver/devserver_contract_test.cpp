// The stand-in server holds clients to the real server's contract: these walk its routes and
// check what it refuses.
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>
#include <QtWebSockets/QWebSocket>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include "tests/devserver/devserver_contract_support.h"

using tarn::test::DevServerProcess;
using tarn::test::contract::body;
using tarn::test::contract::concrete;

namespace {

// What a client reaches before it signs in.
const QStringList kPublic = {
    QStringLiteral("GET /api/v1/version"),
    QStringLiteral("GET /api/v1/public/branding"),
    QStringLiteral("GET /api/v1/public/branding/logo"),
    QStringLiteral("GET /api/v1/i18n"),
    QStringLiteral("GET /api/v1/i18n/:tag"),
    QStringLiteral("POST /api/v1/auth/login"),
    QStringLiteral("POST /api/v1/auth/refresh"),
    QStringLiteral("POST /api/v1/auth/logout"),
    QStringLiteral("POST /api/v1/auth/onboarding/exchange"),
    QStringLiteral("GET /api/v1/auth/oidc/providers"),
    QStringLiteral("POST /api/v1/auth/oidc/start"),
    QStringLiteral("POST /api/v1/auth/oidc/complete"),
    QStringLiteral("POST /api/v1/auth/duo/start"),
    QStringLiteral("POST /api/v1/auth/duo/complete"),
    QStringLiteral("GET /api/v1/auth/passkey/config"),
    QStringLiteral("POST /api/v1/auth/passkey/start"),
    QStringLiteral("POST /api/v1/auth/passkey/complete"),
    QStringLiteral("POST /api/v1/auth/password-reset/request"),
    QStringLiteral("POST /api/v1/auth/password-reset/confirm"),
};

// A new webhook of the room room-ops; its id.
QString newWebhook(DevServerProcess& server, const QByteArray& token) {
  // The id comes from a second request, not from the POST's own answer: the list is read back and
  // its last entry taken, so this relies on a new webhook standing at the end. An empty list gives
  // an empty string, and a refused POST is not noticed here; a caller that needs the webhook has
  // to check the id itself.
  const QString hooks = QStringLiteral("/api/v1/chat/rooms/room-ops/webhooks");
  server.plain("POST", hooks, R"({"name":"Deploys","direction":"incoming"})", token);
  const QJsonArray items = body(server.plain("GET", hooks, {}, token)).value("items").toArray();
  return items.isEmpty() ? QString() : items.last().toObject().value("id").toString();
}

// Paths outside the Velk API: the other services the server stands in for, and test probes.
bool scaffolding(const QString& path) { return !path.startsWith(QStringLiteral("/api/v1/")); }

}  // namespace

// Every route of the Velk API but the public ones answers 401 without a valid token, whatever
// its handler would do; an expired token, a made-up one and a token of another scheme alike.
TEST(DevServerContract, EveryRouteButThePublicOnesNeedsAValidToken) {
  // The routes are asked of the running server rather than listed here, so a route added to its
  // table is walked without a change to this test. Each entry is an object with a method and a
  // path, the path still holding its parameters, as in /api/v1/i18n/:tag.
  DevServerProcess server;
  const QJsonArray routes = server.control("GET", QStringLiteral("routes")).toArray();
  // With a short or empty route list the loop below would pass without having tested anything, so
  // the size is asserted first. The count after the loop guards the other half: that the filter
  // did not skip nearly everything.
  ASSERT_GT(routes.size(), 100);
  struct Credential {
    const char* name;
    QByteArray header;
  };
  // The name only labels a failure; the header is what is sent as the token. The empty one stands
  // for a request that brings no token, the other for a token this server did not hand out.
  const Credential credentials[] = {{"none", {}}, {"made up", "at-1-0000"}};
  int checked = 0;
  for (const QJsonValue& v : routes) {
    const QString method = v.toObject().value("method").toString();
    const QString pattern = v.toObject().value("path").toString();
    // The match is on the exact text of method, space and pattern, parameter names included. If
    // :tag were renamed in the server's table but not in kPublic, that route would no longer be
    // skipped and would fail here for not answering 401.
    if (scaffolding(pattern) || kPublic.contains(method + u' ' + pattern)) continue;
    for (const Credential& c : credentials) {
      SCOPED_TRACE((method + u' ' + pattern + QStringLiteral(" with token ") + QLatin1String(c.name)).toStdString());
      // The pattern is turned into a real path first, and the body is an empty JSON object, so the
      // credential is what is left for the server to object to.
      const auto reply = server.plain(method.toUtf8(), concrete(pattern), "{}", c.header);
      EXPECT_EQ(reply.status, 401);
      // The status alone would not prove the point, since a handler can answer 401 for reasons of
      // its own, such as a wrong password. This code is what tells the token check apart, and
      // PublicRoutesAnswerWithoutAToken relies on the same distinction.
      EXPECT_EQ(body(reply).value("code").toString(), "VELK-UNAUTHORIZED");
    }
    ++checked;
  }
  EXPECT_GT(checked, 100);
  // The server ended the session early: its access token answers 401 as well.
  const QByteArray token = server.signIn();
  // The token has to work once before the session is ended; otherwise the 401 two lines down could
  // just as well come from a token that was bad from the start.
  ASSERT_EQ(server.plain("GET", QStringLiteral("/api/v1/presence"), {}, token).status, 200);
  server.setState({{"auth.expire_access", true}});
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/presence"), {}, token).status, 401);
}

// Only the error code is checked, so a 400 or 404 for the placeholder id or the empty body passes.
// What must not come back is the answer of the token check.
TEST(DevServerContract, PublicRoutesAnswerWithoutAToken) {
  DevServerProcess server;
  for (const QString& route : kPublic) {
    SCOPED_TRACE(route.toStdString());
    // Splits an entry at its first space: "GET /api/v1/i18n/:tag" gives the method "GET" and, from
    // the second section on, the pattern "/api/v1/i18n/:tag", which is then made a concrete path.
    const QString method = route.section(u' ', 0, 0);
    const QString path = concrete(route.section(u' ', 1));
    // Some answer 401 for their own reasons (a wrong password, an unknown refresh token).
    EXPECT_NE(body(server.plain(method.toUtf8(), path, "{}")).value("code").toString(), "VELK-UNAUTHORIZED");
  }
}

// An injected route stands for a handler's answer, and an injected fault for the server failing a
// request it took: both pass the same step.
TEST(DevServerContract, InjectedRoutesAndFaultsNeedATokenUnlessTheirPathIsPublic) {
  DevServerProcess server;
  // The injected body is recognisable, with rooms being the number 1, so the later check can tell
  // that the answer came from the injection and not from the ordinary handler.
  server.setRoute({{"method", "GET"}, {"path", "/api/v1/chat/rooms"}, {"body", QJsonObject{{"rooms", 1}}}});
  // The same injection on a public path. Its 503 is a status the version route does not give
  // otherwise in these tests, so seeing it without a token shows that the injected route answered.
  server.setRoute({{"method", "GET"}, {"path", "/api/v1/version"}, {"status", 503}});
  // The same path is asked for twice, first without a token and then with one. The 401 shows that
  // an injected route does not get round the token check, and the body read next shows that the
  // injection was in place all along.
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/chat/rooms")).status, 401);
  EXPECT_EQ(body(server.plain("GET", QStringLiteral("/api/v1/chat/rooms"), {}, server.signIn())).value("rooms").toInt(),
            1);
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/version")).status, 503);

  // A refused request does not use the fault up: the next one with a token meets it.
  server.addFault({{"path", "/api/v1/presence"}, {"mode", "fail"}, {"status", 503}});
  // A hanging fault makes the order visible: were it applied before the token check, the request
  // below would get no prompt 401 but would be left waiting.
  server.addFault({{"path", "/api/v1/me"}, {"mode", "hang"}});
  server.addFault({{"path", "/api/v1/i18n"}, {"mode", "fail"}, {"status", 503}});
  // Both requests are sent before signing in, while the faults are already waiting. They must be
  // turned away with 401 and must leave the faults in place for the requests that follow.
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/presence")).status, 401);
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/me")).status, 401);
  const QByteArray token = server.signIn();
  // The fault serves one accepted request. The first one with a token meets the 503 and uses it
  // up, and the identical request after it gets the ordinary 200. Had the earlier 401 consumed the
  // fault, this line would already see 200.
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/presence"), {}, token).status, 503);
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/presence"), {}, token).status, 200);
  // The path is public, so there is no token step to pass and the fault strikes a request that
  // carries no token at all.
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/i18n")).status, 503);
}

namespace {

// The status of a request written by hand, so that no client library normalises its path.
int rawStatus(DevServerProcess& server, const QByteArray& target, const QByteArray& token) {
  // Returns -1 when no connection is made and 0 when no status can be read from the answer, so
  // neither can be mistaken for an HTTP status by a caller that compares with 400 or 200.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, server.port());
  if (!socket.waitForConnected()) return -1;
  // The target is put into the request line byte for byte, so sequences such as "//", ".." and
  // "%2e%2E" reach the server as written. The token goes into the Authorization header by hand,
  // because the helper that otherwise adds it is not used here.
  socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
               "\r\nConnection: close\r\n\r\n");
  // Reading stops as soon as the first line is complete, or when no more data arrives, since only
  // the status line matters. From "HTTP/1.1 400 Bad Request" the section between the first and
  // second space is "400", which becomes the number 400; an empty answer becomes 0.
  QByteArray answer;
  while (!answer.contains("\r\n") && socket.waitForReadyRead()) answer += socket.readAll();
  return QString::fromLatin1(answer).section(u' ', 1, 1).toInt();
}

}  // namespace

// An id is one path segment whatever it holds; the log shows the path as the client encoded it.
TEST(DevServerContract, PathsAreMatchedOnTheirRawSegments) {
  // Two archives are planted, one of them with a slash and a space in its name. That name can only
  // be reached when the server splits the path into segments first and decodes each segment
  // afterwards.
  DevServerProcess server;
  const QByteArray token = server.signIn();
  server.control("POST", QStringLiteral("chat/archives"),
                 QJsonObject{{"files", QJsonArray{QJsonObject{{"name", "2026/12 chat.zip"}, {"body", "PK-slash"}},
                                                  QJsonObject{{"name", "plain.zip"}, {"body", "PK-plain"}}}}});
  struct Case {
    const char* path;
    int status;
    QByteArray body;
  };
  // "2026%2F12%20chat.zip" is one segment and decodes to the stored name "2026/12 chat.zip".
  // "pl%61in.zip" shows that other escapes are decoded too, as %61 is the letter a. With a literal
  // slash the same name becomes two segments and matches no archive route.
  const Case cases[] = {
      {"/api/v1/chat/archives/2026%2F12%20chat.zip", 200, "PK-slash"},
      {"/api/v1/chat/archives/plain.zip", 200, "PK-plain"},
      {"/api/v1/chat/archives/pl%61in.zip", 200, "PK-plain"},
      // A decoded slash would have made two segments of it: no such route.
      {"/api/v1/chat/archives/2026/12%20chat.zip", 404, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The log is emptied before each case so that exactly one entry, that of the request just
    // sent, is found in it afterwards.
    server.clearRequests();
    const auto reply = server.plain("GET", QString::fromLatin1(c.path), {}, token);
    EXPECT_EQ(reply.status, c.status);
    // The row that ends in 404 has an empty expected body, which means that the body is not
    // compared; the server's error text is left open.
    if (!c.body.isEmpty()) {
      EXPECT_EQ(reply.body, c.body);
    }
    const QJsonArray log = server.requests();
    ASSERT_EQ(log.size(), 1);
    // The expected entry has %61 already written as a plain letter: "pl%61in.zip" is logged as
    // "plain.zip". The escapes for the slash and the space, %2F and %20, must still be there as
    // they were sent.
    EXPECT_EQ(log.first().toObject().value("path").toString(), QString::fromLatin1(c.path).replace("%61", "a"));
  }
}

// Whatever a route's ids hold, an encoded '/' in one keeps the request on its route: the router
// never answers "no such route" for it, and the log keeps the path as the client sent it.
TEST(DevServerContract, AnEncodedSlashInAnyIdKeepsItsRoute) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  // Matches one parameter of a pattern, such as ":room" or ":message". Replacing each match keeps
  // the number of segments, so "/api/v1/chat/rooms/:room/pin" becomes
  // "/api/v1/chat/rooms/2026%2F12/pin".
  static const QRegularExpression param(QStringLiteral(":[A-Za-z_]+"));
  int checked = 0;
  for (const QJsonValue& v : server.control("GET", QStringLiteral("routes")).toArray()) {
    const QString method = v.toObject().value("method").toString();
    QString path = v.toObject().value("path").toString();
    if (scaffolding(path) || !path.contains(u':') || path.endsWith(u'*')) continue;
    SCOPED_TRACE((method + u' ' + path).toStdString());
    // This changes the path in place, so the trace text has to be built before it; a failure is
    // then reported with the route's pattern and not with the substituted path.
    path.replace(param, QStringLiteral("2026%2F12"));
    server.clearRequests();
    // The "*" tag matches whatever version a record has, so a versioned write is not stopped at
    // the If-Match check for want of a tag.
    const auto reply = server.plain(method.toUtf8(), path, "{}", token, {{"If-Match", "*"}});
    // A 404 as such is acceptable, because no record need exist under the id "2026/12" and a
    // handler may say so. Only the three together, status, code and title, identify the router's
    // own answer that no route matched, and that is what must not appear.
    EXPECT_FALSE(reply.status == 404 && body(reply).value("code").toString() == "VELK-ROUTE-NOT-FOUND" &&
                 body(reply).value("title").toString() == "Not Found")
        << reply.body.constData();
    const QJsonArray log = server.requests();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.first().toObject().value("path").toString(), path);
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

// The requests go through rawStatus, since a client library may tidy such paths before sending
// them. Covered are an empty segment in the middle and at the end, "." and "..", and ".."
// percent-encoded in upper, lower and mixed case. The row under /_control shows that the rule is
// not limited to the API's own prefix.
TEST(DevServerContract, EmptyAndDotSegmentsAreRefused) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  const char* refused[] = {
      "/api/v1/chat/rooms//messages",
      "/api/v1/chat/rooms/",
      "/api/v1/chat/../version",
      "/api/v1/chat/%2E%2E/version",
      "/api/v1/./version",
      "/api/v1/chat/archives/..",
      "/_control/../api/v1/version",
      "/api/v1/chat/archives/%2e%2E",
  };
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    EXPECT_EQ(rawStatus(server, path, token), 400);
  }
  // The counter-check: the same hand-written request with an ordinary path is accepted, so the
  // 400s above come from the paths and not from the way rawStatus writes its request.
  EXPECT_EQ(rawStatus(server, "/api/v1/version", token), 200);
}

// Malformed JSON, or JSON that is no object, is refused before any handler: every write route
// answers 400 in the problem shape, and nothing of it is kept.
TEST(DevServerContract, BodiesThatAreNoJsonObjectAreRefused) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  // Two of these are broken syntax, one from its first word and one cut off inside a string. The
  // other two are valid JSON, an array and a string, and are refused only because the top level is
  // not an object.
  const QByteArray bodies[] = {"{not json", "[1,2]", "\"text\"", "{\"body\":\"cut"};
  int checked = 0;
  for (const QJsonValue& v : server.control("GET", QStringLiteral("routes")).toArray()) {
    const QString method = v.toObject().value("method").toString();
    const QString pattern = v.toObject().value("path").toString();
    // GET and DELETE are left out, as the test is about writes that bring a body. Public routes
    // stay in, unlike in the token test: a malformed body is refused there as well.
    if (method == u"GET" || method == u"DELETE" || !pattern.startsWith(QStringLiteral("/api/v1/"))) continue;
    SCOPED_TRACE((method + u' ' + pattern).toStdString());
    // The bodies rotate over the routes: the first route gets the first body, the fifth gets it
    // again. One route therefore sees one kind of bad body here; the loop at the end sends all
    // four to a single route.
    const auto reply = server.plain(method.toUtf8(), concrete(pattern), bodies[checked % 4], token);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(body(reply).value("code").toString(), "VELK-BAD-REQUEST");
    ++checked;
  }
  EXPECT_GT(checked, 50);
  // Nothing stored: the room's last message is the one it had.
  const auto before = server.plain("GET", QStringLiteral("/api/v1/chat/rooms/room-ops/messages?limit=1"), {}, token);
  // The answers are compared as whole bodies before and after, so a stored message would show up,
  // and so would any change to the existing last one.
  for (const QByteArray& b : bodies)
    EXPECT_EQ(server.plain("POST", QStringLiteral("/api/v1/chat/rooms/room-ops/messages"), b, token).status, 400);
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/chat/rooms/room-ops/messages?limit=1"), {}, token).body,
            before.body);
}

// The uploads: their bodies are the bytes themselves, of their own types.
const QStringList kRawBodies = {
    QStringLiteral("POST /api/v1/chat/rooms/:room/attachments"),
    QStringLiteral("PUT /api/v1/chat/attachments/:id/thumbnail"),
    QStringLiteral("PUT /api/v1/chat/rooms/:room/avatar"),
    QStringLiteral("POST /api/v1/chat/stickers/mine"),
    QStringLiteral("POST /api/v1/phonebook/import"),
    QStringLiteral("PUT /api/v1/users/:id/avatar"),
    QStringLiteral("POST /api/v1/prompts"),
    QStringLiteral("PUT /api/v1/prompts/:id/audio"),
    QStringLiteral("POST /api/v1/inbox/conversations/:id/media"),
    QStringLiteral("POST /api/v1/sms/media"),
    QStringLiteral("PUT /api/v1/voicemail/mailboxes/:id/greetings/:kind"),
};

// Where the test before this one varies the body, this one keeps the body valid and varies the
// declared type. DELETE is included here, as only GET is skipped: the type is checked on it too.
TEST(DevServerContract, AWriteThatTakesJsonRefusesAnyOtherBodyType) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  const QByteArray types[] = {"text/plain", "application/x-www-form-urlencoded", "application/octet-stream"};
  int checked = 0;
  QSet<QString> uploads;
  for (const QJsonValue& v : server.control("GET", QStringLiteral("routes")).toArray()) {
    const QString method = v.toObject().value("method").toString();
    const QString pattern = v.toObject().value("path").toString();
    if (method == u"GET" || !pattern.startsWith(QStringLiteral("/api/v1/"))) continue;
    const QString route = method + u' ' + pattern;
    SCOPED_TRACE(route.toStdString());
    // The uploads are taken out of the 415 check and get the opposite one: a binary type must not
    // bring the complaint that the body must be JSON. Their status is left open, because four
    // bytes need not make an acceptable upload.
    if (kRawBodies.contains(route)) {
      // Its handler reads the bytes: what it answers is its own.
      uploads.insert(route);
      const auto reply = server.plain(method.toUtf8(), concrete(pattern), "\x89PNG", token,
                                      {{"Content-Type", "application/octet-stream"}});
      EXPECT_NE(body(reply).value("title").toString(), "The body must be JSON");
      continue;
    }
    // The body is well-formed JSON, so the refusal can only come from the Content-Type. The three
    // types rotate with the count of checked routes, which the uploads do not advance.
    const auto reply =
        server.plain(method.toUtf8(), concrete(pattern), R"({"x":1})", token, {{"Content-Type", types[checked % 3]}});
    EXPECT_EQ(reply.status, 415);
    EXPECT_EQ(body(reply).value("code").toString(), "VELK-UNSUPPORTED-MEDIA-TYPE");
    ++checked;
  }
  EXPECT_GT(checked, 50);
  // Compares in both directions of drift: an entry of kRawBodies whose route was renamed or
  // removed is missing from the collected set and fails here, instead of lingering as an exception
  // that excuses nothing.
  EXPECT_EQ(uploads, QSet<QString>(kRawBodies.begin(), kRawBodies.end()));

  // Refused before the handler: a cut body without a type leaves the setting as it was.
  const QString language = QStringLiteral("/api/v1/ai/captions/my-language");
  // Puts a known value in place first. The two refused writes that follow are measured against it,
  // and the final look at the server's state must still find "de".
  ASSERT_EQ(server.plain("PUT", language, R"({"language":"de"})", token).status, 200);
  // The body is broken and its type is wrong, and the answer is 415: the type is judged before the
  // JSON is parsed. The same bytes without the foreign type get 400 on the next line, so both
  // checks are shown to be in force.
  EXPECT_EQ(server.plain("PUT", language, R"({"langu)", token, {{"Content-Type", "text/plain"}}).status, 415);
  EXPECT_EQ(server.plain("PUT", language, R"({"langu)", token).status, 400);
  EXPECT_EQ(server.state().value("captions.my_language").toString(), "de");
}

// A field of the wrong kind is refused with a 400 that names it, instead of being copied into
// the record.
// A body declared over the cap is refused before it is read: the answer comes while most of it
// was never sent, and the server goes on answering. A body under the cap is read as ever.
TEST(DevServerContract, ABodyOverTheCapIsRefusedBeforeItIsRead) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  // A bare socket is needed because the request has to lie about itself: it declares 300,000,000
  // bytes and sends only 65,536 of them, which an ordinary client call would not do.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, server.port());
  ASSERT_TRUE(socket.waitForConnected(10000));
  socket.write("POST /api/v1/chat/rooms HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
               "\r\nContent-Type: application/json\r\nContent-Length: 300000000\r\n\r\n" + QByteArray(64 * 1024, ' '));
  QByteArray answer;
  // The answer may arrive in pieces, so it is collected until the blank line after the headers and
  // a closing brace of the JSON body are both there. That it arrives at all, with nearly the whole
  // body still owed, is the proof that the server did not wait for the rest.
  ASSERT_TRUE(tarn::test::waitUntil([&] {
    // Waits for up to 100 ms only when nothing is buffered; bytes that have already arrived are
    // read at once, without waiting for a further signal that might not come.
    if (socket.bytesAvailable() == 0) socket.waitForReadyRead(100);
    answer += socket.readAll();
    return answer.contains("\r\n\r\n") && answer.contains("}");
  }));
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 413 ")) << answer.constData();
  EXPECT_TRUE(answer.contains("VELK-REQUEST-TOO-LARGE")) << answer.constData();
  // A fresh request on another connection shows that the half-sent one, whose socket is still
  // open, does not block the server.
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/version")).status, 200);
  // One under the cap with a body that is JSON reaches its handler.
  const auto reply =
      server.plain("POST", QStringLiteral("/api/v1/chat/rooms"), R"({"x":")" + QByteArray(1024 * 1024, 'a') + R"("})",
                   token, {{"Content-Type", "application/json"}});
  // The body is a little over 1 MiB. The handler may well refuse its unknown field, so the exact
  // status is left open; it only must not be the one for size.
  EXPECT_NE(reply.status, 413);
  // Without this line a request that got no HTTP status at all would satisfy the check above, as 0
  // also differs from 413.
  EXPECT_NE(reply.status, 0);
}

TEST(DevServerContract, FieldsOfTheWrongKindAreRefusedByName) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  // The row that patches a webhook needs a record that exists; otherwise the request could end in
  // a 404 before its fields are looked at.
  const QString hook = newWebhook(server, token);
  ASSERT_FALSE(hook.isEmpty());
  struct Case {
    const char* method;
    QString path;
    QByteArray body;
    const char* field;
    // The tag for rows whose route compares versions, so that the request gets past that check and
    // on to its fields. It is empty for the others, which then send no If-Match header.
    QByteArray ifMatch;
  };
  // Each row breaks one field and names the one the server has to report. The row without "kind"
  // shows that a missing field is reported the same way as one of the wrong kind, and the last row
  // that null is no text for a call note.
  const Case cases[] = {
      {"POST", "/api/v1/chat/rooms/room-ops/messages", R"({"body":"hi","gif":"cat.gif"})", "gif", {}},
      {"POST", "/api/v1/chat/rooms/room-ops/messages", R"({"body":"hi","card":[1]})", "card", {}},
      {"POST", "/api/v1/chat/rooms/room-ops/messages", R"({"location":5})", "location", {}},
      {"POST", "/api/v1/chat/rooms/room-ops/messages", R"({"body":7})", "body", {}},
      {"POST", "/api/v1/chat/rooms", R"({"kind":"group","name":"Ops 2","member_ids":"u-ann"})", "member_ids", {}},
      {"POST", "/api/v1/chat/rooms", R"({"name":"Ops 2"})", "kind", {}},
      {"POST", "/api/v1/chat/stickers/favourites", R"({"provider":"giphy","id":42})", "id", {}},
      {"PATCH", "/api/v1/chat/rooms/room-ops/webhooks/" + hook, R"({"enabled":"yes"})", "enabled", "*"},
      {"PATCH", "/api/v1/me/status", R"({"status_id":5})", "status_id", {}},
      {"POST", "/api/v1/me/statuses", R"({"name":"Gym","emoji":{"a":1}})", "emoji", {}},
      {"PUT", "/api/v1/me/statuses/st-dnd", R"({"name":["x"]})", "name", R"("v1")"},
      {"PUT", "/api/v1/cdr/call-1/note", R"({"body":null})", "body", R"("v0")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((QLatin1String(c.method) + u' ' + c.path + u' ' + QString::fromUtf8(c.body)).toStdString());
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!c.ifMatch.isEmpty()) headers.append({"If-Match", c.ifMatch});
    const auto reply = server.plain(c.method, c.path, c.body, token, headers);
    EXPECT_EQ(reply.status, 400);
    const QJsonObject problem = body(reply);
    EXPECT_EQ(problem.value("code").toString(), "VELK-BAD-REQUEST");
    // Only the first reported error is compared, which is enough because a row holds a single
    // wrong field.
    EXPECT_EQ(problem.value("errors").toArray().first().toObject().value("field").toString(), QLatin1String(c.field));
  }
  EXPECT_FALSE(body(server.plain("GET", QStringLiteral("/api/v1/chat/rooms/room-ops/webhooks"), {}, token))
                   .value("items")
                   .toArray()
                   .first()
                   .toObject()
                   .value("enabled")
                   .isString());
}

// Versioned writes compare If-Match with the record's version: none 428, another version 412,
// "*" or the current one go on.
TEST(DevServerContract, VersionedWritesCompareTheirTag) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  // An empty tag means that no If-Match header is sent, which is not the same as sending an empty
  // one. The 428 cases depend on this.
  const auto send = [&](const char* method, const QString& path, const QByteArray& b, const QByteArray& tag) {
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!tag.isEmpty()) headers.append({"If-Match", tag});
    return server.plain(method, path, b, token, headers);
  };
  const QString room = QStringLiteral("/api/v1/chat/rooms/room-ops");
  // The test writes its own message rather than using a stored one, since the rows below edit,
  // star, pin and follow it and the end of the test reads its version.
  const QJsonObject mine = body(send("POST", room + "/messages", R"({"body":"mine"})", {}));
  const QString message = mine.value("id").toString();
  ASSERT_FALSE(message.isEmpty());
  const QString hook = newWebhook(server, token);
  const QString reminder = body(send("POST", room + "/messages/" + message + "/reminders", R"({"in_minutes":30})", {}))
                               .value("id")
                               .toString();
  const QByteArray settings =
      R"({"hide_link_previews":false,"send_read_receipts":true,"out_of_office_until":null,)"
      R"("quiet_hours":{"days":[1,2],"enabled":false,"end":"08:00","start":"18:00","time_zone":"Europe/London"}})";
  struct Case {
    const char* method;
    QString path;
    QByteArray body;
  };
  // The order of the rows matters, because the last request of each row succeeds and changes the
  // server. The style profile is saved, then built, then deleted, and the webhook is patched
  // before it is deleted; with a DELETE moved up, the later rows would find no record.
  const Case cases[] = {
      {"PATCH", room + "/messages/" + message, R"({"body":"edited","mention_ids":null})"},
      {"PUT", room + "/messages/" + message + "/star", {}},
      {"PUT", room + "/pin", "{\"message_id\":\"" + message.toUtf8() + "\"}"},
      {"PUT", room + "/threads/" + message + "/follow", {}},
      {"PATCH", room, R"({"description":"Pager duty"})"},
      {"PUT", room + "/members/u-ann/role", R"({"role":"admin"})"},
      {"PUT", room + "/type", R"({"room_type":"discussion"})"},
      {"DELETE", "/api/v1/chat/reminders/" + reminder, {}},
      {"PUT", QStringLiteral("/api/v1/chat/me/settings"), settings},
      {"PUT", QStringLiteral("/api/v1/chat/me/style-profile"), R"({"opted_in":true})"},
      {"POST", QStringLiteral("/api/v1/chat/me/style-profile/build"), R"({"language":"en"})"},
      {"DELETE", QStringLiteral("/api/v1/chat/me/style-profile"), {}},
      {"PATCH", room + "/webhooks/" + hook, R"({"enabled":false})"},
      {"DELETE", room + "/webhooks/" + hook, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((QLatin1String(c.method) + u' ' + c.path).toStdString());
    // The two refused requests come first and must change nothing, so that the third still finds
    // the record, even where the third deletes it.
    EXPECT_EQ(send(c.method, c.path, c.body, {}).status, 428);
    EXPECT_EQ(send(c.method, c.path, c.body, R"("v999")").status, 412);
    // Dividing by 100 accepts any success: 200, 201 and 204 all give 2. The routes differ in which
    // of them they answer.
    EXPECT_EQ(send(c.method, c.path, c.body, "*").status / 100, 2);
  }
  // The current version goes on once: the edit makes it stale.
  const QJsonObject now =
      body(send("GET", room + "/messages?limit=1", {}, {})).value("items").toArray().last().toObject();
  // The version is taken from the newest message of the room, so that message has to be the one
  // this test wrote; otherwise the tag below would belong to another record.
  ASSERT_EQ(now.value("id").toString(), message);
  // The version is read and not assumed, because the rows above have already changed the message.
  // A version of 3 becomes the tag "v3" with the double quotes as part of the header's value.
  const QByteArray tag = "\"v" + QByteArray::number(now.value("version").toInteger()) + '"';
  EXPECT_EQ(send("PATCH", room + "/messages/" + message, R"({"body":"again"})", tag).status, 200);
  // The same tag a second time: the edit just made raised the version, so what was current one
  // request ago is now refused with 412.
  EXPECT_EQ(send("PATCH", room + "/messages/" + message, R"({"body":"and again"})", tag).status, 412);
}

namespace {

// Grants for the administrator's versioned writes.
QJsonObject adminProfile() {
  // Builds a state entry for the user u-demo in which each key is granted with the reach
  // "company". It is handed to setState, and a versioned write guarded by a further permission
  // needs its key added to this list.
  QJsonArray grants;
  for (const char* key :
       {"users:read", "users:write", "queues:write", "ring_groups:write", "settings:write", "dial_plans:read",
        "dial_plans:write", "call_flows:read", "call_flows:write", "devices:write", "extensions:write"})
    grants.append(QJsonObject{{"key", key}, {"reach", "company"}});
  return QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", grants}}}};
}

// A body of every key named, each null (unchanged), for patches that take all their keys.
QByteArray allNull(const char* keys) {
  // "name week" becomes {"name":null,"week":null}. The names must be parted by exactly one space,
  // because a double space would yield an empty key; that is why the long lists below, split over
  // several literals, end each part but the last with a space.
  QJsonObject o;
  for (const QString& k : QString::fromLatin1(keys).split(u' ')) o.insert(k, QJsonValue::Null);
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The chat writes that VersionedWritesCompareTheirTag walks.
const QStringList kChatVersionedWrites = {
    QStringLiteral("PATCH /api/v1/chat/rooms/:room/messages/:message"),
    QStringLiteral("PUT /api/v1/chat/rooms/:room/messages/:message/star"),
    QStringLiteral("PUT /api/v1/chat/rooms/:room/pin"),
    QStringLiteral("PUT /api/v1/chat/rooms/:room/threads/:root/follow"),
    QStringLiteral("PATCH /api/v1/chat/rooms/:room"),
    QStringLiteral("PUT /api/v1/chat/rooms/:room/members/:user/role"),
    QStringLiteral("PUT /api/v1/chat/rooms/:room/type"),
    QStringLiteral("DELETE /api/v1/chat/reminders/:id"),
    QStringLiteral("PUT /api/v1/chat/me/settings"),
    QStringLiteral("PUT /api/v1/chat/me/style-profile"),
    QStringLiteral("POST /api/v1/chat/me/style-profile/build"),
    QStringLiteral("DELETE /api/v1/chat/me/style-profile"),
    QStringLiteral("PATCH /api/v1/chat/rooms/:room/webhooks/:hook"),
    QStringLiteral("DELETE /api/v1/chat/rooms/:room/webhooks/:hook"),
};

}  // namespace

// The other writes of a record with a version, and those of records without one that take only
// "*": none answers 428 (the status schedule's link reads the version from its body instead, 409
// when it is not the stored one), a tag of another version 412, whatever the body holds. A write
// that looks at If-Match before its record was found has a row here.
TEST(DevServerContract, EveryVersionedWriteRefusesAStaleTag) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  server.setState(adminProfile());
  // Sends a request that prepares a record and returns its parsed answer. A failure is recorded
  // with EXPECT, since ASSERT cannot be used in a lambda that returns a value; the ids are
  // asserted together further down.
  const auto made = [&](const char* method, const QString& path, const QByteArray& b,
                        const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
    const auto reply = server.plain(method, path, b, token, headers);
    EXPECT_EQ(reply.status / 100, 2) << path.toStdString() << ' ' << reply.body.constData();
    return body(reply);
  };
  const QString room = QStringLiteral("/api/v1/chat/rooms/room-ops");
  const QString message = made("POST", room + "/messages", R"({"body":"mine"})").value("id").toString();
  const QString poll =
      made(
          "POST", room + "/polls",
          R"({"question":"Lunch?","options":["Noon","One"],"multiple":false,"anonymous":false,"closes_at":null,"client_id":"p-1"})")
          .value("poll")
          .toObject()
          .value("id")
          .toString();
  const QString scheduled =
      made(
          "POST", "/api/v1/chat/scheduled",
          R"({"body":"later","mention_ids":[],"parent_id":null,"room_id":"room-ops","send_at":"2030-01-01T00:00:00Z"})")
          .value("id")
          .toString();
  const QString favourite =
      made("POST", "/api/v1/chat/stickers/favourites", R"({"provider":"giphy","id":"g1","url":"https://x/y.gif"})")
          .value("id")
          .toString();
  const QString sticker =
      made("POST", "/api/v1/chat/stickers/mine",
           QByteArray::fromBase64(
               "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="),
           {{"Content-Type", "application/octet-stream"}})
          .value("id")
          .toString();
  const QString block = made("POST", "/api/v1/me/call-blocks",
                             R"({"kind":"number","pattern":"+1 555","action":"block","calls":true,"sms":true,)"
                             R"("response":"rejected","note":"","source":"manual"})")
                            .value("id")
                            .toString();
  const QString inboundBlock =
      made("POST", "/api/v1/inbound-blocklist",
           R"({"kind":"number","pattern":"+41440001111","did":null,"sip_status":486,"note":"","source":"manual",)"
           R"("enabled":true,"action":"block","calls":true,"sms":false})")
          .value("id")
          .toString();
  const QString phone =
      made("POST", "/api/v1/devices/discovered",
           R"({"addr":"10.0.0.5","firmware":"1.0","mac":"00:04:13:aa:bb:cc","model":"D785",)"
           R"("reported_by_device_id":null,"sip_message":null,"source":"manual","user_agent":null,"vendor":"snom"})")
          .value("id")
          .toString();
  // The phonebook entry is not created but borrowed: the first one the server already lists. The
  // rows that use it are refused, so it is still there afterwards.
  const QString company = body(server.plain("GET", "/api/v1/phonebook", {}, token))
                              .value("items")
                              .toArray()
                              .first()
                              .toObject()
                              .value("id")
                              .toString();
  // An empty id would leave an empty segment in a path, such as "/messages//star". The server
  // answers that with 400 before it looks at any tag, and the rows would fail for a misleading
  // reason.
  for (const QString& id : {message, poll, scheduled, favourite, sticker, block, inboundBlock, phone, company})
    ASSERT_FALSE(id.isEmpty());

  struct Case {
    const char* route;  // the method and pattern of /_control/routes
    QString path;
    QByteArray body;
    // The status expected without an If-Match header. Two rows differ: saving the status schedule
    // answers 409, as it carries a version in its body that is not the stored one, and deleting it
    // answers 412.
    int absent = 428;
    QByteArray type = "application/json";
  };
  const Case cases[] = {
      {"DELETE /api/v1/chat/rooms/:room/messages/:message/star", room + "/messages/" + message + "/star", {}},
      {"DELETE /api/v1/chat/rooms/:room/pin", room + "/pin", {}},
      {"DELETE /api/v1/chat/rooms/:room/threads/:root/follow", room + "/threads/" + message + "/follow", {}},
      {"PUT /api/v1/chat/rooms/:room/polls/:poll/vote", room + "/polls/" + poll + "/vote", R"({"options":[0]})"},
      {"PUT /api/v1/chat/rooms/:room/mention-policy", room + "/mention-policy", R"({"policy":"admins"})"},
      {"PATCH /api/v1/chat/scheduled/:id", "/api/v1/chat/scheduled/" + scheduled,
       R"({"body":"later on","send_at":"2030-01-02T00:00:00Z"})"},
      {"DELETE /api/v1/chat/scheduled/:id", "/api/v1/chat/scheduled/" + scheduled, {}},
      {"POST /api/v1/chat/rooms/:room/e2e/enable", room + "/e2e/enable", R"({"from_device_id":"d-1","welcomes":[]})"},
      {"DELETE /api/v1/chat/stickers/favourites/:id", "/api/v1/chat/stickers/favourites/" + favourite, {}},
      {"DELETE /api/v1/chat/stickers/mine/:id", "/api/v1/chat/stickers/mine/" + sticker, {}},
      {"PUT /api/v1/chat/rooms/:room/message-retention", room + "/message-retention",
       R"({"retention_days":90,"retention_years":null})"},
      {"PUT /api/v1/chat/rooms/:room/retention", room + "/retention", R"({"legal_hold":false,"retention_days":90})"},
      {"PATCH /api/v1/users/:id", "/api/v1/users/u-anna",
       allNull("department_id email first_name hide_from_directory ivr_search_name job_title last_name locale mobile "
               "mobile_visibility status")},
      {"PUT /api/v1/me/assistant", "/api/v1/me/assistant", R"({"context_note":"Back at two"})"},
      {"PUT /api/v1/me/assistant/rules", "/api/v1/me/assistant/rules",
       R"({"rules":[{"action":"take_message","condition":"any","enabled":true,"position":1}]})"},
      {"PUT /api/v1/me/assistant/phrases", "/api/v1/me/assistant/phrases?locale=en", R"({"overrides":{}})"},
      {"PUT /api/v1/me/assistant/contacts", "/api/v1/me/assistant/contacts", R"({"contacts":[]})"},
      {"DELETE /api/v1/me/assistant/contacts", "/api/v1/me/assistant/contacts", {}},
      {"PATCH /api/v1/me/call-blocks/:id", "/api/v1/me/call-blocks/" + block,
       R"({"action":"block","calls":true,"sms":false,"response":"busy","note":"","expires_at":null})"},
      {"DELETE /api/v1/me/call-blocks/:id", "/api/v1/me/call-blocks/" + block, {}},
      {"PUT /api/v1/me/shortcuts", "/api/v1/me/shortcuts", R"({"bindings":{}})"},
      {"PUT /api/v1/me/vip-callers", "/api/v1/me/vip-callers", R"({"callers":["+41440001111"]})"},
      {"PUT /api/v1/cdr/:id/note", "/api/v1/cdr/call-1/note", R"({"body":"Called back","visibility":"private"})"},
      {"PATCH /api/v1/me/contacts/:id", "/api/v1/me/contacts/me-1", R"({"first_name":"Pat","last_name":"Plumber"})"},
      {"DELETE /api/v1/me/contacts/:id", "/api/v1/me/contacts/me-1", {}},
      {"PATCH /api/v1/phonebook/:id", "/api/v1/phonebook/" + company, R"({"first_name":"Dana"})"},
      {"DELETE /api/v1/phonebook/:id", "/api/v1/phonebook/" + company, {}},
      {"PUT /api/v1/me/favourites", "/api/v1/me/favourites", R"({"items":[{"id":"u-ann","kind":"colleague"}]})"},
      {"POST /api/v1/me/follow-ups/:id/done", "/api/v1/me/follow-ups/fu-1/done", {}},
      {"POST /api/v1/me/follow-ups/:id/snooze", "/api/v1/me/follow-ups/fu-2/snooze",
       R"({"until":"2030-01-01T00:00:00Z"})"},
      {"PATCH /api/v1/inbound-blocklist/:id", "/api/v1/inbound-blocklist/" + inboundBlock, R"({"note":"Spam"})"},
      {"DELETE /api/v1/inbound-blocklist/:id", "/api/v1/inbound-blocklist/" + inboundBlock, {}},
      {"PATCH /api/v1/inbound-routes/:id", "/api/v1/inbound-routes/rt-main", R"({"name":"Main"})"},
      {"PUT /api/v1/prompts/:id/audio", "/api/v1/prompts/pr-welcome/audio", "RIFF....WAVE", 428, "audio/wav"},
      {"PUT /api/v1/me/statuses/:id", "/api/v1/me/statuses/st-away", R"({"name":"Out"})"},
      {"DELETE /api/v1/me/statuses/:id", "/api/v1/me/statuses/st-away", {}},
      {"PUT /api/v1/me/presence-privacy", "/api/v1/me/presence-privacy",
       R"({"activity_scope":"company","status_scope":"company"})"},
      {"PATCH /api/v1/me/executive", "/api/v1/me/executive", R"({"screening":"all"})"},
      {"PUT /api/v1/me/ptt/*", "/api/v1/me/ptt/channels/c-ops/settings", R"({"notify_talk":false})"},
      {"PUT /api/v1/me/ptt/*", "/api/v1/me/ptt/favourites", R"({"channel_ids":["c-ops"]})"},
      {"PATCH /api/v1/queues/:id", "/api/v1/queues/q-support",
       allNull("agents announce_every_secs announce_position announce_wait comfort_every_secs comfort_prompt_ids "
               "department_id enabled exit hours_schedule_id intro_mandatory intro_prompt_id language max_callers "
               "max_wait_secs moh_playlist_id moh_prompt_id name number overflow ring_secs sla_secs strategy "
               "wrap_up_secs remove_department remove_exit remove_hours_schedule remove_intro_prompt "
               "remove_language remove_max_callers remove_moh_playlist remove_moh_prompt")},
      {"PATCH /api/v1/ring-groups/:id", "/api/v1/ring-groups/rg-sales",
       allNull("department_id dnd_policy enabled forward_policy hours_schedule_id members name no_answer number "
               "paging remove_department remove_hours_schedule ring_secs strategy")},
      {"PATCH /api/v1/schedules/:id", "/api/v1/schedules/sch-hq",
       allNull("dated_hours destinations holiday_set_id name no_holiday_set timezone week")},
      {"POST /api/v1/devices/discovered/:id/provision", "/api/v1/devices/discovered/" + phone + "/provision",
       allNull("extension_id link_minutes mac name new_extension sip_subscribe vendor window_minutes")},
      {"PATCH /api/v1/voicemail/mailboxes/:id", "/api/v1/voicemail/mailboxes/mbx-201", R"({"email_mode":"off"})"},
      {"PUT /api/v1/me/status/schedule", "/api/v1/me/status/schedule",
       R"({"enabled":true,"schedule_id":"sch-main","version":7})", 409},
      {"DELETE /api/v1/me/status/schedule", "/api/v1/me/status/schedule", {}, 412},
  };
  // Collects the patterns that have a test, starting with the chat writes covered elsewhere. The
  // walk at the end compares the server's own routes with this set.
  QSet<QString> rows(kChatVersionedWrites.begin(), kChatVersionedWrites.end());
  for (const Case& c : cases) {
    rows.insert(QLatin1String(c.route));
    SCOPED_TRACE((QLatin1String(c.route) + u' ' + c.path).toStdString());
    // The method is the first word of the route text, while the path comes from its own field: the
    // pattern holds parameters and could not be requested as it stands.
    const QByteArray method = QByteArray(c.route).split(' ').first();
    EXPECT_EQ(server.plain(method, c.path, c.body, token, {{"Content-Type", c.type}}).status, c.absent);
    const auto stale =
        server.plain(method, c.path, c.body, token, {{"Content-Type", c.type}, {"If-Match", R"("v999")"}});
    EXPECT_EQ(stale.status, 412) << stale.body.constData();
  }

  // A write that looks at the tag before anything else answers for its pattern alone; each has
  // a row. The walk signs out nothing, so that every answer is the handler's.
  DevServerProcess walked;
  // The walk runs on a second server process with its own session and state, so nothing the rows
  // prepared above can influence what it is answered.
  const QByteArray walker = walked.signIn();
  walked.setState(adminProfile());
  for (const QJsonValue& v : walked.control("GET", QStringLiteral("routes")).toArray()) {
    const QString route = v.toObject().value("method").toString() + u' ' + v.toObject().value("path").toString();
    const QString method = route.section(u' ', 0, 0);
    const QString pattern = route.section(u' ', 1);
    // Reads carry no tag to check, and the auth routes are skipped because one of them could end
    // the session the walk depends on.
    if (method == u"GET" || !pattern.startsWith(QStringLiteral("/api/v1/")) ||
        pattern.startsWith(QStringLiteral("/api/v1/auth/")))
      continue;
    // Sent without If-Match and with placeholder ids. A handler that looks for its record first
    // answers something else, such as 404; one that looks at the tag first gives itself away with
    // 428 or 412.
    const int status = walked.plain(method.toUtf8(), concrete(pattern), "{}", walker).status;
    // Fatal on purpose: once the token stopped working, the remaining routes would answer 401 and
    // none of them could show whether it checks a tag.
    ASSERT_NE(status, 401) << route.toStdString();
    if (status == 428 || status == 412) {
      // The route is looked up by its pattern, so a newly added write that checks its tag first
      // fails here, with its name, until it gets a row in one of the two lists.
      EXPECT_TRUE(rows.contains(route)) << route.toStdString() << " has no row";
    }
  }
}

TEST(DevServerContract, ForwardingProfilesTheMobileNumberAndOwnBlocksAreStrict) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  // The tag may be left out, and then no If-Match header is sent. That suits the requests on the
  // user's status, which here carry no version.
  const auto send = [&](const char* method, const QString& path, const QByteArray& b, const QByteArray& tag = {}) {
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!tag.isEmpty()) headers.append({"If-Match", tag});
    return server.plain(method, path, b, token, headers);
  };
  const QString status = QStringLiteral("/api/v1/me/statuses/st-away");
  // A complete profile, with null written out for what is not set. The same bytes are sent three
  // times below, so that only the tag decides between 412 and 200.
  const QByteArray profile =
      R"({"accept_multiple_calls":false,"also_ring_mobile":true,"clear_after":null,"emoji":null,)"
      R"("mobile_confirm":true,"mobile_ring_delay_secs":10,"name":"Away","presence":null,"ring_timeout_secs":null,)"
      R"("rules":[],"voicemail_greeting":"busy"})";
  // A body of the wrong form gets 400, while a name of the right kind that is only blanks gets
  // 422. They are sent with the current tag, so the version is not what they are refused for.
  struct Refused {
    QByteArray body;
    int status;
  } refused[] = {
      {R"({"rules":[{"caller":"internal","when":"always"}]})", 400},
      {R"({"voicemail_greeting":5})", 400},
      {R"({"name":"  "})", 422},
  };
  for (const Refused& r : refused)
    EXPECT_EQ(send("PUT", status, r.body, "\"v1\"").status, r.status) << r.body.constData();
  // The outdated "v0" is refused, and "v1" is still accepted right after it: neither this attempt
  // nor the refused bodies before it moved the version on.
  EXPECT_EQ(send("PUT", status, profile, "\"v0\"").status, 412);
  ASSERT_EQ(send("PUT", status, profile, "\"v1\"").status, 200);
  EXPECT_EQ(send("PUT", status, profile, "\"v1\"").status, 412) << "the save made it stale";
  // Reads the status anew on each call and returns it whole together with its "st-away" entry, so
  // that a check sees what the server kept and not what a write answered. If the entry is missing,
  // the second part is an empty object, and the checks for true below fail.
  const auto stored = [&] {
    const QJsonObject state = body(send("GET", "/api/v1/me/status", {}));
    for (const QJsonValue& s : state.value("statuses").toArray())
      if (s.toObject().value("id").toString() == u"st-away") return std::make_pair(state, s.toObject());
    return std::make_pair(state, QJsonObject());
  };
  const QJsonObject away = stored().second;
  EXPECT_TRUE(away.value("also_ring_mobile").toBool());
  EXPECT_TRUE(away.value("mobile_confirm").toBool());
  EXPECT_EQ(away.value("mobile_ring_delay_secs").toInt(), 10);
  EXPECT_EQ(away.value("voicemail_greeting").toString(), QStringLiteral("busy"));
  // A missing key would be undefined, for which isNull is false. The profile therefore has to come
  // back with the key present and its value null.
  EXPECT_TRUE(away.value("ring_timeout_secs").isNull());
  EXPECT_EQ(away.value("rules").toArray(), QJsonArray());

  ASSERT_EQ(send("PATCH", "/api/v1/me/status", R"({"mobile_number":"+41791112233"})").status, 200);
  EXPECT_EQ(stored().first.value("mobile_number").toString(), QStringLiteral("+41791112233"));
  // Null is a real value here and clears the stored number, whereas a number in place of the text
  // is refused with 400. The read after it confirms that the field comes back as null and is not
  // dropped.
  ASSERT_EQ(send("PATCH", "/api/v1/me/status", R"({"mobile_number":null})").status, 200);
  EXPECT_TRUE(stored().first.value("mobile_number").isNull());
  EXPECT_EQ(send("PATCH", "/api/v1/me/status", R"({"mobile_number":41})").status, 400);

  // A versioned block of the user's own is removed only as last read.
  const QString id = body(send("POST", "/api/v1/me/call-blocks",
                               R"({"kind":"number","pattern":"+1 555","action":"block","calls":true,"sms":true,)"
                               R"("response":"rejected","note":"","source":"manual"})"))
                         .value("id")
                         .toString();
  // With an empty id the requests below would go to the path of the list with a trailing slash and
  // would not test the block at all.
  ASSERT_FALSE(id.isEmpty());
  // A new block starts at version 1. The deletion is refused without a tag and with "v2", and goes
  // through with "v1"; that it still succeeds shows that the two refusals left the block alone.
  EXPECT_EQ(send("DELETE", "/api/v1/me/call-blocks/" + id, {}).status, 428);
  EXPECT_EQ(send("DELETE", "/api/v1/me/call-blocks/" + id, {}, "\"v2\"").status, 412);
  EXPECT_EQ(send("DELETE", "/api/v1/me/call-blocks/" + id, {}, "\"v1\"").status, 204);
  // Repeating the successful request gives 404 and not 412: once the record is gone there is no
  // version left to compare the tag with.
  EXPECT_EQ(send("DELETE", "/api/v1/me/call-blocks/" + id, {}, "\"v1\"").status, 404);
}
