// Provisioning a found desk phone against the stand-in server: the report (a 400 retried once
// with the older source, a 409 conflict), the one-step call with If-Match, the three steps of a
// server without it (and no second extension or device on a retry), the progress rules, a
// phone that fetches its link over plain HTTP, and the panel's warning of such a link.
#include "app/settings/deskphones/desk_phone_service.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/fake_clock.h"
#include "app/settings/deskphones/lan_phones_page.h"
#include "tests/support/signed_in_account.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

using namespace tarn::settings;
using tarn::test::runTask;
using S = DiscoverySource;

namespace {

class DeskPhoneServer : public tarn::test::SignedInServerTest {
 protected:
  void SetUp() override {
    SignedInServerTest::SetUp();
    grants({"devices:read", "devices:write", "extensions:read", "extensions:write", "users:read"});
    service = std::make_unique<DeskPhoneService>(container.read(tarn::core::apiClientProvider), clock);
  }
  void grants(std::initializer_list<const char*> keys, QJsonObject more = {}) {
    QJsonArray permissions;
    for (const char* k : keys) permissions.append(QJsonObject{{"key", k}, {"reach", "company"}});
    more.insert("me.profile.u-demo", QJsonObject{{"permissions", permissions}});
    server.setState(more);
  }
  QJsonArray requestsTo(const QString& method, const QString& path) {
    QJsonArray out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("method").toString() == method && v.toObject().value("path").toString() == path)
        out.append(v);
    return out;
  }
  int countOf(const char* path, const char* method = "POST") { return requestsTo(method, QLatin1String(path)).size(); }
  static FoundPhone labelPhone(const char* mac = "805ec0a1b2c3") {
    FoundPhone p;
    p.mac = QString::fromLatin1(mac);
    p.addr = QStringLiteral("192.168.77.20");
    p.sources = {S::label};
    p.model = QStringLiteral("T46U");
    return p;
  }
  static ProvisionIntent intentFor(FoundPhone phone, std::optional<NewExtension> ext) {
    ProvisionIntent i;
    i.phone = std::move(phone);
    i.vendor = tarn::types::PhoneVendor::yealink;
    i.name = QStringLiteral("Yealink T46U");
    if (!ext) i.extensionId = QStringLiteral("e-204");
    i.newExtension = std::move(ext);
    return i;
  }

  // A claim panel's context on this account and clock, without grants.
  DeskPhoneClaimState::Context claimContext() {
    DeskPhoneClaimState::Context ctx;
    ctx.service = std::make_shared<DeskPhoneService>(container.read(tarn::core::apiClientProvider), clock);
    ctx.api = container.read(tarn::core::apiClientProvider);
    ctx.timers = &clock;
    ctx.clock = &clock;
    return ctx;
  }

  tarn::platform::FakeClock clock{QDateTime::currentDateTimeUtc()};
  std::unique_ptr<DeskPhoneService> service;
};

TEST_F(DeskPhoneServer, ReportRetriesOnceAndTakesAConflict) {
  ReportResult r = runTask(service->report(labelPhone()));
  ASSERT_TRUE(r.id && r.version);
  EXPECT_FALSE(r.conflict);
  EXPECT_EQ(requestsTo("POST", "/api/v1/devices/discovered").size(), 1);

  // An older server refuses the newer source names: one repeat with "manual".
  server.setState({{"deskphones.old_sources", true}});
  server.clearRequests();
  r = runTask(service->report(labelPhone("805ec0a1b2c4")));
  EXPECT_TRUE(r.id);
  const QJsonArray sent = requestsTo("POST", "/api/v1/devices/discovered");
  ASSERT_EQ(sent.size(), 2);
  // Without a MAC no repeat: the 400 is the failure.
  FoundPhone ipOnly;
  ipOnly.addr = QStringLiteral("192.168.77.30");
  ipOnly.sources = {S::probe};
  EXPECT_THROW(runTask(service->report(ipOnly)), tarn::core::ApiError);

  // Claimed already: a conflict, no id.
  server.setState({{"deskphones.old_sources", false}});
  runTask(service->provision(intentFor(labelPhone(), std::nullopt)));
  r = runTask(service->report(labelPhone()));
  EXPECT_TRUE(r.conflict);
  EXPECT_FALSE(r.id);
}

TEST_F(DeskPhoneServer, OneStepProvisioningWithIfMatch) {
  FoundPhone phone = labelPhone();
  phone.sources = {S::pnp};
  phone.sipMessage = QStringLiteral("SUBSCRIBE sip:x SIP/2.0\r\nEvent: ua-profile\r\n\r\n");
  const ProvisionOutcome out = runTask(service->provision(intentFor(phone, NewExtension{"245", "Front desk", {}})));
  EXPECT_FALSE(out.threeSteps);
  EXPECT_FALSE(out.loginUser);  // the one-step reply's web login is never shown
  EXPECT_TRUE(out.notifyMessage && out.notifyMessage->startsWith(QLatin1String("NOTIFY ")));
  EXPECT_TRUE(out.provisioningUrl.reveal().contains(QLatin1String("/prov/")));
  EXPECT_EQ(out.provisioningUrl.toString(), QStringLiteral("<redacted>"));
  EXPECT_TRUE(out.windowEnd);
  QJsonArray calls;
  for (const QJsonValue& v : server.requests())
    if (v.toObject().value("path").toString().endsWith(QLatin1String("/provision"))) calls.append(v);
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].toObject().value("headers").toObject().value("if-match").toString(), QStringLiteral("\"v1\""));
  const QJsonObject body = QJsonDocument::fromJson(calls[0].toObject().value("body_text").toString().toUtf8()).object();
  EXPECT_EQ(body.keys().size(), 8);
  EXPECT_TRUE(body.value("link_minutes").isNull());
  EXPECT_TRUE(body.value("extension_id").isNull());
  EXPECT_EQ(body.value("vendor").toString(), QStringLiteral("yealink"));
  EXPECT_EQ(body.value("window_minutes").toInt(), 30);

  // A second try of the claimed phone: the server's code reaches the caller.
  try {
    FoundPhone again = labelPhone();
    again.serverId = QStringLiteral("dp-1");
    again.serverVersion = 2;
    runTask(service->provision(intentFor(again, std::nullopt)));
    ADD_FAILURE() << "claimed twice";
  } catch (const tarn::core::ApiError& e) {
    EXPECT_EQ(e.code, QStringLiteral("VELK-DISCOVERY-CLAIMED"));
  }
}

TEST_F(DeskPhoneServer, OldServerTakesThreeStepsAndARetryMakesNoSecondExtension) {
  server.setState({{"deskphones.old_server", true}});
  // The provisioning update fails the first time: the extension made for it goes again.
  server.addFault(
      QJsonObject{{"method", "POST"}, {"path", "/api/v1/devices/:id/provisioning"}, {"status", 500}, {"count", 1}});
  EXPECT_THROW(runTask(service->provision(intentFor(labelPhone(), NewExtension{"246", "Back office", {}}))),
               tarn::core::ApiError);
  EXPECT_EQ(countOf("/api/v1/extensions/e-246", "DELETE"), 1);
  EXPECT_EQ(countOf("/api/v1/devices"), 0);  // the report's record was assigned
  // The retry, with the record the page holds since its report: the number is free again and
  // the record's device is the same one.
  FoundPhone reported = labelPhone();
  reported.serverId = QStringLiteral("dp-1");
  reported.serverVersion = 1;
  server.clearRequests();
  const ProvisionOutcome out = runTask(service->provision(intentFor(reported, NewExtension{"246", "Back office", {}})));
  EXPECT_TRUE(out.threeSteps);
  EXPECT_EQ(countOf("/api/v1/devices"), 0);
  EXPECT_EQ(countOf("/api/v1/devices/discovered/dp-1/assign"), 1);
  EXPECT_EQ(out.extensionId, QStringLiteral("e-246"));
  ASSERT_TRUE(out.loginUser && out.loginPassword);
  EXPECT_EQ(out.loginPassword->toString(), QStringLiteral("<redacted>"));
  // The update asked for the enrolment window because the MAC is known.
  const QJsonArray updates = requestsTo("POST", QStringLiteral("/api/v1/devices/%1/provisioning").arg(out.deviceId));
  ASSERT_EQ(updates.size(), 1);
  const QJsonObject body =
      QJsonDocument::fromJson(updates[0].toObject().value("body_text").toString().toUtf8()).object();
  EXPECT_EQ(body.value("enrol_minutes").toInt(), 30);
  EXPECT_EQ(body.keys().size(), 6);
}

TEST_F(DeskPhoneServer, ProgressCountsRecentFetchesAndRegistration) {
  const ProvisionOutcome out = runTask(service->provision(intentFor(labelPhone(), std::nullopt)));
  EXPECT_EQ(runTask(service->progress(out)), (ProvisionProgress{false, false}));
  const struct {
    int secondsBefore;
    bool downloaded;
  } fetches[] = {{61, false}, {30, true}};
  for (const auto& f : fetches) {
    server.control(
        "POST", "deskphones/fetch",
        {{"device_id", out.deviceId}, {"at", out.startedAt.addSecs(-f.secondsBefore).toUTC().toString(Qt::ISODate)}});
    EXPECT_EQ(runTask(service->progress(out)).downloaded, f.downloaded) << f.secondsBefore;
  }
  server.control("POST", "deskphones/registered", {{"device_id", out.deviceId}});
  EXPECT_EQ(runTask(service->progress(out)), (ProvisionProgress{true, true}));
}

TEST_F(DeskPhoneServer, ThePhoneFetchesItsLink) {
  const ProvisionOutcome out = runTask(service->provision(intentFor(labelPhone(), std::nullopt)));
  // The phone: plain HTTP, no bearer, only the link it was given.
  QNetworkAccessManager phone;
  QNetworkReply* reply = phone.get(QNetworkRequest(QUrl(out.provisioningUrl.reveal())));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return reply->isFinished(); }));
  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  EXPECT_TRUE(reply->readAll().contains("account.1.user_name = 204"));
  reply->deleteLater();
  const ProvisionProgress p = runTask(service->progress(out));
  EXPECT_TRUE(p.downloaded);
}

}  // namespace

namespace {

int progressReads(tarn::test::DevServerProcess& server, const QString& deviceId) {
  int n = 0;
  for (const QJsonValue& v : server.requests())
    n += v.toObject().value("method") == "GET" &&
         v.toObject().value("path").toString() == QStringLiteral("/api/v1/devices/%1/provisioning").arg(deviceId);
  return n;
}

TEST_F(DeskPhoneServer, TheClaimPanelPollsEveryFiveSecondsForTenMinutes) {
  DeskPhoneClaimState::Context ctx = claimContext();
  ctx.extensionsRead = ctx.extensionsWrite = true;
  DeskPhoneClaimState panel(labelPhone(), ctx);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !panel.form()->loadingExtensions(); }));
  EXPECT_FALSE(panel.form()->number().isEmpty());  // a free number is offered
  panel.form()->provision();
  EXPECT_EQ(panel.form()->errorKey(), QStringLiteral("app.lan_phones.choose_extension"));
  panel.form()->chooseExtension(QStringLiteral("e-204"));
  panel.form()->provision();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return panel.mode() == u"delivery"; }));
  const QString device = panel.delivery()->outcome()->deviceId;
  server.clearRequests();
  clock.advance(std::chrono::seconds(4));
  // The first check comes 5 s after provisioning: its timer is the next one due.
  EXPECT_EQ(clock.nextDue(), std::optional<tarn::platform::Millis>(std::chrono::seconds(1)));
  EXPECT_EQ(progressReads(server, device), 0);
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return progressReads(server, device) == 1; }));
  for (int i = 0; i < 130 && panel.delivery()->polling(); ++i) {
    clock.advance(std::chrono::seconds(5));
    const int want = std::min(i + 2, 119);
    ASSERT_TRUE(
        tarn::test::waitUntil([&] { return progressReads(server, device) >= want || !panel.delivery()->polling(); }));
  }
  EXPECT_FALSE(panel.delivery()->polling());  // stopped at the deadline though nothing finished
  EXPECT_LE(progressReads(server, device), 120);
  EXPECT_FALSE(panel.delivery()->downloaded());
}

// The new extension's owner is picked from the console's users (which need users:read and
// extensions:write); the extensions come sorted by number.
TEST_F(DeskPhoneServer, TheClaimPanelOffersTheUsersAndSendsTheChosenOne) {
  DeskPhoneClaimState::Context ctx = claimContext();
  {
    ctx.extensionsWrite = true;  // no users:read: no user choice
    DeskPhoneClaimState panel(labelPhone(), ctx);
    ASSERT_TRUE(tarn::test::waitUntil([&] { return !panel.form()->loadingExtensions(); }));
    EXPECT_TRUE(panel.form()->users().isEmpty());
    EXPECT_EQ(panel.form()->target(), QStringLiteral("created"));
  }
  ctx.extensionsRead = ctx.usersRead = true;
  DeskPhoneClaimState panel(labelPhone(), ctx);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !panel.form()->loadingExtensions(); }));
  // "No user" first, then the users.
  const QList<DeskPhoneUserChoice> users = panel.form()->users();
  ASSERT_GT(users.size(), 1);
  EXPECT_EQ(panel.form()->userCount(), users.size() - 1);
  EXPECT_EQ(users[0].id, QString());
  EXPECT_FALSE(users[1].label.isEmpty());
  const QString someone = users[1].id;
  panel.form()->chooseUser(QStringLiteral("u-nobody"));  // not offered: ignored
  EXPECT_EQ(panel.form()->chosenUser(), QString());
  panel.form()->chooseUser(someone);
  EXPECT_EQ(panel.form()->chosenUser(), someone);
  panel.form()->setTarget(QStringLiteral("created"));
  panel.form()->setNumber(QStringLiteral("277"));
  server.clearRequests();
  panel.form()->provision();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return panel.mode() == u"delivery"; }));
  QJsonArray calls;
  for (const QJsonValue& v : server.requests())
    if (v.toObject().value("path").toString().endsWith(QLatin1String("/provision"))) calls.append(v);
  ASSERT_EQ(calls.size(), 1);
  const QJsonObject body = QJsonDocument::fromJson(calls[0].toObject().value("body_text").toString().toUtf8()).object();
  EXPECT_EQ(body.value("new_extension").toObject().value("user_id").toString(), someone);
  EXPECT_EQ(body.value("new_extension").toObject().value("number").toString(), QStringLiteral("277"));
}

TEST(ProvisioningLinks, PlainHttpIsTold) {
  struct Case {
    const char* url;
    bool plain;
  };
  const Case cases[] = {
      {"http://pbx.example.com/prov/abc", true},
      {"HTTP://PBX.example.com/prov/abc", true},
      {" http://10.0.0.5/prov/", true},
      {"https://pbx.example.com/prov/abc", false},
      {"HTTPS://pbx.example.com/", false},
      {"tftp://10.0.0.5/", false},
      {"", false},
      {"httpx://pbx.example.com/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPlainHttpLink(QLatin1String(c.url)), c.plain) << c.url;
}

// The stand-in hands out its links on its own plain-HTTP address, as a server without TLS does.
TEST_F(DeskPhoneServer, ThePanelWarnsOfAPlainHttpLink) {
  DeskPhoneClaimState::Context ctx = claimContext();
  ctx.extensionsRead = ctx.extensionsWrite = true;
  DeskPhoneClaimState panel(labelPhone(), ctx);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !panel.form()->loadingExtensions(); }));
  EXPECT_FALSE(panel.delivery()->plainLink());  // nothing to warn of before a link
  panel.form()->chooseExtension(QStringLiteral("e-204"));
  panel.form()->provision();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return panel.mode() == u"delivery"; }));
  EXPECT_TRUE(panel.delivery()->url().startsWith(QLatin1String("http://"))) << panel.delivery()->url().toStdString();
  EXPECT_TRUE(panel.delivery()->plainLink());
}

TEST_F(DeskPhoneServer, TheStandInIsStrict) {
  const QByteArray token = server.signIn();
  const QByteArray report = R"({"addr":"192.168.1.20","firmware":null,"mac":"805ec0a1b2c3","model":null,
    "reported_by_device_id":null,"sip_message":null,"source":"arp","user_agent":null,"vendor":null})";
  struct Case {
    const char* what;
    QByteArray method;
    QString path;
    QByteArray body;
    QByteArray bearer;
    QList<QPair<QByteArray, QByteArray>> headers;
    int status;
  };
  const QList<Case> cases = {
      {"no token", "POST", "/api/v1/devices/discovered", report, {}, {}, 401},
      {"a key missing", "POST", "/api/v1/devices/discovered", R"({"addr":"192.168.1.20"})", token, {}, 400},
      {"a source of no one",
       "POST",
       "/api/v1/devices/discovered",
       QByteArray(report).replace("\"arp\"", "\"nonsense\""),
       token,
       {},
       400},
      {"the report", "POST", "/api/v1/devices/discovered", report, token, {}, 201},
      {"provision without If-Match", "POST", "/api/v1/devices/discovered/dp-1/provision", "{}", token, {}, 428},
      {"provision with an old version",
       "POST",
       "/api/v1/devices/discovered/dp-1/provision",
       "{}",
       token,
       {{"If-Match", "\"v9\""}},
       412},
      {"provision, a key missing",
       "POST",
       "/api/v1/devices/discovered/dp-1/provision",
       "{}",
       token,
       {{"If-Match", "\"v1\""}},
       400},
      {"a phone's fetch with a wrong link", "GET", "/prov/nothing", {}, {}, {}, 404},
  };
  for (const Case& c : cases)
    EXPECT_EQ(server.plain(c.method, c.path, c.body, c.bearer, c.headers).status, c.status) << c.what;
  // Without devices:write the list and provisioning are refused.
  grants({"users:read"});
  EXPECT_EQ(server.plain("GET", "/api/v1/devices/discovered", {}, token).status, 403);
  EXPECT_EQ(
      server.plain("POST", "/api/v1/devices/discovered/dp-1/provision", "{}", token, {{"If-Match", "\"v1\""}}).status,
      403);
}

}  // namespace
