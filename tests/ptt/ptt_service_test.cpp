// The push-to-talk service against the stand-in server, on a fake clock: joining, the audio
// link and its back-off, floor control with the packet buffer, bad frames, favourites with their
// version, and leaving when the account goes. The host is a stand-in on the test's ChannelHub.
#include "app/platform/async/detach.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/ptt/ptt_api.h"
#include "app/ptt/ptt_providers.h"
#include "app/ptt/ptt_session.h"
#include "tests/ptt/ptt_host_stand_in.h"
#include "tests/support/held_link.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QtEndian>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtWebSockets/QWebSocket>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::ptt;
using platform::Millis;
using test::runTask;
using test::waitFor;

namespace {

// Lines the service logs.
struct LogLines {
  static inline QStringList* lines = nullptr;
  static inline QtMessageHandler previous = nullptr;
  QStringList seen;
  LogLines() {
    lines = &seen;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
      if (lines && text.startsWith(u"[ptt]")) lines->append(text);
      if (previous) previous(type, ctx, text);
    });
  }
  ~LogLines() {
    qInstallMessageHandler(previous);
    lines = nullptr;
  }
  int count(const QString& prefix) const {
    return int(std::count_if(seen.begin(), seen.end(), [&](const QString& l) { return l.startsWith(prefix); }));
  }
};

// A second device of the same user on a channel's audio socket.
struct Listener {
  QWebSocket socket;
  QList<QJsonObject> texts;
  QList<QByteArray> packets;
  Listener(test::DevServerProcess& server, const QString& channel) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [this](const QString& t) { texts.append(QJsonDocument::fromJson(t.toUtf8()).object()); });
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived,
                     [this](const QByteArray& b) { packets.append(b.mid(4)); });
    const auto login = server.plain("POST", "/api/v1/auth/login", R"({"login":"demo@example.com","password":"demo"})");
    const QString token = QJsonDocument::fromJson(login.body).object().value("access_token").toString();
    QObject::connect(&socket, &QWebSocket::connected, [this, token] {
      socket.sendTextMessage(QStringLiteral(R"({"op":"auth","token":"%1"})").arg(token));
    });
    socket.open(QUrl(server.baseUrl().replace("http://", "ws://") + "/api/v1/me/ptt/channels/" + channel + "/audio"));
  }
  bool has(const char* op) const {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const QJsonObject& o) { return o.value("op") == QLatin1String(op); });
  }
};

struct PttFixture {
  platform::ChannelHub hub;
  test::PttHostStandIn host{hub};
  LogLines log;
  // The demo user, and Kim to sign in beside them.
  test::SignedInSession session{{pttBridgeProvider.overrideWithValue(std::make_shared<PttNativeBridge>(hub))},
                                {QStringLiteral(TARN_SOURCE_DIR "/tests/core/realtime/fixtures")}};
  std::shared_ptr<PttService> service;

  // Signs in and starts the service, which joins the default channel "c-ops" by itself.
  ::testing::AssertionResult start() {
    session.signIn();
    service = session.container->read(pttServiceProvider);
    return waitFor("the channel list", [&] { return s().channelsLoaded; });
  }
  const PttState& s() const { return service->state(); }
  ::testing::AssertionResult ready() {
    return waitFor("the link ready", [&] { return s().link == PttLinkStatus::ready; });
  }
  void advance(Millis d) { session.clock.advance(d); }
  QJsonArray sockets() { return session.server.control("GET", "ptt/sockets").toArray(); }
  std::optional<QString> stored(const QString& key) { return runTask(session.store.read(key)); }
};

TEST(PttService, JoinsTheDefaultChannelOverATicket) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  EXPECT_EQ(f.s().channelId, QStringLiteral("c-ops"));
  EXPECT_EQ(f.s().ownUserId, QStringLiteral("u-demo"));
  EXPECT_TRUE(f.s().audioAvailable);
  ASSERT_TRUE(waitFor("the members", [&] { return !f.s().members.isEmpty(); }));
  EXPECT_TRUE(f.s().members.first().online);
  ASSERT_TRUE(waitFor("the history", [&] { return !f.s().history.isEmpty(); }));
  const QJsonArray sockets = f.session.server.control("GET", "ptt/sockets").toArray();
  ASSERT_EQ(sockets.size(), 1);
  EXPECT_TRUE(sockets[0].toObject().value("ticket").toBool());  // no auth frame was needed
  EXPECT_EQ(f.session.server.state().value("ptt.auth_frames").toInt(), 0);
  // A second join of the joined channel sends nothing and keeps the members.
  const int attempts = f.service->link().connectAttempts();
  runTask(f.service->join(QStringLiteral("c-ops")));
  EXPECT_EQ(f.service->link().connectAttempts(), attempts);
  EXPECT_FALSE(f.s().members.isEmpty());
  // No id joins nothing.
  runTask(f.service->join(QString()));
  EXPECT_EQ(f.s().channelId, QStringLiteral("c-ops"));
}

TEST(PttService, PacketsWaitForTheFloorAndOnlyWholePacketsGoOut) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  Listener other(f.session.server, QStringLiteral("c-ops"));
  ASSERT_TRUE(waitFor("the other device ready", [&] { return other.has("ready"); }));
  const auto packet = [](int i) { return QByteArray::number(i).rightJustified(20, 'p'); };
  f.host.onCapture = [&] {
    for (int i = 0; i < 51; ++i) f.host.packet(packet(i));  // captured before the floor comes
  };
  runTask(f.service->requestTalk());
  ASSERT_TRUE(waitFor("talking", [&] { return f.s().talk == PttTalk::talking; }));
  ASSERT_TRUE(waitFor("50 packets at the other device", [&] { return other.packets.size() == 50; }));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(other.packets[i], packet(i)) << i;
  EXPECT_TRUE(f.host.tones.contains("granted"));
  f.service->onHostEvent(PttHostPacket{QByteArray(1501, 'x')});
  f.service->onHostEvent(PttHostPacket{QByteArray()});
  f.service->onHostEvent(PttHostPacket{QByteArray(1500, 'z')});
  ASSERT_TRUE(waitFor("the 1500-byte packet", [&] { return other.packets.size() == 51; }));
  EXPECT_EQ(other.packets.last().size(), 1500);
  EXPECT_EQ(f.session.server.state().value("ptt.dropped_packets").toInt(), 0);  // nothing bad was sent
  runTask(f.service->release());
  ASSERT_TRUE(waitFor("stop at the other device", [&] { return other.has("stop"); }));
  EXPECT_FALSE(f.host.capturing);
}

TEST(PttService, BackOffDoublesToThirtySecondsAndReadyResetsIt) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  f.session.server.setAvailable(false);
  f.session.server.control("POST", "ptt/drop");
  ASSERT_TRUE(waitFor("the drop seen", [&] { return f.service->link().socketCloses() == 1; }));
  EXPECT_EQ(f.s().link, PttLinkStatus::connecting);  // "ready" had come on this attempt
  for (const int wait : {1000, 2000, 4000, 8000, 16000, 30000, 30000}) {
    const int attempts = f.service->link().connectAttempts();
    const int closes = f.service->link().socketCloses();
    f.advance(Millis(wait - 1));
    EXPECT_EQ(f.service->link().connectAttempts(), attempts) << wait;
    f.advance(Millis(1));
    EXPECT_EQ(f.service->link().connectAttempts(), attempts + 1) << wait;
    ASSERT_TRUE(waitFor("the attempt failed", [&] { return f.service->link().socketCloses() == closes + 1; }));
    EXPECT_EQ(f.s().link, PttLinkStatus::failed);
    EXPECT_EQ(f.s().linkError, PttLinkError::unreachable);
  }
  f.session.server.setAvailable(true);
  f.advance(Millis(30000));
  ASSERT_TRUE(f.ready());
  const int closes = f.service->link().socketCloses();
  f.session.server.control("POST", "ptt/drop");
  ASSERT_TRUE(waitFor("the second drop seen", [&] { return f.service->link().socketCloses() == closes + 1; }));
  const int attempts = f.service->link().connectAttempts();
  f.advance(Millis(1000));  // back to one second after "ready"
  EXPECT_EQ(f.service->link().connectAttempts(), attempts + 1);
  ASSERT_TRUE(f.ready());
}

TEST(PttService, RefusedSocketNeverReconnects) {
  PttFixture f;
  f.session.server.setState({{"ptt.close_code", 4403}});
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(waitFor("refused", [&] { return f.s().link == PttLinkStatus::failed; }));
  EXPECT_EQ(f.s().linkError, PttLinkError::refused);
  EXPECT_EQ(f.log.count("[ptt] audio socket refused: 4403"), 1);
  const int attempts = f.service->link().connectAttempts();
  f.service->onNetworkChanged();
  f.advance(Millis(120000));
  EXPECT_EQ(f.service->link().connectAttempts(), attempts);
}

TEST(PttService, SilentSocketWhileTalkingFailsTheTalkAndReconnects) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  f.session.server.setState({{"ptt.mute_pongs", true}});
  runTask(f.service->requestTalk());
  ASSERT_TRUE(waitFor("talking", [&] { return f.s().talk == PttTalk::talking; }));
  const int seq = f.s().noticeSeq;
  f.advance(Millis(15000));  // the keep-alive ping, unanswered
  f.advance(Millis(5000));
  EXPECT_EQ(f.log.count("[ptt] the audio socket stopped answering: reconnecting"), 1);
  EXPECT_EQ(f.s().notice, PttNotice::failed);
  EXPECT_EQ(f.s().noticeSeq, seq + 1);
  EXPECT_EQ(f.s().talk, PttTalk::idle);
  EXPECT_EQ(f.s().link, PttLinkStatus::connecting);
  const int attempts = f.service->link().connectAttempts();
  f.advance(Millis(1000));
  EXPECT_EQ(f.service->link().connectAttempts(), attempts + 1);
  ASSERT_TRUE(f.ready());
}

TEST(PttService, BadFramesAreDroppedAndTheLinkStays) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  auto& server = f.session.server;
  for (const char* text : {"garbage", R"({"op":"dance"})", "[1,2]"})
    server.control("POST", "ptt/send", {{"channel_id", "c-ops"}, {"text", text}});
  server.control("POST", "ptt/send",
                 {{"channel_id", "c-ops"}, {"base64", QString::fromLatin1(QByteArray(4, 'h').toBase64())}});
  ASSERT_TRUE(waitFor("four frames dropped", [&] { return f.service->link().droppedFrames() == 4; }));
  EXPECT_EQ(f.s().link, PttLinkStatus::ready);
  // One line for the burst; the next one ten seconds on says how many it left out.
  EXPECT_EQ(f.log.count("[ptt] audio socket frame dropped: "), 1);
  f.advance(Millis(10000));
  server.control("POST", "ptt/send", {{"channel_id", "c-ops"}, {"text", "garbage"}});
  ASSERT_TRUE(waitFor("a fifth frame dropped", [&] { return f.service->link().droppedFrames() == 5; }));
  EXPECT_EQ(f.log.count("[ptt] audio socket frame dropped: "), 2);
  EXPECT_EQ(std::count_if(f.log.seen.begin(), f.log.seen.end(),
                          [](const QString& l) { return l.endsWith("(3 more dropped since the last line)"); }),
            1);
  // Someone else talks: their 1-byte packet (in a 5-byte frame) is played.
  server.control("POST", "ptt/floor", {{"channel_id", "c-ops"}, {"user_id", "u-ana"}, {"display_name", "Ana"}});
  ASSERT_TRUE(waitFor("Ana on air", [&] { return f.s().current.has_value(); }));
  EXPECT_EQ(f.s().current->displayName, QStringLiteral("Ana"));
  server.control("POST", "ptt/audio",
                 {{"channel_id", "c-ops"}, {"base64", QString::fromLatin1(QByteArray("A").toBase64())}});
  ASSERT_TRUE(waitFor("the packet played", [&] { return f.host.played.size() == 1; }));
  EXPECT_EQ(f.host.played.first(), QByteArray("A"));
}

// The own talk is over here once it is given back, whether the server's realtime grant of it
// comes before the release or after the server's release: it is never shown as someone's talk,
// while someone else's grant still is.
TEST(PttService, TheOwnTalkGivenBackIsOverHereWhicheverWayTheServersGrantComes) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  f.service->panel().setTexts({"other", "ready", "own", "{name} talks", "Talk", "Stop", "Leave"});
  const auto onAir = [&] {
    const PttChannelInfo* c = f.s().currentChannel();
    return c ? c->onAir : std::nullopt;
  };
  const auto status = [&](qsizetype i) { return f.host.panels.at(i).value("status").toString(); };
  runTask(f.service->requestTalk());
  ASSERT_TRUE(waitFor("the own talk on air",
                      [&] { return f.s().talk == PttTalk::talking && onAir() && onAir()->userId == f.s().ownUserId; }));
  const QString tx = onAir()->transmissionId;
  const qsizetype before = f.host.panels.size();
  runTask(f.service->release());
  ASSERT_GT(f.host.panels.size(), before);
  for (qsizetype i = before; i < f.host.panels.size(); ++i) EXPECT_EQ(status(i), QStringLiteral("ready")) << i;
  EXPECT_EQ(onAir(), std::nullopt);

  // The server's release has come (the history it reloads holds the talk); a grant of the same
  // talk after it changes nothing, a grant of someone else's is shown.
  ASSERT_TRUE(waitFor("the talk in the history", [&] {
    return std::any_of(f.s().history.begin(), f.s().history.end(), [&](const PttHistoryItem& h) { return h.id == tx; });
  }));
  const auto grant = [](const QString& id, const QString& user, const QString& name) {
    return core::TopicEvent{
        QStringLiteral("ptt.floor_granted"),
        QJsonObject{{"channel_id", "c-ops"}, {"transmission_id", id}, {"user_id", user}, {"display_name", name}}};
  };
  f.service->onRealtimeEvent(grant(tx, QStringLiteral("u-demo"), QStringLiteral("Demo User")));
  EXPECT_EQ(onAir(), std::nullopt);
  EXPECT_EQ(status(f.host.panels.size() - 1), QStringLiteral("ready"));
  f.service->onRealtimeEvent(grant(QStringLiteral("tx-kim"), QStringLiteral("u-kim"), QStringLiteral("Kim")));
  ASSERT_TRUE(onAir());
  EXPECT_EQ(onAir()->transmissionId, QStringLiteral("tx-kim"));
  EXPECT_EQ(status(f.host.panels.size() - 1), QStringLiteral("Kim talks"));
}

TEST(PttService, RefusedCaptureGivesOneNotice) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  f.host.captureOk = false;
  const int seq = f.s().noticeSeq;
  runTask(f.service->requestTalk());
  ASSERT_TRUE(waitFor("idle again", [&] { return f.s().talk == PttTalk::idle; }));
  f.advance(Millis(0));
  EXPECT_EQ(f.s().noticeSeq, seq + 1);
  EXPECT_EQ(f.s().notice, PttNotice::micDevice);
}

TEST(PttService, FavouritesSaveWithTheirVersionAndUndoOnlyTheFailedToggle) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  auto& server = f.session.server;
  const auto login = server.plain("POST", "/api/v1/auth/login", R"({"login":"demo@example.com","password":"demo"})");
  const QByteArray token = QJsonDocument::fromJson(login.body).object().value("access_token").toString().toUtf8();
  // Another device stars "c-site" after this one read the list.
  QNetworkAccessManager nam;
  QNetworkRequest put(server.url("/api/v1/me/ptt/favourites"));
  put.setRawHeader("Authorization", "Bearer " + token);
  put.setRawHeader("If-Match", "\"f1\"");
  put.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  QNetworkReply* reply = nam.put(put, QByteArray(R"({"channel_ids":["c-site"]})"));
  ASSERT_TRUE(waitFor("the other device's save", [&] { return reply->isFinished(); }));
  ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  reply->deleteLater();

  EXPECT_TRUE(runTask(f.service->toggleFavourite(QStringLiteral("c-ops"))));
  const QJsonObject saved =
      QJsonDocument::fromJson(server.plain("GET", "/api/v1/me/ptt/favourites", {}, token).body).object();
  EXPECT_EQ(saved.value("channel_ids").toArray(), (QJsonArray{"c-site", "c-ops"}));  // both changes kept

  server.addFault(
      {{"method", "PUT"}, {"path", "/api/v1/me/ptt/favourites"}, {"mode", "fail"}, {"status", 500}, {"count", 2}});
  EXPECT_THROW(runTask(f.service->toggleFavourite(QStringLiteral("c-announce"))), std::exception);
  for (const PttChannelInfo& c : f.s().channels)
    if (c.id == u"c-announce") {
      EXPECT_EQ(c.favourite, std::nullopt);
    }
}

TEST(PttService, AHeldChipJoinsItsChannelAndTalksOnceTheLinkIsReady) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  // Let go before the other channel's link is ready: no talk follows.
  platform::detach(f.service->pressQuickTalk(QStringLiteral("c-site")), QStringLiteral("test"));
  runTask(f.service->releaseQuickTalk());
  ASSERT_TRUE(waitFor("the other channel ready", [&] {
    return f.s().channelId == QStringLiteral("c-site") && f.s().link == PttLinkStatus::ready;
  }));
  f.advance(Millis(5000));
  EXPECT_EQ(f.s().talk, PttTalk::idle);
  EXPECT_EQ(f.host.count(QStringLiteral("startCapture")), 0);

  // Held: the channel is joined again and the floor asked for once its link is ready.
  f.service->panel().setTexts({"other", "ready", "own", "{name} talks", "Talk", "Stop", "Leave"});
  runTask(f.service->leave());
  platform::detach(f.service->pressQuickTalk(QStringLiteral("c-ops")), QStringLiteral("test"));
  ASSERT_TRUE(waitFor("talking", [&] {
    f.advance(Millis(50));
    return f.s().talk == PttTalk::talking;
  }));
  EXPECT_EQ(f.s().channelId, QStringLiteral("c-ops"));
  EXPECT_EQ(f.service->lastUsedChannel(), QStringLiteral("c-ops"));
  ASSERT_FALSE(f.host.panels.isEmpty());
  EXPECT_EQ(f.host.panels.last().value("status").toString(), QStringLiteral("own"));
  EXPECT_EQ(f.host.panels.last().value("channelId").toString(), QStringLiteral("c-ops"));
  EXPECT_TRUE(f.host.panels.last().value("microphone").toBool());
  runTask(f.service->releaseQuickTalk());
  EXPECT_EQ(f.s().talk, PttTalk::idle);
  EXPECT_EQ(f.host.panels.last().value("status").toString(), QStringLiteral("ready"));
  EXPECT_FALSE(f.host.panels.last().value("talking").toBool());
}

// The run's part on the return to the front: nothing while the run has no service (none is
// made for it); a channel joined from the background is marked in the front and its panel
// sent again once; a return while already in front sends nothing.
TEST(PttService, TheReturnToTheFrontTellsTheHostTheChannelJoinedFromTheBackground) {
  PttFixture f;
  platform::AppLifecycleHub lifecycle;
  std::unique_ptr<shell::SessionPart> part = makePttResumeSession(*f.session.container, lifecycle);
  lifecycle.post(platform::AppLifecycle::hidden);
  lifecycle.post(platform::AppLifecycle::resumed);
  EXPECT_FALSE(f.session.container->exists(pttServiceProvider));

  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  f.service->panel().setTexts({"other", "ready", "own", "{name} talks", "Talk", "Stop", "Leave"});
  runTask(f.service->join(QStringLiteral("c-site"), false, false));
  ASSERT_TRUE(waitFor("the other channel ready", [&] { return f.s().link == PttLinkStatus::ready; }));
  ASSERT_TRUE(f.service->panel().inBackground());
  ASSERT_FALSE(f.host.panels.isEmpty());
  EXPECT_FALSE(f.host.panels.last().value("microphone").toBool());
  const qsizetype before = f.host.panels.size();

  lifecycle.post(platform::AppLifecycle::hidden);
  EXPECT_EQ(f.host.panels.size(), before);  // going away does nothing here
  lifecycle.post(platform::AppLifecycle::resumed);
  EXPECT_FALSE(f.service->panel().inBackground());
  ASSERT_EQ(f.host.panels.size(), before + 1);
  EXPECT_EQ(f.host.panels.last().value("channelId").toString(), QStringLiteral("c-site"));
  EXPECT_EQ(f.host.panels.last().value("status").toString(), QStringLiteral("ready"));
  EXPECT_TRUE(f.host.panels.last().value("microphone").toBool());

  lifecycle.post(platform::AppLifecycle::hidden);
  lifecycle.post(platform::AppLifecycle::resumed);
  EXPECT_EQ(f.host.panels.size(), before + 1);

  // The part is gone with its run: a later return from the background is not its business.
  part.reset();
  runTask(f.service->join(QStringLiteral("c-ops"), false, false));
  const qsizetype now = f.host.panels.size();
  lifecycle.post(platform::AppLifecycle::hidden);
  lifecycle.post(platform::AppLifecycle::resumed);
  EXPECT_EQ(f.host.panels.size(), now);
  EXPECT_TRUE(f.service->panel().inBackground());
}

TEST(PttService, SignOutLeavesTheChannel) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  runTask(f.service->requestTalk());
  ASSERT_TRUE(waitFor("talking", [&] { return f.s().talk == PttTalk::talking; }));
  f.session.signOut();
  ASSERT_TRUE(waitFor("left", [&] { return f.s().link == PttLinkStatus::off && !f.s().channelId; }));
  EXPECT_TRUE(f.host.calls.contains("stopService"));
  EXPECT_FALSE(f.host.capturing);
  ASSERT_TRUE(waitFor("the socket closed at the server",
                      [&] { return f.session.server.control("GET", "ptt/sockets").toArray().isEmpty(); }));
}

TEST(PttService, AnUpgradeHeldPastTenSecondsIsGivenUpAndTheNextAttemptGetsThrough) {
  PttFixture f;
  test::HeldLink link(f.session.server.port());
  runTask(f.session.controller->signInWithPassword(link.baseUrl(), QStringLiteral("demo@example.com"),
                                                   QStringLiteral("demo")));
  f.service = f.session.container->read(pttServiceProvider);
  ASSERT_TRUE(f.ready());

  // The network stalls: the link's next upgrade is accepted and then nothing passes.
  link.setHeld(true);
  const int accepted = link.accepted();
  f.session.server.control("POST", "ptt/drop");
  ASSERT_TRUE(waitFor("the drop seen", [&] { return f.service->link().socketCloses() == 1; }));
  f.advance(Millis(1000));
  ASSERT_TRUE(waitFor("the upgrade held", [&] { return link.accepted() == accepted + 1; }));
  EXPECT_EQ(f.s().link, PttLinkStatus::connecting);
  f.advance(Millis(9999));
  EXPECT_EQ(link.givenUp(), 0);
  EXPECT_EQ(f.s().link, PttLinkStatus::connecting);
  f.advance(Millis(1));
  ASSERT_TRUE(waitFor("the upgrade given up", [&] { return link.givenUp() == 1; }));
  ASSERT_TRUE(waitFor("failed", [&] { return f.s().link == PttLinkStatus::failed; }));
  EXPECT_EQ(f.s().linkError, PttLinkError::unreachable);
  EXPECT_EQ(f.log.count("[ptt] audio socket not opened: "), 1);
  EXPECT_TRUE(f.sockets().isEmpty());

  // The network is back: the next attempt, two seconds later, reaches the server.
  link.setHeld(false);
  const int attempts = f.service->link().connectAttempts();
  f.advance(Millis(1999));
  EXPECT_EQ(f.service->link().connectAttempts(), attempts);
  f.advance(Millis(1));
  ASSERT_TRUE(f.ready());
  EXPECT_EQ(f.sockets().size(), 1);
}

TEST(PttService, AnotherAccountJoinsItsOwnDefaultChannelAndNeverTheLastOnesRejoin) {
  PttFixture f;
  ASSERT_TRUE(f.start());
  ASSERT_TRUE(f.ready());
  runTask(f.service->join(QStringLiteral("c-site")));
  ASSERT_TRUE(f.ready());
  EXPECT_EQ(f.s().channelId, QStringLiteral("c-site"));
  EXPECT_EQ(f.stored("velk.ptt.rejoin"), QStringLiteral("c-site"));

  // Kim, who is in "c-site" too, signs in on this device.
  ASSERT_TRUE(runTask(f.session.controller->startAddAccount()));
  EXPECT_FALSE(f.s().channelId);
  runTask(f.session.controller->signInWithPassword(f.session.server.baseUrl(), QStringLiteral("kim@example.com"),
                                                   QStringLiteral("kim")));
  ASSERT_TRUE(waitFor("Kim on the default channel", [&] {
    return f.s().channelId == QStringLiteral("c-ops") && f.s().link == PttLinkStatus::ready;
  }));
  EXPECT_NE(f.s().ownUserId, QStringLiteral("u-demo"));
  EXPECT_FALSE(f.stored("velk.ptt.rejoin"));
  ASSERT_TRUE(waitFor("only Kim's socket", [&] { return f.sockets().size() == 1; }));
  EXPECT_EQ(f.sockets()[0].toObject().value("channel_id").toString(), QStringLiteral("c-ops"));
  EXPECT_NE(f.sockets()[0].toObject().value("user").toString(), QStringLiteral("u-demo"));

  // Back to the first account: its default channel again, not Kim's choices.
  runTask(f.service->join(QStringLiteral("c-site")));
  runTask(f.session.controller->switchAccount(QStringLiteral("a1")));
  ASSERT_TRUE(waitFor("the first account on its default channel", [&] {
    return f.s().ownUserId == QStringLiteral("u-demo") && f.s().channelId == QStringLiteral("c-ops") &&
           f.s().link == PttLinkStatus::ready;
  }));
}

}  // namespace
