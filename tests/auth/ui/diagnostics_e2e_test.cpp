// The diagnostics page and the permission onboarding of the whole app against the stand-in
// server, in a real window: diagnostics opened from the sign-in screen by keyboard and by
// pointer, its rows as the server and the sign-in state make them, the copied report; a
// signed-in user kept on the permissions page until Continue. Screenshots (light and dark,
// 420 and 1440 wide) go to /tmp, or TARN_SCREENSHOT_DIR (tarn-diagnostics-*.png).
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "app/auth/ui/sign_in_screen_state.h"
#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/design/qml/theme_objects.h"
#include "app/design/rules/tokens.h"
#include "app/platform/router/router.h"
#include "app/platform/state/view_model.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_pages.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

using tarn::test::visibleItem;
using tarn::test::waitUntil;

namespace {

class DiagnosticsEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  DiagnosticsEndToEnd() { shotPrefix = QStringLiteral("diagnostics"); }
  QString rowStatus(const QString& row) {
    QQuickItem* r = item(row);
    return r ? r->property("status").toString() : QString();
  }
  void signIn() {
    tarn::auth::SignInScreenState& form = shell->signInState();
    form.setEmail(QStringLiteral("demo@example.com"));
    form.setPassword(QStringLiteral("demo"));
    ASSERT_TRUE(tarn::test::runTask(form.signIn()));
  }
};

}  // namespace

TEST_F(DiagnosticsEndToEnd, OpensFromSignInAndCopiesTheReportByKeyboard) {
  start();
  ASSERT_TRUE(focused("signin-server"));
  ASSERT_TRUE(tabTo("signin-diagnostics"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/onboarding/diagnostics"; }));
  // Signed out: the server answers, the sign-in step fails and the rest is skipped.
  ASSERT_TRUE(waitUntil([&] { return textOf("diagnostics-summary") == "You are not signed in."; }))
      << textOf("diagnostics-summary").toStdString();
  EXPECT_EQ(rowStatus("diag-server"), "ok");
  EXPECT_EQ(rowStatus("diag-reachable"), "ok");
  EXPECT_EQ(rowStatus("diag-session"), "failed");
  EXPECT_EQ(rowStatus("diag-registration"), "skipped");
  // Each state has its own colour: a failed line is red, an OK one green, a skipped one grey.
  const auto toneOf = [&](const QString& row) {
    QQuickItem* r = item(row);
    const QString tone = r ? r->property("tone").toString() : QString();
    return tarn::design::statusToneFromString(tone).has_value() ? tone : QStringLiteral("not a tone: ") + tone;
  };
  EXPECT_EQ(toneOf("diag-server"), "available");
  EXPECT_EQ(toneOf("diag-session"), "missed");
  EXPECT_EQ(toneOf("diag-registration"), "neutral");
  ASSERT_TRUE(focused("diagnostics-rerun"));
  QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused("diagnostics-copy"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");  // only the user's action copies
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("diagnostics-copied"));
  const QString report = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(report.startsWith("TarnPhone connection report\n")) << report.toStdString();
  EXPECT_TRUE(report.contains("server: 127.0.0.1\n"));
  EXPECT_TRUE(report.contains("session: failed (not_signed_in)\n"));
  EXPECT_FALSE(report.contains("demo"));
  // Run again from the keyboard: the same rows come back.
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(focused("diagnostics-rerun"));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return textOf("diagnostics-summary") == "You are not signed in."; }));
  key(Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }));
}

TEST_F(DiagnosticsEndToEnd, PointerOpensDiagnosticsThenTheOnboardingEndsOnContinue) {
  start();
  click("signin-diagnostics");
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/onboarding/diagnostics"; }));
  ASSERT_TRUE(waitUntil([&] { return rowStatus("diag-session") == "failed"; }));
  screenshots(QStringLiteral("signed-out"));
  click("diagnostics-copy");
  ASSERT_TRUE(shown("diagnostics-copied"));
  shell->navigation()->go(QStringLiteral("/login"));
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }));

  shell->pages()->setPermissionOnboardingDue(true);
  signIn();
  ASSERT_TRUE(
      waitUntil([&] { return shell->router().location() == "/onboarding/permissions"; }, std::chrono::seconds(15)));
  ASSERT_TRUE(shown("permission-microphone"));
  ASSERT_TRUE(shown("permission-notifications"));
  // No notification service runs in the test session: never shown as granted.
  EXPECT_EQ(item("permission-notifications")->property("status").toString(), "denied");
  screenshots(QStringLiteral("permissions"));
  EXPECT_FALSE(shell->navigation()->go(QStringLiteral("/home")) &&
               shell->router().location() == "/home");  // kept here while due
  click("permissions-continue");
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }));
  EXPECT_FALSE(shell->pages()->permissionOnboardingDue());
  EXPECT_TRUE(waitUntil([&] {
    return tarn::test::runTask(shell->secureStore().read(QStringLiteral("velk.onboarding.wizard_done"))) ==
           QStringLiteral("1");
  }));

  // Signed in, the check reaches the SIP profile.
  shell->navigation()->push(QStringLiteral("/onboarding/diagnostics"));
  ASSERT_TRUE(waitUntil([&] { return rowStatus("diag-session") == "ok"; }, std::chrono::seconds(15)));
  ASSERT_TRUE(
      waitUntil([&] { return !item("diagnostics-rerun") || item("diagnostics-rerun")->property("enabled").toBool(); }));
  screenshots(QStringLiteral("signed-in"));
}

TEST_F(DiagnosticsEndToEnd, ThePermissionOnboardingPassesByKeyboard) {
  start();
  shell->pages()->setPermissionOnboardingDue(true);
  signIn();
  ASSERT_TRUE(
      waitUntil([&] { return shell->router().location() == "/onboarding/permissions"; }, std::chrono::seconds(15)));
  ASSERT_TRUE(focused("permissions-continue"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }));
}

// A phone server whose name does not resolve: the phone line's row fails and the summary says
// the name was not found (in red), not a server error or a time-out; the report names the
// cause. Run again by pointer and by keyboard.
TEST_F(DiagnosticsEndToEnd, APhoneServerWhoseNameIsNotFoundIsNamedSo) {
  start();
  server.setState(QJsonObject{{"sip_setup.wss_url", "wss://no-such-host.invalid:7443/ws"}});
  signIn();
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(15)));
  tarn::platform::ProviderContainer* c = tarn::platform::ViewModel::defaultContainer();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(waitUntil([&] { return c->read(tarn::call::phoneControllerProvider).lineProblem.has_value(); },
                        std::chrono::seconds(20)));
  EXPECT_EQ(c->read(tarn::call::phoneControllerProvider).lineProblem, tarn::types::LineProblem::nameNotFound);

  // The help page's link to it is tested with the settings entries.
  shell->navigation()->push(QStringLiteral("/onboarding/diagnostics"));
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/onboarding/diagnostics"; }));
  const QString notFound = QStringLiteral("The phone server's name was not found");
  ASSERT_TRUE(waitUntil([&] { return textOf("diagnostics-summary") == notFound; }, std::chrono::seconds(15)))
      << textOf("diagnostics-summary").toStdString();
  // Again by pointer.
  ASSERT_TRUE(waitUntil([&] { return item("diagnostics-rerun")->property("enabled").toBool(); }));
  click("diagnostics-rerun");
  ASSERT_TRUE(waitUntil([&] { return textOf("diagnostics-summary") == notFound; }, std::chrono::seconds(15)));
  EXPECT_EQ(rowStatus("diag-reachable"), "ok");
  EXPECT_EQ(rowStatus("diag-websocket"), "ok");
  EXPECT_EQ(rowStatus("diag-registration"), "failed");
  EXPECT_EQ(item("diag-registration")->property("tone").toString(), "missed");
  EXPECT_EQ(item("diag-reachable")->property("tone").toString(), "available");
  EXPECT_EQ(item("diagnostics-summary")->property("color").value<QColor>(), tarn::design::TarnTokens::light().danger);
  screenshots(QStringLiteral("phone-name-not-found"));

  ASSERT_TRUE(waitUntil([&] { return item("diagnostics-rerun")->property("enabled").toBool(); }));
  item("diagnostics-rerun")->forceActiveFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return textOf("diagnostics-summary") == notFound; }, std::chrono::seconds(15)));
  ASSERT_TRUE(tabTo("diagnostics-copy"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("diagnostics-copied"));
  const QString report = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(report.contains("registration: failed (nameNotFound)\n")) << report.toStdString();
  EXPECT_FALSE(report.contains("timeout")) << report.toStdString();
}
