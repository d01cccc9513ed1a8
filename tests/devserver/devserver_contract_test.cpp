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

using tarn::test::DevServerProcess;

namespace {

QJsonObject body(const DevServerProcess::Plain& r) { return QJsonDocument::fromJson(r.body).object(); }

// A concrete path for a route pattern: each :name and * becomes one segment.
QString concrete(QString pattern) {
  static const QRegularExpression param(QStringLiteral(":[A-Za-z_]+"));
  pattern.replace(param, QStringLiteral("x"));
  if (pattern.endsWith(u'*')) pattern = pattern.chopped(1) + QStringLiteral("x");
  if (pattern.endsWith(u'/')) pattern += QStringLiteral("x");
  return pattern;
}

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
  DevServerProcess server;
  const QJsonArray routes = server.control("GET", QStringLiteral("routes")).toArray();
  ASSERT_GT(routes.size(), 100);
  struct Credential {
    const char* name;
    QByteArray header;
  };
  const Credential credentials[] = {{"none", {}}, {"made up", "at-1-0000"}};
  int checked = 0;
  for (const QJsonValue& v : routes) {
    const QString method = v.toObject().value("method").toString();
    const QString pattern = v.toObject().value("path").toString();
    if (scaffolding(pattern) || kPublic.contains(method + u' ' + pattern)) continue;
    for (const Credential& c : credentials) {
      SCOPED_TRACE((method + u' ' + pattern + QStringLiteral(" with token ") + QLatin1String(c.name)).toStdString());
      const auto reply = server.plain(method.toUtf8(), concrete(pattern), "{}", c.header);
      EXPECT_EQ(reply.status, 401);
      EXPECT_EQ(body(reply).value("code").toString(), "VELK-UNAUTHORIZED");
    }
    ++checked;
  }
  EXPECT_GT(checked, 100);
  // The server ended the session early: its access token answers 401 as well.
  const QByteArray token = server.signIn();
  ASSERT_EQ(server.plain("GET", QStringLiteral("/api/v1/presence"), {}, token).status, 200);
  server.setState({{"auth.expire_access", true}});
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/presence"), {}, token).status, 401);
}

TEST(DevServerContract, PublicRoutesAnswerWithoutAToken) {
  DevServerProcess server;
  for (const QString& route : kPublic) {
    SCOPED_TRACE(route.toStdString());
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
  server.setRoute({{"method", "GET"}, {"path", "/api/v1/chat/rooms"}, {"body", QJsonObject{{"rooms", 1}}}});
  server.setRoute({{"method", "GET"}, {"path", "/api/v1/version"}, {"status", 503}});
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/chat/rooms")).status, 401);
  EXPECT_EQ(body(server.plain("GET", QStringLiteral("/api/v1/chat/rooms"), {}, server.signIn())).value("rooms").toInt(),
            1);
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/version")).status, 503);

  // A refused request does not use the fault up: the next one with a token meets it.
  server.addFault({{"path", "/api/v1/presence"}, {"mode", "fail"}, {"status", 503}});
  server.addFault({{"path", "/api/v1/me"}, {"mode", "hang"}});
  server.addFault({{"path", "/api/v1/i18n"}, {"mode", "fail"}, {"status", 503}});
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/presence")).status, 401);
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/me")).status, 401);
  const QByteArray token = server.signIn();
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/presence"), {}, token).status, 503);
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/presence"), {}, token).status, 200);
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/i18n")).status, 503);
}

namespace {

// The status of a request written by hand, so that no client library normalises its path.
int rawStatus(DevServerProcess& server, const QByteArray& target, const QByteArray& token) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, server.port());
  if (!socket.waitForConnected()) return -1;
  socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
               "\r\nConnection: close\r\n\r\n");
  QByteArray answer;
  while (!answer.contains("\r\n") && socket.waitForReadyRead()) answer += socket.readAll();
  return QString::fromLatin1(answer).section(u' ', 1, 1).toInt();
}

}  // namespace

// An id is one path segment whatever it holds; the log shows the path as the client encoded it.
TEST(DevServerContract, PathsAreMatchedOnTheirRawSegments) {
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
  const Case cases[] = {
      {"/api/v1/chat/archives/2026%2F12%20chat.zip", 200, "PK-slash"},
      {"/api/v1/chat/archives/plain.zip", 200, "PK-plain"},
      {"/api/v1/chat/archives/pl%61in.zip", 200, "PK-plain"},
      // A decoded slash would have made two segments of it: no such route.
      {"/api/v1/chat/archives/2026/12%20chat.zip", 404, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    server.clearRequests();
    const auto reply = server.plain("GET", QString::fromLatin1(c.path), {}, token);
    EXPECT_EQ(reply.status, c.status);
    if (!c.body.isEmpty()) {
      EXPECT_EQ(reply.body, c.body);
    }
    const QJsonArray log = server.requests();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.first().toObject().value("path").toString(), QString::fromLatin1(c.path).replace("%61", "a"));
  }
}

// Whatever a route's ids hold, an encoded '/' in one keeps the request on its route: the router
// never answers "no such route" for it, and the log keeps the path as the client sent it.
TEST(DevServerContract, AnEncodedSlashInAnyIdKeepsItsRoute) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  static const QRegularExpression param(QStringLiteral(":[A-Za-z_]+"));
  int checked = 0;
  for (const QJsonValue& v : server.control("GET", QStringLiteral("routes")).toArray()) {
    const QString method = v.toObject().value("method").toString();
    QString path = v.toObject().value("path").toString();
    if (scaffolding(path) || !path.contains(u':') || path.endsWith(u'*')) continue;
    SCOPED_TRACE((method + u' ' + path).toStdString());
    path.replace(param, QStringLiteral("2026%2F12"));
    server.clearRequests();
    const auto reply = server.plain(method.toUtf8(), path, "{}", token, {{"If-Match", "*"}});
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
  EXPECT_EQ(rawStatus(server, "/api/v1/version", token), 200);
}

// Malformed JSON, or JSON that is no object, is refused before any handler: every write route
// answers 400 in the problem shape, and nothing of it is kept.
TEST(DevServerContract, BodiesThatAreNoJsonObjectAreRefused) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  const QByteArray bodies[] = {"{not json", "[1,2]", "\"text\"", "{\"body\":\"cut"};
  int checked = 0;
  for (const QJsonValue& v : server.control("GET", QStringLiteral("routes")).toArray()) {
    const QString method = v.toObject().value("method").toString();
    const QString pattern = v.toObject().value("path").toString();
    if (method == u"GET" || method == u"DELETE" || !pattern.startsWith(QStringLiteral("/api/v1/"))) continue;
    SCOPED_TRACE((method + u' ' + pattern).toStdString());
    const auto reply = server.plain(method.toUtf8(), concrete(pattern), bodies[checked % 4], token);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(body(reply).value("code").toString(), "VELK-BAD-REQUEST");
    ++checked;
  }
  EXPECT_GT(checked, 50);
  // Nothing stored: the room's last message is the one it had.
  const auto before = server.plain("GET", QStringLiteral("/api/v1/chat/rooms/room-ops/messages?limit=1"), {}, token);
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
    if (kRawBodies.contains(route)) {
      // Its handler reads the bytes: what it answers is its own.
      uploads.insert(route);
      const auto reply = server.plain(method.toUtf8(), concrete(pattern), "\x89PNG", token,
                                      {{"Content-Type", "application/octet-stream"}});
      EXPECT_NE(body(reply).value("title").toString(), "The body must be JSON");
      continue;
    }
    const auto reply =
        server.plain(method.toUtf8(), concrete(pattern), R"({"x":1})", token, {{"Content-Type", types[checked % 3]}});
    EXPECT_EQ(reply.status, 415);
    EXPECT_EQ(body(reply).value("code").toString(), "VELK-UNSUPPORTED-MEDIA-TYPE");
    ++checked;
  }
  EXPECT_GT(checked, 50);
  EXPECT_EQ(uploads, QSet<QString>(kRawBodies.begin(), kRawBodies.end()));

  // Refused before the handler: a cut body without a type leaves the setting as it was.
  const QString language = QStringLiteral("/api/v1/ai/captions/my-language");
  ASSERT_EQ(server.plain("PUT", language, R"({"language":"de"})", token).status, 200);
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
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, server.port());
  ASSERT_TRUE(socket.waitForConnected(10000));
  socket.write("POST /api/v1/chat/rooms HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
               "\r\nContent-Type: application/json\r\nContent-Length: 300000000\r\n\r\n" + QByteArray(64 * 1024, ' '));
  QByteArray answer;
  ASSERT_TRUE(tarn::test::waitUntil([&] {
    if (socket.bytesAvailable() == 0) socket.waitForReadyRead(100);
    answer += socket.readAll();
    return answer.contains("\r\n\r\n") && answer.contains("}");
  }));
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 413 ")) << answer.constData();
  EXPECT_TRUE(answer.contains("VELK-REQUEST-TOO-LARGE")) << answer.constData();
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/version")).status, 200);
  // One under the cap with a body that is JSON reaches its handler.
  const auto reply =
      server.plain("POST", QStringLiteral("/api/v1/chat/rooms"), R"({"x":")" + QByteArray(1024 * 1024, 'a') + R"("})",
                   token, {{"Content-Type", "application/json"}});
  EXPECT_NE(reply.status, 413);
  EXPECT_NE(reply.status, 0);
}

TEST(DevServerContract, FieldsOfTheWrongKindAreRefusedByName) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  const QString hook = newWebhook(server, token);
  ASSERT_FALSE(hook.isEmpty());
  struct Case {
    const char* method;
    QString path;
    QByteArray body;
    const char* field;
    QByteArray ifMatch;
  };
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
  const auto send = [&](const char* method, const QString& path, const QByteArray& b, const QByteArray& tag) {
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!tag.isEmpty()) headers.append({"If-Match", tag});
    return server.plain(method, path, b, token, headers);
  };
  const QString room = QStringLiteral("/api/v1/chat/rooms/room-ops");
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
    EXPECT_EQ(send(c.method, c.path, c.body, {}).status, 428);
    EXPECT_EQ(send(c.method, c.path, c.body, R"("v999")").status, 412);
    EXPECT_EQ(send(c.method, c.path, c.body, "*").status / 100, 2);
  }
  // The current version goes on once: the edit makes it stale.
  const QJsonObject now =
      body(send("GET", room + "/messages?limit=1", {}, {})).value("items").toArray().last().toObject();
  ASSERT_EQ(now.value("id").toString(), message);
  const QByteArray tag = "\"v" + QByteArray::number(now.value("version").toInteger()) + '"';
  EXPECT_EQ(send("PATCH", room + "/messages/" + message, R"({"body":"again"})", tag).status, 200);
  EXPECT_EQ(send("PATCH", room + "/messages/" + message, R"({"body":"and again"})", tag).status, 412);
}

namespace {

// Grants for the administrator's versioned writes.
QJsonObject adminProfile() {
  QJsonArray grants;
  for (const char* key :
       {"users:read", "users:write", "queues:write", "ring_groups:write", "settings:write", "dial_plans:read",
        "dial_plans:write", "call_flows:read", "call_flows:write", "devices:write", "extensions:write"})
    grants.append(QJsonObject{{"key", key}, {"reach", "company"}});
  return QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", grants}}}};
}

// A body of every key named, each null (unchanged), for patches that take all their keys.
QByteArray allNull(const char* keys) {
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
  const QString company = body(server.plain("GET", "/api/v1/phonebook", {}, token))
                              .value("items")
                              .toArray()
                              .first()
                              .toObject()
                              .value("id")
                              .toString();
  for (const QString& id : {message, poll, scheduled, favourite, sticker, block, inboundBlock, phone, company})
    ASSERT_FALSE(id.isEmpty());

  struct Case {
    const char* route;  // the method and pattern of /_control/routes
    QString path;
    QByteArray body;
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
  QSet<QString> rows(kChatVersionedWrites.begin(), kChatVersionedWrites.end());
  for (const Case& c : cases) {
    rows.insert(QLatin1String(c.route));
    SCOPED_TRACE((QLatin1String(c.route) + u' ' + c.path).toStdString());
    const QByteArray method = QByteArray(c.route).split(' ').first();
    EXPECT_EQ(server.plain(method, c.path, c.body, token, {{"Content-Type", c.type}}).status, c.absent);
    const auto stale =
        server.plain(method, c.path, c.body, token, {{"Content-Type", c.type}, {"If-Match", R"("v999")"}});
    EXPECT_EQ(stale.status, 412) << stale.body.constData();
  }

  // A write that looks at the tag before anything else answers for its pattern alone; each has
  // a row. The walk signs out nothing, so that every answer is the handler's.
  DevServerProcess walked;
  const QByteArray walker = walked.signIn();
  walked.setState(adminProfile());
  for (const QJsonValue& v : walked.control("GET", QStringLiteral("routes")).toArray()) {
    const QString route = v.toObject().value("method").toString() + u' ' + v.toObject().value("path").toString();
    const QString method = route.section(u' ', 0, 0);
    const QString pattern = route.section(u' ', 1);
    if (method == u"GET" || !pattern.startsWith(QStringLiteral("/api/v1/")) ||
        pattern.startsWith(QStringLiteral("/api/v1/auth/")))
      continue;
    const int status = walked.plain(method.toUtf8(), concrete(pattern), "{}", walker).status;
    ASSERT_NE(status, 401) << route.toStdString();
    if (status == 428 || status == 412) {
      EXPECT_TRUE(rows.contains(route)) << route.toStdString() << " has no row";
    }
  }
}

TEST(DevServerContract, ForwardingProfilesTheMobileNumberAndOwnBlocksAreStrict) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  const auto send = [&](const char* method, const QString& path, const QByteArray& b, const QByteArray& tag = {}) {
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!tag.isEmpty()) headers.append({"If-Match", tag});
    return server.plain(method, path, b, token, headers);
  };
  const QString status = QStringLiteral("/api/v1/me/statuses/st-away");
  const QByteArray profile =
      R"({"accept_multiple_calls":false,"also_ring_mobile":true,"clear_after":null,"emoji":null,)"
      R"("mobile_confirm":true,"mobile_ring_delay_secs":10,"name":"Away","presence":null,"ring_timeout_secs":null,)"
      R"("rules":[],"voicemail_greeting":"busy"})";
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
  EXPECT_EQ(send("PUT", status, profile, "\"v0\"").status, 412);
  ASSERT_EQ(send("PUT", status, profile, "\"v1\"").status, 200);
  EXPECT_EQ(send("PUT", status, profile, "\"v1\"").status, 412) << "the save made it stale";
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
  EXPECT_TRUE(away.value("ring_timeout_secs").isNull());
  EXPECT_EQ(away.value("rules").toArray(), QJsonArray());

  ASSERT_EQ(send("PATCH", "/api/v1/me/status", R"({"mobile_number":"+41791112233"})").status, 200);
  EXPECT_EQ(stored().first.value("mobile_number").toString(), QStringLiteral("+41791112233"));
  ASSERT_EQ(send("PATCH", "/api/v1/me/status", R"({"mobile_number":null})").status, 200);
  EXPECT_TRUE(stored().first.value("mobile_number").isNull());
  EXPECT_EQ(send("PATCH", "/api/v1/me/status", R"({"mobile_number":41})").status, 400);

  // A versioned block of the user's own is removed only as last read.
  const QString id = body(send("POST", "/api/v1/me/call-blocks",
                               R"({"kind":"number","pattern":"+1 555","action":"block","calls":true,"sms":true,)"
                               R"("response":"rejected","note":"","source":"manual"})"))
                         .value("id")
                         .toString();
  ASSERT_FALSE(id.isEmpty());
  EXPECT_EQ(send("DELETE", "/api/v1/me/call-blocks/" + id, {}).status, 428);
  EXPECT_EQ(send("DELETE", "/api/v1/me/call-blocks/" + id, {}, "\"v2\"").status, 412);
  EXPECT_EQ(send("DELETE", "/api/v1/me/call-blocks/" + id, {}, "\"v1\"").status, 204);
  EXPECT_EQ(send("DELETE", "/api/v1/me/call-blocks/" + id, {}, "\"v1\"").status, 404);
}

// Every route of a room answers 403 to a signed-in user who is not one of its members, before
// it looks at the body or at the message or item the path names; joining (or asking to) is what
// such a user may do.
TEST(DevServerContract, ARoomsRoutesAreForItsMembers) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  const QString roomRoutes = QStringLiteral("/api/v1/chat/rooms/:room");
  const QStringList forAnyone = {
      QStringLiteral("POST /api/v1/chat/rooms/:room/join"),
      QStringLiteral("POST /api/v1/chat/rooms/:room/join-requests"),
      QStringLiteral("DELETE /api/v1/chat/rooms/:room/join-requests"),
  };
  int checked = 0;
  for (const QJsonValue& v : server.control("GET", QStringLiteral("routes")).toArray()) {
    const QString method = v.toObject().value("method").toString();
    QString pattern = v.toObject().value("path").toString();
    if (!(pattern == roomRoutes || pattern.startsWith(roomRoutes + u'/')) ||
        forAnyone.contains(method + u' ' + pattern))
      continue;
    SCOPED_TRACE((method + u' ' + pattern).toStdString());
    // room-lab: a private room of Bob's alone.
    const QString path = concrete(pattern.replace(QStringLiteral(":room"), QStringLiteral("room-lab")));
    const auto reply = server.plain(method.toUtf8(), path, "{}", token, {{"If-Match", "*"}});
    EXPECT_EQ(reply.status, 403) << reply.body.constData();
    ++checked;
  }
  EXPECT_GT(checked, 40);
  // A member reads the room it is in.
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/chat/rooms/room-ops/messages"), {}, token).status, 200);
}

// A member of a room it may not post in (an announcement room) reads it, and its sends are
// refused with nothing stored.
TEST(DevServerContract, ARoomWithoutThePostRightTakesNoMessage) {
  DevServerProcess server({QStringLiteral(TARN_SOURCE_DIR "/tests/devserver/fixtures/announcements")});
  const QByteArray token = server.signIn();
  const QString messages = QStringLiteral("/api/v1/chat/rooms/room-news/messages");
  const auto before = server.plain("GET", messages, {}, token);
  ASSERT_EQ(before.status, 200);
  const auto sent = server.plain("POST", messages, R"({"body":"hello","client_id":"c-1"})", token);
  EXPECT_EQ(sent.status, 403);
  EXPECT_EQ(body(sent).value("code").toString(), "VELK-FORBIDDEN");
  EXPECT_EQ(server.plain("GET", messages, {}, token).body, before.body);
}

// A new group room needs the create right the can-create question reports; a direct room does not.
TEST(DevServerContract, ARoomIsMadeOnlyWithTheCreateRight) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  server.setState({{"chat.can_create", false}});
  EXPECT_FALSE(
      body(server.plain("GET", QStringLiteral("/api/v1/chat/can-create"), {}, token)).value("can_create").toBool());
  const auto group =
      server.plain("POST", QStringLiteral("/api/v1/chat/rooms"), R"({"kind":"group","name":"Ops 2"})", token);
  EXPECT_EQ(group.status, 403);
  EXPECT_EQ(server.plain("POST", QStringLiteral("/api/v1/chat/rooms"), R"({"kind":"direct","user_id":"u-bob"})", token)
                    .status /
                100,
            2);
  server.setState({{"chat.can_create", true}});
  EXPECT_EQ(
      server.plain("POST", QStringLiteral("/api/v1/chat/rooms"), R"({"kind":"group","name":"Ops 2"})", token).status,
      201);
}

// The room list comes in pages of the caller's rooms, latest activity first: every room once,
// the last page without a cursor, a bad limit or cursor refused; a new message brings its room
// to the head of the first page.
TEST(DevServerContract, TheRoomListPagesLatestActivityFirst) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  server.control("POST", "chat/generate", QJsonObject{{"count", 120}});
  const QString rooms = QStringLiteral("/api/v1/chat/rooms");
  QStringList ids;
  QList<int> sizes;
  QString last;
  QDateTime previous;
  bool ordered = true;
  QJsonValue cursor;
  do {
    const QString query = cursor.isString() ? QStringLiteral("?cursor=") + cursor.toString() : QString();
    const auto page = server.plain("GET", rooms + query, {}, token);
    ASSERT_EQ(page.status, 200) << page.body.toStdString();
    const QJsonArray items = body(page).value("items").toArray();
    sizes.append(int(items.size()));
    for (const QJsonValue& v : items) {
      ids.append(v.toObject().value("id").toString());
      const QDateTime at = QDateTime::fromString(v.toObject().value("activity_at").toString(), Qt::ISODateWithMs);
      ordered = ordered && (!previous.isValid() || !at.isValid() || at <= previous);
      if (at.isValid()) previous = at;
    }
    cursor = body(page).value("next_cursor");
    ASSERT_TRUE(cursor.isString() || cursor.isNull());
  } while (cursor.isString() && sizes.size() < 10);
  EXPECT_EQ(sizes, (QList<int>{50, 50, 22}));
  EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
  EXPECT_TRUE(ordered);
  EXPECT_EQ(ids.first(), "gen-00000");
  EXPECT_EQ(body(server.plain("GET", rooms + "?limit=200", {}, token)).value("items").toArray().size(), 122);
  for (const char* bad : {"?limit=0", "?limit=201", "?limit=ten", "?cursor=o-5", "?cursor=page2"})
    EXPECT_EQ(server.plain("GET", rooms + bad, {}, token).status, 400) << bad;

  server.control("POST", "chat/incoming", QJsonObject{{"room", ids.last()}, {"sender", "u-ann"}, {"body", "Up"}});
  const QJsonArray head = body(server.plain("GET", rooms + "?limit=1", {}, token)).value("items").toArray();
  ASSERT_EQ(head.size(), 1);
  EXPECT_EQ(head.first().toObject().value("id").toString(), ids.last());
}

namespace {

// An events socket of the test: open, what it was last told, and how it closed.
struct EventsSocket {
  QWebSocket socket;
  QString last;
  int closeCode = -1;
  QList<QJsonObject> events;  // the events it was sent, oldest first
  EventsSocket(DevServerProcess& server, const QString& ticket = {}) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& t) {
      last = t;
      const QJsonObject frame = QJsonDocument::fromJson(t.toUtf8()).object();
      if (frame.value("op").toString() == "event") events.append(frame.value("event").toObject());
    });
    QObject::connect(&socket, &QWebSocket::disconnected, [this] { closeCode = socket.closeCode(); });
    QString url = server.baseUrl().replace("http://", "ws://") + "/api/v1/events";
    if (!ticket.isEmpty()) url += "?ticket=" + ticket;
    socket.open(QUrl(url));
  }
  bool connected() {
    return tarn::test::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
  }
  bool subscribed() {
    socket.sendTextMessage(R"({"op":"subscribe","topics":["chat"]})");
    return tarn::test::waitUntil([&] { return last.contains("subscribed"); });
  }
  bool closedWith(int code) {
    return tarn::test::waitUntil([&] { return closeCode != -1; }) && closeCode == code;
  }
};

}  // namespace

// A ticket is good once and only while it lasts; a socket that has not said who it is by the
// deadline is closed, the ones that did stay.
TEST(DevServerContract, EventTicketsExpireAndAnUnauthenticatedSocketIsClosed) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  const auto ticket = [&] {
    return body(server.plain("POST", QStringLiteral("/api/v1/events/ticket"), {}, token)).value("ticket").toString();
  };
  server.setState({{"events.ticket_ttl_secs", 0}});
  EventsSocket expired(server, ticket());
  EXPECT_TRUE(expired.closedWith(4001));

  server.setState({{"events.ticket_ttl_secs", 30}, {"events.auth_deadline_ms", 1000}});
  const QString fresh = ticket();
  EventsSocket byTicket(server, fresh);
  ASSERT_TRUE(byTicket.connected());
  ASSERT_TRUE(byTicket.subscribed());
  EventsSocket again(server, fresh);
  EXPECT_TRUE(again.closedWith(4001)) << "a ticket is used once";
  EventsSocket byFrame(server);
  ASSERT_TRUE(byFrame.connected());
  byFrame.socket.sendTextMessage(R"({"op":"auth","token":")" + QString::fromLatin1(token) + R"("})");
  ASSERT_TRUE(byFrame.subscribed());
  EventsSocket silent(server);
  ASSERT_TRUE(silent.connected());
  EXPECT_TRUE(silent.closedWith(4001));
  // Their deadlines passed before the silent one's.
  EXPECT_EQ(byTicket.socket.state(), QAbstractSocket::ConnectedState);
  EXPECT_EQ(byFrame.socket.state(), QAbstractSocket::ConnectedState);
}

namespace {

// The demo world's two accounts, signed in to one server.
struct TwoUsers {
  DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo_world")}};
  QByteArray demo = server.signIn();
  QByteArray alex = server.signIn(QStringLiteral("alex@example.com"), QStringLiteral("alex"));

  QJsonObject room(const QByteArray& token, const QString& id) {
    return body(server.plain("GET", QStringLiteral("/api/v1/chat/rooms/") + id, {}, token)).value("room").toObject();
  }
  // An events socket of the user's, following the chat topic.
  std::unique_ptr<EventsSocket> following(const QByteArray& token) {
    auto socket = std::make_unique<EventsSocket>(server);
    EXPECT_TRUE(socket->connected());
    socket->socket.sendTextMessage(R"({"op":"auth","token":")" + QString::fromLatin1(token) + R"("})");
    EXPECT_TRUE(socket->subscribed());
    return socket;
  }
  QJsonObject listed(const QByteArray& token, const QString& id) {
    for (const QJsonValue& v :
         body(server.plain("GET", QStringLiteral("/api/v1/chat/rooms"), {}, token)).value("items").toArray())
      if (v.toObject().value("id").toString() == id) return v.toObject();
    return {};
  }
};

}  // namespace

// What the server keeps per user in a room is each member's own: read marks and unread counts,
// mute, pin and cleared history, which side the last message came from, whom a direct room is with.
TEST(DevServerContract, ARoomsOwnStateIsEachMembersOwn) {
  TwoUsers users;
  const QString dm = QStringLiteral("room-dm-alex");
  ASSERT_EQ(users.room(users.demo, dm).value("unread").toInt(), 1);
  ASSERT_EQ(users.room(users.alex, dm).value("unread").toInt(), 0);
  EXPECT_EQ(users.room(users.alex, dm).value("peer_user_id").toString(), "u-demo");
  EXPECT_EQ(users.room(users.alex, dm).value("name").toString(), "Demo User");
  EXPECT_EQ(users.room(users.demo, dm).value("peer_user_id").toString(), "u-alex");

  const auto sent = users.server.plain("POST", QStringLiteral("/api/v1/chat/rooms/room-dm-alex/messages"),
                                       R"({"body":"Lunch?","client_id":"c-alex-1"})", users.alex);
  ASSERT_EQ(sent.status, 201);
  struct Seen {
    const char* who;
    QByteArray token;
    int unread;
    const char* direction;
  };
  for (const Seen& seen : {Seen{"demo", users.demo, 2, "in"}, Seen{"alex", users.alex, 0, "out"}}) {
    SCOPED_TRACE(seen.who);
    for (const QJsonObject& room : {users.room(seen.token, dm), users.listed(seen.token, dm)}) {
      EXPECT_EQ(room.value("unread").toInt(), seen.unread);
      EXPECT_EQ(room.value("my_last_read_seq").toInt(), 4 - seen.unread);
      EXPECT_EQ(room.value("last_message").toObject().value("direction").toString(), seen.direction);
    }
  }

  ASSERT_EQ(
      users.server.plain("POST", QStringLiteral("/api/v1/chat/rooms/room-dm-alex/read"), R"({"seq":4})", users.demo)
          .status,
      200);
  ASSERT_EQ(
      users.server.plain("PUT", QStringLiteral("/api/v1/chat/rooms/room-dm-alex/mute"), R"({"muted":true})", users.demo)
              .status /
          100,
      2);
  const QJsonObject demoSees = users.room(users.demo, dm);
  EXPECT_EQ(demoSees.value("unread").toInt(), 0);
  EXPECT_TRUE(demoSees.value("my_muted").toBool());
  EXPECT_FALSE(users.room(users.alex, dm).value("my_muted").toBool());
  // A colleague's message is unread for the others, not for its sender.
  users.server.control("POST", QStringLiteral("chat/rooms/room-dm-alex/messages"),
                       QJsonObject{{"sender_user_id", "u-alex"}, {"body", "Or later"}});
  EXPECT_EQ(users.listed(users.demo, dm).value("unread").toInt(), 1);
  EXPECT_EQ(users.listed(users.demo, dm).value("last_message").toObject().value("preview").toString(), "Or later");
  EXPECT_EQ(users.listed(users.alex, dm).value("unread").toInt(), 0);
}

// Only owners and admins post in an announcement room: the post right follows the member's role.
TEST(DevServerContract, ThePostRightOfAnAnnouncementRoomFollowsTheRole) {
  DevServerProcess server({QStringLiteral(TARN_SOURCE_DIR "/tests/devserver/fixtures/announcements")});
  const QByteArray token = server.signIn();
  const QString room = QStringLiteral("/api/v1/chat/rooms/room-news");
  struct Case {
    const char* role;
    bool canPost;
    int sendStatus;
  };
  int n = 0;
  for (const Case& c : {Case{"member", false, 403}, Case{"admin", true, 201}, Case{"owner", true, 201}}) {
    SCOPED_TRACE(c.role);
    server.control("POST", QStringLiteral("chat/rooms/room-news/members"),
                   QJsonObject{{"user_id", "u-demo"}, {"display_name", "Demo User"}, {"role", c.role}});
    const QJsonObject seen = body(server.plain("GET", room, {}, token)).value("room").toObject();
    EXPECT_EQ(seen.value("can_post").toBool(), c.canPost);
    EXPECT_EQ(seen.value("my_role").toString(), c.role);
    const QByteArray send = R"({"body":"News","client_id":"c-)" + QByteArray::number(++n) + "\"}";
    EXPECT_EQ(server.plain("POST", room + QStringLiteral("/messages"), send, token).status, c.sendStatus);
  }
}

// Statuses, call blocks, own contacts, favourites and one's picture belong to their user.
// The sessions list names only the user's own live sign-ins, by ids that are no token; ending
// one stops only its tokens, and another user's session is not found, as the server answers.
TEST(DevServerContract, SessionsAreEachUsersOwnAndEndingOneEndsOnlyIt) {
  TwoUsers users;
  DevServerProcess& server = users.server;
  const QByteArray laptop = server.signIn();
  const auto sessions = [&](const QByteArray& token) {
    const auto reply = server.plain("GET", QStringLiteral("/api/v1/me/sessions?limit=50"), {}, token);
    EXPECT_EQ(reply.status, 200);
    EXPECT_FALSE(reply.body.contains(users.demo) || reply.body.contains(laptop) || reply.body.contains(users.alex));
    return body(reply).value("items").toArray();
  };
  const auto idWhere = [&](const QJsonArray& items, bool current) {
    for (const QJsonValue& v : items)
      if (v.toObject().value("current").toBool() == current) return v.toObject().value("id").toString();
    return QString();
  };
  const auto works = [&](const QByteArray& token) {
    return server.plain("GET", QStringLiteral("/api/v1/me"), {}, token).status == 200;
  };
  const QJsonArray demos = sessions(users.demo);
  ASSERT_EQ(demos.size(), 2);
  const QString other = idWhere(demos, false);
  ASSERT_FALSE(other.isEmpty());
  EXPECT_EQ(idWhere(sessions(laptop), true), other);  // the same sign-in seen from its own device
  EXPECT_EQ(sessions(users.alex).size(), 1);

  const struct {
    const char* name;
    QByteArray token;
    QString id;
    int status;
  } refused[] = {
      {"another user's session", users.alex, other, 404},
      {"no session of that id", users.demo, QStringLiteral("ses-0"), 404},
      {"no token", {}, other, 401},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(server.plain("DELETE", QStringLiteral("/api/v1/me/sessions/") + c.id, {}, c.token).status, c.status);
    EXPECT_TRUE(works(laptop));
  }
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/me/sessions?limit=0"), {}, users.demo).status, 400);

  ASSERT_EQ(server.plain("DELETE", QStringLiteral("/api/v1/me/sessions/") + other, {}, users.demo).status, 204);
  EXPECT_FALSE(works(laptop));
  EXPECT_TRUE(works(users.demo));
  EXPECT_TRUE(works(users.alex));
  EXPECT_EQ(sessions(users.demo).size(), 1);
  EXPECT_EQ(server.plain("DELETE", QStringLiteral("/api/v1/me/sessions/") + other, {}, users.demo).status, 404);
}

TEST(DevServerContract, StatusesBlocksAndContactsAreEachUsersOwn) {
  TwoUsers users;
  DevServerProcess& server = users.server;
  ASSERT_EQ(server.plain("PATCH", QStringLiteral("/api/v1/me/status"), R"({"status_id":"st-dnd"})", users.demo).status,
            200);
  const auto current = [&](const QByteArray& token) {
    return body(server.plain("GET", QStringLiteral("/api/v1/me/status"), {}, token))
        .value("current_status_id")
        .toString();
  };
  EXPECT_EQ(current(users.demo), "st-dnd");
  EXPECT_EQ(current(users.alex), "st-available");

  const auto blocked = server.plain(
      "POST", QStringLiteral("/api/v1/me/call-blocks"),
      R"({"kind":"number","pattern":"+41440001111","action":"block","calls":true,"sms":false,"response":"busy","note":"","source":"manual"})",
      users.demo);
  ASSERT_EQ(blocked.status, 201) << blocked.body.constData();
  const auto blocks = [&](const QByteArray& token) {
    return QJsonDocument::fromJson(server.plain("GET", QStringLiteral("/api/v1/me/call-blocks"), {}, token).body)
        .array()
        .size();
  };
  EXPECT_EQ(blocks(users.demo), 1);
  EXPECT_EQ(blocks(users.alex), 0);
  const QString id = body(blocked).value("id").toString();
  EXPECT_EQ(server.plain("DELETE", QStringLiteral("/api/v1/me/call-blocks/") + id, {}, users.alex, {{"If-Match", "*"}})
                .status,
            404);

  ASSERT_EQ(server.plain("POST", QStringLiteral("/api/v1/me/contacts"),
                         R"({"first_name":"Kim","last_name":"Keys","phone":"+41 79 000 50 50"})", users.demo)
                    .status /
                100,
            2);
  const auto contacts = [&](const QByteArray& token) {
    return body(server.plain("GET", QStringLiteral("/api/v1/me/contacts"), {}, token)).value("items").toArray().size();
  };
  EXPECT_EQ(contacts(users.demo), contacts(users.alex) + 1);

  const QString favourites = QStringLiteral("/api/v1/me/favourites");
  const QByteArray before = server.plain("GET", favourites, {}, users.alex).body;
  ASSERT_EQ(server
                .plain("PUT", favourites,
                       R"({"items":[{"id":"u-ann","kind":"colleague"},{"id":"u-bob","kind":"colleague"}]})", users.demo,
                       {{"If-Match", "*"}})
                .status,
            200);
  EXPECT_EQ(server.plain("GET", favourites, {}, users.alex).body, before);
  EXPECT_EQ(body(server.plain("GET", favourites, {}, users.demo)).value("items").toArray().size(), 2);
  EXPECT_EQ(server.state().value("favourites.items.u-demo").toArray().size(), 2);

  const QList<QPair<QByteArray, QByteArray>> png{{"Content-Type", "image/png"}};
  EXPECT_EQ(server.plain("PUT", QStringLiteral("/api/v1/users/u-alex/avatar"), "picture", users.demo, png).status, 403);
  EXPECT_EQ(server.plain("DELETE", QStringLiteral("/api/v1/users/u-alex/avatar"), {}, users.demo).status, 403);
  EXPECT_EQ(server.plain("PUT", QStringLiteral("/api/v1/users/u-alex/avatar"), "picture", users.alex, png).status, 204);
}

TEST(DevServerContract, ACallHistoryIsItsOwnersOnly) {
  // Where the records come from; one without an owner is the first account's, never the caller's.
  struct Source {
    const char* name;
    QJsonObject state;
    QStringList demos, alexs;  // the ids each one lists
  };
  const Source sources[] = {
      {"the demo world's records",
       {},
       {"cdr-demo-1", "cdr-demo-2", "cdr-demo-3", "cdr-demo-4", "cdr-1001", "cdr-1002", "cdr-1003", "cdr-1004",
        "cdr-1005", "cdr-1006", "cdr-1007"},
       {}},
      {"generated ones", {{"calls.generated", 3}}, {"cdr-g00001", "cdr-g00002", "cdr-g00003"}, {}},
      {"records set by a test",
       {{"calls.records",
         QJsonArray{QJsonObject{{"id", "cdr-s1"}, {"start_time", "2026-12-01T10:00:00Z"}},
                    QJsonObject{{"id", "cdr-s2"}, {"start_time", "2026-12-01T11:00:00Z"}, {"user_id", "u-alex"}}}}},
       {"cdr-s1"},
       {"cdr-s2"}},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    TwoUsers users;
    users.server.setState(source.state);
    const auto ids = [&](const QByteArray& token, const QString& filter) {
      const QJsonArray items = body(users.server.plain("GET", QStringLiteral("/api/v1/me/calls") + filter, {}, token))
                                   .value("items")
                                   .toArray();
      QStringList out;
      for (const QJsonValue& v : items) {
        EXPECT_FALSE(v.toObject().contains("user_id")) << "the owner mark stays inside";
        out.append(v.toObject().value("id").toString());
      }
      return out;
    };
    EXPECT_EQ(ids(users.demo, {}), source.demos);
    EXPECT_EQ(ids(users.demo, QStringLiteral("?filter=user_id:eq:u-demo")), source.demos);
    EXPECT_EQ(ids(users.alex, {}), source.alexs);
    EXPECT_TRUE(ids(users.alex, QStringLiteral("?filter=user_id:eq:u-demo")).isEmpty());

    // Nor does anyone read the transcript of another's call.
    const QString call = source.demos.first();
    users.server.setState({{"calls.transcripts", QJsonObject{{call, QJsonObject{{"summary", "Notes"}}}}}});
    const QString transcript = QStringLiteral("/api/v1/me/calls/%1/transcript").arg(call);
    EXPECT_EQ(users.server.plain("GET", transcript, {}, users.demo).status, 200);
    EXPECT_EQ(users.server.plain("GET", transcript, {}, users.alex).status, 404);
  }
}

// What the server keeps per user around calls: one user's writes never reach another's reads.
TEST(DevServerContract, SplittingIsForALiveCallOfTheCaller) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  server.control("POST", QStringLiteral("calls/live"), {{"call_id", "call-mine"}, {"sip_call_id", "sip-1"}});
  server.control("POST", QStringLiteral("calls/live"),
                 {{"call_id", "call-alex"}, {"sip_call_id", "sip-2"}, {"user", "u-alex"}});
  const struct {
    const char* call;
    int status;
  } cases[] = {{"call-mine", 204}, {"call-alex", 404}, {"call-none", 404}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(
        server.plain("POST", QStringLiteral("/api/v1/calls/%1/split").arg(QLatin1String(c.call)), {}, token).status,
        c.status);
  }
}

TEST(DevServerContract, TheCallsSeenMarkShortcutsVipListAndNotesAreEachUsersOwn) {
  TwoUsers users;
  DevServerProcess& server = users.server;
  struct Write {
    const char* path;
    const char* body;
    const char* ifMatch;
    const char* field;  // read back: the field that holds what was written
  };
  const Write writes[] = {
      {"/api/v1/me/calls-seen", "{}", nullptr, "seen_at"},
      {"/api/v1/me/shortcuts", R"({"bindings":{"answer":"Ctrl+Shift+A"}})", "*", "bindings"},
      {"/api/v1/me/vip-callers", R"({"callers":["+41790000001"]})", "*", "callers"},
      {"/api/v1/cdr/cdr-demo-1/note", R"({"body":"Call back on Monday"})", "\"v0\"", "body"},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.path);
    const QJsonValue alexBefore = body(server.plain("GET", w.path, {}, users.alex)).value(w.field);
    QList<QPair<QByteArray, QByteArray>> headers;
    if (w.ifMatch) headers.append(qMakePair(QByteArray("If-Match"), QByteArray(w.ifMatch)));
    ASSERT_EQ(server.plain("PUT", w.path, w.body, users.demo, headers).status, 200);
    const QJsonValue demos = body(server.plain("GET", w.path, {}, users.demo)).value(w.field);
    EXPECT_NE(demos, alexBefore);
    EXPECT_EQ(body(server.plain("GET", w.path, {}, users.alex)).value(w.field), alexBefore);
  }
}

// A read mark that moves is announced to the room's members, the reader's own sockets too (its
// other devices' unread counts follow it); one that stays where it was is not announced.
TEST(DevServerContract, AMovedReadMarkIsAnnouncedToTheRoomsMembers) {
  TwoUsers users;
  const auto demo = users.following(users.demo);
  const auto alex = users.following(users.alex);
  const auto act = [&](const QString& path, const QByteArray& json) {
    return users.server.plain("POST", QStringLiteral("/api/v1/chat/rooms/") + path, json, users.demo).status;
  };
  ASSERT_EQ(act(QStringLiteral("room-ops/read"), R"({"seq":38})"), 200);
  ASSERT_EQ(act(QStringLiteral("room-ops/read"), R"({"seq":36})"), 200);  // never back: no move
  ASSERT_EQ(act(QStringLiteral("room-ops/read"), R"({"seq":38})"), 200);  // where it is: no move
  ASSERT_EQ(act(QStringLiteral("room-ops/clear"), R"({"delete_chat":false})"), 200);
  ASSERT_EQ(act(QStringLiteral("room-dm-alex/read"), R"({"seq":3})"), 200);

  const auto reads = [](const EventsSocket& socket) {
    QStringList out;
    for (const QJsonObject& e : socket.events) {
      if (e.value("type").toString() != "chat.read_updated") continue;
      const QJsonObject d = e.value("data").toObject();
      out.append(QStringLiteral("%1 %2 %3")
                     .arg(d.value("room_id").toString(), d.value("user_id").toString())
                     .arg(d.value("last_read_seq").toInteger()));
    }
    return out;
  };
  // Each socket's frames come in order, so once the last read is there every earlier one is.
  const QString last = QStringLiteral("room-dm-alex u-demo 3");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return reads(*demo).contains(last) && reads(*alex).contains(last); }));
  EXPECT_EQ(reads(*demo), (QStringList{"room-ops u-demo 38", "room-ops u-demo 40", last}));
  EXPECT_EQ(reads(*alex), QStringList{last}) << "not a member of room-ops";
  EXPECT_EQ(users.room(users.alex, QStringLiteral("room-dm-alex")).value("unread").toInt(), 0);
}

// A delivered mark is kept on the member, moves forward only and stops at the room's last message;
// the other members read it in the room's detail.
TEST(DevServerContract, ADeliveredMarkIsKeptAndMovesForwardOnly) {
  TwoUsers users;
  const QString room = QStringLiteral("room-dm-alex");
  const qint64 last = users.room(users.demo, room).value("last_seq").toInteger();
  ASSERT_GE(last, 2);
  const auto deliver = [&](qint64 seq) {
    return body(users.server.plain("POST", QStringLiteral("/api/v1/chat/rooms/%1/delivered").arg(room),
                                   QStringLiteral(R"({"seq":%1})").arg(seq).toUtf8(), users.demo))
        .value("delivered_seq")
        .toInteger(-1);
  };
  const auto seenByAlex = [&] {
    const QJsonArray members =
        body(users.server.plain("GET", QStringLiteral("/api/v1/chat/rooms/") + room, {}, users.alex))
            .value("members")
            .toArray();
    for (const QJsonValue& m : members)
      if (m.toObject().value("user_id").toString() == "u-demo")
        return m.toObject().value("delivered_seq").toInteger(-1);
    return qint64(-2);
  };
  struct Step {
    qint64 sent, kept;
  };
  for (const Step& step : {Step{last - 1, last - 1}, Step{1, last - 1}, Step{last + 50, last}}) {
    SCOPED_TRACE(step.sent);
    EXPECT_EQ(deliver(step.sent), step.kept);
    EXPECT_EQ(seenByAlex(), step.kept);
  }
}

// A room's new and deleted messages are announced to its members only.
TEST(DevServerContract, ARoomsMessageEventsReachItsMembersOnly) {
  TwoUsers users;
  const auto demo = users.following(users.demo);
  const auto alex = users.following(users.alex);
  const auto send = [&](const QString& room, const QString& text) {
    const auto reply =
        users.server.plain("POST", QStringLiteral("/api/v1/chat/rooms/%1/messages").arg(room),
                           QJsonDocument(QJsonObject{{"body", text}, {"client_id", text}}).toJson(), users.demo);
    EXPECT_EQ(reply.status, 201);
    return body(reply).value("id").toString();
  };
  const QString ops = send(QStringLiteral("room-ops"), QStringLiteral("Stand-up at ten"));
  EXPECT_EQ(users.server.plain("DELETE", QStringLiteral("/api/v1/chat/rooms/room-ops/messages/") + ops, {}, users.demo)
                .status,
            200);
  send(QStringLiteral("room-dm-alex"), QStringLiteral("Lunch?"));

  const auto seen = [](const EventsSocket& socket) {
    QStringList out;
    for (const QJsonObject& e : socket.events)
      out.append(e.value("type").toString() + u' ' + e.value("data").toObject().value("room_id").toString());
    return out;
  };
  const QString last = QStringLiteral("chat.message_created room-dm-alex");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return seen(*demo).contains(last) && seen(*alex).contains(last); }));
  EXPECT_EQ(seen(*demo), (QStringList{"chat.message_created room-ops", "chat.room_updated room-ops", last}));
  EXPECT_EQ(seen(*alex), QStringList{last}) << "not a member of room-ops";
}

// A mailbox and its messages answer 403 to a signed-in user who neither owns it nor is one of
// its members, on every route, before looking at the body; the owner reads it.
TEST(DevServerContract, AMailboxsRoutesAreForItsOwnerAndMembers) {
  TwoUsers users;
  struct Scope {
    const char* prefix;  // the routes' pattern begins so
    const char* id;      // the owner's record: Demo's own mailbox and one of its messages
  };
  int checked = 0;
  for (const Scope& scope :
       {Scope{"/api/v1/voicemail/mailboxes/:id", "mbx-201"}, Scope{"/api/v1/voicemail/messages/:id", "vm-1"}}) {
    for (const QJsonValue& v : users.server.control("GET", QStringLiteral("routes")).toArray()) {
      const QString method = v.toObject().value("method").toString();
      QString pattern = v.toObject().value("path").toString();
      if (!pattern.startsWith(QLatin1String(scope.prefix))) continue;
      SCOPED_TRACE((method + u' ' + pattern).toStdString());
      const QString path = concrete(pattern.replace(QStringLiteral(":id"), QLatin1String(scope.id)));
      const auto reply = users.server.plain(method.toUtf8(), path, "{}", users.alex, {{"If-Match", "*"}});
      EXPECT_EQ(reply.status, 403) << reply.body.constData();
      ++checked;
    }
  }
  EXPECT_GT(checked, 12);
  EXPECT_EQ(
      users.server.plain("GET", QStringLiteral("/api/v1/voicemail/mailboxes/mbx-201/messages"), {}, users.demo).status,
      200);
  // The list holds the caller's own and the shared ones it belongs to, no colleague's.
  const auto listed = [&](const QByteArray& token) {
    QStringList ids;
    for (const QJsonValue& v : body(users.server.plain("GET", QStringLiteral("/api/v1/voicemail/mailboxes"), {}, token))
                                   .value("items")
                                   .toArray())
      ids.append(v.toObject().value("id").toString());
    return ids;
  };
  EXPECT_EQ(listed(users.demo), (QStringList{"mbx-201", "mbx-sales", "mbx-support"}));
  EXPECT_EQ(listed(users.alex), QStringList());
}

// A realtime socket lasts as long as the session it was opened in: a sign-out closes the sockets
// of that session (opened by ticket or by token), an expired token its own; a refresh carries
// the session on, and other sessions' sockets stay.
TEST(DevServerContract, ARealtimeSocketClosesWhenItsSessionEnds) {
  DevServerProcess server;
  server.setState({{"events.session_check_ms", 50}});
  const auto signIn = [&] {
    return body(server.plain("POST", QStringLiteral("/api/v1/auth/login"),
                             R"({"login":"demo@example.com","password":"demo"})"));
  };
  const auto byToken = [&](EventsSocket& socket, const QString& token) {
    socket.socket.sendTextMessage(R"({"op":"auth","token":")" + token + R"("})");
    return socket.subscribed();
  };
  const QJsonObject ending = signIn();
  const QString endingToken = ending.value("access_token").toString();
  const QJsonObject other = signIn();
  const QString ticket = body(server.plain("POST", QStringLiteral("/api/v1/events/ticket"), {}, endingToken.toUtf8()))
                             .value("ticket")
                             .toString();
  EventsSocket viaTicket(server, ticket);
  ASSERT_TRUE(viaTicket.connected());
  ASSERT_TRUE(viaTicket.subscribed());
  EventsSocket viaToken(server);
  ASSERT_TRUE(viaToken.connected());
  ASSERT_TRUE(byToken(viaToken, endingToken));
  EventsSocket otherSession(server);
  ASSERT_TRUE(otherSession.connected());
  ASSERT_TRUE(byToken(otherSession, other.value("access_token").toString()));

  // A refresh of the other session keeps its socket open.
  const QJsonObject refreshed =
      body(server.plain("POST", QStringLiteral("/api/v1/auth/refresh"),
                        QJsonDocument(QJsonObject{{"refresh_token", other.value("refresh_token")}}).toJson()));
  ASSERT_FALSE(refreshed.value("access_token").toString().isEmpty());
  server.plain("POST", QStringLiteral("/api/v1/auth/logout"),
               QJsonDocument(QJsonObject{{"refresh_token", ending.value("refresh_token")}}).toJson());
  EXPECT_TRUE(viaTicket.closedWith(4001));
  EXPECT_TRUE(viaToken.closedWith(4001));
  EXPECT_EQ(otherSession.socket.state(), QAbstractSocket::ConnectedState);

  server.setState({{"auth.access_ttl_secs", 1}});
  EventsSocket expiring(server);
  ASSERT_TRUE(expiring.connected());
  ASSERT_TRUE(byToken(expiring, signIn().value("access_token").toString()));
  EXPECT_TRUE(expiring.closedWith(4001)) << "its token expired after a second";
}

// A WebSocket handshake succeeds only where a socket lives; elsewhere it gets the 404 any other
// request of the path would.
TEST(DevServerContract, OnlyTheSocketPathsUpgrade) {
  DevServerProcess server;
  const QString base = server.baseUrl().replace("http://", "ws://");
  struct Case {
    const char* path;
    bool upgrades;
  };
  for (const Case& c : {Case{"/api/v1/events", true}, Case{"/api/v1/me/ptt/channels/c-north/audio", true},
                        Case{"/api/v1/event", false}, Case{"/api/v1/chat/rooms", false}, Case{"/ws", false}}) {
    SCOPED_TRACE(c.path);
    QWebSocket socket;
    bool failed = false;
    QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), [&] { failed = true; });
    socket.open(QUrl(base + QLatin1String(c.path)));
    ASSERT_TRUE(tarn::test::waitUntil([&] { return failed || socket.state() == QAbstractSocket::ConnectedState; }));
    EXPECT_EQ(socket.state() == QAbstractSocket::ConnectedState, c.upgrades) << socket.errorString().toStdString();
    EXPECT_EQ(failed, !c.upgrades);
  }
}

// The demo world tells one story: a person of the directory has the one number the directory
// gives them wherever the server names them (the extensions, the supervisor's agents, the
// members of queues and ring groups), nobody else has that number, and no queue or ring group
// takes a person's number.
TEST(DevServerContract, TheDemoWorldGivesEachPersonOneNumber) {
  DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo_world")}};
  const QByteArray token = server.signIn();
  const auto items = [&](const char* path, const char* key = "items") {
    return body(server.plain("GET", QString::fromLatin1(path), {}, token)).value(QLatin1String(key)).toArray();
  };
  QHash<QString, QString> people;  // number -> name
  for (const QJsonValue& v : items("/api/v1/directory/people?limit=200")) {
    const QJsonObject p = v.toObject();
    const QString name =
        (p.value("first_name").toString().trimmed() + u' ' + p.value("last_name").toString().trimmed());
    if (!p.value("extension").toString().isEmpty()) people.insert(p.value("extension").toString(), name.trimmed());
  }
  ASSERT_EQ(people.value("201"), "Demo User");
  ASSERT_EQ(people.value("600"), "Echo Test");
  QStringList clashes;
  const auto named = [&](const QString& where, const QJsonObject& o, const char* nameKey) {
    const QString number = o.value("number").toString();
    const QString name = o.value(QLatin1String(nameKey)).toString().trimmed();
    if (number.isEmpty() || name.isEmpty()) return;
    if (people.contains(number) && people.value(number) != name)
      clashes << QStringLiteral("%1: %2 has %3, the directory's %4").arg(where, name, number, people.value(number));
    for (auto it = people.cbegin(); it != people.cend(); ++it)
      if (it.value() == name && it.key() != number)
        clashes << QStringLiteral("%1: %2 has %3, not %4").arg(where, name, number, it.key());
  };
  const auto groups = [&](const QString& where, const QJsonArray& list) {
    for (const QJsonValue& v : list) {
      const QJsonObject g = v.toObject();
      const QString number = g.value("number").toString();
      if (people.contains(number))
        clashes << QStringLiteral("%1 %2 takes %3's %4")
                       .arg(where, g.value("name").toString(), people.value(number), number);
      for (const char* part : {"agents", "members"})
        for (const QJsonValue& m : g.value(QLatin1String(part)).toArray())
          named(where + u' ' + g.value("name").toString(), m.toObject(), "name");
    }
  };
  for (const QJsonValue& v : items("/api/v1/extensions?limit=200"))
    named(QStringLiteral("extensions"), v.toObject(), "display_name");
  groups(QStringLiteral("supervisor queue"), items("/api/v1/supervisor/panel", "queues"));
  groups(QStringLiteral("queue"), items("/api/v1/queues?limit=200"));
  groups(QStringLiteral("ring group"), items("/api/v1/ring-groups?limit=200"));
  EXPECT_TRUE(clashes.isEmpty()) << clashes.join(u'\n').toStdString();
}
