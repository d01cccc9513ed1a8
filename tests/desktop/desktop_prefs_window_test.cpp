// The desktop options page in the whole app against the stand-in server: found by the settings
// hub's search, opened by keyboard, read by a screen reader with every control named (over
// AT-SPI, at 420 and 1440 px), each switch saved by pointer and by keyboard, the caller's page
// link refused until it makes an http(s) link and removed by a field of blanks; and the root
// chain's tray layer hands the tray the run's texts. Screenshots in
// every look: tarn-desktop-prefs-*.png.
#include "app/desktop/prefs/desktop_prefs.h"
#include "app/platform/state/view_model.h"
#include "app/registry/host_providers.h"
#include "app/shell/shell_texts.h"
#include "tests/support/screen_reader_window_test.h"

using tarn::test::Tree;
using tarn::test::waitUntil;

namespace {

class DesktopPrefsWindow : public tarn::test::ScreenReaderWindowTest {
 protected:
  DesktopPrefsWindow() { shotPrefix = QStringLiteral("desktop-prefs"); }
  std::shared_ptr<tarn::desktop::DesktopExtras> extras() {
    return tarn::platform::ViewModel::defaultContainer()->read(tarn::desktop::desktopExtrasProvider);
  }
  bool switchOn(const QString& name) { return item(name) && item(name)->property("value").toBool(); }
  QString errorOfLink() { return item(QStringLiteral("extras-crm-url"))->property("error").toString(); }
};

TEST_F(DesktopPrefsWindow, FoundBySearchNamedForAScreenReaderAndEachChoiceSaved) {
  ASSERT_TRUE(qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  // The root chain's tray layer has handed the tray the run's texts, as they are now.
  QQuickItem* trayHost = item(QStringLiteral("root-tray-host"));
  ASSERT_NE(trayHost, nullptr);
  QObject* trayState = trayHost->property("state").value<QObject*>();
  ASSERT_NE(trayState, nullptr);
  EXPECT_TRUE(trayState->property("following").toBool());
  ASSERT_TRUE(waitUntil([&] {
    return tarn::platform::ViewModel::defaultContainer()->read(tarn::shell::trayTextRevisionProvider) ==
           shell->texts()->property("textRevision").toInt();
  }));
  window->resize(420, 860);
  click(QStringLiteral("open-settings"));
  ASSERT_TRUE(at(QStringLiteral("/settings")));
  click(QStringLiteral("settings-search-toggle"));
  ASSERT_TRUE(waitUntil([&] { return focusName() == "settings-search-field"; })) << focusName().toStdString();
  typeKeys(QStringLiteral("headset"));
  ASSERT_TRUE(shown(QStringLiteral("settings-hub-open-desktop-options")));
  EXPECT_EQ(item(QStringLiteral("settings-hub-open-desktop-options"))->property("title").toString(),
            QStringLiteral("Global hotkeys"));
  ASSERT_TRUE(tabTo(QStringLiteral("settings-hub-open-desktop-options"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("desktop-prefs-page")));
  ASSERT_TRUE(at(QStringLiteral("/settings/desktop"))) << location().toStdString();

  // The defaults, and what a screen reader reads: five named switches and the named link field.
  const struct {
    const char* name;
    bool on;
  } switches[] = {{"extras-focus", true},
                  {"extras-auto-answer", false},
                  {"extras-intercom-auto-answer", false},
                  {"extras-hotkeys", true},
                  {"extras-headset", true}};
  for (const auto& s : switches) EXPECT_EQ(switchOn(QString::fromLatin1(s.name)), s.on) << s.name;
  Tree tree = check(QStringLiteral("desktop-prefs"));
  for (const char* title : {"Bring TarnPhone forward on incoming calls", "Auto-answer incoming calls",
                            "Answer intercom calls automatically", "Global hotkeys", "Headset buttons"})
    EXPECT_TRUE(tree.has(QStringLiteral("check box"), QRegularExpression(QRegularExpression::escape(title))) ||
                tree.has(QStringLiteral("toggle button"), QRegularExpression(QRegularExpression::escape(title))))
        << title << ": " << tree.names(QStringLiteral("check box")).join(" | ").toStdString()
        << tree.names(QStringLiteral("toggle button")).join(" | ").toStdString();
  screenshots(QStringLiteral("defaults"));

  // By pointer: the headset buttons off; by keyboard: the hot keys off and intercom answering on.
  click(QStringLiteral("extras-headset"));
  ASSERT_TRUE(waitUntil([&] { return !switchOn(QStringLiteral("extras-headset")); }));
  ASSERT_TRUE(tabTo(QStringLiteral("extras-hotkeys"))) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return !switchOn(QStringLiteral("extras-hotkeys")); }));
  ASSERT_TRUE(tabTo(QStringLiteral("extras-intercom-auto-answer"))) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return switchOn(QStringLiteral("extras-intercom-auto-answer")); }));
  const tarn::desktop::DesktopPrefs saved = extras()->prefs();
  EXPECT_FALSE(saved.headset);
  EXPECT_FALSE(saved.hotkeys);
  EXPECT_TRUE(saved.intercomAutoAnswer);
  EXPECT_FALSE(saved.autoAnswer);
  EXPECT_TRUE(saved.focusOnIncoming);

  // The link: a link without a host is refused and shown as such, an https one is saved, and a
  // field of blanks removes it.
  ASSERT_TRUE(tabTo(QStringLiteral("extras-crm-url-input"), 16)) << focusName().toStdString();
  typeKeys(QStringLiteral("https:///{number}"));
  ASSERT_TRUE(waitUntil([&] { return !errorOfLink().isEmpty(); }));
  EXPECT_EQ(errorOfLink(), QStringLiteral("Use an http or https link; {number} and {name} are filled in."));
  EXPECT_TRUE(extras()->prefs().externalUrl.isEmpty());
  screenshots(QStringLiteral("bad-link"));
  for (int i = 0; i < 17; ++i) key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("https://crm.example/find?n={number}"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return errorOfLink().isEmpty(); }));
  ASSERT_TRUE(waitUntil([&] { return extras()->prefs().externalUrl == u"https://crm.example/find?n={number}"; }))
      << extras()->prefs().externalUrl.toStdString();
  for (int i = 0; i < 35; ++i) key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("   "));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return extras()->prefs().externalUrl.isEmpty(); }))
      << extras()->prefs().externalUrl.toStdString();
  EXPECT_TRUE(errorOfLink().isEmpty());
  EXPECT_FALSE(extras()->prefs().hotkeys);  // the other choices stay

  // Back to the settings.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("desktop-prefs-page")));
}

}  // namespace
