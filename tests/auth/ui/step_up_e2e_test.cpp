// Step-up re-authentication in the whole app against the stand-in server, in a real window:
// signed in on the home screen, a protected action asks through the shell; the dialog is
// passed by keyboard alone (a wrong password first) and by pointer (with the one-time code),
// cancelled by Esc and by its button, and a press outside does not close it; a policy that
// cannot be read shows the toast. Screenshots (light and dark, 420 and 1440 wide) go to /tmp,
// or TARN_SCREENSHOT_DIR (tarn-stepup-*.png).
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>

#include "app/auth/ui/step_up_prompter.h"
#include "app/platform/async/detach.h"
#include "tests/auth/ui/sign_in_window_test.h"

using tarn::test::visibleItem;
using tarn::test::waitUntil;

namespace {

// The answer of one protected action, once it has one.
struct Outcome {
  bool done = false;
  bool passed = false;
};

QCoro::Task<void> askFor(tarn::auth::StepUpPrompter* prompter, QPointer<QQuickItem> page, bool forced,
                         std::shared_ptr<Outcome> out) {
  // Named before it is awaited: a lambda turned into a std::function inside the co_await would
  // be destroyed twice by GCC 12, releasing the page's QPointer reference twice.
  QCoro::Task<bool> asked = prompter->ensure([page] { return page && page->isVisible(); }, forced);
  out->passed = co_await std::move(asked);
  out->done = true;
}

class StepUpEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  StepUpEndToEnd() { shotPrefix = QStringLiteral("stepup"); }
  // A protected action of the home screen asks for a step-up.
  std::shared_ptr<Outcome> protectedAction(bool forced = false) {
    auto out = std::make_shared<Outcome>();
    tarn::platform::detach(askFor(&shell->stepUp(), item("home-screen"), forced, out),
                           QStringLiteral("[test] step-up"));
    return out;
  }
  bool answered(const std::shared_ptr<Outcome>& out) {
    return waitUntil([&] { return out->done; }, std::chrono::seconds(10));
  }
  int counter(const char* name) { return server.state().value(QLatin1String(name)).toInt(); }
};

}  // namespace

TEST_F(StepUpEndToEnd, PassesThePromptByKeyboardAlone) {
  startSignedIn();
  auto out = protectedAction();
  ASSERT_TRUE(shown("stepup-dialog"));
  // The keyboard starts in the password field; this policy takes no code.
  ASSERT_TRUE(focused("stepup-password"));
  EXPECT_EQ(textOf("stepup-password"), "");
  EXPECT_TRUE(visibleItem(window->contentItem(), "stepup-code") == nullptr);
  screenshots("password");
  // A wrong password first: the dialog stays, says so, and keeps what was typed.
  typeKeys(QStringLiteral("wrong-pw"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("stepup-error"));
  EXPECT_TRUE(waitUntil(
      [&] { return item("stepup-error")->property("message").toString() == "The password is not correct."; }));
  EXPECT_FALSE(out->done);
  screenshots("wrong-password");
  ASSERT_TRUE(focused("stepup-password"));
  for (int i = 0; i < 8; ++i) key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("demo"));
  // Tab reaches the buttons; Space on "confirm" sends.
  ASSERT_TRUE(tabTo("stepup-confirm"));
  key(Qt::Key_Space);
  ASSERT_TRUE(answered(out));
  EXPECT_TRUE(out->passed);
  EXPECT_TRUE(gone("stepup-dialog"));
  EXPECT_EQ(counter("step_up.verify_count"), 2);
  // Within the window the next protected action goes on without a dialog or a request.
  const int reads = counter("step_up.policy_count");
  auto again = protectedAction(true);
  ASSERT_TRUE(answered(again));
  EXPECT_TRUE(again->passed);
  EXPECT_EQ(counter("step_up.policy_count"), reads);
}

TEST_F(StepUpEndToEnd, PassesThePromptByPointerWithTheCode) {
  startSignedIn();
  server.setState(QJsonObject{
      {"step_up.policy", QJsonObject{{"required", false}, {"totp", true}, {"password", true}, {"code", "246810"}}}});
  // Not required by the server, but forced by the action.
  auto out = protectedAction(true);
  ASSERT_TRUE(shown("stepup-dialog"));
  ASSERT_TRUE(shown("stepup-code"));
  EXPECT_FALSE(item("stepup-confirm")->isEnabled());
  screenshots("code");
  click("stepup-code");
  ASSERT_TRUE(focused("stepup-code"));
  typeKeys(QStringLiteral("135790"));
  click("stepup-confirm");
  EXPECT_TRUE(waitUntil([&] {
    return shown("stepup-error") &&
           item("stepup-error")->property("message").toString() == "The authentication code is not correct.";
  }));
  click("stepup-code");
  for (int i = 0; i < 6; ++i) key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("246810"));
  click("stepup-confirm");
  ASSERT_TRUE(answered(out));
  EXPECT_TRUE(out->passed);
  EXPECT_TRUE(gone("stepup-dialog"));
}

TEST_F(StepUpEndToEnd, CancellingByEscOrButtonStopsTheActionAndClearsTheField) {
  startSignedIn();
  for (const bool byButton : {false, true}) {
    SCOPED_TRACE(byButton ? "button" : "Esc");
    auto out = protectedAction();
    ASSERT_TRUE(shown("stepup-dialog"));
    ASSERT_TRUE(focused("stepup-password"));
    EXPECT_EQ(textOf("stepup-password"), "");  // nothing left from the last time
    typeKeys(QStringLiteral("half-typed"));
    // A press outside the dialog's box does nothing.
    clickAt(QPointF(8, 8));
    EXPECT_TRUE(shown("stepup-dialog"));
    EXPECT_FALSE(out->done);
    if (byButton)
      click("stepup-cancel");
    else
      key(Qt::Key_Escape);
    ASSERT_TRUE(answered(out));
    EXPECT_FALSE(out->passed);
    EXPECT_TRUE(gone("stepup-dialog"));
    EXPECT_EQ(shell->stepUp().dialog(), nullptr);
  }
  EXPECT_EQ(counter("step_up.verify_count"), 0);
}

TEST_F(StepUpEndToEnd, APolicyThatCannotBeReadShowsTheToast) {
  startSignedIn();
  server.setState(QJsonObject{{"step_up.status", 503}});
  auto out = protectedAction(true);
  ASSERT_TRUE(answered(out));
  EXPECT_FALSE(out->passed);
  ASSERT_TRUE(shown("tarn-toast-message"));
  EXPECT_EQ(textOf("tarn-toast-message"), "Could not confirm that it's you. Try again.");
  EXPECT_TRUE(visibleItem(window->contentItem(), "stepup-dialog") == nullptr);
  screenshots("failed");
}
