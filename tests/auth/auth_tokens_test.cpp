// Token replies and the stored session record: lifetimes and expiries of any size or shape
// become a valid expiry or none, never an overflowed one.
#include "app/core/http/auth_tokens.h"

#include <QtCore/QJsonDocument>

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

using tarn::auth::AuthTokens;
using tarn::auth::TokenReply;

namespace {

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
constexpr qint64 kTenYearsMs = 10LL * 366 * 24 * 3600 * 1000;

QJsonObject replyWith(const char* key, const QJsonValue& lifetime) {
  QJsonObject o{{"access_token", "at"}, {"refresh_token", "rt"}};
  o.insert(QLatin1String(key), lifetime);
  return o;
}

}  // namespace

TEST(TokenReplyTest, LifetimesAreClampedBeforeTheyBecomeExpiries) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    QJsonValue lifetime;
    std::optional<qint64> afterMs;  // from now; none: no expiry
  } cases[] = {
      {"an hour", 3600, 3'600'000},
      {"a fraction", 1.5, 1'500},
      {"just under the cap", 10.0 * 366 * 24 * 3600 - 1, kTenYearsMs - 1'000},
      {"a century", 100.0 * 365 * 24 * 3600, kTenYearsMs},
      {"past qint64 milliseconds", 1e16, kTenYearsMs},
      {"1e300", 1e300, kTenYearsMs},
      {"the largest double", std::numeric_limits<double>::max(), kTenYearsMs},
      {"zero", 0, std::nullopt},
      {"negative", -60, std::nullopt},
      {"hugely negative", -1e300, std::nullopt},
      {"infinite", inf, std::nullopt},
      {"not a number", std::nan(""), std::nullopt},
      {"text", "3600", std::nullopt},
      {"null", QJsonValue::Null, std::nullopt},
  };
  for (const Case& c : cases) {
    for (const char* key : {"expires_in", "refresh_expires_in"}) {
      SCOPED_TRACE(std::string(c.name) + " as " + key);
      const AuthTokens t = TokenReply::fromJson(replyWith(key, c.lifetime), kNow).tokens;
      const std::optional<QDateTime>& at =
          QLatin1String(key) == QLatin1String("expires_in") ? t.accessExpiresAt : t.refreshExpiresAt;
      ASSERT_EQ(at.has_value(), c.afterMs.has_value());
      if (!at) continue;
      ASSERT_TRUE(at->isValid());
      EXPECT_EQ(at->toMSecsSinceEpoch() - kNow.toMSecsSinceEpoch(), *c.afterMs);
    }
  }
}

TEST(TokenReplyTest, AHugeLifetimeFromTheWireStaysUsable) {
  const QJsonDocument doc = QJsonDocument::fromJson(
      R"({"access_token":"at","refresh_token":"rt","expires_in":9e307,"refresh_expires_in":1e19})");
  ASSERT_TRUE(doc.isObject());
  const AuthTokens t = TokenReply::fromJson(doc.object(), kNow).tokens;
  ASSERT_TRUE(t.accessExpiresAt && t.refreshExpiresAt);
  EXPECT_EQ(*t.accessExpiresAt, kNow.addMSecs(kTenYearsMs));
  EXPECT_EQ(*t.refreshExpiresAt, kNow.addMSecs(kTenYearsMs));
  // Stored and read back unchanged, and still later than now (the refresh check subtracts 30 s).
  const auto back = AuthTokens::fromSessionText(t.toSessionText());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, t);
  EXPECT_GT(back->accessExpiresAt->toMSecsSinceEpoch() - 30'000, kNow.toMSecsSinceEpoch());
}

TEST(TokenReplyTest, StoredExpiriesOutOfRangeAreClampedOrDropped) {
  struct Case {
    const char* ae;
    std::optional<qint64> ms;
  } cases[] = {
      {"1700000000000", 1'700'000'000'000}, {"1700000000000.6", 1'700'000'000'001}, {"1e300", 253'402'300'799'999},
      {"-1e300", -253'402'300'799'999},     {"\"1700000000000\"", std::nullopt},    {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ae);
    const auto t = AuthTokens::fromSessionText(QStringLiteral(R"({"a":"A","r":"R","ae":%1})").arg(QLatin1String(c.ae)));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->accessExpiresAt.has_value(), c.ms.has_value());
    if (c.ms) {
      EXPECT_TRUE(t->accessExpiresAt->isValid());
      EXPECT_EQ(t->accessExpiresAt->toMSecsSinceEpoch(), *c.ms);
    }
  }
}
