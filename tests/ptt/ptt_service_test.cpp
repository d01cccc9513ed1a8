// The push-to-talk service against the stand-in server, on a fake clock: joining, favourites
// with their version, a held chip, the return to the front, and leaving when the account goes.
#include "app/platform/async/detach.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/ptt/ptt_api.h"
#include "app/ptt/ptt_session.h"
#include "tests/ptt/ptt_service_fixture.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

using namespace tarn;
using namespace tarn::ptt;
using platform::Millis;
using test::PttFixture;
using test::runTask;
using test::waitFor;

namespace {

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
  runTask(f.service->floor().requestTalk());
  ASSERT_TRUE(waitFor("talking", [&] { return f.s().talk == PttTalk::talking; }));
  f.session.signOut();
  ASSERT_TRUE(waitFor("left", [&] { return f.s().link == PttLinkStatus::off && !f.s().channelId; }));
  EXPECT_TRUE(f.host.calls.contains("stopService"));
  EXPECT_FALSE(f.host.capturing);
  ASSERT_TRUE(waitFor("the socket closed at the server",
                      [&] { return f.session.server.control("GET", "ptt/sockets").toArray().isEmpty(); }));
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
