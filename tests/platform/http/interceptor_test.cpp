// The interceptor contract: order, the pass / answer / fail outcomes of each phase, which
// handlers run after each, failures thrown by handlers, and queued interceptors.
#include "app/platform/http/http_client.h"
#include "app/platform/http/requests_in_flight.h"

#include <QtCore/QObject>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

#include "tests/support/devserver_process.h"
#include "tests/support/gate.h"
#include "tests/support/qt_test_support.h"

using namespace std::chrono_literals;
using tarn::test::DevServerProcess;
using tarn::test::Gate;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace tarn::platform {
namespace {

// What each test interceptor does in each phase.
enum class Step { pass, answer, fail, failToHandlers, replace, raise };

Response madeUpResponse(const RequestOptions& o, int status = 200) {
  Response r;
  r.requestOptions = o;
  r.statusCode = status;
  r.data = QJsonObject{{"made_up", true}};
  return r;
}

struct Recorder {
  QStringList log;
};

std::shared_ptr<Interceptor> recording(Recorder& rec, const QString& name, Step onRequest = Step::pass,
                                       Step onResponse = Step::pass, Step onError = Step::pass) {
  return std::make_shared<FunctionInterceptor>(
      [&rec, name, onRequest](RequestOptions o) -> QCoro::Task<RequestAction> {
        rec.log << name + ".request";
        o.extra.insert(name, true);
        switch (onRequest) {
          case Step::answer:
            co_return RequestAction::resolve(madeUpResponse(o));
          case Step::fail:
            co_return RequestAction::reject(HttpException(HttpFailureKind::other, o, {}, name));
          case Step::failToHandlers:
            co_return RequestAction::reject(HttpException(HttpFailureKind::other, o, {}, name), true);
          case Step::raise:
            throw std::runtime_error("boom in " + name.toStdString());
          default:
            co_return RequestAction::next(o);
        }
      },
      [&rec, name, onResponse](Response r) -> QCoro::Task<ResponseAction> {
        rec.log << name + ".response";
        switch (onResponse) {
          case Step::fail:
            co_return ResponseAction::reject(HttpException(HttpFailureKind::other, r.requestOptions, r, name));
          case Step::failToHandlers:
            co_return ResponseAction::reject(HttpException(HttpFailureKind::other, r.requestOptions, r, name), true);
          default:
            co_return ResponseAction::next(r);
        }
      },
      [&rec, name, onError](HttpException e) -> QCoro::Task<ErrorAction> {
        rec.log << name + ".error";
        switch (onError) {
          case Step::answer:
            co_return ErrorAction::resolve(madeUpResponse(e.requestOptions));
          case Step::replace:
            co_return ErrorAction::next(HttpException(HttpFailureKind::connectionError, e.requestOptions, {}, name));
          default:
            co_return ErrorAction::next(e);
        }
      });
}

class InterceptorTest : public ::testing::Test {
 protected:
  InterceptorTest() {
    auto options = std::make_shared<BaseOptions>();
    options->baseUrl = server.baseUrl();
    client = std::make_unique<HttpClient>(options);
  }

  struct Outcome {
    std::optional<Response> response;
    std::optional<HttpException> error;
  };
  Outcome run(const QString& path) {
    Outcome out;
    try {
      out.response = runTask(client->request("GET", path));
    } catch (const HttpException& e) {
      out.error = e;
    }
    return out;
  }

  DevServerProcess server;
  std::unique_ptr<HttpClient> client;
  Recorder rec;
};

TEST_F(InterceptorTest, HandlersRunInListOrderAndExtraTravels) {
  client->addInterceptor(recording(rec, "a"));
  client->addInterceptor(recording(rec, "b"));
  const Outcome out = run("/api/v1/version");
  ASSERT_TRUE(out.response);
  EXPECT_EQ(rec.log, (QStringList{"a.request", "b.request", "a.response", "b.response"}));
  EXPECT_TRUE(out.response->extra().value("a").toBool());
  EXPECT_TRUE(out.response->extra().value("b").toBool());
}

TEST_F(InterceptorTest, FailureStatusGoesToErrorHandlersInOrder) {
  client->addInterceptor(recording(rec, "a"));
  client->addInterceptor(recording(rec, "b"));
  const Outcome out = run("/api/v1/nothing-here");
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->kind, HttpFailureKind::badResponse);
  EXPECT_TRUE(out.error->extra().value("b").toBool());
  EXPECT_EQ(rec.log, (QStringList{"a.request", "b.request", "a.error", "b.error"}));
}

struct OutcomeCase {
  const char* name;
  Step aRequest, aResponse, aError;
  Step bRequest, bResponse, bError;
  const char* path;
  QStringList expectedLog;
  bool expectResponse;
  bool reachesServer;
};

TEST_F(InterceptorTest, OutcomesDecideWhichHandlersRun) {
  const OutcomeCase cases[] = {
      {"request answered",
       Step::answer,
       Step::pass,
       Step::pass,
       Step::pass,
       Step::pass,
       Step::pass,
       "/api/v1/version",
       {"a.request"},
       true,
       false},
      {"request failed, no error handlers",
       Step::pass,
       Step::pass,
       Step::pass,
       Step::fail,
       Step::pass,
       Step::pass,
       "/api/v1/version",
       {"a.request", "b.request"},
       false,
       false},
      {"request failed to the error handlers",
       Step::pass,
       Step::pass,
       Step::pass,
       Step::failToHandlers,
       Step::pass,
       Step::pass,
       "/api/v1/version",
       {"a.request", "b.request", "a.error", "b.error"},
       false,
       false},
      {"error answered",
       Step::pass,
       Step::pass,
       Step::answer,
       Step::pass,
       Step::pass,
       Step::pass,
       "/api/v1/nothing-here",
       {"a.request", "b.request", "a.error"},
       true,
       true},
      {"error replaced",
       Step::pass,
       Step::pass,
       Step::replace,
       Step::pass,
       Step::pass,
       Step::pass,
       "/api/v1/nothing-here",
       {"a.request", "b.request", "a.error", "b.error"},
       false,
       true},
      {"response failed, no error handlers",
       Step::pass,
       Step::fail,
       Step::pass,
       Step::pass,
       Step::pass,
       Step::pass,
       "/api/v1/version",
       {"a.request", "b.request", "a.response"},
       false,
       true},
      {"response failed to the error handlers",
       Step::pass,
       Step::failToHandlers,
       Step::pass,
       Step::pass,
       Step::pass,
       Step::answer,
       "/api/v1/version",
       {"a.request", "b.request", "a.response", "a.error", "b.error"},
       true,
       true},
      {"request handler throws",
       Step::raise,
       Step::pass,
       Step::pass,
       Step::pass,
       Step::pass,
       Step::pass,
       "/api/v1/version",
       {"a.request"},
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto options = client->options();
    client = std::make_unique<HttpClient>(options);
    rec.log.clear();
    server.clearRequests();
    client->addInterceptor(recording(rec, "a", c.aRequest, c.aResponse, c.aError));
    client->addInterceptor(recording(rec, "b", c.bRequest, c.bResponse, c.bError));
    const Outcome out = run(c.path);
    EXPECT_EQ(rec.log, c.expectedLog);
    EXPECT_EQ(out.response.has_value(), c.expectResponse);
    EXPECT_EQ(!server.requests().isEmpty(), c.reachesServer);
  }
}

TEST_F(InterceptorTest, ReplacedErrorAndThrownCauseReachTheCaller) {
  client->addInterceptor(recording(rec, "a", Step::pass, Step::pass, Step::replace));
  Outcome out = run("/api/v1/nothing-here");
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->kind, HttpFailureKind::connectionError);
  EXPECT_EQ(out.error->message, "a");

  client = std::make_unique<HttpClient>(client->options());
  client->addInterceptor(recording(rec, "t", Step::raise));
  out = run("/api/v1/version");
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->kind, HttpFailureKind::other);
  ASSERT_NE(out.error->causeAs<std::runtime_error>(), nullptr);
  EXPECT_STREQ(out.error->causeAs<std::runtime_error>()->what(), "boom in t");
}

// One request at a time through onRequest, one failure at a time through onError, and the two
// queues do not wait for each other.
class GatedQueued : public QueuedInterceptor {
 public:
  QStringList log;
  Gate requestGate, errorGate;
  QString holdRequestOf;  // the path whose onRequest waits for requestGate
  bool holdErrors = false;

  QCoro::Task<RequestAction> onRequest(RequestOptions o) override {
    log << "request start " + o.path;
    if (o.path == holdRequestOf) co_await qCoro(&requestGate, &Gate::opened);
    log << "request end " + o.path;
    co_return RequestAction::next(o);
  }
  QCoro::Task<ErrorAction> onError(HttpException e) override {
    log << "error start " + e.requestOptions.path;
    if (holdErrors) co_await qCoro(&errorGate, &Gate::opened);
    log << "error end " + e.requestOptions.path;
    co_return ErrorAction::next(e);
  }
};

TEST_F(InterceptorTest, QueuedInterceptorTakesTwoSimultaneousRequestsOneAtATime) {
  auto queued = std::make_shared<GatedQueued>();
  queued->holdRequestOf = "/api/v1/version";
  client->addInterceptor(queued);
  auto first = client->request("GET", "/api/v1/version");
  auto second = client->request("GET", "/api/v1/none");
  ASSERT_TRUE(waitUntil([&] { return queued->log.size() == 1; }));
  tarn::test::drainEvents();
  // The second request waits while the first one's handler has not returned.
  EXPECT_EQ(queued->log, (QStringList{"request start /api/v1/version"}));
  queued->requestGate.open();
  EXPECT_EQ(runTask(std::move(first)).statusCode, 200);
  EXPECT_THROW(runTask(std::move(second)), HttpException);  // no such route
  EXPECT_EQ(queued->log,
            (QStringList{"request start /api/v1/version", "request end /api/v1/version", "request start /api/v1/none",
                         "request end /api/v1/none", "error start /api/v1/none", "error end /api/v1/none"}));
}

// A teardown ends the requests waiting in a queued interceptor's line as cancelled, while the one
// whose handler holds the line (waiting on something that is not a request) goes on.
TEST_F(InterceptorTest, ATeardownEndsTheRequestsWaitingForAQueuedInterceptor) {
  auto queued = std::make_shared<GatedQueued>();
  queued->holdRequestOf = "/api/v1/version";
  client->addInterceptor(queued);
  auto first = client->request("GET", "/api/v1/version");
  auto second = client->request("GET", "/api/v1/none");
  ASSERT_TRUE(waitUntil([&] { return queued->log.size() == 1; }));
  bool secondEnded = false;
  auto ending = [](QCoro::Task<Response> t, bool& ended) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (const HttpException& e) {
      ended = e.kind == HttpFailureKind::cancel;
    }
  }(std::move(second), secondEnded);
  endRequestsInFlight();
  EXPECT_TRUE(secondEnded);  // at once, not on a later turn of the loop
  queued->requestGate.open();
  EXPECT_EQ(runTask(std::move(first)).statusCode, 200);
  runTask(std::move(ending));
  queued->holdRequestOf.clear();
  EXPECT_EQ(runTask(client->request("GET", "/api/v1/version")).statusCode, 200);  // the line still works
  EXPECT_EQ(queued->log.filter("request start").size(), 2);
}

TEST_F(InterceptorTest, QueuedErrorsRunOneAtATimeAndIndependentlyOfRequests) {
  auto queued = std::make_shared<GatedQueued>();
  queued->holdErrors = true;
  client->addInterceptor(queued);
  auto a = client->request("GET", "/api/v1/missing-a");
  auto b = client->request("GET", "/api/v1/missing-b");
  ASSERT_TRUE(waitUntil([&] {
    return queued->log.contains("error start /api/v1/missing-a") ||
           queued->log.contains("error start /api/v1/missing-b");
  }));
  // Both failures were answered before the next request's round trip ends.
  const auto asked = [&](const QString& path) {
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("path").toString() == path) return true;
    return false;
  };
  ASSERT_TRUE(waitUntil([&] { return asked("/api/v1/missing-a") && asked("/api/v1/missing-b"); }));
  // While a failure is held in onError, a new request still passes onRequest.
  queued->holdErrors = false;
  EXPECT_EQ(runTask(client->request("GET", "/api/v1/version")).statusCode, 200);
  tarn::test::drainEvents();
  EXPECT_EQ(queued->log.filter("error start").size(), 1);
  EXPECT_EQ(queued->log.filter("error end").size(), 0);
  queued->errorGate.open();
  EXPECT_THROW(runTask(std::move(a)), HttpException);
  EXPECT_THROW(runTask(std::move(b)), HttpException);
  const QStringList errors = queued->log.filter("error ");
  ASSERT_EQ(errors.size(), 4);
  EXPECT_TRUE(errors[0].startsWith("error start") && errors[1].startsWith("error end") &&
              errors[2].startsWith("error start") && errors[3].startsWith("error end"))
      << errors.join(", ").toStdString();
}

}  // namespace
}  // namespace tarn::platform
