#include "app/platform/http/http_types.h"

#include <gtest/gtest.h>

namespace tarn::platform {
namespace {

TEST(HttpHeaders, LookUpAnyCaseAndKeepTheirSpelling) {
  Headers h{{"X-Velk-Cli", "1"}, {"accept-language", "de"}};
  EXPECT_TRUE(h.contains("ACCEPT-LANGUAGE"));
  EXPECT_EQ(h.value("Accept-Language"), "de");
  EXPECT_TRUE(h.value("Authorization").isNull());
  h.add("x-velk-cli", "2");
  EXPECT_EQ(h.values("X-VELK-CLI"), (QStringList{"1", "2"}));
  // set replaces every spelling in the place of the first one.
  h.set("x-velk-CLI", "3");
  ASSERT_EQ(h.entries().size(), 2);
  EXPECT_EQ(h.entries()[0], (Headers::Entry{"x-velk-CLI", "3"}));
  EXPECT_EQ(h.entries()[1].first, "accept-language");
  h.remove("Accept-language");
  EXPECT_FALSE(h.contains("accept-language"));
}

TEST(HttpRequestOptions, BuildTheUriFromBasePathAndRepeatedQuery) {
  struct Case {
    QString base, path;
    QueryParameters query;
    const char* expected;
  } cases[] = {
      {"http://127.0.0.1:8080", "/api/v1/me", {}, "http://127.0.0.1:8080/api/v1/me"},
      {"http://127.0.0.1:8080/", "api/v1/me", {}, "http://127.0.0.1:8080/api/v1/me"},
      {"http://h", "/x", {{"a", "2"}, {"a", "1"}, {"b", "x y&z=é"}}, "http://h/x?a=2&a=1&b=x%20y%26z%3D%C3%A9"},
      {"http://h", "/x?keep=1", {{"a", "1"}}, "http://h/x?keep=1&a=1"},
      {"http://ignored", "https://other.example/y", {}, "https://other.example/y"},
      {"http://h", "/rooms/a%2Fb", {}, "http://h/rooms/a%2Fb"},  // encoded segments stay encoded
  };
  for (const auto& c : cases) {
    RequestOptions o;
    o.baseUrl = c.base;
    o.path = c.path;
    o.query = c.query;
    EXPECT_EQ(o.uri().toEncoded(), QByteArray(c.expected)) << c.expected;
  }
}

TEST(HttpQueryParameters, KeepOrderAndRepeats) {
  QueryParameters q{{"a", "1"}};
  q.add("b", "2");
  q.add("a", "3");
  EXPECT_EQ(q.values("a"), (QStringList{"1", "3"}));
  q.set("a", "4");
  EXPECT_EQ(q.encoded(), "b=2&a=4");
  q.remove("b");
  EXPECT_FALSE(q.contains("b"));
}

TEST(HttpRequestBody, EncodesByKind) {
  EXPECT_EQ(RequestBody(QJsonObject{{"a", 1}}).encoded(), R"({"a":1})");
  EXPECT_EQ(RequestBody(QJsonArray{1, "x"}).encoded(), R"([1,"x"])");
  EXPECT_EQ(RequestBody::json(QStringLiteral("raw text")).encoded(), "raw text");
  EXPECT_EQ(RequestBody::json(true).encoded(), "true");
  EXPECT_EQ(RequestBody::json(2.5).encoded(), "2.5");
  EXPECT_EQ(RequestBody::bytes("\x00\x01"_qba).encoded(), "\x00\x01"_qba);
  EXPECT_TRUE(RequestBody().isNone());
}

TEST(HttpRequestOptions, ValidateStatus) {
  RequestOptions o;
  EXPECT_TRUE(o.acceptsStatus(200));
  EXPECT_TRUE(o.acceptsStatus(299));
  EXPECT_FALSE(o.acceptsStatus(304));
  EXPECT_FALSE(o.acceptsStatus(401));
  o.acceptEveryStatus();
  EXPECT_TRUE(o.acceptsStatus(500));
  o.validateStatus = [](int s) { return s < 500; };
  EXPECT_TRUE(o.acceptsStatus(404));
  EXPECT_FALSE(o.acceptsStatus(503));
}

TEST(HttpException, TextNamesKindAndMessageOnly) {
  RequestOptions o;
  o.path = "/api/v1/events/ticket?token=secret";
  o.headers.set("Authorization", "Bearer secret");
  const HttpException e(HttpFailureKind::receiveTimeout, o, {}, "no reply data in time");
  EXPECT_STREQ(e.what(), "HttpFailureKind.receiveTimeout: no reply data in time");
  EXPECT_EQ(toString(HttpFailureKind::connectionTimeout), "HttpFailureKind.connectionTimeout");
  EXPECT_EQ(toString(ResponseType::bytes), "ResponseType.bytes");
}

TEST(HttpException, CauseIsReadableByType) {
  struct Marker : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  const HttpException e(HttpFailureKind::other, RequestOptions{}, {}, {}, std::make_exception_ptr(Marker("queued")));
  ASSERT_NE(e.causeAs<Marker>(), nullptr);
  EXPECT_STREQ(e.causeAs<Marker>()->what(), "queued");
  EXPECT_EQ(e.causeAs<std::logic_error>(), nullptr);
  EXPECT_EQ(HttpException(HttpFailureKind::other, RequestOptions{}).causeAs<Marker>(), nullptr);
}

}  // namespace
}  // namespace tarn::platform
