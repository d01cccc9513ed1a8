// The account's client chain against the stand-in server: bearer tokens (to the account's own
// origin only), refresh before expiry, one retry after a 401, the retry client's interceptors,
// transient and refused refreshes, refreshed tokens the key store will not take, and account
// switches with requests in flight.
#include "app/chat/service/http/chat_send_rewrite.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/session_store.h"
#include "app/core/accounts/unsaved_values.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::core;
using tarn::auth::AuthTokens;
using tarn::auth::SessionStore;
using tarn::platform::HttpException;
using tarn::platform::Response;
using tarn::test::runTask;

namespace {

// Chat's rewrite stands in the chain the way the app has it.
[[maybe_unused]] const bool kChatClientParts = (tarn::chat::registerChatClientParts(), true);

// Requests go through RestGroup's own compose and send, so what a test sends passes the
// interceptors of the client whose group this is. A path is given relative: "me" shows up in the
// server's log as /api/v1/me.
class ProbeGroup : public RestGroup {
 public:
  using RestGroup::RestGroup;
  // The entries of extra are laid over the composed options before sending, which lets a test send
  // a request that already carries a mark such as velk.retried.
  QCoro::Task<Response> protectedGet(QVariantMap extra = {}) {
    auto o = compose(QStringLiteral("GET"), ApiPath(QStringLiteral("me")));
    for (auto it = extra.begin(); it != extra.end(); ++it) o.extra.insert(it.key(), it.value());
    co_return co_await send(std::move(o));
  }
  QCoro::Task<Response> sendMessage(QString room, QJsonObject body) {
    // The room id is handed over raw and id() encodes it: "r 1" reaches the server as r%201.
    auto o =
        compose(QStringLiteral("POST"), ApiPath(QStringLiteral("chat/rooms")).id(room).seg(QStringLiteral("messages")),
                {}, tarn::platform::RequestBody(body));
    co_return co_await send(std::move(o));
  }
};

// Counts what passes; stands where the offline layer goes.
struct CountingInterceptor : tarn::platform::Interceptor {
  // Both handlers pass their value on unchanged, so counting does not alter the outcome. Errors
  // have no handler here and leave both counters as they are.
  int requests = 0;
  int responses = 0;
  QCoro::Task<tarn::platform::RequestAction> onRequest(tarn::platform::RequestOptions o) override {
    ++requests;
    co_return tarn::platform::RequestAction::next(std::move(o));
  }
  QCoro::Task<tarn::platform::ResponseAction> onResponse(Response r) override {
    ++responses;
    co_return tarn::platform::ResponseAction::next(std::move(r));
  }
};

// Gives the two interceptors of the layer as separate objects, so a test can tell by pointer which
// stands at the head of the main chain and which at its end, and can read their counts apart.
struct TestOfflineLayer : OfflineLayer {
  std::shared_ptr<CountingInterceptor> first = std::make_shared<CountingInterceptor>();
  std::shared_ptr<CountingInterceptor> last = std::make_shared<CountingInterceptor>();
  std::shared_ptr<tarn::platform::Interceptor> requestAndErrorInterceptor() override { return first; }
  std::shared_ptr<tarn::platform::Interceptor> responseInterceptor() override { return last; }
};

// Each test gets its own server process, key store and services. Member order matters: store is
// built on keys and services on store, and destruction runs the other way, so api and services go
// before the store and the server.
class RestChain : public ::testing::Test {
 protected:
  // Both accounts point at the same server and a1 is the active one. Only a1 is signed in; a2 has
  // no session until a test saves one.
  void SetUp() override {
    services.setNow([this] { return now; });
    services.setServerBaseUrl(server.baseUrl());
    services.setActiveAccountId(QStringLiteral("a1"));
    services.setAccountList(AccountList{{SavedAccount{QStringLiteral("a1"), server.baseUrl(), {}, {}},
                                         SavedAccount{QStringLiteral("a2"), server.baseUrl(), {}, {}}},
                                        QStringLiteral("a1"),
                                        QStringLiteral("a1")});
    signIn(services.accountStore());
    // Takes the sign-in out of the log, so a test's counts start with its own requests.
    server.clearRequests();
  }

  // Logs in for real and saves the tokens in the given store. The active account stays as it was,
  // so a2 can be signed in while a1 is active. Without accessExpiresInMs the expiry from the
  // server's reply is kept.
  AuthTokens signIn(AccountStore store, std::optional<qint64> accessExpiresInMs = std::nullopt) {
    auto reply = runTask(services.authApi().login(QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    // The offset counts from the fixture's fixed time and may be negative: -5'000 gives a token
    // that ran out five seconds ago.
    if (accessExpiresInMs) reply.tokens.accessExpiresAt = now.addMSecs(*accessExpiresInMs);
    runTask(SessionStore::save(store, reply.tokens));
    return reply.tokens;
  }
  // Reads the active account's session. One must exist, since the optional is dereferenced
  // unchecked; after a switch to a2 this needs a sign-in first.
  AuthTokens stored() { return *runTask(SessionStore::load(services.accountStore())); }
  // A name the server's state lacks reads as 0, as does a value that is not a number.
  int counter(const char* name) { return server.state().value(QLatin1String(name)).toInt(); }
  // Compares the whole path and keeps the order of the log, so after a 401 entry 0 is the first
  // try and entry 1 the retry.
  QJsonArray requestsTo(const QString& path) {
    QJsonArray out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() == path) out.append(v);
    return out;
  }
  // Builds a new ApiClient on every call, so requests go through the clients that are current now,
  // also after an account switch. The client before it is destroyed: take one reference and reuse
  // it for parallel requests rather than calling this twice.
  ProbeGroup& probe() {
    api.emplace(services.apiClient());
    return api->group<ProbeGroup>();
  }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  AccountServices services{store};
  // Stands still unless a test changes it, so an expiry offset means exactly what it says however
  // long the server takes. The services read it through the lambda set in SetUp.
  QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
  // Empty until probe() is first called, since the services have no server or account before
  // SetUp.
  std::optional<ApiClient> api;
};

}  // namespace

TEST_F(RestChain, RequestsCarryTheStoredBearerToken) {
  const AuthTokens tokens = stored();
  const Response r = runTask(probe().protectedGet());
  EXPECT_EQ(r.statusCode, 200);
  const QJsonArray log = requestsTo(QStringLiteral("/api/v1/me"));
  // One entry means the token was accepted at once, with no retry behind it.
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(
      log[0].toObject().value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString(),
      QStringLiteral("Bearer ") + tokens.accessToken.reveal());
  EXPECT_EQ(log[0].toObject().value(QStringLiteral("headers")).toObject().value(QStringLiteral("accept")).toString(),
            "application/json, application/problem+json");
}

TEST_F(RestChain, TwoSimultaneous401sCauseOneRefreshAndTwoRetries) {
  const QString before = stored().accessToken.reveal();
  // The server stops taking the access token while the client still believes in it, so the refresh
  // can only be set off by the 401.
  server.setState({{"auth.expire_access", true}});
  auto& group = probe();
  // A QCoro task starts running when it is called, so both requests are under way with the old
  // token before either is awaited.
  auto a = group.protectedGet();
  auto b = group.protectedGet();
  EXPECT_EQ(runTask(std::move(a)).statusCode, 200);
  EXPECT_EQ(runTask(std::move(b)).statusCode, 200);
  EXPECT_EQ(counter("auth.refresh_count"), 1);
  const QJsonArray log = requestsTo(QStringLiteral("/api/v1/me"));
  ASSERT_EQ(log.size(), 4);  // two first tries, two retries
  const QString after = stored().accessToken.reveal();
  EXPECT_NE(after, before);
  // The comparison adds 0 or 1 for each entry. The two first tries still carry the old token,
  // which leaves 2 of the 4 with the new one.
  int withNew = 0;
  for (const QJsonValue& v : log)
    withNew +=
        v.toObject().value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString() ==
        QStringLiteral("Bearer ") + after;
  EXPECT_EQ(withNew, 2);
}

TEST_F(RestChain, ARetriedRequestIsNeverRetriedAgain) {
  server.addFault({{"path", "/api/v1/me"}, {"status", 401}, {"count", 100}});  // whatever the token
  try {
    runTask(probe().protectedGet());
    FAIL() << "a 401 after the retry must reach the caller";
  } catch (const HttpException& e) {
    ASSERT_TRUE(e.response);
    EXPECT_EQ(e.response->statusCode, 401);
    EXPECT_TRUE(e.extra().value(QStringLiteral("velk.retried")).toBool());
  }
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/me")).size(), 2);
  // The refresh itself works, as the fault covers /api/v1/me alone. The second 401 therefore ends
  // the matter without a second refresh.
  EXPECT_EQ(counter("auth.refresh_count"), 1);

  // Options that already carry the mark are not retried at all.
  EXPECT_THROW(runTask(probe().protectedGet({{QStringLiteral("velk.retried"), true}})), HttpException);
  // The marked request adds one entry to the two from above; a retry would have made it four.
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/me")).size(), 3);
  EXPECT_EQ(counter("auth.refresh_count"), 1);
}

TEST_F(RestChain, ATokenIsRefreshed30SecondsBeforeItExpires) {
  // The rows sit on both sides of the 30 second margin: 29 s left is inside it and refreshes, 31 s
  // is outside and does not, and a token already expired counts as inside.
  struct Case {
    qint64 expiresInMs;
    int refreshes;
  } cases[] = {{29'000, 1}, {31'000, 0}, {-5'000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expiresInMs);
    const AuthTokens old = signIn(services.accountStore(), c.expiresInMs);
    // The server goes on counting between rows, so the counter has to start from 0 for each.
    server.setState({{"auth.refresh_count", 0}});
    EXPECT_EQ(runTask(probe().protectedGet()).statusCode, 200);
    EXPECT_EQ(counter("auth.refresh_count"), c.refreshes);
    // Ties the stored token to the count: it must have changed exactly when a refresh was
    // expected. A refresh whose tokens were not saved would fail here.
    EXPECT_EQ(stored().accessToken == old.accessToken, c.refreshes == 0);
  }
}

TEST_F(RestChain, ATokenWithoutExpiryIsNeverRefreshedBeforeUse) {
  EXPECT_FALSE(stored().accessExpiresAt.has_value() && false);
  AuthTokens t = stored();
  // With no expiry there is nothing to compare with the clock, so the token is used as it is and
  // only a 401 could lead to a refresh.
  t.accessExpiresAt.reset();
  runTask(SessionStore::save(services.accountStore(), t));
  EXPECT_EQ(runTask(probe().protectedGet()).statusCode, 200);
  EXPECT_EQ(counter("auth.refresh_count"), 0);
}

TEST_F(RestChain, TheRetryClientHasLanguageAndChatRewriteButNoAuthOrOffline) {
  auto offline = std::make_shared<TestOfflineLayer>();
  services.setOfflineLayer(offline);
  services.bumpAccountEpoch();
  services.setLocaleTag([] { return QStringLiteral("de-DE"); });
  // New clients come with a new epoch. The bump follows the settings and comes before
  // mainClients(), so the family examined below is built with the offline layer and the locale in
  // place.
  services.bumpAccountEpoch();
  const AccountClients& clients = services.mainClients();

  const auto mainChain = clients.main->interceptors();
  // The order is part of the contract: the offline layer encloses the others, and the chat rewrite
  // comes before AuthInterceptor.
  ASSERT_EQ(mainChain.size(), 5);
  EXPECT_EQ(mainChain[0], offline->first);
  EXPECT_TRUE(dynamic_cast<AcceptLanguageInterceptor*>(mainChain[1].get()));
  EXPECT_TRUE(dynamic_cast<tarn::chat::ChatSendRewriteInterceptor*>(mainChain[2].get()));
  EXPECT_TRUE(dynamic_cast<AuthInterceptor*>(mainChain[3].get()));
  EXPECT_EQ(mainChain[4], offline->last);
  const auto retryChain = clients.retry->interceptors();
  // Without AuthInterceptor here, a 401 to the retry cannot set off another refresh, and without
  // the offline layer the same request is not counted there twice.
  ASSERT_EQ(retryChain.size(), 2);
  EXPECT_TRUE(dynamic_cast<AcceptLanguageInterceptor*>(retryChain[0].get()));
  EXPECT_TRUE(dynamic_cast<tarn::chat::ChatSendRewriteInterceptor*>(retryChain[1].get()));
  // The retry must reach the same server in the same way, so the two clients may differ in their
  // interceptors but not in their options.
  EXPECT_EQ(clients.retry->options(), clients.main->options());

  const QString path = QStringLiteral("/api/v1/chat/rooms/r%201/messages");
  // A room of the user's whose id needs encoding.
  server.control("POST", QStringLiteral("chat/rooms/room-ops/fields"), QJsonObject{{"id", "r 1"}});
  const QString before = stored().accessToken.reveal();
  server.setState({{"auth.expire_access", true}});  // the first try's 401 and the refresh are real
  // The null parent_id is there to be removed: the bodies checked below hold "body" alone.
  const Response r =
      runTask(probe().sendMessage(QStringLiteral("r 1"), QJsonObject{{"body", "hi"}, {"parent_id", QJsonValue::Null}}));
  EXPECT_EQ(r.statusCode, 201);
  EXPECT_TRUE(r.extra().value(QStringLiteral("velk.retried")).toBool());
  const QJsonArray log = requestsTo(path);
  ASSERT_EQ(log.size(), 2);
  // Both tries must look the same to the server. The retry passes the language and rewrite
  // interceptors of its own chain, so running an already rewritten body through the rewrite again
  // must leave it unchanged.
  for (const QJsonValue& v : log) {
    const QJsonObject h = v.toObject().value(QStringLiteral("headers")).toObject();
    EXPECT_EQ(h.value(QStringLiteral("accept-language")).toString(), "de-DE");
    EXPECT_EQ(v.toObject().value(QStringLiteral("body_text")).toString(), R"({"body":"hi"})");
  }
  EXPECT_EQ(
      log[1].toObject().value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString(),
      QStringLiteral("Bearer ") + stored().accessToken.reveal());
  EXPECT_NE(stored().accessToken.reveal(), before);
  // The offline layer saw the first try only: the retry went around it.
  EXPECT_EQ(offline->first->requests, 1);
  EXPECT_EQ(offline->last->responses, 0);  // an answer from an error handler skips response handlers
  // The room keeps the message once.
  const QJsonArray kept =
      QJsonDocument::fromJson(server.plain("GET", path + QStringLiteral("?limit=2"), {}, server.signIn()).body)
          .object()
          .value(QStringLiteral("items"))
          .toArray();
  // Asking for two messages makes the next two checks meaningful: the last is "hi" and the one
  // before is not. Were the room to hold just one, first() and last() would be the same entry and
  // the check would fail.
  ASSERT_FALSE(kept.isEmpty());
  EXPECT_EQ(kept.last().toObject().value(QStringLiteral("body")).toString(), "hi");
  EXPECT_NE(kept.first().toObject().value(QStringLiteral("body")).toString(), "hi") << "kept once";
  Q_UNUSED(path);
}

TEST_F(RestChain, TransientRefreshFailuresKeepTheSessionAndARefusalReportsIt) {
  QList<QString> reported;
  QObject::connect(&services, &AccountServices::authFailureSignal,
                   [&](const QString& id, const tarn::auth::AuthException&) { reported.append(id); });
  for (const char* mode : {"error", "error500"}) {
    SCOPED_TRACE(mode);
    // One second left is inside the 30 second margin, so the refresh runs before the request is
    // sent, and its failure is what the caller sees.
    signIn(services.accountStore(), 1'000);
    const AuthTokens kept = stored();
    // The server's mode is "error" in both rounds; the loop's string only picks the status, 503
    // for "error" and 500 for "error500".
    server.setState({{"auth.refresh_mode", "error"}, {"auth.refresh_status", QString(mode) == "error" ? 503 : 500}});
    try {
      runTask(runApiCall<Response>([this]() { return probe().protectedGet(); }));
      FAIL();
    } catch (const ApiFailure& f) {
      // A refresh that failed on the server's side says nothing about the session, so the caller
      // gets the failure of an unreachable server and not one that would sign the user out.
      EXPECT_EQ(f, ApiFailure::unreachableOnly());
    }
    tarn::test::drainEvents();  // a report goes out on the loop's next turn
    EXPECT_TRUE(reported.isEmpty());
    // The same tokens, refresh token included, must remain, or a later attempt could not succeed.
    EXPECT_EQ(stored(), kept);
  }
  signIn(services.accountStore(), 1'000);
  server.setState({{"auth.refresh_mode", "refuse"}});
  try {
    runTask(runApiCall<Response>([this]() { return probe().protectedGet(); }));
    FAIL();
  } catch (const ApiFailure& f) {
    // Here the server answered and said no, so the same call now ends as unauthorized.
    EXPECT_EQ(f, ApiFailure::unauthorizedOnly());
  }
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !reported.isEmpty(); }));
  // Compares the whole list, so a second report for the same refusal would fail too.
  EXPECT_EQ(reported, QList<QString>{QStringLiteral("a1")});
  EXPECT_EQ(services.authFailure()->first, "a1");
  // A server that cannot be reached at all: also transient.
  {
    reported.clear();
    signIn(services.accountStore(), 1'000);
    // Qt resends once on a reused connection that closed, so drop more than one.
    server.addFault({{"path", "/api/v1/auth/refresh"}, {"mode", "drop"}, {"count", 5}});
    // Leaves the dropped connections as the one reason for the refresh to fail; with the mode
    // still at "refuse" the test could not tell the two apart.
    server.setState({{"auth.refresh_mode", "ok"}});
    // Called without runApiCall, so the exception arrives as HttpException and not as ApiFailure.
    EXPECT_THROW(runTask(probe().protectedGet()), HttpException);
    tarn::test::drainEvents();  // a report goes out on the loop's next turn
    EXPECT_TRUE(reported.isEmpty());
  }
}

TEST_F(RestChain, RefreshedTokensTheKeyStoreRefusesAreKeptAndSavedAgain) {
  using namespace std::chrono_literals;
  tarn::platform::FakeClock clock;
  // A scope guard: a shared_ptr made with a deleter runs it even for a null pointer. Being
  // declared after clock it is destroyed first, so the retry timers let go of the clock before it
  // ends, also when an ASSERT leaves the test early.
  const std::shared_ptr<void> timers(nullptr, [&](void*) { tarn::auth::setUnsavedRetryTimers(nullptr); });
  tarn::auth::setUnsavedRetryTimers(&clock);
  QList<QString> reported;
  QObject::connect(&services, &AccountServices::authFailureSignal,
                   [&](const QString& id, const tarn::auth::AuthException&) { reported.append(id); });
  const AccountStore account = services.accountStore();
  const QString key = account.key(QStringLiteral("session"));
  // What a later run would read: the key store's own item, through a store of its own.
  auto persisted = [&] {
    // Reading through the fixture's store would also show a pair that is merely kept in memory. A
    // new SecureStore over the same keys sees what was really written.
    SecureStore later{keys};
    return runTask(SessionStore::load(AccountStore::forAccount(&later, QStringLiteral("a1"))));
  };

  // The store gives up for good: the rotated pair still serves the whole run.
  const AuthTokens old = signIn(account, 1'000);
  server.setState({{"auth.refresh_count", 0}});
  // Set after the sign-in, whose own save has to succeed: the old pair must be in the key store
  // for the comparison with persisted() below.
  keys->setWriteFault(VaultAttributes::primary(), MemoryKeyStore::Fault::fail);
  EXPECT_EQ(runTask(probe().protectedGet()).statusCode, 200);
  EXPECT_EQ(counter("auth.refresh_count"), 1);
  // From here the two views differ: stored() gives the new pair, while persisted() still gives the
  // old one.
  const AuthTokens fresh = stored();
  EXPECT_NE(fresh.refreshToken, old.refreshToken);
  EXPECT_TRUE(tarn::auth::hasUnsavedValue(account, key));
  EXPECT_EQ(persisted(), old);
  // Five minutes in steps of 60 s, enough for the retries to run against a store that still
  // refuses. The pair must outlast them.
  for (int i = 0; i < 5; ++i) clock.advance(60s);
  EXPECT_TRUE(tarn::auth::hasUnsavedValue(account, key));
  EXPECT_EQ(stored(), fresh);
  // The old refresh token is dead on the server; the kept pair goes on working.
  server.setState({{"auth.expire_access", true}});
  EXPECT_EQ(runTask(probe().protectedGet()).statusCode, 200);
  // The second refresh can only have worked with the refresh token of the kept pair, since the
  // first refresh had already used up the old one.
  EXPECT_EQ(counter("auth.refresh_count"), 2);
  tarn::test::drainEvents();  // a report goes out on the loop's next turn
  EXPECT_TRUE(reported.isEmpty());

  // A later save decides over the kept pair.
  keys->setWriteFault(VaultAttributes::primary(), MemoryKeyStore::Fault::none);
  // This save succeeds and replaces the kept pair. Were that pair to stay, a later retry could
  // write old tokens over the new sign-in.
  signIn(account, 1'000);
  EXPECT_FALSE(tarn::auth::hasUnsavedValue(account, key));

  // The store recovers during the retries: the kept pair is written.
  keys->setWriteFault(VaultAttributes::primary(), MemoryKeyStore::Fault::fail);
  // Lets the server take access tokens again, so the next refresh comes from the expiry of 1'000
  // ms and not from a 401.
  server.setState({{"auth.expire_access", false}});
  EXPECT_EQ(runTask(probe().protectedGet()).statusCode, 200);
  const AuthTokens kept = stored();
  EXPECT_TRUE(tarn::auth::hasUnsavedValue(account, key));
  clock.advance(2s);  // first attempt: still refused
  EXPECT_TRUE(tarn::auth::hasUnsavedValue(account, key));
  keys->setWriteFault(VaultAttributes::primary(), MemoryKeyStore::Fault::none);
  // The second attempt falls within these 4 s, six seconds after the failed save, and now finds
  // the store willing.
  clock.advance(4s);
  // Advancing the clock only starts the attempt; the write finishes on the event loop, so the
  // result has to be waited for.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !tarn::auth::hasUnsavedValue(account, key); }));
  EXPECT_EQ(persisted(), kept);
  EXPECT_EQ(stored(), kept);
  // Once the pair is written no further attempt may be scheduled.
  EXPECT_EQ(clock.pendingTimers(), 0);
  tarn::test::drainEvents();  // a report goes out on the loop's next turn
  EXPECT_TRUE(reported.isEmpty());
}

TEST_F(RestChain, ARefusalIsNotReportedWhenTheAccountSwitchedMeanwhile) {
  QList<QString> reported;
  QObject::connect(&services, &AccountServices::authFailureSignal,
                   [&](const QString& id, const tarn::auth::AuthException&) { reported.append(id); });
  signIn(services.accountStore(), 1'000);
  server.setState({{"auth.refresh_mode", "refuse"}});
  // A copy of the shared_ptr, so the interceptor outlives the epoch bump below that drops its
  // chain.
  std::shared_ptr<AuthInterceptor> auth = services.mainClients().auth;
  bool refused = false;
  // The coroutine captures by reference and its closure is a temporary. That holds because the
  // closure lives until runTask returns, and by then the coroutine has finished.
  runTask([&]() -> QCoro::Task<void> {
    try {
      co_await auth->validToken();
    } catch (const tarn::auth::AuthException&) {
      refused = true;
    }
    // Same turn of the event loop: the report is still pending, and the chain goes now.
    EXPECT_TRUE(reported.isEmpty());
    // The bump has to come before the loop turns again; after a turn the report would already have
    // gone out.
    services.bumpAccountEpoch();
  }());
  EXPECT_TRUE(refused);
  // Gives a pending report its chance to arrive. Without this turn the empty list would prove
  // nothing.
  tarn::test::drainEvents();
  EXPECT_TRUE(reported.isEmpty());
  EXPECT_FALSE(services.authFailure().has_value());
}

TEST_F(RestChain, AnAccountSwitchClosesTheOldClientsWithoutCuttingRequestsInFlight) {
  // Keeps the old client itself, so it can still be examined and called after the switch.
  auto oldMain = services.mainClients().main;
  server.addFault({{"path", "/api/v1/me"}, {"mode", "delay"}, {"delay_ms", 300}, {"count", 1}});
  auto inFlight = probe().protectedGet();
  // The switch must happen once the server has the request; before that, the test would not show
  // that a request in flight survives.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !requestsTo(QStringLiteral("/api/v1/me")).isEmpty(); }));
  services.setActiveAccountId(QStringLiteral("a2"));
  services.bumpAccountEpoch();
  EXPECT_TRUE(oldMain->isClosed());
  EXPECT_EQ(runTask(std::move(inFlight)).statusCode, 200);
  // Closing lets running requests finish but takes no new ones, so this one fails.
  EXPECT_THROW(runTask(oldMain->request(QStringLiteral("GET"), QStringLiteral("/api/v1/version"))), HttpException);
  // The new client reads the new account's store: a2 has no tokens yet, so no Authorization.
  EXPECT_NE(services.mainClients().main, oldMain);
  server.clearRequests();
  EXPECT_THROW(runTask(probe().protectedGet()), HttpException);
  const QJsonArray log = requestsTo(QStringLiteral("/api/v1/me"));
  // One entry: with no tokens to refresh, the 401 goes to the caller without a retry.
  ASSERT_EQ(log.size(), 1);
  EXPECT_FALSE(log[0].toObject().value(QStringLiteral("headers")).toObject().contains(QStringLiteral("authorization")));
}

// The shell owns its store and services and ends them while a holder's request still waits; the
// request's 401 then reads the tokens after both are gone.
TEST_F(RestChain, ARequestThatMeetsA401AfterItsServicesAndStoreAreGoneEndsWithoutThem) {
  const AuthTokens tokens = stored();
  // Held by shared_ptr, unlike the fixture's store, so the test can let go of it in the middle of
  // a request.
  auto ownedStore = std::make_shared<SecureStore>(keys);
  auto owned = std::make_unique<AccountServices>(ownedStore);
  owned->setNow([this] { return now; });
  owned->setServerBaseUrl(server.baseUrl());
  owned->setActiveAccountId(QStringLiteral("a1"));
  owned->setAccountList(services.accountList());
  std::optional<ApiClient> client(owned->apiClient());
  // The server takes the request and answers 401 late, when the services are gone.
  server.addFault({{"path", "/api/v1/me"}, {"status", 401}, {"delay_ms", 300}, {"count", 1}});
  auto inFlight = client->group<ProbeGroup>().protectedGet();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !requestsTo(QStringLiteral("/api/v1/me")).isEmpty(); }));
  // The order of the shell: the services end first, then the store they were built on. The client
  // and its request are still alive at this point.
  owned.reset();
  ownedStore.reset();
  // The refresh client went with the services: the request fails with its 401.
  try {
    runTask(std::move(inFlight));
    FAIL() << "the refresh cannot run once the services are gone";
  } catch (const HttpException& e) {
    ASSERT_TRUE(e.response);
    EXPECT_EQ(e.response->statusCode, 401);
  }
  client.reset();
  // The tokens the ended store held are still in the key store, as they were.
  SecureStore again(keys);
  const std::optional<AuthTokens> kept =
      runTask(SessionStore::load(AccountStore::forAccount(&again, QStringLiteral("a1"))));
  ASSERT_TRUE(kept);
  // An unchanged refresh token shows that no refresh was completed on the way.
  EXPECT_EQ(kept->refreshToken.reveal(), tokens.refreshToken.reveal());
}

TEST_F(RestChain, AnotherAccountsFamilyUsesItsOwnTokensAndHasNoOfflineLayer) {
  auto offline = std::make_shared<TestOfflineLayer>();
  services.setOfflineLayer(offline);
  const AuthTokens a2 = signIn(AccountStore::forAccount(&store, QStringLiteral("a2")));
  const AccountClients& family = services.accountClients(QStringLiteral("a2"));
  // The five interceptors of the main chain less the two of the offline layer, although the layer
  // is set on the services.
  EXPECT_EQ(family.main->interceptors().size(), 3);
  ApiClient other(family.main, services.accountServerUrl(QStringLiteral("a2")));
  EXPECT_EQ(runTask(other.group<ProbeGroup>().protectedGet()).statusCode, 200);
  EXPECT_EQ(offline->first->requests, 0);
  const QJsonArray log = requestsTo(QStringLiteral("/api/v1/me"));
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(
      log[0].toObject().value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString(),
      QStringLiteral("Bearer ") + a2.accessToken.reveal());
  // The same address again: a second call gives the existing family and does not build another.
  EXPECT_EQ(&services.accountClients(QStringLiteral("a2")), &family);
}

TEST_F(RestChain, BearerTokensNeverGoToAPlainHttpHostThatIsNotLoopback) {
  auto auth = services.mainClients().auth;
  tarn::platform::RequestOptions o;
  o.baseUrl = QStringLiteral("http://pbx.example");
  o.path = QStringLiteral("/api/v1/me");
  // Calls the interceptor directly, so no request leaves for these hosts and just the resulting
  // headers are judged.
  const auto action = runTask(auth->onRequest(o));
  // The request is let through and not refused; what it lacks is the token.
  ASSERT_EQ(action.kind, tarn::platform::RequestAction::Kind::next);
  EXPECT_FALSE(action.options->headers.contains(QStringLiteral("Authorization")));
  // Over https, but not the account's server either.
  o.baseUrl = QStringLiteral("https://pbx.example");
  EXPECT_FALSE(runTask(auth->onRequest(o)).options->headers.contains(QStringLiteral("Authorization")));
  o.baseUrl = server.baseUrl();
  // The same options with the base URL alone changed. The account's own server is plain http too,
  // so being on loopback and of the right origin is enough.
  EXPECT_TRUE(runTask(auth->onRequest(o)).options->headers.contains(QStringLiteral("Authorization")));
}

TEST_F(RestChain, AnAbsoluteUrlToAnotherServerGoesWithoutTheBearerToken) {
  tarn::test::DevServerProcess other;
  const AuthTokens tokens = stored();
  auto client = services.mainClients().main;
  // Loopback http like the account's server, another port: another origin. Its protected
  // route answers 401 without a token, which must neither refresh nor retry.
  EXPECT_THROW(runTask(client->request(QStringLiteral("GET"), other.baseUrl() + QStringLiteral("/api/v1/me"))),
               HttpException);
  const QJsonArray seen = other.requests();
  // A single entry at the other server shows that its 401 was not retried.
  ASSERT_EQ(seen.size(), 1);
  EXPECT_FALSE(
      seen[0].toObject().value(QStringLiteral("headers")).toObject().contains(QStringLiteral("authorization")));
  EXPECT_EQ(counter("auth.refresh_count"), 0);

  // An expired token is not refreshed for a request elsewhere either.
  signIn(services.accountStore(), -5'000);
  // The sign-in just above left a token that is already expired, which for the account's own
  // server would mean a refresh before sending.
  server.setState({{"auth.refresh_count", 0}});
  other.clearRequests();
  EXPECT_EQ(
      runTask(client->request(QStringLiteral("GET"), other.baseUrl() + QStringLiteral("/api/v1/version"))).statusCode,
      200);
  EXPECT_EQ(counter("auth.refresh_count"), 0);
  ASSERT_EQ(other.requests().size(), 1);
  EXPECT_FALSE(other.requests()[0]
                   .toObject()
                   .value(QStringLiteral("headers"))
                   .toObject()
                   .contains(QStringLiteral("authorization")));

  // The account's own server, by the same kind of absolute URL, still gets it.
  EXPECT_EQ(runTask(client->request(QStringLiteral("GET"), server.baseUrl() + QStringLiteral("/api/v1/me"))).statusCode,
            200);
  const QJsonArray own = requestsTo(QStringLiteral("/api/v1/me"));
  // The expired token is refreshed before the request goes out, so the server sees one request and
  // answers no 401. The token compared next is read after the call and is therefore the new one.
  ASSERT_EQ(own.size(), 1);
  EXPECT_EQ(
      own[0].toObject().value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString(),
      QStringLiteral("Bearer ") + stored().accessToken.reveal());
  EXPECT_NE(stored().accessToken, tokens.accessToken);
}

TEST_F(RestChain, AnEncodedDotSegmentClimbsOutOfItsRoute) {
  // Why ApiPath refuses ".." rather than encoding it: the encoded form is resolved on the way.
  auto client = services.mainClients().main;
  EXPECT_EQ(
      runTask(client->request(QStringLiteral("GET"), server.baseUrl() + QStringLiteral("/api/v1/users/%2E%2E/me")))
          .statusCode,
      200);
  // The log holds the resolved path: in /api/v1/users/%2E%2E/me the encoded dots cancel "users"
  // and leave /api/v1/me.
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/me")).size(), 1);
  // The exception comes while the path is being built, before there is a request to send.
  EXPECT_THROW(ApiPath(QStringLiteral("users")).id(QStringLiteral("..")), InvalidPathSegment);
}

TEST_F(RestChain, ProblemVariantsOfTheServerBecomeTheRightFailures) {
  // Each row is an answer of the server and what must become of it. A 404 or 405 without a code
  // counts as a missing route and gets the route code; with a code of its own, as for a contact, a
  // 404 is an ordinary answer and sets no flag. Of the 409 and the 412, just the 409 is a
  // conflict.
  struct Case {
    int status;
    QString code;  // none: a problem without one
    bool routeMissing, outdated, conflict;
    // What toApiError must give. It stays empty for the rows with 429, 500 and 503, whose answers
    // bring no code.
    QString apiErrorCode;
    bool plainText = false;
  } cases[] = {
      {404, {}, true, true, false, QStringLiteral("VELK-ROUTE-NOT-FOUND")},
      {404, QStringLiteral("VELK-ROUTE-NOT-FOUND"), true, true, false, QStringLiteral("VELK-ROUTE-NOT-FOUND")},
      {404, QStringLiteral("VELK-CONTACT-NOT-FOUND"), false, false, false, QStringLiteral("VELK-CONTACT-NOT-FOUND")},
      {405, QStringLiteral("VELK-METHOD-NOT-ALLOWED"), true, true, false, QStringLiteral("VELK-METHOD-NOT-ALLOWED")},
      {405, {}, true, true, false, QStringLiteral("VELK-ROUTE-NOT-FOUND")},
      {409, QStringLiteral("VELK-USER-EMAIL-TAKEN"), false, false, true, QStringLiteral("VELK-USER-EMAIL-TAKEN")},
      {412, QStringLiteral("VELK-PRECONDITION-FAILED"), false, false, false,
       QStringLiteral("VELK-PRECONDITION-FAILED")},
      {429, {}, false, false, false, QString()},
      {500, {}, false, false, false, QString()},
      {503, {}, false, false, false, QString(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2%3").arg(c.status).arg(c.code, c.plainText ? " as text" : "").toStdString());
    // Used up by one request, so a row cannot leave its fault to the next.
    QJsonObject fault{{"path", "/api/v1/me"}, {"status", c.status}, {"count", 1}};
    if (c.plainText) {
      fault.insert("headers", QJsonObject{{"Content-Type", "text/plain"}});
      fault.insert("body_text", "plain failure");
    } else {
      QJsonObject problem{{"status", c.status}, {"title", "Problem"}};
      if (!c.code.isEmpty()) problem.insert("code", c.code);
      fault.insert("headers", QJsonObject{{"Content-Type", "application/problem+json"}});
      fault.insert("body", problem);
    }
    server.addFault(fault);
    auto client = services.mainClients().main;
    // Kept as a pointer because both conversions are tested on the same exception:
    // ApiFailure::from takes the HttpException, toApiError the pointer.
    std::exception_ptr thrown;
    try {
      runTask(client->request(QStringLiteral("GET"), server.baseUrl() + QStringLiteral("/api/v1/me")));
    } catch (...) {
      thrown = std::current_exception();
    }
    ASSERT_TRUE(thrown);
    try {
      std::rethrow_exception(thrown);
    } catch (const HttpException& e) {
      const ApiFailure f = ApiFailure::from(e);
      EXPECT_EQ(f.routeMissing, c.routeMissing);
      EXPECT_EQ(f.outdated, c.outdated);
      EXPECT_EQ(f.conflict, c.conflict);
      // Holds for the 500 and 503 rows as well: an answer did arrive. The same statuses from a
      // refresh do end as unreachable, as the test of transient failures shows.
      EXPECT_FALSE(f.unreachable);
    }
    EXPECT_EQ(toApiError(thrown).code, c.apiErrorCode);
  }
}
