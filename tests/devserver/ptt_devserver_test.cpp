// The stand-in server's push-to-talk: its REST family (bearer token on every route, raw path
// segments, paging, versions) and the audio socket's floor control and relay.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>
#include <QtCore/QtEndian>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtWebSockets/QWebSocket>

#include <gtest/gtest.h>

#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

using tarn::test::DevServerProcess;
using tarn::test::waitFor;

namespace {

// A reply that is not a JSON object reads as an empty one, so a missing field comes back as an
// empty string, zero or false rather than failing. Check the status first where that could be
// mistaken for an answer.
QJsonObject body(const DevServerProcess::Plain& r) { return QJsonDocument::fromJson(r.body).object(); }

// TARN_SOURCE_DIR has to be defined as a string literal, since it is joined to the path by literal
// concatenation.
QStringList fixtureDirs() { return {QStringLiteral(TARN_SOURCE_DIR "/tests/devserver/fixtures/ptt")}; }

// A request with an If-Match header (the process helper sends none).
DevServerProcess::Plain send(DevServerProcess& server, const QByteArray& method, const QString& path,
                             const QByteArray& payload, const QByteArray& token, const QByteArray& ifMatch) {
  QNetworkAccessManager nam;
  QNetworkRequest request(server.url(path));
  request.setRawHeader("Authorization", "Bearer " + token);
  // An empty ifMatch leaves the header out altogether, which is how a test asks for the "no
  // precondition" answer.
  if (!ifMatch.isEmpty()) request.setRawHeader("If-Match", ifMatch);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply = nam.sendCustomRequest(request, method, payload);
  // The nested loop turns the asynchronous request into a blocking call. The finished signal is
  // delivered through the event loop, so connecting after the send misses nothing.
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  // The body has to be read before the reply is released. Without any HTTP response the status
  // attribute is invalid and reads as 0, which matches no expected status.
  DevServerProcess::Plain out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
  reply->deleteLater();
  return out;
}

// Each call logs in anew, so two calls give two sessions of the same user. A failed login yields
// an empty token rather than a test failure here.
QByteArray signIn(DevServerProcess& server) {
  const auto r = server.plain("POST", "/api/v1/auth/login", R"({"login":"demo@example.com","password":"demo"})");
  return body(r).value("access_token").toString().toUtf8();
}

const QString kNorth = QStringLiteral("ops%2Fnorth%201");  // "ops/north 1" as one segment

// One audio socket with everything it received.
struct Peer {
  QWebSocket socket;
  QList<QJsonObject> texts;
  QList<QByteArray> binaries;
  // Empty until the socket disconnects, so a test can wait for the close itself and only then
  // compare the code.
  std::optional<int> closeCode;

  // The handlers capture this, so a Peer must stay where it was built; the QWebSocket member
  // already rules out copying. They fill the lists only while an event loop runs, which is why the
  // tests wait before they look.
  Peer() {
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [this](const QString& t) { texts.append(QJsonDocument::fromJson(t.toUtf8()).object()); });
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray& b) { binaries.append(b); });
    QObject::connect(&socket, &QWebSocket::disconnected, [this] { closeCode = int(socket.closeCode()); });
  }
  // Only starts connecting and returns at once; callers wait for the state or for "ready". The
  // channel must already be percent-encoded, because it is pasted into the path as it stands.
  void open(DevServerProcess& server, const QString& encodedChannel, const QString& query = {}) {
    QString url = server.baseUrl().replace("http://", "ws://") + "/api/v1/me/ptt/channels/" + encodedChannel + "/audio";
    if (!query.isEmpty()) url += "?" + query;
    // StrictMode takes the text as already encoded and turns a malformed address into an invalid
    // URL instead of repairing it.
    socket.open(QUrl(url, QUrl::StrictMode));
  }
  bool has(const QString& op) const { return count(op) > 0; }
  // Counts over everything received since the socket was made, as texts is never cleared. To wait
  // for a second message of the same kind, compare the count: has("granted") is still true from
  // the first grant.
  int count(const QString& op) const {
    return int(std::count_if(texts.begin(), texts.end(), [&](const QJsonObject& o) { return o.value("op") == op; }));
  }
  // Searches from the newest message back. With no match it returns an empty object, whose fields
  // read as defaults.
  QJsonObject last(const QString& op) const {
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
      if (it->value("op") == op) return *it;
    return {};
  }
  void send(const QJsonObject& o) { socket.sendTextMessage(QJsonDocument(o).toJson(QJsonDocument::Compact)); }
};

// An authenticated socket that said "ready", by auth frame.
void openReady(DevServerProcess& server, Peer& peer, const QByteArray& token, const QString& channel = kNorth) {
  peer.open(server, channel);
  // An ASSERT in a helper leaves only the helper, not the calling test. A caller that must stop as
  // well wraps the call in ASSERT_NO_FATAL_FAILURE.
  ASSERT_TRUE(waitFor("the socket open", [&] { return peer.socket.state() == QAbstractSocket::ConnectedState; }));
  // The auth frame may go out only once the socket is connected; QWebSocket does not queue
  // messages sent before that.
  peer.send({{"op", "auth"}, {"token", QString::fromUtf8(token)}});
  ASSERT_TRUE(waitFor("ready", [&] { return peer.has("ready"); }));
}

TEST(PttDevServer, EveryRouteNeedsABearerTokenAndReadsRawSegments) {
  DevServerProcess server(fixtureDirs());
  for (const char* path : {"/api/v1/me/ptt/channels", "/api/v1/me/ptt/favourites"})
    EXPECT_EQ(server.plain("GET", path).status, 401) << path;
  // A token the server does not know gets the same 401 as no token at all.
  EXPECT_EQ(server.plain("GET", "/api/v1/me/ptt/channels", {}, "not-a-token").status, 401);
  const QByteArray token = signIn(server);
  const auto list = server.plain("GET", "/api/v1/me/ptt/channels", {}, token);
  ASSERT_EQ(list.status, 200);
  QStringList ids;
  for (const QJsonValue& c : body(list).value("items").toArray()) ids.append(c.toObject().value("id").toString());
  // Comparing whole lists also pins the order, which later tests use when they index into the
  // reply. Ids come back decoded, unlike the encoded form used in paths.
  EXPECT_EQ(ids, (QStringList{"ops/north 1", "c-quiet", "c-listen"}));  // not c-closed: not a member
  const QJsonObject north = body(list).value("items").toArray().first().toObject();
  // The caller's own right arrives as a flag; preempt_ids must not appear in the reply.
  EXPECT_TRUE(north.value("can_preempt").toBool());
  EXPECT_FALSE(north.contains("preempt_ids"));
  // The encoded id is one segment; the same id unencoded names another route.
  EXPECT_EQ(server.plain("GET", "/api/v1/me/ptt/channels/" + kNorth + "/members", {}, token).status, 200);
  // %20 stays inside a segment, but the bare slash splits the id into "ops" and "north 1", and no
  // route has that shape.
  EXPECT_EQ(server.plain("GET", "/api/v1/me/ptt/channels/ops/north%201/members", {}, token).status, 404);
  // A channel the user does not belong to answers 404, not 403.
  EXPECT_EQ(server.plain("GET", "/api/v1/me/ptt/channels/c-closed/members", {}, token).status, 404);
}

TEST(PttDevServer, ChannelsComeInPagesOfAtMostOneHundred) {
  DevServerProcess server(fixtureDirs());
  server.setState({{"ptt.generated_channels", 1100}});
  const QByteArray token = signIn(server);
  int pages = 0, items = 0;
  QString cursor;
  // The first request carries no cursor, and an absent or empty next_cursor ends the loop. The
  // status is asserted on each round because an error body has no cursor either and would pass for
  // the last page.
  do {
    const auto r = server.plain(
        "GET", "/api/v1/me/ptt/channels?limit=100" + (cursor.isEmpty() ? "" : "&cursor=" + cursor), {}, token);
    ASSERT_EQ(r.status, 200);
    items += int(body(r).value("items").toArray().size());
    cursor = body(r).value("next_cursor").toString();
    ++pages;
  } while (!cursor.isEmpty());
  // The 1100 generated channels join the three from the fixtures: 1103 items make eleven full
  // pages of 100 and a twelfth with 3.
  EXPECT_EQ(pages, 12);
  EXPECT_EQ(items, 1103);
  // A limit over the maximum is refused, not cut down to 100.
  EXPECT_EQ(server.plain("GET", "/api/v1/me/ptt/channels?limit=101", {}, token).status, 400);
}

TEST(PttDevServer, FavouritesAndSettingsCompareVersions) {
  DevServerProcess server(fixtureDirs());
  const QByteArray token = signIn(server);
  const QByteArray etag =
      body(server.plain("GET", "/api/v1/me/ptt/favourites", {}, token)).value("etag").toString().toUtf8();
  struct Case {
    QByteArray ifMatch;
    QByteArray body;
    int status;
  };
  // The order of the rows matters, as they share one server and one etag. The first five are
  // refused and leave the list alone, so the etag still matches in the sixth; that save changes
  // it, and the same etag fails in the seventh. A value of the wrong type is 400, while a list
  // with a foreign or repeated channel is 422.
  const QList<Case> cases{
      {{}, R"({"channel_ids":["c-quiet"]})", 428},    {"\"f0\"", R"({"channel_ids":["c-quiet"]})", 412},
      {etag, R"({"channel_ids":["c-closed"]})", 422}, {etag, R"({"channel_ids":["c-quiet","c-quiet"]})", 422},
      {etag, R"({"channel_ids":"c-quiet"})", 400},    {etag, R"({"channel_ids":["c-quiet","ops/north 1"]})", 200},
      {etag, R"({"channel_ids":["c-quiet"]})", 412},  // the list changed meanwhile
  };
  for (const Case& c : cases)
    EXPECT_EQ(send(server, "PUT", "/api/v1/me/ptt/favourites", c.body, token, c.ifMatch).status, c.status)
        << c.body.constData();
  const QJsonArray listed = body(server.plain("GET", "/api/v1/me/ptt/channels", {}, token)).value("items").toArray();
  // The value is the one-based place in the saved list ["c-quiet", "ops/north 1"], so the first
  // channel listed has 2 and the second has 1. It also shows that the last, refused save changed
  // nothing, and that favourites do not reorder the channel list.
  EXPECT_EQ(listed[0].toObject().value("favourite").toInt(), 2);
  EXPECT_EQ(listed[1].toObject().value("favourite").toInt(), 1);
  // A channel that is no favourite lacks the key; it does not carry 0.
  EXPECT_FALSE(listed[2].toObject().contains("favourite"));

  const QString settings = "/api/v1/me/ptt/channels/" + kNorth + "/settings";
  const QJsonObject first = body(server.plain("GET", settings, {}, token));
  EXPECT_EQ(first.value("version").toInt(), 1);
  // The stored version is 1, so "v2" fails the comparison. Neither this refusal nor the next one
  // raises the version, which is why "v1" still matches when the valid save follows.
  EXPECT_EQ(send(server, "PUT", settings, R"({"notify_talk":false})", token, "\"v2\"").status, 412);
  EXPECT_EQ(send(server, "PUT", settings, R"({"notify_talk":"no"})", token, "\"v1\"").status, 400);
  const auto saved = send(server, "PUT", settings, R"({"notify_talk":false})", token, "\"v1\"");
  ASSERT_EQ(saved.status, 200);
  EXPECT_FALSE(body(saved).value("notify_talk").toBool());
  EXPECT_EQ(body(saved).value("version").toInt(), 2);
}

TEST(PttDevServer, DirectChannelsAreFoundAgainAndLeft) {
  DevServerProcess server(fixtureDirs());
  const QByteArray token = signIn(server);
  // An empty list, the caller alone, an id that is not a string and a missing key are all answered
  // with 422.
  for (const char* bad : {R"({"member_ids":[]})", R"({"member_ids":["u-demo"]})", R"({"member_ids":[3]})", "{}"})
    EXPECT_EQ(server.plain("POST", "/api/v1/me/ptt/direct-channels", bad, token).status, 422) << bad;
  const auto made = server.plain("POST", "/api/v1/me/ptt/direct-channels", R"({"member_ids":["u-ana"]})", token);
  ASSERT_EQ(made.status, 201);
  const QString id = body(made).value("id").toString();
  EXPECT_EQ(body(made).value("kind").toString(), "direct");
  // Only u-ana was named; the caller is added as the second member.
  EXPECT_EQ(body(made).value("member_names").toArray().size(), 2);
  // Naming the caller as well describes the same two people, so the existing channel is returned
  // instead of a second one.
  const auto again =
      server.plain("POST", "/api/v1/me/ptt/direct-channels", R"({"member_ids":["u-ana","u-demo"]})", token);
  EXPECT_EQ(body(again).value("id").toString(), id);
  EXPECT_EQ(server.plain("POST", "/api/v1/me/ptt/direct-channels/" + id + "/leave", {}, token).status, 204);
  // Having left, the user is no longer a member, so leaving again is 404. The same goes for
  // c-quiet below, which is not a direct channel even though the user belongs to it.
  EXPECT_EQ(server.plain("POST", "/api/v1/me/ptt/direct-channels/" + id + "/leave", {}, token).status, 404);
  EXPECT_EQ(server.plain("POST", "/api/v1/me/ptt/direct-channels/c-quiet/leave", {}, token).status, 404);
}

TEST(PttDevServer, AudioSocketsAuthenticateOrCloseWithTheirCode) {
  DevServerProcess server(fixtureDirs());
  const QByteArray token = signIn(server);
  {
    // A ticket in the address: ready without an auth frame; the ticket is spent.
    const QString ticket = body(server.plain("POST", "/api/v1/events/ticket", {}, token)).value("ticket").toString();
    Peer peer;
    // Encoding the ticket keeps characters such as "&" or "+" from being read as query syntax.
    peer.open(server, kNorth, "ticket=" + QUrl::toPercentEncoding(ticket));
    ASSERT_TRUE(waitFor("ready", [&] { return peer.has("ready"); }));
    EXPECT_EQ(peer.last("ready").value("user_id").toString(), "u-demo");
    EXPECT_TRUE(peer.last("ready").value("can_talk").toBool());
    Peer reuse;
    reuse.open(server, kNorth, "ticket=" + QUrl::toPercentEncoding(ticket));
    ASSERT_TRUE(waitFor("the spent ticket refused", [&] { return reuse.closeCode.has_value(); }));
    EXPECT_EQ(*reuse.closeCode, 4401);
  }
  struct Case {
    const char* what;
    QString channel;
    QByteArray token;
    QJsonObject state;
    int code;
  };
  const QList<Case> cases{
      {"unknown token", kNorth, "nope", {}, 4401},
      {"not a member", "c-closed", token, {}, 4404},
      {"no such channel", "c-none", token, {}, 4404},
      {"refused user", kNorth, token, {{"ptt.refused_users", QJsonArray{"u-demo"}}}, 4403},
      {"forced close", kNorth, token, {{"ptt.close_code", 4403}}, 4403},
  };
  for (const Case& c : cases) {
    // A row without a state of its own clears both overrides, so it does not depend on which rows
    // ran before it.
    server.setState(c.state.isEmpty() ? QJsonObject{{"ptt.refused_users", QJsonArray{}}, {"ptt.close_code", 0}}
                                      : c.state);
    Peer peer;
    peer.open(server, c.channel);
    // Even a socket about to be refused completes its handshake; the refusal follows as a
    // WebSocket close code once the auth frame has been sent.
    ASSERT_TRUE(waitFor(c.what, [&] { return peer.socket.state() == QAbstractSocket::ConnectedState; }));
    peer.send({{"op", "auth"}, {"token", QString::fromUtf8(c.token)}});
    ASSERT_TRUE(waitFor(c.what, [&] { return peer.closeCode.has_value(); }));
    EXPECT_EQ(*peer.closeCode, c.code) << c.what;
    EXPECT_FALSE(peer.has("ready")) << c.what;
  }
  // A socket that has not said who it is by the deadline is closed, as an events socket is; one
  // that did stays.
  server.setState({{"ptt.refused_users", QJsonArray{}}, {"ptt.close_code", 0}, {"ptt.auth_deadline_ms", 1000}});
  // This socket is opened before the silent one. When the silent one has been closed at its
  // deadline, this one is older still, so its being connected shows that the deadline no longer
  // applies to it.
  Peer ready;
  openReady(server, ready, token);
  Peer silent;
  silent.open(server, kNorth);
  ASSERT_TRUE(waitFor("the silent socket closed", [&] { return silent.closeCode.has_value(); }));
  EXPECT_EQ(*silent.closeCode, 4401);
  EXPECT_EQ(ready.socket.state(), QAbstractSocket::ConnectedState);
  // The auth frame's token is kept redacted in the frame log.
  for (const QJsonValue& f : server.frames("/api/v1/me/ptt/audio"))
    EXPECT_FALSE(f.toObject().value("text").toString().contains(QString::fromUtf8(token)));
}

// An audio socket lasts as long as the session it was opened in: a sign-out closes it, whether
// it came in by ticket or by an auth frame; another session's socket stays.
TEST(PttDevServer, AudioSocketsCloseWhenTheirSessionSignsOut) {
  DevServerProcess server(fixtureDirs());
  server.setState({{"ptt.session_check_ms", 50}});
  // The whole login reply is kept, because the sign-out below needs the refresh token, which
  // signIn drops.
  const QJsonObject ending =
      body(server.plain("POST", "/api/v1/auth/login", R"({"login":"demo@example.com","password":"demo"})"));
  const QByteArray endingToken = ending.value("access_token").toString().toUtf8();
  const QString ticket =
      body(server.plain("POST", "/api/v1/events/ticket", {}, endingToken)).value("ticket").toString();
  Peer viaTicket;
  viaTicket.open(server, kNorth, "ticket=" + QUrl::toPercentEncoding(ticket));
  ASSERT_TRUE(waitFor("ready by ticket", [&] { return viaTicket.has("ready"); }));
  Peer viaFrame;
  ASSERT_NO_FATAL_FAILURE(openReady(server, viaFrame, endingToken));
  Peer other;
  // A fresh login of the same user. That this socket survives shows the closing goes by session
  // and not by user.
  ASSERT_NO_FATAL_FAILURE(openReady(server, other, signIn(server)));

  server.plain("POST", "/api/v1/auth/logout",
               QJsonDocument(QJsonObject{{"refresh_token", ending.value("refresh_token")}}).toJson());
  ASSERT_TRUE(waitFor("both closed", [&] { return viaTicket.closeCode && viaFrame.closeCode; }));
  EXPECT_EQ(*viaTicket.closeCode, 4401);
  EXPECT_EQ(*viaFrame.closeCode, 4401);
  EXPECT_EQ(other.socket.state(), QAbstractSocket::ConnectedState);
}

TEST(PttDevServer, FloorControlAndRelay) {
  DevServerProcess server(fixtureDirs());
  const QByteArray token = signIn(server);
  Peer talker, listener;
  openReady(server, talker, token);
  // Both sockets belong to u-demo, so the messages below show how a user's own devices are
  // treated, not two different people.
  openReady(server, listener, token);  // the user's second device

  talker.send({{"op", "ping"}});
  ASSERT_TRUE(waitFor("pong", [&] { return talker.has("pong"); }));
  talker.socket.sendTextMessage("not json");
  talker.send({{"op", "dance"}});
  // Text that is not JSON and an unknown op each get an error, and the socket stays usable: the
  // same one is granted the floor next.
  ASSERT_TRUE(waitFor("two errors", [&] { return talker.count("error") == 2; }));
  EXPECT_EQ(talker.last("error").value("code").toString(), "VELK-PTT-BAD-FRAME");

  talker.send({{"op", "talk"}});
  ASSERT_TRUE(waitFor("granted", [&] { return talker.has("granted"); }));
  EXPECT_GT(talker.last("granted").value("expires_at_ms").toDouble(), 0);
  // The talker is told "granted" while the other sockets on the channel are told "start".
  ASSERT_TRUE(waitFor("start on the other device", [&] { return listener.has("start"); }));
  EXPECT_TRUE(listener.last("start").value("own_device").toBool());
  // The user already holds the floor through the first device, so the answer is "held", neither a
  // second grant nor "busy".
  listener.send({{"op", "talk"}});
  ASSERT_TRUE(waitFor("held: the floor is the user's", [&] { return listener.has("held"); }));

  // Packets of 1 to 1500 bytes are relayed; the empty one and the one of 1501 are dropped and
  // counted. The bad ones go first: a socket keeps its order, so once both good ones have arrived
  // the drop count is final.
  talker.socket.sendBinaryMessage(QByteArray());
  talker.socket.sendBinaryMessage(QByteArray(1501, 'x'));
  talker.socket.sendBinaryMessage(QByteArray("A"));
  talker.socket.sendBinaryMessage(QByteArray(1500, 'z'));
  ASSERT_TRUE(waitFor("two packets relayed", [&] { return listener.binaries.size() == 2; }));
  // The relay puts a four-byte big-endian number before the payload, hence 1 + 4 = 5 bytes here
  // and 1500 + 4 = 1504 for the next, whose number is one higher.
  EXPECT_EQ(listener.binaries[0].size(), 5);
  EXPECT_EQ(listener.binaries[0].mid(4), "A");
  EXPECT_EQ(listener.binaries[1].size(), 1504);
  EXPECT_EQ(qFromBigEndian<quint32>(listener.binaries[1].constData()),
            qFromBigEndian<quint32>(listener.binaries[0].constData()) + 1);
  EXPECT_EQ(server.state().value("ptt.dropped_packets").toInt(), 2);
  // Audio is not echoed to the socket that sent it.
  EXPECT_TRUE(talker.binaries.isEmpty());

  talker.send({{"op", "release"}});
  ASSERT_TRUE(waitFor("stop", [&] { return listener.has("stop"); }));
  EXPECT_EQ(listener.last("stop").value("transmission_id"), talker.last("granted").value("transmission_id"));
  const auto history = server.plain("GET", "/api/v1/me/ptt/channels/" + kNorth + "/transmissions?limit=20", {}, token);
  // The refused talk of the second device left no entry; only the transmission that was granted
  // and released is in the history.
  ASSERT_EQ(body(history).value("items").toArray().size(), 1);
  EXPECT_EQ(body(history).value("items").toArray()[0].toObject().value("end_reason").toString(), "released");

  // Someone else on air: busy without the right to preempt, taken over with it (u-demo has it here).
  server.control("POST", "ptt/floor", {{"channel_id", "ops/north 1"}, {"user_id", "u-ana"}, {"display_name", "Ana"}});
  // The talker got no "start" for its own transmission, so Ana's is its first.
  ASSERT_TRUE(waitFor("start of Ana", [&] { return talker.count("start") == 1; }));
  talker.send({{"op", "talk"}});
  // The earlier grant is still in the list, so the new one is the second.
  ASSERT_TRUE(waitFor("granted by preemption", [&] { return talker.count("granted") == 2; }));
  server.control("POST", "ptt/floor", {{"channel_id", "ops/north 1"}, {"user_id", "u-ana"}, {"priority", true}});
  ASSERT_TRUE(waitFor("ended: preempted", [&] { return talker.has("ended"); }));
  EXPECT_EQ(talker.last("ended").value("reason").toString(), "preempted");
  talker.send({{"op", "talk"}});
  // The right to preempt does not reach past a priority talk: the request that was granted over
  // Ana's ordinary talk is now answered with "busy".
  ASSERT_TRUE(waitFor("busy behind a priority talk", [&] { return talker.has("busy"); }));
  EXPECT_EQ(talker.last("busy").value("user_id").toString(), "u-ana");
}

TEST(PttDevServer, ListenersGetAnErrorAndTheFloorTimesOut) {
  DevServerProcess server(fixtureDirs());
  const QByteArray token = signIn(server);
  Peer listener;
  openReady(server, listener, token, "c-listen");
  // A listener still gets "ready"; asking to talk brings an error, not a close.
  EXPECT_FALSE(listener.last("ready").value("can_talk").toBool());
  listener.send({{"op", "talk"}});
  ASSERT_TRUE(waitFor("listener-only", [&] { return listener.has("error"); }));
  EXPECT_EQ(listener.last("error").value("code").toString(), "VELK-PTT-LISTENER-ONLY");

  Peer talker;
  openReady(server, talker, token, "c-quiet");  // one second of floor
  talker.send({{"op", "talk"}});
  // No release is sent, so the end can come only from the server's own limit.
  ASSERT_TRUE(waitFor("ended: timeout", [&] { return talker.has("ended"); }));
  EXPECT_EQ(talker.last("ended").value("reason").toString(), "timeout");

  server.setState({{"ptt.mute_pongs", true}});
  talker.send({{"op", "ping"}});
  // Frames are handled in order, so the error for this one proves the ping before it was already
  // dealt with. That makes the missing pong certain without waiting a fixed time.
  talker.send({{"op", "dance"}});
  ASSERT_TRUE(waitFor("the error after the unanswered ping", [&] { return talker.has("error"); }));
  EXPECT_FALSE(talker.has("pong"));
}

}  // namespace
