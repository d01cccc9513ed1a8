// The settings hub in a real window against the stand-in server: groups and the folded
// advanced group, the search (by keyboard and pointer; closing it clears the query), and the
// split layout when wide (forwarding in the detail pane until another row opens there; narrow,
// the same row pushes its route), and the desktop update section over the host updater.
// Screenshots: tarn-settings-hub-*.png.
#include <QtGui/QAccessible>

#include "app/platform/channels/channels.h"

#include "tests/auth/ui/sign_in_window_test.h"

namespace {

class SettingsHubWindow : public tarn::test::SignInWindowTest {
 protected:
  SettingsHubWindow() {
    shotPrefix = QStringLiteral("settings-hub");
    // The host's login item, as the XDG autostart entry would answer.
    tarn::platform::ChannelHub::instance().setMethodHandler(
        kLoginItem, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
          if (method == u"launchAtStartupSetEnabled") {
            ++loginItemSets;
            if (!loginItemRefuses) loginItemOn = args.toMap().value("setEnabledValue").toBool();
          }
          co_return loginItemOn;
        });
  }
  ~SettingsHubWindow() override { tarn::platform::ChannelHub::instance().setMethodHandler(kLoginItem, {}); }
  const QString kLoginItem = QStringLiteral("com.quorvane.velk/login_item");
  bool loginItemOn = false;
  bool loginItemRefuses = false;
  int loginItemSets = 0;
  void openHub() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    click("open-settings");
    ASSERT_TRUE(at("/settings")) << location().toStdString();
    ASSERT_TRUE(shown("settings-hub"));
  }
  void scrollTo(const QString& name) {
    QQuickItem* row = item(name);
    ASSERT_NE(row, nullptr) << name.toStdString();
    tarn::test::scrollIntoView(window, row);
    ASSERT_TRUE(settle());
  }
};

}  // namespace

TEST_F(SettingsHubWindow, GroupsInOrderAndTheAdvancedGroupFoldsByPointerAndKeyboard) {
  ASSERT_NO_FATAL_FAILURE(openHub());
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  // Headings in display order; the forwarding row first in calls.
  const QStringList order = {
      "settings-group-calls", "settings-hub-open-forwarding", "settings-group-phone",   "settings-hub-open-readiness",
      "settings-group-work",  "settings-hub-open-agent",      "settings-group-account", "settings-advanced"};
  qreal above = -1;
  for (const QString& name : order) {
    QQuickItem* row = item(name);
    ASSERT_NE(row, nullptr) << name.toStdString();
    const qreal y = row->mapToItem(item("settings-hub-column"), QPointF(0, 0)).y();
    EXPECT_GT(y, above) << name.toStdString();
    above = y;
  }
  // Search-only entries are not listed; the advanced group shows only its row.
  EXPECT_FALSE(showsNow("settings-hub-open-privacy"));
  EXPECT_FALSE(showsNow("settings-hub-open-caller-ids"));
  QAccessibleInterface* adv = QAccessible::queryAccessibleInterface(item("settings-advanced"));
  ASSERT_NE(adv, nullptr);
  EXPECT_EQ(adv->text(QAccessible::Name).toStdString(), "Advanced");
  ASSERT_NO_FATAL_FAILURE(scrollTo("settings-advanced"));
  click("settings-advanced");
  ASSERT_TRUE(shown("settings-hub-open-caller-ids"));
  screenshots("advanced-open");
  // The crash-report switch in place: applied and stored at once.
  ASSERT_NO_FATAL_FAILURE(scrollTo("settings-hub-crash-reports"));
  EXPECT_FALSE(item("settings-hub-crash-reports")->property("value").toBool());
  click("settings-hub-crash-reports");
  EXPECT_TRUE(tarn::test::waitUntil(
      [&] { return tarn::test::runTask(shell->secureStore().read(QStringLiteral("velk.crash_opt_in"))) == u"1"; }));
  EXPECT_TRUE(item("settings-hub-crash-reports")->property("value").toBool());
  // Start at login: the login item the first sign-in turned on; a toggle goes to it, and a
  // change the system refuses springs back to what the login item says.
  ASSERT_NO_FATAL_FAILURE(scrollTo("autostart-switch"));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return item("autostart-switch")->property("value").toBool(); }));
  click("autostart-switch");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !loginItemOn; }));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !item("autostart-switch")->property("value").toBool(); }));
  loginItemRefuses = true;
  const int asked = loginItemSets;
  click("autostart-switch");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return loginItemSets > asked; }));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return item("autostart-switch")->property("enabled").toBool(); }));
  EXPECT_FALSE(item("autostart-switch")->property("value").toBool());
  // By keyboard: the advanced row folds the group again.
  ASSERT_TRUE(tabTo(QStringLiteral("settings-advanced"), 40)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(gone("settings-hub-open-caller-ids"));
  // A row opens its page; back returns to the hub.
  ASSERT_NO_FATAL_FAILURE(scrollTo("settings-hub-settings-theme"));
  click("settings-hub-settings-theme");
  ASSERT_TRUE(at("/settings/appearance")) << location().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/settings"));
  EXPECT_FALSE(showsNow("settings-hub-open-caller-ids"));  // the fold state lives with the screen
}

TEST_F(SettingsHubWindow, TheSearchFindsSearchOnlyEntriesHidesSubPagesAndClearsWhenClosed) {
  ASSERT_NO_FATAL_FAILURE(openHub());
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  click("settings-search-toggle");
  ASSERT_TRUE(shown("settings-search"));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return focusName() == "settings-search-field"; }))
      << focusName().toStdString();
  typeKeys(QStringLiteral("  theme "));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !showsNow("settings-hub-open-forwarding"); }));
  EXPECT_TRUE(shown("settings-hub-settings-theme"));
  EXPECT_FALSE(showsNow("settings-hub-account"));  // the profile card's words are other words
  screenshots("search-theme");
  // A group's heading lists the whole group, search-only entries included, no sub-page.
  const auto retype = [&](const QString& text) {
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    typeKeys(text);
  };
  retype(QStringLiteral("account"));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return showsNow("settings-hub-open-privacy"); }));
  EXPECT_TRUE(shown("settings-hub-open-diagnostics"));
  EXPECT_FALSE(showsNow("settings-hub-open-help"));
  EXPECT_FALSE(showsNow("settings-hub-open-accounts-devices"));
  EXPECT_TRUE(shown("settings-accounts-panel"));  // the accounts' words match too
  EXPECT_FALSE(showsNow("settings-hub-open-sounds"));
  // Nothing found.
  retype(QStringLiteral("zzzz"));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return showsNow("settings-empty"); }));
  screenshots("search-empty");
  // Closing the search clears the query: the full list again.
  click("settings-search-toggle");
  ASSERT_TRUE(gone("settings-search"));
  ASSERT_TRUE(shown("settings-hub-open-forwarding"));
  EXPECT_FALSE(showsNow("settings-empty"));
  click("settings-search-toggle");
  ASSERT_TRUE(shown("settings-search"));
  EXPECT_EQ(item("settings-search-field")->property("text").toString(), QString());
}

TEST_F(SettingsHubWindow, WideTheDetailPaneOpensOnForwardingAndTakesTheRowsNarrowTheyPush) {
  ASSERT_NO_FATAL_FAILURE(openHub());
  window->resize(1440, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(shown("forwarding-page"));
  EXPECT_TRUE(at("/settings"));
  screenshots("wide-forwarding");
  window->resize(1440, 860);
  ASSERT_TRUE(settle());
  ASSERT_NO_FATAL_FAILURE(scrollTo("settings-hub-open-blocklist"));
  click("settings-hub-open-blocklist");
  ASSERT_TRUE(shown("blocklist-page"));
  EXPECT_TRUE(gone("forwarding-page"));
  EXPECT_TRUE(at("/settings")) << location().toStdString();
  // A route outside the detail table still goes through the router.
  ASSERT_NO_FATAL_FAILURE(scrollTo("settings-hub-open-executives"));
  click("settings-hub-open-executives");
  ASSERT_TRUE(at("/settings/executive")) << location().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/settings"));
  // With a page in the detail pane, which has a way back of its own, Alt+Left and Esc still
  // leave the hub as its back button does.
  ASSERT_TRUE(shown("blocklist-page"));
  key(Qt::Key_Left, Qt::AltModifier);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !at("/settings"); })) << location().toStdString();
  click("open-settings");
  ASSERT_TRUE(at("/settings")) << location().toStdString();
  ASSERT_TRUE(shown("forwarding-page"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !at("/settings"); })) << location().toStdString();
  click("open-settings");
  ASSERT_TRUE(at("/settings")) << location().toStdString();
  // Narrow: the blocklist row pushes its route.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(gone("forwarding-page"));
  ASSERT_NO_FATAL_FAILURE(scrollTo("settings-hub-open-blocklist"));
  click("settings-hub-open-blocklist");
  ASSERT_TRUE(at("/settings/blocklist")) << location().toStdString();
}

TEST_F(SettingsHubWindow, EveryListedRowOpensAPageThatIsBuilt) {
  ASSERT_NO_FATAL_FAILURE(openHub());
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_NO_FATAL_FAILURE(scrollTo("settings-advanced"));
  click("settings-advanced");
  ASSERT_TRUE(shown("settings-hub-open-caller-ids"));
  QStringList rows;
  const std::function<void(QQuickItem*)> collect = [&](QQuickItem* i) {
    if (i->objectName().startsWith(u"settings-hub-") && i->isVisible() && i->property("tappable").toBool() &&
        i->property("chevron").toBool())
      rows << i->objectName();
    for (QQuickItem* child : i->childItems()) collect(child);
  };
  collect(window->contentItem());
  rows.removeDuplicates();
  ASSERT_GE(rows.size(), 15) << rows.join(u' ').toStdString();
  for (const QString& row : rows) {
    ASSERT_NO_FATAL_FAILURE(scrollTo(row));
    click(row);
    ASSERT_TRUE(tarn::test::waitUntil([&] { return location() != u"/settings"; })) << row.toStdString();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(showsNow("placeholder-page")) << row.toStdString() << " " << location().toStdString();
    shell->router().pop();
    ASSERT_TRUE(at("/settings")) << row.toStdString();
    // The fold state is the screen's: it stays open underneath the page.
    ASSERT_TRUE(shown("settings-hub-open-caller-ids")) << row.toStdString();
  }
}

// The desktop update section, found by the search: the host updater's automatic-check setting
// by keyboard, the check that asks the host's updater, and a setting the administrator fixed.
class DesktopUpdateSection : public SettingsHubWindow {
 protected:
  ~DesktopUpdateSection() override { tarn::platform::ChannelHub::instance().setMethodHandler(kUpdater, {}); }
  const QString kUpdater = QStringLiteral("com.quorvane.velk/updater");
  bool automaticOn = true;
  bool managed = false;
  QVariantList sets;
  int checks = 0;
  // The host's updater answers as set above; the section is found by searching its words.
  void openSection() {
    tarn::platform::ChannelHub::instance().setMethodHandler(
        kUpdater, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
          if (method == u"getAutomaticChecks") co_return automaticOn;
          if (method == u"isAutomaticChecksManaged") co_return managed;
          if (method == u"setAutomaticChecks") sets.append(args);
          if (method == u"checkForUpdates") ++checks;
          co_return QVariant();
        });
    ASSERT_NO_FATAL_FAILURE(openHub());
    window->resize(420, 860);
    ASSERT_TRUE(settle());
    click("settings-search-toggle");
    ASSERT_TRUE(tarn::test::waitUntil([&] { return focusName() == "settings-search-field"; }));
    typeKeys(QStringLiteral("automatic"));
    ASSERT_TRUE(shown("updater-automatic-checks"));
  }
  QQuickItem* automatic() { return item("updater-automatic-checks"); }
};

TEST_F(DesktopUpdateSection, TheAutomaticCheckSwitchAndTheCheckWorkTheHostUpdaterByKeyboard) {
  ASSERT_NO_FATAL_FAILURE(openSection());
  ASSERT_TRUE(tarn::test::waitUntil([&] { return automatic()->property("enabled").toBool(); }));
  EXPECT_TRUE(automatic()->property("value").toBool());
  EXPECT_EQ(automatic()->property("subtitle").toString(), QStringLiteral("Look for a new version in the background"));
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(automatic());
  ASSERT_NE(a11y, nullptr);
  EXPECT_EQ(a11y->role(), QAccessible::CheckBox);
  EXPECT_EQ(a11y->text(QAccessible::Name).toStdString().rfind("Check for updates automatically", 0), 0u);
  ASSERT_TRUE(tabTo(QStringLiteral("updater-automatic-checks"), 12)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return sets.size() == 1; }));
  EXPECT_EQ(sets.at(0), QVariant(false));
  EXPECT_FALSE(automatic()->property("value").toBool());
  screenshots("updater-off");
  key(Qt::Key_Space);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return sets.size() == 2; }));
  EXPECT_EQ(sets.at(1), QVariant(true));
  EXPECT_TRUE(automatic()->property("value").toBool());
  // The check asks the host's updater, which shows its own window.
  ASSERT_TRUE(tabTo(QStringLiteral("updater-check-updates"), 4, Qt::Key_Backtab)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return checks == 1; }));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return item("updater-check-updates")->property("enabled").toBool(); }));
}

TEST_F(DesktopUpdateSection, ASettingTheAdministratorFixedShowsTheManagedHintAndCannotChange) {
  automaticOn = false;
  managed = true;
  ASSERT_NO_FATAL_FAILURE(openSection());
  ASSERT_TRUE(tarn::test::waitUntil(
      [&] { return automatic()->property("subtitle").toString() == QStringLiteral("Set by your administrator"); }));
  EXPECT_FALSE(automatic()->property("value").toBool());
  EXPECT_FALSE(automatic()->property("enabled").toBool());
  // Not a stop for the keyboard, and the pointer changes nothing either.
  EXPECT_FALSE(tabTo(QStringLiteral("updater-automatic-checks"), 12));
  clickAt(automatic()->mapToScene(QPointF(automatic()->width() / 2, automatic()->height() / 2)));
  // The check round trip is the barrier: a set would have reached the host before it.
  ASSERT_TRUE(tabTo(QStringLiteral("updater-check-updates"), 12)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return checks == 1; }));
  EXPECT_TRUE(sets.isEmpty());
  EXPECT_FALSE(automatic()->property("value").toBool());
}
