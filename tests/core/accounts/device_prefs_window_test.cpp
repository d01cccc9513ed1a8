// The appearance and sounds pages in the whole app, in a real window against the stand-in
// server: a theme mode chosen there colours the window at once and holds at the next start;
// the keypad tones switch goes to the holder the keypad reads. By pointer and by keyboard.
// Screenshots go to /tmp, or TARN_SCREENSHOT_DIR (tarn-prefs-*.png).
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/core/accounts/device_prefs.h"
#include "app/design/qml/theme_objects.h"
#include "app/platform/state/view_model.h"

#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace {

using tarn::core::ThemeMode;
using tarn::design::TarnThemeQml;
using tarn::test::waitUntil;

class DevicePrefsWindow : public tarn::test::SignInWindowTest {
 protected:
  DevicePrefsWindow() { shotPrefix = QStringLiteral("prefs"); }
  void SetUp() override {
    // A light desktop: only the user's choice turns the window dark.
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xf2, 0xf2, 0xf7));
    light.setColor(QPalette::WindowText, QColor(0x1c, 0x1c, 0x1e));
    QGuiApplication::setPalette(light);
  }
  void TearDown() override {
    SignInWindowTest::TearDown();
    QGuiApplication::setPalette(before);
  }
  std::optional<QString> stored(const QString& key) { return tarn::test::runTask(shell->secureStore().read(key)); }
  bool storedIs(const QString& key, const QString& value) {
    return waitUntil([&] { return stored(key) == value; });
  }
  bool darkIs(bool dark) {
    return waitUntil([&] { return TarnThemeQml::instance().dark() == dark; });
  }
  // The line under the hub's appearance entry.
  QString hubsMode() {
    QQuickItem* entry = item("settings-hub-settings-theme");
    return entry ? entry->property("subtitle").toString() : QString();
  }
  bool checked(const QString& row) { return item(row) && item(row)->property("current").toBool(); }
  ThemeMode mode() { return tarn::platform::ViewModel::defaultContainer()->read(tarn::core::themeModeProvider); }
  bool keypadTones() { return tarn::platform::ViewModel::defaultContainer()->read(tarn::core::keypadTonesProvider); }
  void openHub() {
    click("open-settings");
    ASSERT_TRUE(at("/settings")) << location().toStdString();
    ASSERT_TRUE(shown("settings-hub"));
  }
  // The window in the colours it has now, narrow and wide.
  void shotsAsShown(const QString& step) {
    for (const int width : {420, 1440}) {
      window->resize(width, 860);
      screenshot(QStringLiteral("%1-%2").arg(step).arg(width));
    }
  }
  QPalette before = QGuiApplication::palette();
};

const QStringList kModeRows = {"settings-theme-system", "settings-theme-light", "settings-theme-dark"};

}  // namespace

TEST_F(DevicePrefsWindow, TheAppearancePageAppliesTheChosenModeAtOnceAndTheNextStartKeepsIt) {
  startSignedIn();
  EXPECT_TRUE(darkIs(false));
  ASSERT_NO_FATAL_FAILURE(openHub());
  EXPECT_EQ(hubsMode(), "System");
  click("settings-hub-settings-theme");
  ASSERT_TRUE(at("/settings/appearance")) << location().toStdString();
  ASSERT_TRUE(shown("theme-mode-page"));
  // Three rows in this order, the current mode checked.
  qreal above = -1;
  const QStringList titles = {"System", "Light", "Dark"};
  for (int i = 0; i < kModeRows.size(); ++i) {
    QQuickItem* row = item(kModeRows[i]);
    ASSERT_NE(row, nullptr) << kModeRows[i].toStdString();
    EXPECT_EQ(row->property("title").toString(), titles[i]);
    const qreal y = row->mapToScene(QPointF(0, 0)).y();
    EXPECT_GT(y, above);
    above = y;
    EXPECT_EQ(checked(kModeRows[i]), i == 0) << kModeRows[i].toStdString();
  }
  QAccessibleInterface* system = QAccessible::queryAccessibleInterface(item("settings-theme-system"));
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->role(), QAccessible::RadioButton);
  EXPECT_TRUE(system->state().checked);
  screenshots("appearance");

  // By keyboard: the page opens on the current mode; Down twice and Return choose dark, which
  // colours the window at once, is stored, and brings the settings back.
  ASSERT_TRUE(waitUntil([&] { return focused("settings-theme-system"); })) << focusName().toStdString();
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  ASSERT_TRUE(focused("settings-theme-dark")) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(at("/settings")) << location().toStdString();
  EXPECT_EQ(mode(), ThemeMode::dark);
  EXPECT_TRUE(darkIs(true));
  EXPECT_TRUE(storedIs("velk.theme_mode", "dark"));
  EXPECT_TRUE(waitUntil([&] { return hubsMode() == "Dark"; })) << hubsMode().toStdString();
  shotsAsShown("hub-after-dark");

  // Esc leaves the page without a change.
  ASSERT_TRUE(tabTo(QStringLiteral("settings-hub-settings-theme"), 20)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(at("/settings/appearance"));
  EXPECT_TRUE(checked("settings-theme-dark"));
  ASSERT_TRUE(waitUntil([&] { return focused("settings-theme-dark"); })) << focusName().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/settings"));
  EXPECT_EQ(mode(), ThemeMode::dark);

  // By pointer: system follows the light desktop again; then dark once more.
  click("settings-hub-settings-theme");
  ASSERT_TRUE(at("/settings/appearance"));
  click("settings-theme-system");
  ASSERT_TRUE(at("/settings"));
  EXPECT_TRUE(darkIs(false));
  EXPECT_TRUE(storedIs("velk.theme_mode", "system"));
  EXPECT_TRUE(waitUntil([&] { return hubsMode() == "System"; })) << hubsMode().toStdString();
  click("settings-hub-settings-theme");
  ASSERT_TRUE(at("/settings/appearance"));
  EXPECT_TRUE(checked("settings-theme-system"));
  click("settings-theme-dark");
  ASSERT_TRUE(at("/settings"));
  EXPECT_TRUE(darkIs(true));
  EXPECT_TRUE(storedIs("velk.theme_mode", "dark"));

  // The next start on the same key store opens dark on the light desktop.
  engine = std::make_unique<QQmlApplicationEngine>();
  TarnThemeQml::instance().setDark(false);
  ASSERT_NO_FATAL_FAILURE(launch({}));
  ASSERT_TRUE(at("/home")) << location().toStdString();
  EXPECT_TRUE(waitUntil([&] { return mode() == ThemeMode::dark; }));
  EXPECT_TRUE(darkIs(true));
  ASSERT_NO_FATAL_FAILURE(openHub());
  click("settings-hub-settings-theme");
  ASSERT_TRUE(at("/settings/appearance"));
  EXPECT_TRUE(checked("settings-theme-dark"));
  EXPECT_FALSE(checked("settings-theme-system"));
  shotsAsShown("appearance-after-restart");
}

TEST_F(DevicePrefsWindow, TheSoundsPageTurnsKeypadTonesOffAndOnByPointerAndKeyboard) {
  startSignedIn();
  ASSERT_NO_FATAL_FAILURE(openHub());
  // Narrow: the sub-page opens as a page of its own (wide, beside the list).
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  click("settings-hub-open-sounds");
  ASSERT_TRUE(at("/settings/sounds")) << location().toStdString();
  ASSERT_TRUE(shown("sounds-page"));
  QQuickItem* tones = item("keypad-tones-switch");
  ASSERT_NE(tones, nullptr);
  EXPECT_EQ(tones->property("title").toString(), "Keypad tones");
  EXPECT_TRUE(tones->property("value").toBool());
  screenshots("sounds");

  click("keypad-tones-switch");
  EXPECT_TRUE(waitUntil([&] { return !keypadTones(); }));
  EXPECT_FALSE(tones->property("value").toBool());
  EXPECT_TRUE(storedIs("velk.keypad_tones", "0"));

  // The page gives the switch the keyboard; Space turns the tones on again.
  ASSERT_TRUE(waitUntil([&] { return focused("keypad-tones-switch"); })) << focusName().toStdString();
  key(Qt::Key_Space);
  EXPECT_TRUE(waitUntil([&] { return keypadTones(); }));
  EXPECT_TRUE(tones->property("value").toBool());
  EXPECT_TRUE(storedIs("velk.keypad_tones", "1"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/settings"));
}

// Wide, the sub-page opens in the detail pane beside the list, with all its sections; the
// keyboard reaches its switch there too.
TEST_F(DevicePrefsWindow, TheSoundsPageShowsItsContentBesideTheWideHubsList) {
  startSignedIn();
  window->resize(1440, 860);
  ASSERT_NO_FATAL_FAILURE(openHub());
  ASSERT_TRUE(shown("settings-split"));
  click("settings-hub-open-sounds");
  ASSERT_TRUE(shown("sounds-page"));
  EXPECT_TRUE(at("/settings")) << location().toStdString();
  QQuickItem* tones = item("keypad-tones-switch");
  ASSERT_NE(tones, nullptr);
  EXPECT_GT(tones->height(), 0);
  EXPECT_EQ(tones->property("title").toString(), "Keypad tones");
  EXPECT_TRUE(shown("sounds-audio-output-slot"));
  // The page sits in the detail pane, to the right of the list.
  EXPECT_GE(item("sounds-page")->mapToScene(QPointF(0, 0)).x(), 400);
  screenshot("sounds-wide");
  ASSERT_TRUE(waitUntil([&] { return focused("keypad-tones-switch"); })) << focusName().toStdString();
  key(Qt::Key_Space);
  EXPECT_TRUE(waitUntil([&] { return !keypadTones(); }));
  EXPECT_TRUE(storedIs("velk.keypad_tones", "0"));
}
