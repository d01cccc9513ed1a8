// The office-hours link's repository against the stand-in server, through the signed-in
// account's client chain: the version sent as If-Match after each load, save and removal,
// what a failure becomes, and the PUT body with its nulls.
#include "app/contacts/public/status_schedule.h"
#include "app/contacts/my_status.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/core/http/api_client.h"
#include "app/platform/http/http_types.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::core;
using tarn::contacts::StatusError;
using tarn::contacts::StatusErrorKind;
using tarn::status::OfficeHoursLink;
using tarn::status::StatusScheduleRepository;
using tarn::test::runTask;

namespace {

class StatusSchedule : public ::testing::Test {
 protected:
  void SetUp() override {
    services.setServerBaseUrl(server.baseUrl());
    services.setActiveAccountId(QStringLiteral("a1"));
    services.setAccountList(AccountList{
        {SavedAccount{QStringLiteral("a1"), server.baseUrl(), {}, {}}}, QStringLiteral("a1"), QStringLiteral("a1")});
    auto reply = runTask(services.authApi().login(QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    runTask(tarn::auth::SessionStore::save(services.accountStore(), reply.tokens));
    server.clearRequests();
  }
  std::shared_ptr<StatusScheduleRepository> repository() {
    return container.read(tarn::status::statusScheduleRepositoryProvider);
  }
  // The If-Match of each change sent, in order ("PUT v0", "DELETE v7").
  QStringList changesSent() {
    QStringList out;
    for (const QJsonValue& v : server.requests())
      if (v["path"].toString() == QStringLiteral("/api/v1/me/status/schedule") && v["method"].toString() != "GET")
        out.append(v["method"].toString() + " " + v["headers"]["if-match"].toString());
    return out;
  }
  static OfficeHoursLink aLink() {
    OfficeHoursLink link;
    link.scheduleId = QStringLiteral("sch-main");
    link.closedStatusId = QStringLiteral("st-away");
    return link;
  }
  void storedLink(int version) {
    server.setState(QJsonObject{{QStringLiteral("schedule.link"),
                                 QJsonObject{{"enabled", true}, {"version", version}, {"schedule_id", "sch-main"}}}});
  }
  template <typename T>
  static std::optional<StatusErrorKind> failureOf(QCoro::Task<T> task) {
    try {
      (void)runTask(std::move(task));
    } catch (const StatusError& e) {
      return e.kind;
    }
    return std::nullopt;
  }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  AccountServices services{store};
  tarn::platform::ProviderContainer container{{accountServicesProvider.overrideWithValue(&services)}};
};

}  // namespace

TEST_F(StatusSchedule, EachChangeNamesTheVersionLastSeen) {
  auto links = repository();
  // No link yet: the save names version 0 and the server's first link is 1.
  const auto none = runTask(links->load());
  EXPECT_FALSE(none.schedule.has_value());
  const auto first = runTask(links->save(aLink()));
  ASSERT_TRUE(first.schedule.has_value());
  EXPECT_EQ(first.schedule->closedStatusId, QStringLiteral("st-away"));
  EXPECT_EQ(links->lastSeenVersion(), first.schedule->version);

  // A link of version 7 read: the next save names 7; after a removal the next save names 0.
  storedLink(7);
  (void)runTask(links->load());
  (void)runTask(links->save(aLink()));
  runTask(links->remove());
  EXPECT_EQ(links->lastSeenVersion(), 0);
  (void)runTask(links->save(aLink()));
  EXPECT_EQ(changesSent(), (QStringList{"PUT \"v0\"", "PUT \"v7\"", "DELETE \"v8\"", "PUT \"v0\""}));

  // The provider loads through the same repository; a new client gives a new one at 0.
  EXPECT_EQ(container.read(tarn::status::statusScheduleRepositoryProvider), links);
  services.setServerBaseUrl(server.baseUrl() + QStringLiteral("/"));
  EXPECT_NE(repository(), links);
  EXPECT_EQ(repository()->lastSeenVersion(), 0);
}

TEST_F(StatusSchedule, FailuresKeepTheVersionAndSayWhatWentWrong) {
  auto links = repository();
  storedLink(3);
  (void)runTask(links->load());
  // Changed elsewhere: the save and the removal are refused as a conflict; nothing is retried.
  storedLink(4);
  EXPECT_EQ(failureOf(links->save(aLink())), StatusErrorKind::conflict);
  EXPECT_EQ(failureOf(links->remove()), StatusErrorKind::conflict);
  EXPECT_EQ(links->lastSeenVersion(), 3);
  EXPECT_EQ(changesSent(), (QStringList{"PUT \"v3\"", "DELETE \"v3\""}));

  // A server error and a server without the route are both network failures.
  server.setState(QJsonObject{{QStringLiteral("schedule.fail"), true}});
  EXPECT_EQ(failureOf(links->load()), StatusErrorKind::network);
  server.setState(QJsonObject{{QStringLiteral("schedule.fail"), false}});
  std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
  StatusScheduleRepository elsewhere(std::make_shared<ApiClient>(api->httpClient(), server.baseUrl() + "/nowhere"));
  EXPECT_EQ(failureOf(elsewhere.load()), StatusErrorKind::network);

  // A reply that cannot be read reaches the caller as that failure, not as a status error.
  server.setState(QJsonObject{{QStringLiteral("schedule.link"), QJsonObject{{"version", 2}}}});
  bool readFailure = false;
  try {
    (void)runTask(links->load());
  } catch (const StatusError&) {
    ADD_FAILURE() << "a reading failure became a status error";
  } catch (const std::exception&) {
    readFailure = true;
  }
  EXPECT_TRUE(readFailure);
  EXPECT_EQ(links->lastSeenVersion(), 3);
}

TEST(StatusScheduleGuard, HttpFailuresBecomeStatusErrorsByStatusOthersPassThrough) {
  struct Case {
    std::optional<int> status;  // none: no response
    QByteArray body;
    StatusErrorKind kind;
    std::optional<QString> code;
  };
  const QList<Case> cases{
      {400, R"({"code":"VELK-BAD"})", StatusErrorKind::invalid, QStringLiteral("VELK-BAD")},
      {422, R"({"code":null,"error":"bad_status"})", StatusErrorKind::invalid, QStringLiteral("bad_status")},
      // A code that is there but not text hides the error member.
      {403, R"({"code":7,"error":"forbidden"})", StatusErrorKind::forbidden, std::nullopt},
      {409, R"({"code":"VELK-VERSION"})", StatusErrorKind::conflict, QStringLiteral("VELK-VERSION")},
      {412, "", StatusErrorKind::conflict, std::nullopt},
      // No outdated kind here: a missing route is a network failure.
      {404, R"({"code":"VELK-NOT-FOUND"})", StatusErrorKind::network, QStringLiteral("VELK-NOT-FOUND")},
      {500, "[1]", StatusErrorKind::network, std::nullopt},
      {std::nullopt, "", StatusErrorKind::network, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.value_or(0));
    std::optional<tarn::platform::Response> response;
    if (c.status) {
      response.emplace();
      response->statusCode = *c.status;
      response->bytes = c.body;
      response->data = QJsonDocument::fromJson(c.body).object();
    }
    const tarn::platform::HttpException failure(tarn::platform::HttpFailureKind::badResponse, {}, response);
    try {
      tarn::status::rethrowScheduleFailure(std::make_exception_ptr(failure));
    } catch (const StatusError& e) {
      EXPECT_EQ(e.kind, c.kind);
      EXPECT_EQ(e.code, c.code);
    } catch (...) {
      ADD_FAILURE() << "not a status error";
    }
  }
  // Any other failure is rethrown as it was.
  EXPECT_THROW(tarn::status::rethrowScheduleFailure(std::make_exception_ptr(std::logic_error("x"))), std::logic_error);
}

TEST(StatusScheduleBody, EveryKeyIsWrittenAnAbsentIdAsNull) {
  OfficeHoursLink none;
  none.enabled = false;
  EXPECT_EQ(QJsonDocument(none.toJson()).toJson(QJsonDocument::Compact),
            R"({"break_status_id":null,"closed_status_id":null,"enabled":false,"holiday_status_id":null,)"
            R"("open_status_id":null,"schedule_id":null})");
  OfficeHoursLink some;
  some.openStatusId = QStringLiteral("st-available");
  some.scheduleId = QStringLiteral("sch-1");
  const QJsonObject body = some.toJson();
  EXPECT_EQ(body.value("open_status_id"), QStringLiteral("st-available"));
  EXPECT_EQ(body.value("schedule_id"), QStringLiteral("sch-1"));
  EXPECT_EQ(body.value("enabled"), true);
  EXPECT_FALSE(body.contains("version"));
}
