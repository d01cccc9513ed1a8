// The first sign-in's start-at-login question of an app-store build, in the whole app's window
// (the build's source overridden; this build itself never asks): answered by keyboard, "Not now"
// leaves the login item off and "Open at login" turns it on; either answer is kept on this
// computer, so signing in again in the same run asks nothing.
// Screenshots: tarn-autostart-consent-*.png.
#include "app/core/accounts/update_check.h"
#include "app/desktop/public/start_at_login.h"
#include "app/platform/channels/channels.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_accounts.h"
#include "tests/auth/ui/sign_in_window_test.h"

using tarn::test::waitUntil;

namespace {

class AutostartConsentWindow : public tarn::test::SignInWindowTest {
 protected:
  AutostartConsentWindow() {
    shotPrefix = QStringLiteral("autostart-consent");
    testOverrides = [] {
      return std::vector<tarn::platform::Override>{tarn::core::isStoreBuildProvider.overrideWithValue(true)};
    };
    tarn::platform::ChannelHub::instance().setMethodHandler(
        kLoginItem, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
          if (method == u"launchAtStartupSetEnabled") {
            ++sets;
            on = args.toMap().value("setEnabledValue").toBool();
          } else {
            ++reads;
          }
          co_return on;
        });
  }
  ~AutostartConsentWindow() override { tarn::platform::ChannelHub::instance().setMethodHandler(kLoginItem, {}); }
  const QString kLoginItem = QStringLiteral("com.quorvane.velk/login_item");
  bool on = false;
  int sets = 0;
  int reads = 0;
  std::optional<QString> decided() {
    return tarn::test::runTask(shell->secureStore().read(QStringLiteral("velk.desktop.autostart_decided")));
  }
  // Signed in: the question is up with its texts, the focus on "Not now".
  void signInToTheQuestion() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_TRUE(shown("autostart-consent-dialog"));
    ASSERT_TRUE(waitUntil([&] { return focusName() == "autostart-consent-not-now"; })) << focusName().toStdString();
    EXPECT_EQ(item("autostart-consent-dialog")->property("title").toString(), "Open TarnPhone when you log in?");
    EXPECT_EQ(item("autostart-consent-body")->property("text").toString(), "You can change this anytime in Settings.");
    EXPECT_EQ(item("autostart-consent-open")->property("label").toString(), "Open at login");
    EXPECT_EQ(decided(), std::nullopt);
    screenshots("asked");
  }
  bool startAtLogin() {
    return tarn::platform::ViewModel::defaultContainer()->read(tarn::desktop::startAtLoginProvider);
  }
};

}  // namespace

TEST_F(AutostartConsentWindow, NotNowLeavesTheLoginItemOffAndTheQuestionNeverReturns) {
  ASSERT_NO_FATAL_FAILURE(signInToTheQuestion());
  const int readsBefore = reads;
  key(Qt::Key_Space);
  ASSERT_TRUE(gone("autostart-consent-dialog"));
  // The login item is read back once the answer is kept: by then nothing turned it on.
  ASSERT_TRUE(waitUntil([&] { return reads > readsBefore; }));
  EXPECT_EQ(decided(), QStringLiteral("1"));
  EXPECT_EQ(sets, 0);
  EXPECT_FALSE(startAtLogin());
  // Signed out and in again in this run: no question, the login item untouched.
  shell->accounts()->signOut();
  ASSERT_TRUE(at("/login"));
  tarn::auth::SignInScreenState& form = shell->signInState();
  form.setEmail(QStringLiteral("demo@example.com"));
  form.setPassword(QStringLiteral("demo"));
  ASSERT_TRUE(tarn::test::runTask(form.signIn()));
  ASSERT_TRUE(at("/home"));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(showsNow("autostart-consent-dialog"));
  EXPECT_EQ(sets, 0);
}

TEST_F(AutostartConsentWindow, OpenAtLoginTurnsTheLoginItemOn) {
  ASSERT_NO_FATAL_FAILURE(signInToTheQuestion());
  ASSERT_TRUE(tabTo(QStringLiteral("autostart-consent-open"), 4)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("autostart-consent-dialog"));
  ASSERT_TRUE(waitUntil([&] { return startAtLogin(); }));
  EXPECT_EQ(sets, 1);
  EXPECT_TRUE(on);
  EXPECT_EQ(decided(), QStringLiteral("1"));
}
