// The stand-in server holds clients to the real server's contract in its rooms and realtime
// sockets: who may reach a room, what each member's own state is, and what is announced to whom.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtWebSockets/QWebSocket>

#include <gtest/gtest.h>

#include "tests/devserver/devserver_contract_support.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

using tarn::test::DevServerProcess;
using tarn::test::contract::body;
using tarn::test::contract::concrete;
using tarn::test::contract::EventsSocket;
using tarn::test::contract::TwoUsers;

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
