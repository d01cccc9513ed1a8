// The settings entries in the whole app, in a real window against the stand-in server: the
// header's settings button lists the pages the hub lists without a query (forwarding, the
// appearance, help, ...), and each entry opens its page, by pointer and by keyboard; help leads
// on to diagnostics.
// Screenshots go to /tmp, or TARN_SCREENSHOT_DIR (tarn-settings-*.png).
#include <QtGui/QAccessible>

#include "app/shell/shell_texts.h"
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
    for (int i = 0; i < 40 && !row->property("highlighted").toBool(); ++i) key(Qt::Key_Down);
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
  const QStringList entries = {"shell-settings-open-forwarding", "shell-settings-open-readiness",
                               "shell-settings-settings-theme"};
  const QStringList titles = {"Call forwarding", "Ready for calls", "Appearance"};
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
  ASSERT_TRUE(gone("shell-settings-open-forwarding"));
  click("shell-settings");
  click("shell-settings-open-forwarding");
  ASSERT_TRUE(at("/settings/forwarding")) << location().toStdString();
  ASSERT_TRUE(shown("forwarding-page"));
  click("page-back");
  ASSERT_TRUE(at("/home"));

  click("shell-settings");
  click("shell-settings-open-help");
  ASSERT_TRUE(at("/settings/help")) << location().toStdString();
  ASSERT_TRUE(shown("help-page"));
  // The product as the server names it.
  EXPECT_TRUE(item("help-version")->property("title").toString().startsWith(shell->texts()->productName()));
  EXPECT_EQ(shell->texts()->productName(), "Velk Demo");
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

  ASSERT_TRUE(highlightByKeyboard("shell-settings-open-forwarding"));
  key(Qt::Key_Return);
  ASSERT_TRUE(at("/settings/forwarding")) << location().toStdString();
  ASSERT_TRUE(shown("forwarding-page"));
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
  // Narrow: the rows push their pages (wide, they open beside the list).
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(showsNow("placeholder-page"));
  EXPECT_EQ(item("settings-hub-account")->property("title").toString(), "demo@example.com");
  const QStringList entries = {"settings-hub-open-forwarding", "settings-hub-settings-theme", "settings-hub-open-help"};
  qreal above = -1;
  for (const QString& entry : entries) {
    QQuickItem* row = item(entry);
    ASSERT_NE(row, nullptr) << entry.toStdString();
    const qreal y = row->mapToScene(QPointF(0, 0)).y();
    EXPECT_GT(y, above) << entry.toStdString();
    above = y;
  }
  screenshots("hub");
  tarn::test::scrollIntoView(window, item("settings-hub-open-help"));
  click("settings-hub-open-help");
  ASSERT_TRUE(at("/settings/help")) << location().toStdString();
  click("page-back");
  ASSERT_TRUE(at("/settings"));
  tarn::test::scrollIntoView(window, item("settings-hub-open-accounts-devices"));
  click("settings-hub-open-accounts-devices");
  ASSERT_TRUE(at("/settings/accounts")) << location().toStdString();
  click("page-back");
  ASSERT_TRUE(at("/settings"));
  click("me-close");
  ASSERT_TRUE(at("/home"));
}

TEST_F(SettingsEntriesEndToEnd, TheKeyboardReachesTheAvatarAndTheHubsEntries) {
  startSignedIn();
  ASSERT_TRUE(tabTo(QStringLiteral("open-settings"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(at("/settings")) << location().toStdString();
  ASSERT_TRUE(shown("settings-hub"));
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(tabTo(QStringLiteral("settings-hub-open-forwarding"), 8)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(at("/settings/forwarding")) << location().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/settings"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/home")) << location().toStdString();
}

// The user's own initials are the same in the header and on the people tab: both read the
// user's name, neither the login.
TEST_F(SettingsEntriesEndToEnd, OwnInitialsAreTheSameInTheHeaderAndOnThePeopleTab) {
  startSignedIn();
  const auto initialsOf = [&](const QString& avatar) {
    QQuickItem* a = item(avatar);
    QQuickItem* label = a ? a->findChild<QQuickItem*>(QStringLiteral("tarn-avatar-initials")) : nullptr;
    return label ? label->property("text").toString() : QString();
  };
  EXPECT_TRUE(tarn::test::waitUntil([&] { return initialsOf("top-avatar") == u"DU"; }))
      << initialsOf("top-avatar").toStdString();
  click("shell-tab-people");
  ASSERT_TRUE(shown("people-my-avatar"));
  EXPECT_TRUE(tarn::test::waitUntil([&] { return initialsOf("people-my-avatar") == u"DU"; }))
      << initialsOf("people-my-avatar").toStdString();
  screenshots("own-initials");
}
