// Provisioning a found desk phone against the stand-in server: the report (a 400 retried once
// with the older source, a 409 conflict), the one-step call with If-Match, the three steps of a
// server without it (and no second extension or device on a retry), the progress rules, a
// phone that fetches its link over plain HTTP, and the stand-in's own checks.
#include "app/settings/deskphones/desk_phone_service.h"
#include "app/core/http/api_failure.h"
#include "tests/settings/deskphones/desk_phone_server.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

using namespace tarn::settings;
using tarn::test::runTask;
using S = DiscoverySource;

namespace {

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
