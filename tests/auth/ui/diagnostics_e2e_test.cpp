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
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/design/qml/theme_objects.h"
#include "app/platform/router/router.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

using tarn::test::waitUntil;

namespace {

QQuickItem* visibleItem(QQuickItem* root, const QString& name) {
  if (!root || !root->isVisible()) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = visibleItem(child, name)) return found;
  return nullptr;
}

void allVisible(QQuickItem* root, const QString& name, QList<QQuickItem*>& out) {
  if (!root || !root->isVisible()) return;
  if (root->objectName() == name) out.append(root);
  for (QQuickItem* child : root->childItems()) allVisible(child, name, out);
}

class DiagnosticsEndToEnd : public ::testing::Test {
 protected:
  void TearDown() override {
    engine.reset();
    tarn::design::TarnThemeQml::instance().setDark(false);
    tarn::test::spin();
  }
  void start() {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("server"), server.baseUrl());
    tarn::shell::AppStartOptions options;
    options.singleInstance = false;
    options.keyStore = keyStore;
    options.arguments = {QStringLiteral("velk://signin?") + q.toString(QUrl::FullyEncoded)};
    ASSERT_EQ(tarn::shell::runApp(*engine, options), tarn::shell::AppStartResult::running);
    window = qobject_cast<QQuickWindow*>(engine->rootObjects().value(0));
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    shell = tarn::shell::AppShell::instance();
    ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }));
    ASSERT_TRUE(waitUntil(
        [&] { return item("signin-server") && !item("signin-server")->property("text").toString().isEmpty(); }));
    tarn::test::spin(std::chrono::milliseconds(450));
  }
  QQuickItem* item(const QString& name) {
    QQuickItem* found = nullptr;
    waitUntil([&] { return (found = visibleItem(window->contentItem(), name)) != nullptr; });
    return found;
  }
  bool shown(const QString& name) { return item(name) != nullptr; }
  bool gone(const QString& name) {
    return waitUntil([&] { return visibleItem(window->contentItem(), name) == nullptr; });
  }
  QString textOf(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("text").toString() : QString();
  }
  QString noticeText(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("message").toString() : QString();
  }
  bool focused(const QString& name) {
    return waitUntil([&] { return window->activeFocusItem() && window->activeFocusItem()->objectName() == name; },
                     std::chrono::seconds(3));
  }
  QString focusName() { return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(); }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(window, k, m);
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  void typeKeys(const QString& text) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  // Tab until the named control has the keyboard (at most 12 presses).
  bool tabTo(const QString& name) {
    for (int i = 0; i < 12; ++i) {
      if (focusName() == name) return true;
      key(Qt::Key_Tab);
    }
    return focusName() == name;
  }
  void click(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    tarn::test::spin(std::chrono::milliseconds(40));
    QTest::mouseClick(window, Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
  }
  void clickAndType(const QString& name, const QString& text) {
    click(name);
    ASSERT_TRUE(focused(name)) << name.toStdString();
    typeKeys(text);
  }
  void screenshot(const QString& name) {
    tarn::test::spin(std::chrono::milliseconds(350));
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("TARN_SCREENSHOT_DIR", QStringLiteral("/tmp"));
    ASSERT_TRUE(image.save(QStringLiteral("%1/tarn-diagnostics-%2.png").arg(dir, name)));
  }
  // The step in every look: light and dark, narrow and wide.
  void screenshots(const QString& step) {
    const QSize before = window->size();
    for (const bool dark : {false, true}) {
      tarn::design::TarnThemeQml::instance().setDark(dark);
      for (const int width : {420, 1440}) {
        window->resize(width, 860);
        screenshot(QStringLiteral("%1-%2-%3").arg(step, dark ? "dark" : "light").arg(width));
      }
    }
    tarn::design::TarnThemeQml::instance().setDark(false);
    window->resize(before);
    tarn::test::spin(std::chrono::milliseconds(100));
  }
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

  tarn::test::DevServerProcess server;
  std::shared_ptr<tarn::core::MemoryKeyStore> keyStore = std::make_shared<tarn::core::MemoryKeyStore>();
  std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
  QQuickWindow* window = nullptr;
  tarn::shell::AppShell* shell = nullptr;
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
  shell->go(QStringLiteral("/login"));
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }));

  shell->setPermissionOnboardingDue(true);
  signIn();
  ASSERT_TRUE(
      waitUntil([&] { return shell->router().location() == "/onboarding/permissions"; }, std::chrono::seconds(15)));
  ASSERT_TRUE(shown("permission-microphone"));
  ASSERT_TRUE(shown("permission-notifications"));
  // No notification service runs in the test session: never shown as granted.
  EXPECT_EQ(item("permission-notifications")->property("status").toString(), "denied");
  screenshots(QStringLiteral("permissions"));
  EXPECT_FALSE(shell->go(QStringLiteral("/home")) && shell->router().location() == "/home");  // kept here while due
  click("permissions-continue");
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }));
  EXPECT_FALSE(shell->permissionOnboardingDue());
  EXPECT_TRUE(waitUntil([&] {
    return tarn::test::runTask(shell->secureStore().read(QStringLiteral("velk.onboarding.wizard_done"))) ==
           QStringLiteral("1");
  }));

  // Signed in, the check reaches the SIP profile.
  shell->push(QStringLiteral("/onboarding/diagnostics"));
  ASSERT_TRUE(waitUntil([&] { return rowStatus("diag-session") == "ok"; }, std::chrono::seconds(15)));
  ASSERT_TRUE(
      waitUntil([&] { return !item("diagnostics-rerun") || item("diagnostics-rerun")->property("enabled").toBool(); }));
  screenshots(QStringLiteral("signed-in"));
}

TEST_F(DiagnosticsEndToEnd, ThePermissionOnboardingPassesByKeyboard) {
  start();
  shell->setPermissionOnboardingDue(true);
  signIn();
  ASSERT_TRUE(
      waitUntil([&] { return shell->router().location() == "/onboarding/permissions"; }, std::chrono::seconds(15)));
  ASSERT_TRUE(focused("permissions-continue"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }));
}
