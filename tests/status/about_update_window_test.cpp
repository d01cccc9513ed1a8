// The about page's manual update check in the whole app against the stand-in server: the
// server's version under the app's, a check that finds nothing says so (by pointer), and a check
// that finds a newer version leaves it to the status strip (by keyboard). Screenshots:
// tarn-about-update-*.png.
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/core/accounts/update_check.h"
#include "app/status/about_update.h"

using tarn::test::visibleItem;
using tarn::test::waitUntil;

namespace {

class AboutUpdateWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("about-update"); }
};

TEST(AboutUpdateRules, OnlyAFoundUpdateGoesWithoutAWord) {
  using tarn::types::UpdateCheckOutcome;
  EXPECT_EQ(tarn::core::manualCheckNotice(UpdateCheckOutcome::upToDate), "app.appupdate.up_to_date");
  EXPECT_EQ(tarn::core::manualCheckNotice(UpdateCheckOutcome::failed), "app.appupdate.check_failed");
  EXPECT_EQ(tarn::core::manualCheckNotice(UpdateCheckOutcome::notStoreBuild), "app.appupdate.not_store_build");
  EXPECT_EQ(tarn::core::manualCheckNotice(UpdateCheckOutcome::available), "");
}

TEST_F(AboutUpdateWindow, TheManualCheckSaysWhatItFoundOrLeavesTheOfferToTheStrip) {
  server.giveASilentLine();
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/about")));
  ASSERT_TRUE(at(QStringLiteral("/about")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("about-server-version")) == "Server 26.12.0"; }))
      << textOf(QStringLiteral("about-server-version")).toStdString();
  ASSERT_TRUE(shown(QStringLiteral("about-check-updates")));
  screenshots(QStringLiteral("about"));

  // Pointer: nothing newer is offered for this build, and the page says so.
  click(QStringLiteral("about-check-updates"));
  ASSERT_TRUE(waitUntil([&] {
    return textOf(QStringLiteral("tarn-toast-message")).startsWith("No update is offered for this version.");
  })) << textOf(QStringLiteral("tarn-toast-message")).toStdString();
  screenshots(QStringLiteral("nothing-offered"));
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("about-check-updates"))->isEnabled(); }));

  // Keyboard: the server now recommends a newer version; the check finds it, says nothing
  // itself, and the status strip offers it.
  server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"app_recommended_version", "999.1"}}}});
  QQuickItem* toast = visibleItem(window->contentItem(), QStringLiteral("tarn-toast"));
  if (toast) {
    ASSERT_TRUE(gone(QStringLiteral("tarn-toast")));
  }
  item(QStringLiteral("about-check-updates"))->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused(QStringLiteral("about-check-updates")));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("about-check-updates"))->isEnabled(); }));
  // A notice would be shown in the same step that ends the check.
  EXPECT_FALSE(showsNow(QStringLiteral("tarn-toast")));
  ASSERT_TRUE(shell->router().pop());
  ASSERT_TRUE(shown(QStringLiteral("status-strip-update")));
}

}  // namespace
