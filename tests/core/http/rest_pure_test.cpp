// Paths, failures, problem texts, ApiError, version tags, cursor pages and shared loads:
// everything of the REST stack that needs no server.
#include "app/core/http/api_failure.h"
#include "app/core/http/api_path.h"
#include "app/core/http/auth_exception.h"
#include "app/core/http/auth_interceptor.h"
#include "app/core/http/shared_load.h"
#include "app/core/records/cursor_page.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::core;
using tarn::auth::AuthException;
using tarn::auth::AuthFailureKind;
using tarn::auth::AuthTokens;
using tarn::platform::HttpException;
using tarn::platform::HttpFailureKind;
using tarn::platform::RequestOptions;
using tarn::platform::Response;
using tarn::platform::TimeoutError;
using tarn::test::runTask;

namespace {

// Text that does not parse ends as an empty array, because array() of a null document is empty. A
// typo in a test body therefore shows up as a wrong result, not as a parse error.
QJsonValue json(const char* text) {
  const QJsonDocument d = QJsonDocument::fromJson(text);
  return d.isObject() ? QJsonValue(d.object()) : QJsonValue(d.array());
}

// The default body is a JSON null, which stands for a reply that has a status but no body.
HttpException failureWith(int status, const QJsonValue& body = {}) {
  Response r;
  r.statusCode = status;
  r.data = body;
  return HttpException(HttpFailureKind::badResponse, RequestOptions{}, r);
}

// Carries no Response, so there is no status code to read; this is what makes a failure
// "unreachable" instead of a refusal.
HttpException noReply() { return HttpException(HttpFailureKind::connectionError, RequestOptions{}); }

// Builds the shape of a failed token refresh: an HTTP failure with no response whose cause holds
// the AuthException. Code that looks only at the status finds nothing here and has to open the
// cause.
HttpException causedBy(AuthFailureKind kind) {
  return HttpException(HttpFailureKind::other, RequestOptions{}, std::nullopt, {},
                       std::make_exception_ptr(AuthException(kind)));
}

struct Item {
  QString id;
  // Throws on a missing or non-text id, so that a page test can show that one bad item fails the
  // whole page.
  static Item fromJson(const QJsonObject& o) {
    if (!o.value(QStringLiteral("id")).isString()) throw DecodeError("item without id");
    return Item{o.value(QStringLiteral("id")).toString()};
  }
  QJsonObject toJson() const { return QJsonObject{{QStringLiteral("id"), id}}; }
};

}  // namespace

TEST(ApiPath, IdsAreEncodedAsOneSegment) {
  // Only characters that would end or split the segment, or that a URL cannot hold, are escaped.
  // Names that merely contain dots, such as "..." and ".x", stay as they are. The letter ü becomes
  // its two UTF-8 bytes, %C3%BC, the space %20, and the percent sign itself %25, so an id that
  // already looks encoded is not decoded into something else.
  struct Case {
    QString id;
    QString path;
  } cases[] = {
      {QStringLiteral("r1"), QStringLiteral("/api/v1/chat/rooms/r1/messages")},
      {QStringLiteral("a/b"), QStringLiteral("/api/v1/chat/rooms/a%2Fb/messages")},
      {QStringLiteral("..."), QStringLiteral("/api/v1/chat/rooms/.../messages")},
      {QStringLiteral(".x"), QStringLiteral("/api/v1/chat/rooms/.x/messages")},
      {QStringLiteral("x?y#z"), QStringLiteral("/api/v1/chat/rooms/x%3Fy%23z/messages")},
      {QStringLiteral("ü %"), QStringLiteral("/api/v1/chat/rooms/%C3%BC%20%25/messages")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ApiPath(QStringLiteral("chat/rooms")).id(c.id).seg(QStringLiteral("messages")).str(), c.path)
        << c.id.toStdString();
  // The slashes in the constructor's text stay separators; it is id() that escapes. Route text
  // therefore belongs in the constructor or seg(), and outside values in id().
  EXPECT_EQ(ApiPath(QStringLiteral("me/assistant/activity-token")).trailingSlash().str(),
            "/api/v1/me/assistant/activity-token/");
  EXPECT_EQ(ApiPath(QStringLiteral("calls")).id(42).str(), "/api/v1/calls/42");
}

TEST(ApiPath, EncodedPathReachesTheServerAsOneSegment) {
  RequestOptions o;
  o.baseUrl = QStringLiteral("https://pbx.example");
  o.path = ApiPath(QStringLiteral("users")).id(QStringLiteral("../admin")).str();
  // The escaped slash survives the trip through QUrl, so the server sees the single segment
  // "..%2Fadmin". As the dots are only part of that segment, they cannot climb out of "users".
  EXPECT_EQ(o.uri().toString(QUrl::FullyEncoded), "https://pbx.example/api/v1/users/..%2Fadmin");
}

TEST(ApiPath, IdsThatCannotStayOneSegmentAreRefused) {
  // No encoding keeps these below their route (the chain test shows "%2E%2E" climbing).
  for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
    SCOPED_TRACE(id.toStdString());
    // Both ways in are checked, the path builder and the free function, since either can be called
    // on its own.
    EXPECT_THROW(ApiPath(QStringLiteral("users")).id(id), InvalidPathSegment);
    EXPECT_THROW(encodePathSegment(id), InvalidPathSegment);
    try {
      ApiPath(QStringLiteral("me/devices")).id(id).seg(QStringLiteral("revoke"));
    } catch (const InvalidPathSegment& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QLatin1String("a path id must not be"))) << e.what();
    }
  }
}

// A request is the account's own when scheme, host and port all agree. Letter case in the host, a
// path on the server address and a written-out default port make no difference, so
// "PBX.Example:443" matches "pbx.example" over https. Hosts are compared as names and not
// resolved: localhost is not 127.0.0.1. Plain http passes for the loopback address, but not for a
// named host, even when both sides are the same.
TEST(AuthInterceptor, TheBearerTokenGoesOnlyToTheAccountsOwnOrigin) {
  struct Case {
    const char* server;
    const char* request;
    // Drives every expectation in the loop: the header, the retry after a 401 and the number of
    // token loads.
    bool carries;
  } cases[] = {
      {"https://pbx.example", "https://pbx.example/api/v1/me", true},
      {"https://pbx.example/velk/", "https://PBX.Example:443/api/v1/me", true},
      {"https://pbx.example:8443", "https://pbx.example:8443/api/v1/me", true},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/api/v1/me", true},
      {"https://pbx.example", "https://pbx.example:8443/api/v1/me", false},
      {"https://pbx.example:8443", "https://pbx.example/api/v1/me", false},
      {"https://pbx.example", "http://pbx.example/api/v1/me", false},
      {"https://pbx.example", "https://cdn.pbx.example/recording.ogg", false},
      {"https://pbx.example", "https://pbx.example.evil.test/api/v1/me", false},
      {"https://pbx.example", "https://evil.test/?next=https://pbx.example/", false},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8081/api/v1/me", false},
      {"http://127.0.0.1:8080", "http://localhost:8080/api/v1/me", false},
      {"http://pbx.example", "http://pbx.example/api/v1/me", false},  // never in the clear
      {"", "https://pbx.example/api/v1/me", false},
  };
  const AuthTokens tokens{tarn::types::SecretText(QStringLiteral("at-1")),
                          tarn::types::SecretText(QStringLiteral("rt-1")), std::nullopt, std::nullopt};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " <- " + c.request);
    int loads = 0;
    int retries = 0;
    // The first three callbacks load the stored tokens, refresh them and send the request again.
    // They capture the counters by reference, so the counters are declared before the interceptor,
    // and both are made anew for each row.
    AuthInterceptor auth(
        QString::fromLatin1(c.server),
        [&]() -> QCoro::Task<std::optional<AuthTokens>> {
          ++loads;
          co_return tokens;
        },
        [&](AuthTokens t) -> QCoro::Task<AuthTokens> {
          t.accessToken = tarn::types::SecretText(QStringLiteral("at-2"));
          co_return t;
        },
        [&](RequestOptions) -> QCoro::Task<Response> {
          ++retries;
          Response ok;
          ok.statusCode = 200;
          co_return ok;
        },
        {}, [] { return QDateTime::currentDateTimeUtc(); });
    RequestOptions o;
    // The whole URL goes into the path and baseUrl stays empty, which lets a request point at
    // another server than the account's.
    o.path = QString::fromLatin1(c.request);
    const auto action = runTask(auth.onRequest(o));
    ASSERT_EQ(action.kind, tarn::platform::RequestAction::Kind::next);
    EXPECT_EQ(action.options->headers.contains(QStringLiteral("Authorization")), c.carries);
    if (c.carries) {
      EXPECT_EQ(action.options->headers.value(QStringLiteral("Authorization")), "Bearer at-1");
    }
    // A 401 from elsewhere neither refreshes nor retries.
    Response denied;
    denied.statusCode = 401;
    // The failure carries the options that onRequest returned, header included, as it would after
    // a real send. An own request is then refreshed to "at-2", sent once more and resolved with
    // the 200.
    const auto answer = runTask(auth.onError(HttpException(HttpFailureKind::badResponse, *action.options, denied)));
    EXPECT_EQ(answer.kind == tarn::platform::ErrorAction::Kind::resolve, c.carries);
    EXPECT_EQ(retries, c.carries ? 1 : 0);
    // The count covers onRequest and onError together. Zero for a foreign address means that the
    // tokens are not even loaded, not merely left out of the header.
    EXPECT_EQ(loads, c.carries ? 2 : 0);
  }
}

TEST(ApiPath, CombineBaseUrls) {
  EXPECT_EQ(combineBaseUrls(QString(), QStringLiteral("https://a.example")), "https://a.example");
  EXPECT_EQ(combineBaseUrls(QString(), QStringLiteral("  ")), "");
  EXPECT_EQ(combineBaseUrls(QStringLiteral("https://c.example"), QString()), "https://c.example");
  EXPECT_EQ(combineBaseUrls(QStringLiteral("https://c.example/base/"), QStringLiteral("sub")),
            "https://c.example/base/sub");
}

// Takes what follows "/api/v1", even when a prefix such as "/x" comes before it, and strips all
// trailing slashes. Callers must tell the two empty-looking results apart: an empty string means
// the API root itself, nullopt means the address is not under this API version.
TEST(ApiPath, ApiPathOf) {
  EXPECT_EQ(apiPathOf(QUrl(QStringLiteral("https://h/api/v1/chat/rooms/"))), QStringLiteral("chat/rooms"));
  EXPECT_EQ(apiPathOf(QUrl(QStringLiteral("https://h/x/api/v1"))), QString());
  EXPECT_EQ(apiPathOf(QUrl(QStringLiteral("https://h/api/v2/x"))), std::nullopt);
  EXPECT_EQ(apiPathOf(QUrl(QStringLiteral("https://h/api/v1/me//"))), QStringLiteral("me"));
}

TEST(ApiFailure, FlagsByStatusCodeAndCause) {
  struct Case {
    const char* name;
    HttpException failure;
    // The rows give these flags by position, so a new or moved flag has to be carried into every
    // row.
    bool forbidden, outdated, conflict, unauthorized, unreachable, routeMissing;
  } cases[] = {
      {"403", failureWith(403), true, false, false, false, false, false},
      {"409", failureWith(409, json(R"({"code":"VELK-X"})")), false, false, true, false, false, false},
      {"401", failureWith(401), false, false, false, true, false, false},
      {"404 route code", failureWith(404, json(R"({"code":"VELK-ROUTE-NOT-FOUND"})")), false, true, false, false, false,
       true},
      {"404 no code", failureWith(404, json(R"({"title":"x"})")), false, true, false, false, false, true},
      {"404 other code", failureWith(404, json(R"({"code":"VELK-USER-NOT-FOUND"})")), false, false, false, false, false,
       false},
      {"404 empty code", failureWith(404, json(R"({"code":""})")), false, false, false, false, false, true},
      {"405 method code", failureWith(405, json(R"({"code":"VELK-METHOD-NOT-ALLOWED"})")), false, true, false, false,
       false, true},
      {"405 other code", failureWith(405, json(R"({"code":"VELK-OTHER"})")), false, true, false, false, false, false},
      {"422 unknown field", failureWith(422, json(R"({"detail":"Unknown Field `x`"})")), false, true, false, false,
       false, false},
      {"422 title variant", failureWith(422, json(R"({"title":"unknown variant y"})")), false, true, false, false,
       false, false},
      {"400 other", failureWith(400, json(R"({"detail":"bad"})")), false, false, false, false, false, false},
      {"501", failureWith(501), false, true, false, false, false, false},
      {"500", failureWith(500), false, false, false, false, false, false},
      {"no reply", noReply(), false, false, false, false, true, false},
      {"refresh unreachable", causedBy(AuthFailureKind::unreachable), false, false, false, false, true, false},
      {"refresh 5xx", causedBy(AuthFailureKind::server), false, false, false, false, true, false},
      {"refresh refused", causedBy(AuthFailureKind::sessionEnded), false, false, false, true, false, false},
  };
  // In the table a 404 means a missing route when its code is absent, empty or the route code; any
  // other code means the route answered and only the thing asked for is missing. The empty code is
  // the special case: routeMissing is set but outdated is not. A 405 is outdated with either code,
  // yet only the method code sets routeMissing. The 422 texts are matched without regard to letter
  // case, in detail or title.
  for (const auto& c : cases) {
    const ApiFailure f = ApiFailure::from(c.failure);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.forbidden, c.forbidden);
    EXPECT_EQ(f.outdated, c.outdated);
    EXPECT_EQ(f.conflict, c.conflict);
    EXPECT_EQ(f.unauthorized, c.unauthorized);
    EXPECT_EQ(f.unreachable, c.unreachable);
    EXPECT_EQ(f.routeMissing, c.routeMissing);
  }
}

TEST(ApiFailure, RefusedRefreshIsOnlyUnauthorizedWhateverTheFirstStatus) {
  HttpException f = failureWith(404);
  // A bare 404 would set outdated and routeMissing. The cause is given more weight than the
  // status, so those flags must be gone and only unauthorized left.
  f.cause = std::make_exception_ptr(AuthException(AuthFailureKind::sessionEnded));
  EXPECT_EQ(ApiFailure::from(f), ApiFailure::unauthorizedOnly());
}

TEST(ProblemText, JoinsDetailTitleAndMessages) {
  // The parts come out in a fixed order, detail, title, then the messages, joined by single
  // spaces. The "field" name is not used, and the number 2 and the bare "x" in the list are
  // skipped without failing the rest.
  EXPECT_EQ(
      problemText(json(
          R"({"detail":"d","title":"t","errors":[{"field":"a","message":"m1"},{"message":2},"x",{"message":"m2"}]})")),
      "d t m1 m2");
  // A list body gives no text, while a body that is itself text is taken whole. A code that is not
  // text counts as no code.
  EXPECT_EQ(problemText(json("[1,2]")), "");
  EXPECT_EQ(problemText(QJsonValue(QStringLiteral("plain"))), "plain");
  EXPECT_EQ(problemText(QJsonValue()), "");
  EXPECT_EQ(problemCode(json(R"({"code":5})")), std::nullopt);
  EXPECT_EQ(problemCode(json(R"({"code":"C"})")), QStringLiteral("C"));
}

TEST(RunApiCall, ConvertsOnlyHttpFailures) {
  auto throwing = [](std::exception_ptr e) {
    // The unreachable co_return is needed: it makes the lambda a coroutine, so the exception is
    // stored in the task and comes out when the task is awaited, as with a real call. Without it
    // the lambda would throw while being called.
    return [e]() -> QCoro::Task<int> {
      std::rethrow_exception(e);
      co_return 0;
    };
  };
  EXPECT_EQ(tarn::test::runTask(runApiCall<int>([]() -> QCoro::Task<int> { co_return 7; })), 7);
  // Caught by hand instead of with EXPECT_THROW because the flags of the converted failure are
  // read. FAIL() covers the case that nothing is thrown.
  try {
    tarn::test::runTask(runApiCall<int>(
        throwing(std::make_exception_ptr(failureWith(404, json(R"({"code":"VELK-ROUTE-NOT-FOUND"})"))))));
    FAIL();
  } catch (const ApiFailure& f) {
    EXPECT_TRUE(f.routeMissing && f.outdated);
  }
  // A decoding error passes through with its own type; turning it into an ApiFailure would make a
  // bad reply look like a refused request.
  EXPECT_THROW(tarn::test::runTask(runApiCall<int>(throwing(std::make_exception_ptr(DecodeError("x"))))), DecodeError);
  // A failure that is already converted must come out equal, so wrapping one runApiCall in another
  // loses nothing.
  ApiFailure mine = ApiFailure::unreachableOnly();
  try {
    tarn::test::runTask(runApiCall<int>(throwing(std::make_exception_ptr(mine))));
    FAIL();
  } catch (const ApiFailure& f) {
    EXPECT_EQ(f, mine);
  }
}

TEST(GoogleIntegration, ProblemOfEachCode) {
  // Codes are compared exactly, including letter case: "velk-int-google-off" is generic although
  // its upper-case form is off. Three codes share connect, and an empty or absent code is generic
  // as well.
  const std::pair<std::optional<QString>, GoogleProblem> cases[] = {
      {QStringLiteral("VELK-INT-GOOGLE-NOT-CONNECTED"), GoogleProblem::connect},
      {QStringLiteral("VELK-INT-GOOGLE-RECONNECT"), GoogleProblem::connect},
      {QStringLiteral("VELK-INT-GOOGLE-NOT-SET-UP"), GoogleProblem::connect},
      {QStringLiteral("VELK-INT-GOOGLE-OFF"), GoogleProblem::off},
      {QStringLiteral("VELK-INT-GOOGLE-MAIL-INVALID"), GoogleProblem::invalid},
      {QStringLiteral("velk-int-google-off"), GoogleProblem::generic},
      {QStringLiteral("VELK-ROUTE-NOT-FOUND"), GoogleProblem::generic},
      {QString(), GoogleProblem::generic},
      {std::nullopt, GoogleProblem::generic},
  };
  for (const auto& [code, problem] : cases)
    EXPECT_EQ(googleIntegrationErrorKind(code), problem) << code.value_or("none").toStdString();
}

TEST(GoogleIntegration, RunGoogleApiCallConvertsEveryTransportFailure) {
  auto throwing = [](std::exception_ptr e) {
    return [e]() -> QCoro::Task<QString> {
      std::rethrow_exception(e);
      co_return QString();
    };
  };
  // Gives the problem of the converted error, or nullopt if the call ended without throwing. Any
  // other exception type escapes and fails the test.
  auto problemOf = [&](const HttpException& failure) {
    try {
      tarn::test::runTask(runGoogleApiCall<QString>(throwing(std::make_exception_ptr(failure))));
    } catch (const GoogleIntegrationError& e) {
      return std::optional<GoogleProblem>(e.problem);
    }
    return std::optional<GoogleProblem>();
  };
  EXPECT_EQ(problemOf(failureWith(409, json(R"({"code":"VELK-INT-GOOGLE-RECONNECT"})"))), GoogleProblem::connect);
  EXPECT_EQ(problemOf(failureWith(403, json(R"({"code":"VELK-INT-GOOGLE-OFF"})"))), GoogleProblem::off);
  EXPECT_EQ(problemOf(failureWith(422, json(R"({"code":"VELK-INT-GOOGLE-MAIL-INVALID","detail":"x"})"))),
            GoogleProblem::invalid);
  // A code that is not text, a list body, a text body and no reply at all: generic.
  EXPECT_EQ(problemOf(failureWith(400, json(R"({"code":7})"))), GoogleProblem::generic);
  // The code is taken only from the "code" field of an object. The same text inside a list or as
  // the plain body is not picked up, so both of these are generic instead of off.
  EXPECT_EQ(problemOf(failureWith(400, json(R"([{"code":"VELK-INT-GOOGLE-OFF"}])"))), GoogleProblem::generic);
  EXPECT_EQ(problemOf(failureWith(502, QJsonValue(QStringLiteral("VELK-INT-GOOGLE-OFF")))), GoogleProblem::generic);
  EXPECT_EQ(problemOf(noReply()), GoogleProblem::generic);
  // An ended session gets no problem of its own here, unlike in ApiFailure, where the same cause
  // sets unauthorized.
  EXPECT_EQ(problemOf(causedBy(AuthFailureKind::sessionEnded)), GoogleProblem::generic);

  EXPECT_EQ(
      tarn::test::runTask(runGoogleApiCall<QString>([]() -> QCoro::Task<QString> { co_return QStringLiteral("ok"); })),
      "ok");
  EXPECT_THROW(tarn::test::runTask(runGoogleApiCall<QString>(throwing(std::make_exception_ptr(DecodeError("x"))))),
               DecodeError);
  // The void form has no result to compare, so the counter shows that the body ran, and ran once.
  int ran = 0;
  tarn::test::runTask(runGoogleApiCall<void>([&ran]() -> QCoro::Task<void> {
    ++ran;
    co_return;
  }));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(GoogleIntegrationError(GoogleProblem::off).toString(), "GoogleIntegrationError(off)");
}

TEST(ToApiError, NormalisesEveryThrownValue) {
  // Taking the value as auto keeps its exact type for make_exception_ptr, so toApiError has to
  // recognise each type by itself.
  auto of = [](auto e) { return toApiError(std::make_exception_ptr(e)); };
  EXPECT_EQ(of(failureWith(409, json(R"({"code":"VELK-USER-EMAIL-TAKEN"})"))),
            ApiError("VELK-USER-EMAIL-TAKEN", 409, false));
  // A 404 or 405 whose body has no code is given the route code, so callers can go by the code
  // alone. A code that is present is kept even when it is empty: {"code":""} stays "" and is not
  // replaced.
  EXPECT_EQ(of(failureWith(404, QJsonValue(QStringLiteral("text")))), ApiError("VELK-ROUTE-NOT-FOUND", 404, false));
  EXPECT_EQ(of(failureWith(404, json(R"({"title":"x"})"))), ApiError("VELK-ROUTE-NOT-FOUND", 404, false));
  EXPECT_EQ(of(failureWith(405)), ApiError("VELK-ROUTE-NOT-FOUND", 405, false));
  EXPECT_EQ(of(failureWith(405, json(R"({"code":"VELK-METHOD-NOT-ALLOWED"})"))),
            ApiError("VELK-METHOD-NOT-ALLOWED", 405, false));
  EXPECT_EQ(of(failureWith(404, json(R"({"code":"VELK-X"})"))), ApiError("VELK-X", 404, false));
  EXPECT_EQ(of(failureWith(404, json(R"({"code":""})"))), ApiError("", 404, false));
  EXPECT_EQ(of(failureWith(500)), ApiError("", 500, false));
  // Without a reply there is no status, and the third argument turns true; with a status it is
  // false.
  EXPECT_EQ(of(noReply()), ApiError("", std::nullopt, true));
  EXPECT_EQ(of(TimeoutError("t")), ApiError::timeoutForm());
  EXPECT_EQ(of(std::runtime_error("format")), ApiError::blankForm());
  // An ApiFailure keeps what its reply said.
  EXPECT_EQ(of(ApiFailure::from(failureWith(403))), ApiError("", 403, false));
  // Goes through ApiFailure first and must give the same result as converting the HTTP failure
  // directly, so it does not matter which layer caught the error. A failure that never had a reply
  // falls back to the timeout or the blank form.
  EXPECT_EQ(of(ApiFailure::from(failureWith(404))), ApiError("VELK-ROUTE-NOT-FOUND", 404, false));
  EXPECT_EQ(of(ApiFailure::unreachableOnly()), ApiError::timeoutForm());
  EXPECT_EQ(of(ApiFailure()), ApiError::blankForm());
  const ApiError own("VELK-PRECONDITION-FAILED", 412, false);
  EXPECT_EQ(of(own), own);
}

TEST(VersionTag, StrongEntityTags) {
  // The double quotes belong to the tag, as an HTTP entity tag is a quoted string; leaving them
  // off would give an invalid header value.
  EXPECT_EQ(versionTag(0), "\"v0\"");
  EXPECT_EQ(versionTag(12345), "\"v12345\"");
  EXPECT_EQ(versionTag(12345).size(), 8);  // quote, v, five digits, quote
  // A negative version is formatted like any other and not refused.
  EXPECT_EQ(versionTag(-1), "\"v-1\"");
}

TEST(CursorPage, ReadsAndWritesTheTwoKeys) {
  const auto empty = CursorPage<Item>::fromJson(json(R"({"items":[]})"));
  EXPECT_TRUE(empty.items.isEmpty());
  EXPECT_FALSE(empty.nextCursor);
  // A missing cursor is read as none but written as an explicit null, so reading and writing back
  // {"items":[]} adds the key.
  EXPECT_EQ(QJsonDocument(empty.toJson()).toJson(QJsonDocument::Compact), R"({"items":[],"next_cursor":null})");
  const auto page = CursorPage<Item>::fromJson(json(R"({"items":[{"id":"a"}],"next_cursor":"c2"})"));
  EXPECT_EQ(page.items.size(), 1);
  EXPECT_EQ(page.nextCursor, QStringLiteral("c2"));
  // In turn: no items, items as an object, a cursor that is a number, an item that Item::fromJson
  // refuses, and a list where the page object should be.
  for (const char* bad : {R"({"next_cursor":null})", R"({"items":{}})", R"({"items":[],"next_cursor":3})",
                          R"({"items":[{"x":1}]})", "[]"})
    EXPECT_ANY_THROW(CursorPage<Item>::fromJson(json(bad))) << bad;
}

// Requests made while a fetch runs are not answered by that fetch, which may have started before
// the change they ask about, but by one further fetch that they all share.
TEST(SharedLoad, ManyRequestsDuringAFetchCauseOneMoreFetch) {
  int fetches = 0;
  QList<int> published;
  tarn::platform::Promise<void> gate;
  SharedLoad<int> load(
      [&]() -> QCoro::Task<int> {
        const int n = ++fetches;
        // Only the first fetch waits at the gate. That keeps it running while the next three
        // requests come in; the second one finishes at once.
        if (n == 1) co_await gate;
        co_return n;
      },
      [&](int v) { published.append(v); }, [] { return true; });
  auto first = load.request();
  auto a = load.request();
  auto b = load.request();
  auto c = load.request();
  gate.resolve();
  tarn::test::runTask(std::move(first));
  // Four requests cost two fetches, and both results are published in order.
  EXPECT_EQ(fetches, 2);
  EXPECT_EQ(published, (QList<int>{1, 2}));
}

TEST(InFlightLoad, SharesTheRunningLoadAndForgetsAFailedOne) {
  InFlightLoad<int> load;
  int calls = 0;
  tarn::platform::Promise<int> gate;
  auto slow = [&]() -> QCoro::Task<int> {
    ++calls;
    co_return co_await gate;
  };
  // QCoro tasks start running when they are created, so the first load already waits at the gate
  // when the second call comes. The second call joins it and does not invoke the function again,
  // which is why one resolve serves both.
  auto t1 = load.run(slow);
  auto t2 = load.run(slow);
  gate.resolve(5);
  EXPECT_EQ(tarn::test::runTask(std::move(t1)), 5);
  EXPECT_EQ(tarn::test::runTask(std::move(t2)), 5);
  EXPECT_EQ(calls, 1);
  EXPECT_THROW(tarn::test::runTask(load.run([]() -> QCoro::Task<int> {
                 throw std::runtime_error("x");
                 co_return 0;
               })),
               std::runtime_error);
  // The failure must clear the running load. If it stayed, the next call would join the failed one
  // and get its exception instead of the 9.
  EXPECT_FALSE(load.isRunning());
  EXPECT_EQ(tarn::test::runTask(load.run([]() -> QCoro::Task<int> { co_return 9; })), 9);
}
