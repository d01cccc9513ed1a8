// The password reset and the sign-in options of the whole app against the stand-in server, in
// a real window: from the sign-in screen's link through every step the server allows, by
// keyboard alone and by pointer; a server that cannot mail or that mails a link; one that
// requires single sign-on; the providers on the single sign-on panel; picking a remembered
// server. Screenshots of the steps (light and dark, 420 and 1440 wide) go to /tmp, or
// TARN_SCREENSHOT_DIR (tarn-forgot-*.png).
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QUrlQuery>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "app/auth/ui/forgot_password_screen_state.h"
#include "app/auth/ui/keyed_text_list.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/accounts/key_store.h"
#include "app/design/qml/theme_objects.h"
#include "app/platform/router/router.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "app/shell/shell_accounts.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

using tarn::test::allVisible;
using tarn::test::visibleItem;
using tarn::test::waitUntil;

namespace {

class ForgotPasswordEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  ForgotPasswordEndToEnd() { shotPrefix = QStringLiteral("forgot"); }
  QString mailedCode() { return server.state().value(QStringLiteral("password_reset.last_code")).toString(); }
  int countOf(const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests()) n += v.toObject().value("path").toString() == path;
    return n;
  }
  void replyToResetWith(const QJsonObject& reply) {
    server.setState(QJsonObject{{QStringLiteral("sign_in.reply.password_reset"), reply}});
  }
  // After a reset, the new password signs in and the old one no longer does.
  void expectSignInWith(const QString& password) {
    tarn::auth::SignInScreenState& form = shell->signInState();
    EXPECT_EQ(form.email(), "demo@example.com");  // handed back by the reset
    form.setPassword(password);
    ASSERT_TRUE(tarn::test::runTask(form.signIn()));
    EXPECT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(15)));
  }
};

}  // namespace

TEST_F(ForgotPasswordEndToEnd, ResetsThePasswordByKeyboardAlone) {
  start();
  ASSERT_TRUE(focused("signin-server"));
  // The link sits below the other ways to sign in; Tab reaches it, Return opens the screen.
  ASSERT_TRUE(tabTo("signin-forgot"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/forgot-password"; }));
  ASSERT_TRUE(focused("forgot-email"));
  EXPECT_EQ(textOf("forgot-email"), "");
  // The page's state object: started before its first frame, ended when the page leaves.
  QPointer<tarn::auth::ForgotPasswordScreenState> form =
      qobject_cast<tarn::auth::ForgotPasswordScreenState*>(item("forgot-screen")->property("form").value<QObject*>());
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isShown());
  typeKeys(QStringLiteral("demo@example.com"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("forgot-step-code"));
  ASSERT_TRUE(focused("forgot-code"));
  EXPECT_EQ(textOf("forgot-code-hint"), "Enter the 8-digit code we sent you. It is valid for 30 minutes.");
  const QString code = mailedCode();
  ASSERT_EQ(code.size(), 8);
  // A wrong code first: the server refuses it and nothing else is lost.
  QString wrong = code;
  wrong[0] = wrong[0] == u'1' ? u'2' : u'1';
  typeKeys(wrong);
  key(Qt::Key_Return);
  ASSERT_TRUE(focused("forgot-new-password"));
  typeKeys(QStringLiteral("brand-new-pw"));
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused("forgot-repeat-password"));
  typeKeys(QStringLiteral("brand-new-p"));
  EXPECT_TRUE(item("forgot-set-password")->property("enabled").toBool() == false);  // they differ
  typeKeys(QStringLiteral("w"));
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused("forgot-set-password"));
  key(Qt::Key_Space);
  EXPECT_TRUE(waitUntil([&] { return noticeText("forgot-error") == "The code is not correct or has expired."; }));
  // Back to the code field: Shift+Tab three times, then the right code.
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(focused("forgot-code"));
  for (int i = 0; i < 8; ++i) key(Qt::Key_Backspace);
  typeKeys(code);
  EXPECT_TRUE(gone("forgot-error"));
  ASSERT_TRUE(tabTo("forgot-set-password"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    return noticeText("forgot-step-message") == "Your password was changed. Sign in with the new password.";
  }));
  ASSERT_TRUE(focused("forgot-back"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }));
  EXPECT_TRUE(waitUntil([&] { return !form || !form->isShown(); }));
  expectSignInWith(QStringLiteral("brand-new-pw"));
}

TEST_F(ForgotPasswordEndToEnd, ResetsThePasswordByPointerWithScreenshotsOfEveryStep) {
  start();
  shell->signInState().setEmail(QStringLiteral("  demo@example.com "));
  click("signin-forgot");
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/forgot-password"; }));
  EXPECT_EQ(textOf("forgot-email"), "demo@example.com");  // seeded from the sign-in form, trimmed
  screenshots(QStringLiteral("ask"));
  click("forgot-send");
  ASSERT_TRUE(shown("forgot-step-code"));
  clickAndType("forgot-code", mailedCode());
  clickAndType("forgot-new-password", QStringLiteral("short"));
  clickAndType("forgot-repeat-password", QStringLiteral("shorx"));
  // The field's own error line, below its input (an obscured input sits in a frame of its own).
  QQuickItem* mismatch = nullptr;
  for (QQuickItem* p = item("forgot-repeat-password")->parentItem(); p && !mismatch; p = p->parentItem())
    mismatch = p->findChild<QQuickItem*>("tarn-text-field-error");
  ASSERT_NE(mismatch, nullptr);
  EXPECT_EQ(mismatch->property("text").toString(), "The passwords do not match.");
  key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("t"));
  screenshots(QStringLiteral("code"));
  // The server's rules refuse a short password; the code stays for the next try.
  click("forgot-set-password");
  EXPECT_TRUE(
      waitUntil([&] { return noticeText("forgot-error") == "The new password does not meet the server's rules."; }));
  screenshot(QStringLiteral("code-refused"));
  click("forgot-new-password");
  for (int i = 0; i < 5; ++i) key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("long-enough-1"));
  click("forgot-repeat-password");
  for (int i = 0; i < 5; ++i) key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("long-enough-1"));
  click("forgot-set-password");
  ASSERT_TRUE(waitUntil([&] { return noticeText("forgot-step-message").startsWith("Your password was changed"); }));
  screenshots(QStringLiteral("done"));
  click("forgot-back");
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }));
  expectSignInWith(QStringLiteral("long-enough-1"));
}

TEST_F(ForgotPasswordEndToEnd, AServerThatCannotMailOrMailsALinkSaysSoAndEscGoesBack) {
  struct Case {
    const char* name;
    QJsonObject reply;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"admin", QJsonObject{{"mail_configured", false}}, "Ask your administrator to reset your password."},
      {"sent", QJsonObject{{"mail_configured", true}, {"code_length", 0}},
       "Check your e-mail for a link to reset your password."},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    replyToResetWith(c.reply);
    click("signin-forgot");
    clickAndType("forgot-email", QStringLiteral("demo@example.com"));
    click("forgot-send");
    ASSERT_TRUE(waitUntil([&] { return noticeText("forgot-step-message") == QLatin1String(c.message); }));
    EXPECT_EQ(visibleItem(window->contentItem(), "forgot-step-code"), nullptr);
    screenshots(QLatin1String(c.name));
    ASSERT_TRUE(focused("forgot-back"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }));
    ASSERT_TRUE(shown("signin-forgot"));
  }
  // Each visit starts again on the ask step, with nothing kept from the last one.
  click("signin-forgot");
  ASSERT_TRUE(shown("forgot-step-ask"));
  EXPECT_EQ(textOf("forgot-email"), "");
  // Esc goes back from inside the field too.
  ASSERT_TRUE(focused("forgot-email"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }));
  EXPECT_EQ(countOf("/api/v1/auth/password-reset/confirm"), 0);
}

TEST_F(ForgotPasswordEndToEnd, SingleSignOnRequiredSaysSoAndOffersIt) {
  replyToResetWith(QJsonObject{{"mail_configured", true}, {"sso_required", true}});
  start();
  click("signin-forgot");
  clickAndType("forgot-email", QStringLiteral("demo@example.com"));
  key(Qt::Key_Return);
  ASSERT_EQ(noticeText("forgot-sso-required"), "Your company uses single sign-on. Reset your password there.");
  EXPECT_EQ(visibleItem(window->contentItem(), "forgot-send"), nullptr);
  ASSERT_TRUE(focused("forgot-sso"));
  screenshots(QStringLiteral("sso"));
  const int starts = countOf("/api/v1/auth/oidc/start");
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }));
  EXPECT_TRUE(waitUntil([&] { return countOf("/api/v1/auth/oidc/start") == starts + 1; }));
}

TEST_F(ForgotPasswordEndToEnd, TheSingleSignOnPanelShowsTheServersProviders) {
  server.setState(QJsonObject{
      {"sign_in.reply.sso_providers",
       QJsonObject{{"providers", QJsonArray{QJsonObject{{"id", "corp"}, {"name", "Example Corp"}, {"kind", "oidc"}},
                                            QJsonObject{{"id", 7}, {"name", "broken"}, {"kind", "oidc"}}}},
                   {"sso_required", true}}}});
  start();
  QList<QQuickItem*> buttons;
  ASSERT_TRUE(waitUntil([&] {
    buttons.clear();
    allVisible(window->contentItem(), "signin-sso-provider", buttons);
    return buttons.size() == 1;
  }));
  EXPECT_EQ(buttons[0]->property("label").toString(), "Sign in with Example Corp");
  EXPECT_EQ(noticeText("signin-sso-required"), "Your company requires single sign-on.");
  EXPECT_EQ(visibleItem(window->contentItem(), "signin-sso"), nullptr);  // the providers stand for it
  // Passkeys stay hidden on this host, whatever the server offers.
  EXPECT_EQ(visibleItem(window->contentItem(), "signin-passkey"), nullptr);
  EXPECT_EQ(countOf("/api/v1/auth/passkey/config"), 1);
  screenshot(QStringLiteral("sso-providers"));
  click("signin-sso-provider");
  ASSERT_TRUE(waitUntil([&] { return countOf("/api/v1/auth/oidc/start") == 1; }));
  QJsonObject start;
  for (const QJsonValue& v : server.requests())
    if (v.toObject().value("path").toString() == "/api/v1/auth/oidc/start") start = v.toObject();
  EXPECT_EQ(QJsonDocument::fromJson(start.value("body_text").toString().toUtf8()).object().value("provider").toString(),
            "corp");
}

TEST_F(ForgotPasswordEndToEnd, ARememberedServerIsPickedByPointerAndByKeyboard) {
  start();
  EXPECT_EQ(visibleItem(window->contentItem(), "signin-known-servers"), nullptr);  // none yet on this host
  tarn::auth::SignInScreenState& form = shell->signInState();
  form.setEmail(QStringLiteral("demo@example.com"));
  form.setPassword(QStringLiteral("demo"));
  ASSERT_TRUE(tarn::test::runTask(form.signIn()));
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(15)));
  shell->accounts()->signOut();
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }, std::chrono::seconds(15)));
  QQuickItem* entry = item("signin-known-server");
  ASSERT_NE(entry, nullptr);
  const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(server.port());
  EXPECT_EQ(entry->property("label").toString(), hostPort);
  screenshot(QStringLiteral("known-server"));
  for (const bool byKeyboard : {false, true}) {
    SCOPED_TRACE(byKeyboard ? "keyboard" : "pointer");
    click("signin-server");
    ASSERT_TRUE(focused("signin-server"));
    QTest::keySequence(window, QKeySequence::SelectAll);
    typeKeys(QStringLiteral("other.example.com"));
    EXPECT_EQ(textOf("signin-server"), "other.example.com");
    if (byKeyboard) {
      key(Qt::Key_Tab);
      ASSERT_TRUE(focused("signin-known-server"));
      key(Qt::Key_Return);
    } else {
      click("signin-known-server");
    }
    EXPECT_TRUE(waitUntil([&] { return textOf("signin-server") == hostPort; }));
    EXPECT_EQ(form.serverField()->validUrl(), server.baseUrl());
    ASSERT_TRUE(focused("signin-email"));
  }
}
