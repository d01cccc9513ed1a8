// The settings entries in the whole app, in a real window against the stand-in server: the
// header's settings button lists what the features registered (app lock, diagnostics, help),
// and each entry opens its page, by pointer and by keyboard; help leads on to diagnostics.
// Screenshots go to /tmp, or TARN_SCREENSHOT_DIR (tarn-settings-*.png).
#include <QtGui/QAccessible>

#include "tests/auth/ui/sign_in_window_test.h"

namespace {

class SettingsEntriesEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  SettingsEntriesEndToEnd() { shotPrefix = QStringLiteral("settings"); }
  // Opens the settings menu from the keyboard and moves the highlight to `entry`.
  bool highlightByKeyboard(const QString& entry) {
    if (!tabTo(QStringLiteral("shell-settings"))) return false;
    key(Qt::Key_Space);
    QQuickItem* row = item(entry);
    if (!row) return false;
    for (int i = 0; i < 12 && !row->property("highlighted").toBool(); ++i) key(Qt::Key_Down);
    return row->property("highlighted").toBool();
  }
};

}  // namespace

TEST_F(SettingsEntriesEndToEnd, TheSettingsButtonListsTheEntriesInOrderAndOpensThemByPointer) {
  startSignedIn();
  QQuickItem* button = item("shell-settings");
  ASSERT_NE(button, nullptr);
  QAccessibleInterface* named = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->text(QAccessible::Name).toStdString(), "Settings");
  EXPECT_EQ(named->role(), QAccessible::Button);

  click("shell-settings");
  const QStringList entries = {"shell-settings-open-app-lock", "shell-settings-open-diagnostics",
                               "shell-settings-open-help"};
  const QStringList titles = {"App lock", "Connection diagnostics", "Help"};
  qreal above = -1;
  for (int i = 0; i < entries.size(); ++i) {
    QQuickItem* row = item(entries[i]);
    ASSERT_NE(row, nullptr) << entries[i].toStdString();
    EXPECT_EQ(row->property("text").toString(), titles[i]);
    const qreal y = row->mapToScene(QPointF(0, 0)).y();
    EXPECT_GT(y, above) << entries[i].toStdString();
    above = y;
  }
  screenshots("menu");
  // Resizing for the screenshots closes the menu: open it again.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("shell-settings-open-app-lock"));
  click("shell-settings");
  click("shell-settings-open-app-lock");
  ASSERT_TRUE(at("/settings/app-lock")) << location().toStdString();
  ASSERT_TRUE(shown("app-lock-settings-page"));
  EXPECT_TRUE(shown("app-lock-enabled"));
  click("page-back");
  ASSERT_TRUE(at("/home"));

  click("shell-settings");
  click("shell-settings-open-help");
  ASSERT_TRUE(at("/settings/help")) << location().toStdString();
  ASSERT_TRUE(shown("help-page"));
  // The product as the server names it.
  EXPECT_TRUE(item("help-version")->property("title").toString().startsWith(shell->productName()));
  EXPECT_EQ(shell->productName(), "Velk Demo");
  screenshots("help");
  click("open-diagnostics");
  ASSERT_TRUE(at("/onboarding/diagnostics")) << location().toStdString();
  click("page-back");
  ASSERT_TRUE(at("/settings/help"));
  click("page-back");
  ASSERT_TRUE(at("/home"));
}

TEST_F(SettingsEntriesEndToEnd, TheKeyboardOpensEachEntryAndEscClosesTheMenu) {
  startSignedIn();
  ASSERT_TRUE(highlightByKeyboard("shell-settings-open-help"));
  key(Qt::Key_Escape);
  EXPECT_TRUE(gone("shell-settings-open-help"));
  EXPECT_EQ(location(), "/home");
  EXPECT_TRUE(focused("shell-settings"));  // back on the button it was opened from

  ASSERT_TRUE(highlightByKeyboard("shell-settings-open-help"));
  key(Qt::Key_Return);
  ASSERT_TRUE(at("/settings/help")) << location().toStdString();
  ASSERT_TRUE(shown("help-page"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/home")) << location().toStdString();

  ASSERT_TRUE(highlightByKeyboard("shell-settings-open-app-lock"));
  key(Qt::Key_Return);
  ASSERT_TRUE(at("/settings/app-lock")) << location().toStdString();
  ASSERT_TRUE(shown("app-lock-settings-page"));
}

TEST_F(SettingsEntriesEndToEnd, TheHeadersAvatarOpensTheSettingsHubWhichListsTheEntriesByPointer) {
  startSignedIn();
  QQuickItem* avatar = item("open-settings");
  ASSERT_NE(avatar, nullptr);
  QAccessibleInterface* named = QAccessible::queryAccessibleInterface(avatar);
  ASSERT_NE(named, nullptr);
  // Named for the user it shows, not like the settings gear beside it.
  EXPECT_TRUE(tarn::test::waitUntil([&] { return named->text(QAccessible::Name).endsWith(u": profile and settings"); }))
      << named->text(QAccessible::Name).toStdString();
  EXPECT_NE(named->text(QAccessible::Name), QStringLiteral("Settings"));
  EXPECT_EQ(named->role(), QAccessible::Button);
  ASSERT_TRUE(shown("top-avatar"));
  // The ring of the status in force, following a change made elsewhere.
  const auto ring = [&] { return item("top-avatar")->property("presence").toString(); };
  EXPECT_TRUE(tarn::test::waitUntil([&] { return ring() == u"available"; })) << ring().toStdString();
  ASSERT_EQ(server.plain("PATCH", "/api/v1/me/status", R"({"status_id":"st-dnd"})", server.signIn()).status, 200);
  EXPECT_TRUE(tarn::test::waitUntil([&] { return ring() == u"dnd"; })) << ring().toStdString();
  screenshots("avatar-ring");

  click("open-settings");
  ASSERT_TRUE(at("/settings")) << location().toStdString();
  ASSERT_TRUE(shown("settings-hub"));
  EXPECT_FALSE(showsNow("placeholder-page"));
  EXPECT_EQ(item("settings-hub-account")->property("title").toString(), "demo@example.com");
  const QStringList entries = {"settings-hub-open-app-lock", "settings-hub-open-diagnostics", "settings-hub-open-help"};
  qreal above = -1;
  for (const QString& entry : entries) {
    QQuickItem* row = item(entry);
    ASSERT_NE(row, nullptr) << entry.toStdString();
    const qreal y = row->mapToScene(QPointF(0, 0)).y();
    EXPECT_GT(y, above) << entry.toStdString();
    above = y;
  }
  screenshots("hub");
  click("settings-hub-open-help");
  ASSERT_TRUE(at("/settings/help")) << location().toStdString();
  click("page-back");
  ASSERT_TRUE(at("/settings"));
  click("settings-hub-accounts");
  ASSERT_TRUE(at("/settings/accounts")) << location().toStdString();
  click("page-back");
  ASSERT_TRUE(at("/settings"));
  click("page-back");
  ASSERT_TRUE(at("/home"));
}

TEST_F(SettingsEntriesEndToEnd, TheKeyboardReachesTheAvatarAndTheHubsEntries) {
  startSignedIn();
  ASSERT_TRUE(tabTo(QStringLiteral("open-settings"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(at("/settings")) << location().toStdString();
  ASSERT_TRUE(shown("settings-hub"));
  ASSERT_TRUE(tabTo(QStringLiteral("settings-hub-open-app-lock"), 8)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(at("/settings/app-lock")) << location().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/settings"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/home")) << location().toStdString();
}
