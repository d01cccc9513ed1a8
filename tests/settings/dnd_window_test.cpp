// The do-not-disturb mirrors in a real window, with the host's channel kept in memory as a
// desktop whose notification service reports do-not-disturb: the settings search finds both
// sections; the status's is turned on by pointer, its status picked from the sheet by keyboard,
// and the desktop's mode then sets that status and brings the earlier one back; the assistant's
// mode is picked by pointer. The hub's notifications row opens the page that holds the status's
// section, by keyboard, narrow and wide. Screenshots: tarn-settings-dnd-*.png.
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/support/memory_dnd_host.h"

#include <QtCore/QJsonDocument>

namespace {

class DndWindow : public tarn::test::SignInWindowTest {
 protected:
  DndWindow() { shotPrefix = QStringLiteral("settings-dnd"); }
  void openHub() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    click("open-settings");
    ASSERT_TRUE(at("/settings")) << location().toStdString();
    ASSERT_TRUE(shown("settings-hub"));
    // Both sections are found by the settings search.
    click("settings-search-toggle");
    ASSERT_TRUE(shown("settings-search"));
    ASSERT_TRUE(tarn::test::waitUntil([&] { return focusName() == "settings-search-field"; }));
    typeKeys(QStringLiteral("disturb"));
  }
  void scrollTo(const QString& name) {
    QQuickItem* row = item(name);
    ASSERT_NE(row, nullptr) << name.toStdString();
    tarn::test::scrollIntoView(window, row);
    ASSERT_TRUE(settle());
  }
  QStringList statusPatches() {
    QStringList ids;
    for (const QJsonValue& v : server.requests())
      if (v["method"].toString() == u"PATCH" && v["path"].toString() == u"/api/v1/me/status")
        ids.append(QJsonDocument::fromJson(v["body_text"].toString().toUtf8())["status_id"].toString());
    return ids;
  }
  QVariantMap stored(const char* key) { return host.stored.value(QString::fromLatin1(key)).toMap(); }

  tarn::test::MemoryDndHost host;
};

}  // namespace

TEST_F(DndWindow, TheStatusFollowsTheDesktopsDoNotDisturbAsChosenInSettings) {
  ASSERT_NO_FATAL_FAILURE(openHub());
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(shown("device-dnd-switch"));
  ASSERT_NO_FATAL_FAILURE(scrollTo("device-dnd-switch"));
  EXPECT_FALSE(showsNow("device-dnd-status"));
  click("device-dnd-switch");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return stored("config").value("enabled") == true; }));
  ASSERT_TRUE(shown("device-dnd-status"));
  ASSERT_TRUE(shown("device-dnd-restore"));
  screenshots("device-on");

  // The status by keyboard: the sheet opens on the marked default row, then away, do not
  // disturb, lunch and focus time.
  ASSERT_TRUE(tabTo(QStringLiteral("device-dnd-status"), 60)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(shown("device-dnd-pick-st-focus"));
  screenshots("device-picker");
  for (int i = 0; i < 4; ++i) key(Qt::Key_Down);
  key(Qt::Key_Return);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return stored("config").value("statusId") == "st-focus"; }));
  ASSERT_TRUE(gone("device-dnd-pick-st-focus"));
  EXPECT_EQ(item("device-dnd-status")->property("subtitle").toString(), "Focus time");

  // The desktop's mode sets the status and, when it ends, brings the earlier one back.
  server.clearRequests();
  host.turn(true);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return statusPatches() == QStringList{"st-focus"}; }));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return stored("memo").value("appliedId") == "st-focus"; }));
  host.turn(false);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return statusPatches() == (QStringList{"st-focus", "st-available"}); }));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !host.stored.value("memo").isValid(); }));
}

TEST_F(DndWindow, TheAssistantsModeIsPickedFromItsSheet) {
  ASSERT_NO_FATAL_FAILURE(openHub());
  window->resize(1440, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(shown("assistant-dnd-switch"));
  ASSERT_NO_FATAL_FAILURE(scrollTo("assistant-dnd-switch"));
  click("assistant-dnd-switch");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return stored("assistantConfig").value("enabled") == true; }));
  ASSERT_TRUE(shown("assistant-dnd-mode"));
  ASSERT_NO_FATAL_FAILURE(scrollTo("assistant-dnd-mode"));
  click("assistant-dnd-mode");
  ASSERT_TRUE(shown("assistant-dnd-pick-business"));
  screenshots("assistant-picker");
  click("assistant-dnd-pick-business");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return stored("assistantConfig").value("mode") == "business"; }));
  ASSERT_TRUE(gone("assistant-dnd-pick-business"));
  EXPECT_EQ(item("assistant-dnd-mode")->property("subtitle").toString(), "Business");
  // Escape closes the sheet without a choice.
  click("assistant-dnd-mode");
  ASSERT_TRUE(shown("assistant-dnd-pick-screen"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("assistant-dnd-pick-screen"));
  EXPECT_EQ(stored("assistantConfig").value("mode"), "business");
}

TEST_F(DndWindow, TheNotificationsRowOpensThePageOfTheDoNotDisturbSectionsByKeyboard) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  for (const int width : {420, 1280}) {
    SCOPED_TRACE(width);
    window->resize(width, 860);
    click("open-settings");
    ASSERT_TRUE(shown("settings-hub"));
    ASSERT_TRUE(tabTo(QStringLiteral("settings-hub-open-notifications"), 80)) << focusName().toStdString();
    EXPECT_EQ(item("settings-hub-open-notifications")->property("title").toString(), "Notifications");
    key(Qt::Key_Space);
    ASSERT_TRUE(shown("notifications-page"));
    QQuickItem* section = item("device-dnd-switch");
    ASSERT_NE(section, nullptr);
    bool inPage = false;
    for (QQuickItem* p = section; p && !inPage; p = p->parentItem()) inPage = p->objectName() == u"notifications-page";
    EXPECT_TRUE(inPage);
    screenshot(QStringLiteral("notifications-page-%1").arg(width));
    ASSERT_NO_FATAL_FAILURE(click("device-dnd-switch"));
    ASSERT_TRUE(tarn::test::waitUntil([&] { return stored("config").value("enabled") == true; }));
    click("device-dnd-switch");
    ASSERT_TRUE(tarn::test::waitUntil([&] { return stored("config").value("enabled") == false; }));
    ASSERT_TRUE(shell->navigation()->go(QStringLiteral("/home")));
    ASSERT_TRUE(at("/home"));
  }
}
