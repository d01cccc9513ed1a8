// The update check holder: a run at creation and at every sign-in, shared runs, and offers
// from the profile's versions.
#include "app/core/accounts/update_check.h"
#include "tests/types/state/signed_in_session.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::core;
using test::runTask;
using test::waitUntil;

namespace {

TEST(UpdateCheck, OffersFollowTheServersVersionsAtEachSignIn) {
  test::SignedInSession session{{appVersionProvider.overrideWithValue(QStringLiteral("2.3.0"))}};
  auto& c = *session.container;
  platform::Subscription watch = c.listen(updateCheckProvider, [](const UpdateCheckState&) {});
  // Signed out: no versions, no offer.
  EXPECT_EQ(runTask(c.readNotifier(updateCheckProvider).run()), UpdateCheckOutcome::notStoreBuild);
  EXPECT_FALSE(c.read(updateCheckProvider).offer);

  session.setProfile(QJsonObject{{"app_min_version", "2.5.0"}, {"app_recommended_version", "2.4"}});
  session.signIn();
  ASSERT_TRUE(waitUntil([&] { return c.read(updateCheckProvider).offer.has_value(); }));
  EXPECT_TRUE(c.read(updateCheckProvider).hasMandatoryOffer());
  EXPECT_EQ(c.read(updateCheckProvider).offer->version, QStringLiteral("2.5.0"));
  EXPECT_FALSE(c.read(updateCheckProvider).checking);

  // Only a recommendation: an optional offer; equal versions: none.
  session.setProfile(QJsonObject{{"app_recommended_version", "2.4"}});
  EXPECT_EQ(runTask(c.readNotifier(updateCheckProvider).run(false, true)), UpdateCheckOutcome::available);
  EXPECT_FALSE(c.read(updateCheckProvider).hasMandatoryOffer());
  session.setProfile(QJsonObject{{"app_min_version", "2.3"}});
  EXPECT_EQ(runTask(c.readNotifier(updateCheckProvider).run(false, true)), UpdateCheckOutcome::notStoreBuild);
  EXPECT_FALSE(c.read(updateCheckProvider).offer);

  // Two runs asked while one runs share it; a forced one runs again after it.
  const int before = session.server.state().value("auth.me_count").toInt();
  auto& check = c.readNotifier(updateCheckProvider);
  int done = 0;
  platform::detach([](AppUpdateCheck& u, int& d) -> QCoro::Task<void> {
    co_await u.run();
    ++d;
  }(check, done));
  platform::detach([](AppUpdateCheck& u, int& d) -> QCoro::Task<void> {
    co_await u.run();
    ++d;
  }(check, done));
  platform::detach([](AppUpdateCheck& u, int& d) -> QCoro::Task<void> {
    co_await u.run(false, true);
    ++d;
  }(check, done));
  ASSERT_TRUE(waitUntil([&] { return done == 3; }));
  EXPECT_EQ(session.server.state().value("auth.me_count").toInt(), before + 2);
}

}  // namespace
