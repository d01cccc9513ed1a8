// The whole app against the stand-in server: a required update that the server announces while
// a call of this device runs leaves the call on screen, and covers the app once the call ended.
#include "app/shell/shell_status.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/update_check.h"
#include "app/platform/state/view_model.h"

using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

class UpdateGateWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("update-gate"); }
};

}  // namespace

TEST_F(UpdateGateWindow, ARequiredUpdateWaitsForTheRunningCallToEnd) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  auto* root = tarn::platform::ViewModel::defaultContainer();
  auto& phone = root->readNotifier(tarn::call::phoneControllerProvider);
  const auto calls = [&] { return root->read(tarn::call::phoneControllerProvider).calls; };
  // A dial before the line is set up is refused as not ready; a slow start takes a while.
  ASSERT_TRUE(waitUntil([&] { return phone.state().phase == tarn::types::PhoneSetup::ready; }));
  runTask(phone.actions().dial(QStringLiteral("203")));
  ASSERT_TRUE(waitUntil([&] { return calls().size() == 1; }));

  server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"app_min_version", "999.0"}}}});
  runTask(root->readNotifier(tarn::core::updateCheckProvider).run(false, true));
  ASSERT_TRUE(root->read(tarn::core::updateCheckProvider).hasMandatoryOffer());
  // The shell hears of the offer in the steps it posts; a screen it put up would be laid out.
  tarn::test::drainEvents();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(shell->status()->mandatoryUpdate());
  EXPECT_FALSE(showsNow(QStringLiteral("mandatory-update-screen")));
  ASSERT_EQ(calls().size(), 1);  // the call was live all along

  runTask(phone.actions().hangUp(calls().first().id));
  ASSERT_TRUE(waitUntil([&] { return calls().isEmpty(); }));
  ASSERT_TRUE(waitUntil([&] { return shell->status()->mandatoryUpdate(); }));
  ASSERT_TRUE(shown(QStringLiteral("mandatory-update-screen")));
  screenshots(QStringLiteral("after-the-call"));
}
