// The sign-out hook of the assistant's activity token: without a device key (the desktop) it
// sends nothing; with one it forgets that key's token, as one encoded segment, and a failing
// server does not stop the sign-out.
#include "app/ai/assistant/activity_token.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace tarn::ai;

namespace {

class ActivityTokenHook : public tarn::test::SignedInServerTest {
 protected:
  QStringList deletes() {
    QStringList out;
    for (const QJsonValue& v : server.requests())
      if (v["method"].toString() == "DELETE") out << v["path"].toString() + "?" + v["query"].toString();
    return out;
  }
};

}  // namespace

TEST_F(ActivityTokenHook, SendsNothingWithoutAKeyAndForgetsTheKeysToken) {
  EXPECT_EQ(container.read(activityTokenDeviceKeyProvider), std::nullopt);
  tarn::test::runTask(forgetActivityTokenCallers(container));
  EXPECT_TRUE(deletes().isEmpty());

  tarn::platform::ProviderContainer withKey{
      {tarn::core::accountServicesProvider.overrideWithValue(&services),
       activityTokenDeviceKeyProvider.overrideWithValue(std::optional<QString>(QStringLiteral("mac/1")))}};
  tarn::test::runTask(forgetActivityTokenCallers(withKey));
  EXPECT_EQ(deletes(), QStringList{"/api/v1/me/assistant/activity-token/mac%2F1?"});

  server.addFault({{"method", "DELETE"}, {"mode", "fail"}, {"status", 500}});
  EXPECT_NO_THROW(tarn::test::runTask(forgetActivityTokenCallers(withKey)));
  EXPECT_EQ(deletes().size(), 2);
}
