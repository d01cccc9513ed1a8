// The error view's rules in order, and the version check against the minimum "1.0.0".
#include "app/auth/ui/api_error_view.h"
#include "app/core/accounts/server_version.h"

#include <gtest/gtest.h>

using tarn::auth::apiErrorViewFor;
using tarn::core::ApiFailure;
using tarn::types::NetState;

namespace {

// Takes pointers to the bool members, so a case names just the flags it sets; the others keep
// their defaults. failure({}) would equal a plain ApiFailure{}.
ApiFailure failure(std::initializer_list<bool ApiFailure::*> flags) {
  ApiFailure f;
  for (auto flag : flags) f.*flag = true;
  return f;
}

}  // namespace

// The parser needs at least two numbers and fills a missing third with 0. " v2.3-rc1+build7" loses
// its leading space and the v, yields 2 and 3, stops at the dash and gives {2, 3, 0}. "7" has one
// number and gives nothing.
TEST(ServerVersion, TripletsParseFromTheStartAndIgnoreASuffix) {
  using T = std::optional<tarn::core::VersionTriplet>;
  // The row of twenty nines does not fit an integer. It must come back as unreadable and not as a
  // wrapped or clipped number.
  const std::vector<std::pair<std::optional<QString>, T>> cases = {
      {QStringLiteral("1.0.0"), T({1, 0, 0})},
      {QStringLiteral(" v2.3-rc1+build7"), T({2, 3, 0})},
      {QStringLiteral("0.9.12"), T({0, 9, 12})},
      {QStringLiteral("10.0"), T({10, 0, 0})},
      {QStringLiteral("7"), std::nullopt},
      {QStringLiteral("release 1.2"), std::nullopt},
      {QStringLiteral("V1.2"), std::nullopt},  // the v is lower case only
      {QStringLiteral("99999999999999999999.1"), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(tarn::core::parseVersionTriplet(text), want) << text.value_or("none").toStdString();
}

// Parts compare as whole numbers from the left: "0.99" is {0, 99, 0}, below {1, 0, 0} because 0 <
// 1. "1.0.0-rc1" loses its suffix and equals the minimum. Unreadable or absent versions give
// false, so a server is not called too old on missing evidence.
TEST(ServerVersion, OnlyAReadableVersionBelowOneCountsAsTooOld) {
  const std::vector<std::pair<std::optional<QString>, bool>> cases = {
      {QStringLiteral("0.9.12"), true},  {QStringLiteral("0.99"), true},
      {QStringLiteral("1.0"), false},    {QStringLiteral("v1.0.0"), false},
      {QStringLiteral("10.0.0"), false}, {QStringLiteral("1.0.0-rc1"), false},
      {QStringLiteral("beta"), false},   {std::nullopt, false},
  };
  for (const auto& [version, below] : cases)
    EXPECT_EQ(tarn::core::isBelowMinimumServerVersion(version), below) << version.value_or("none").toStdString();
}

TEST(ApiErrorView, TheFirstRuleThatAppliesPicksTheView) {
  // The inputs come first, then the expected view key and text keys. The name is printed when a
  // row fails.
  struct Case {
    const char* name;
    std::optional<QString> message;
    ApiFailure failure;
    std::optional<QString> version;
    NetState net;
    const char* view;
    const char* titleKey;
    const char* bodyKey;
  };
  const QString msg = QStringLiteral("Could not load the queues");
  // Most rows set up two rules that compete, to fix their order. "forbidden" wins over version
  // 0.9.12, and the same version loses to "unreachable". With 1.2.0 the `outdated` flag does not
  // bring up the outdated view: the row that sets it with `conflict` still shows the screen's
  // message.
  const std::vector<Case> cases = {
      {"401 with a message",
       msg,
       failure({&ApiFailure::unauthorized}),
       {},
       NetState::online,
       "api-error-session-ended",
       "app.session.ended_title",
       "app.session.ended_body"},
      {"forbidden beats an old server",
       {},
       failure({&ApiFailure::forbidden}),
       QStringLiteral("0.9.12"),
       NetState::online,
       "api-error-forbidden",
       "app.hub.forbidden",
       ""},
      {"missing route",
       msg,
       failure({&ApiFailure::routeMissing}),
       {},
       NetState::online,
       "api-error-outdated",
       "app.compat.title",
       "app.compat.needs_update"},
      {"old server, reached", msg, ApiFailure{}, QStringLiteral("0.9.12"), NetState::online, "api-error-outdated",
       "app.compat.title", "app.compat.needs_update"},
      {"old server, unreachable",
       {},
       failure({&ApiFailure::unreachable}),
       QStringLiteral("0.9.12"),
       NetState::reconnecting,
       "api-error-offline",
       "app.session.offline",
       ""},
      {"the screen's message", msg, failure({&ApiFailure::conflict, &ApiFailure::outdated}), QStringLiteral("1.2.0"),
       NetState::online, "api-error-failed", "", "app.polish.failed_hint"},
      {"unreachable and offline ignores the message",
       msg,
       failure({&ApiFailure::unreachable}),
       {},
       NetState::offline,
       "api-error-offline",
       "app.netstate.offline",
       "app.polish.failed_hint"},
      {"unreachable while reconnecting",
       msg,
       failure({&ApiFailure::unreachable}),
       {},
       NetState::reconnecting,
       "api-error-offline",
       "app.session.offline",
       ""},
      {"plain failure", {}, ApiFailure{}, {}, NetState::online, "api-error-failed", "app.hub.load_failed", ""},
  };
  for (const Case& c : cases) {
    const auto v = apiErrorViewFor(c.message, c.failure, c.version, c.net);
    EXPECT_EQ(v.viewKey, QString::fromLatin1(c.view)) << c.name;
    EXPECT_EQ(v.titleKey, QString::fromLatin1(c.titleKey)) << c.name;
    EXPECT_EQ(v.bodyKey, QString::fromLatin1(c.bodyKey)) << c.name;
    // Signing in is offered exactly when the failure is a 401, whatever view was picked.
    EXPECT_EQ(v.signIn, c.failure.unauthorized) << c.name;
  }
  // A message from the screen becomes the title as it is, in place of a translated key.
  EXPECT_EQ(apiErrorViewFor(msg, ApiFailure{}, {}, NetState::online).title, msg);
}
