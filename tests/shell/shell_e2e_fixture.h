#pragma once
// What the shell's end-to-end tests share: the whole app against the stand-in server, offscreen,
// driven through the QML items by their object names (ShellEndToEnd), the log lines written
// while a test runs, and the sign-in link for a server. Screenshots of each step go to /tmp, or
// TARN_SCREENSHOT_DIR (tarn-shell-*.png).
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlListReference>

#include <atomic>
#include <memory>

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/auth/links/onboarding_links.h"
#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/accounts/update_check.h"
#include "app/core/history/recents_providers.h"
#include "app/core/identity/caller_identity.h"
#include "app/core/l10n/locales.h"
#include "app/core/l10n/localizer.h"
#include "app/design/qml/overlay_objects.h"
#include "app/desktop/calls/headset_calls.h"
#include "app/desktop/prefs/desktop_prefs.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/channels/channels.h"
#include "app/platform/deviceauth/device_owner_auth.h"
#include "app/platform/http/http_client.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/view_model.h"
#include "app/registry/feature_registry.h"
#include "app/registry/host_providers.h"
#include "app/shell/accessibility_host.h"
#include "app/shell/app_lock_view.h"
#include "app/shell/branding.h"
#include "app/shell/home_shell.h"
#include "app/shell/links.h"
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_status.h"
#include "app/shell/shell_texts.h"
#include "tests/auth/ui/sign_in_window_test.h"

using tarn::test::visibleItem;
using tarn::test::waitUntil;

namespace tarn::test::shell_e2e {

// Pages live in the visual tree under the router's view, not always among QObject children.
inline void collect(QQuickItem* root, const QString& name, QList<QQuickItem*>& out) {
  if (!root) return;
  if (root->objectName() == name) out.append(root);
  for (QQuickItem* child : root->childItems()) collect(child, name, out);
}

class ShellEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  ShellEndToEnd() {
    shotPrefix = QStringLiteral("shell");
    // The lock screen asks for the account's password unless a test gives the computer's unlock.
    testOverrides = [] {
      return std::vector<tarn::platform::Override>{tarn::platform::deviceAuthServiceProvider.overrideWithValue(
          tarn::platform::DeviceAuthService{QStringLiteral("tarnphone"), QStringLiteral("/nonexistent")})};
    };
  }
  void start(const QStringList& arguments) {
    launch(arguments);
    ASSERT_NE(shell, nullptr);
  }
  void type(const QString& inputKey, const QString& text) {
    QQuickItem* input = item(inputKey);
    ASSERT_NE(input, nullptr) << inputKey.toStdString();
    input->setProperty("text", text);
  }
  // Only an enabled control is clicked here.
  void click(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    ASSERT_TRUE(target->isEnabled()) << name.toStdString();
    SignInWindowTest::click(name);
  }
  // The window is minimised and comes back, which the app lock acts on.
  void awayAndBack() {
    window->showMinimized();
    ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the app away"), [] {
      return tarn::platform::AppLifecycleHub::instance().current() == tarn::platform::AppLifecycle::hidden;
    }));
    window->showNormal();
    ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the app back"), [] {
      return tarn::platform::AppLifecycleHub::instance().current() == tarn::platform::AppLifecycle::resumed;
    }));
    window->requestActivate();
    ASSERT_TRUE(tarn::test::waitActive(window));
  }
  // Another window takes the focus and gives it back: the app was not away.
  static void focusElsewhereAndBack() {
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  }
  // The lock screen's failure line shows the refusal.
  bool lockFailureShown() {
    QQuickItem* f = visibleItem(window->contentItem(), "app-lock-failure");
    return f && f->property("message").toString() == "That did not work. Try again.";
  }
  // Fills the sign-in form and submits it.
  void submitSignIn(const QString& email, const QString& password) {
    type("signin-email", email);
    type("signin-password", password);
    click("signin-submit");
  }
  // Waits for the page transition (320 ms) to settle unless told otherwise.
  void screenshot(const char* name, std::chrono::milliseconds settle = std::chrono::milliseconds(450)) {
    SignInWindowTest::screenshot(QLatin1String(name), settle);
  }
  // Tabs through the window until the named item has the keyboard focus (at most 40 steps);
  // a hidden item of that name (the rail of a window just made narrow) does not count.
  bool tabTo(const QString& name) {
    for (int i = 0; i < 40; ++i) {
      const QQuickItem* f = window->activeFocusItem();
      if (f && f->objectName() == name && f->isVisible()) return true;
      key(Qt::Key_Tab);
    }
    return false;
  }
  std::optional<QString> stored(const QString& key) { return tarn::test::runTask(shell->secureStore().read(key)); }
  // tarn-shell-<stem>-<420|1440>-<light|dark>.png, then the light look at 1100 × 760 again.
  void screenshotsAtBothWidths(const char* stem) {
    auto& theme = tarn::design::TarnThemeQml::instance();
    for (const bool dark : {false, true}) {
      theme.setDark(dark);
      for (const int width : {420, 1440}) {
        window->resize(width, 800);
        screenshot(QStringLiteral("%1-%2-%3")
                       .arg(QLatin1String(stem))
                       .arg(width)
                       .arg(dark ? "dark" : "light")
                       .toLatin1()
                       .constData(),
                   std::chrono::milliseconds(150));
      }
    }
    theme.setDark(false);
    window->resize(1100, 760);
  }
};

// The log lines written while alive.
class LogLines {
 public:
  LogLines() {
    lines_ = &collected_;
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
      if (lines_) lines_->append(text);
      if (previous_) previous_(type, context, text);
    });
  }
  ~LogLines() {
    qInstallMessageHandler(previous_);
    lines_ = nullptr;
  }
  bool contains(const QString& part) const {
    for (const QString& line : collected_)
      if (line.contains(part)) return true;
    return false;
  }

 private:
  static inline QStringList* lines_ = nullptr;
  static inline QtMessageHandler previous_ = nullptr;
  QStringList collected_;
};

inline QString signInLink(const QString& server) {
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("server"), server);
  return QStringLiteral("velk://signin?") + q.toString(QUrl::FullyEncoded);
}

}  // namespace tarn::test::shell_e2e

using tarn::test::shell_e2e::collect;
using tarn::test::shell_e2e::LogLines;
using tarn::test::shell_e2e::ShellEndToEnd;
using tarn::test::shell_e2e::signInLink;
