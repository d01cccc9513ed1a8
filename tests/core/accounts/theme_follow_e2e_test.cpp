// The running app's colours: a stored theme mode, or the desktop's wish under "system", decides
// whether the window opens light or dark, in a real window against the stand-in server; and the
// desktop's wish for less motion (KDE's animation factor here) reaches the theme while it runs.
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/core/accounts/device_prefs.h"
#include "app/core/accounts/secure_store.h"
#include "app/design/qml/theme_objects.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <cstdio>

namespace {

using tarn::design::TarnThemeQml;

QPalette desktopPalette(bool dark) {
  QPalette p;
  p.setColor(QPalette::Window, dark ? QColor(0x1c, 0x1c, 0x1e) : QColor(0xf2, 0xf2, 0xf7));
  p.setColor(QPalette::WindowText, dark ? QColor(0xf2, 0xf2, 0xf7) : QColor(0x1c, 0x1c, 0x1e));
  return p;
}

class ThemeWindow : public tarn::test::SignInWindowTest {
 protected:
  void TearDown() override {
    SignInWindowTest::TearDown();
    QGuiApplication::setPalette(before);
  }
  void storeThemeMode(const QString& mode) {
    const QJsonObject vault{{QStringLiteral("velk.theme_mode"), mode}};
    keyStore->put(tarn::core::VaultAttributes::primary(), QString::fromLatin1(tarn::core::kVaultItemKey),
                  QString::fromUtf8(QJsonDocument(vault).toJson(QJsonDocument::Compact)));
  }
  bool darkIs(bool dark) {
    return tarn::test::waitUntil([&] { return TarnThemeQml::instance().dark() == dark; }, std::chrono::seconds(5));
  }
  // The sign-in form in the colours the app chose, narrow and wide.
  void shots(const QString& step) {
    for (const int width : {420, 1440}) {
      window->resize(width, 860);
      screenshot(QStringLiteral("%1-%2").arg(step).arg(width));
    }
  }
  QPalette before = QGuiApplication::palette();
};

TEST_F(ThemeWindow, AStoredDarkModeOpensTheWindowDarkOnALightDesktop) {
  shotPrefix = QStringLiteral("theme");
  QGuiApplication::setPalette(desktopPalette(false));
  storeThemeMode(QStringLiteral("dark"));
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_TRUE(darkIs(true));
  shots(QStringLiteral("stored-dark"));
  // The desktop going dark and light again changes nothing while the user's choice stands.
  QGuiApplication::setPalette(desktopPalette(true));
  QGuiApplication::setPalette(desktopPalette(false));
  tarn::test::drainEvents();  // the palette's change events
  EXPECT_TRUE(TarnThemeQml::instance().dark());
}

TEST_F(ThemeWindow, UnderTheSystemModeTheWindowFollowsTheDesktop) {
  shotPrefix = QStringLiteral("theme");
  QGuiApplication::setPalette(desktopPalette(true));
  storeThemeMode(QStringLiteral("system"));
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_TRUE(darkIs(true));
  shots(QStringLiteral("system-dark"));
  QGuiApplication::setPalette(desktopPalette(false));
  EXPECT_TRUE(darkIs(false));
  shots(QStringLiteral("system-light"));
}

TEST_F(ThemeWindow, AStoredLightModeKeepsTheWindowLightOnADarkDesktop) {
  shotPrefix = QStringLiteral("theme");
  QGuiApplication::setPalette(desktopPalette(true));
  storeThemeMode(QStringLiteral("light"));
  ASSERT_NO_FATAL_FAILURE(start());
  // The stored mode may load after the first frame: wait for it, then look at the colours.
  tarn::platform::ProviderContainer* container = tarn::platform::ViewModel::defaultContainer();
  ASSERT_NE(container, nullptr);
  ASSERT_TRUE(tarn::test::waitUntil(
      [&] { return container->read(tarn::core::themeModeProvider) == tarn::core::ThemeMode::light; },
      std::chrono::seconds(5)));
  EXPECT_TRUE(darkIs(false));
  shots(QStringLiteral("stored-light"));
}

TEST_F(ThemeWindow, TheDesktopsWishForLessMotionIsFollowedWhileTheAppRuns) {
  shotPrefix = QStringLiteral("theme");
  const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
  qputenv("XDG_CURRENT_DESKTOP", "KDE");
  const QString kdeglobals =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kdeglobals");
  // As KConfig writes it: a new file renamed over the old one.
  const auto animations = [&](const char* factor) {
    QFile next(kdeglobals + QStringLiteral(".new"));
    ASSERT_TRUE(next.open(QIODevice::WriteOnly));
    next.write(QByteArray("[KDE]\nAnimationDurationFactor=") + factor + '\n');
    next.close();
    ASSERT_EQ(std::rename(QFile::encodeName(next.fileName()).constData(), QFile::encodeName(kdeglobals).constData()),
              0);
  };
  animations("0");
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_TRUE(tarn::test::waitUntil([] { return TarnThemeQml::instance().reduceMotion(); }));
  animations("1");
  EXPECT_TRUE(tarn::test::waitUntil([] { return !TarnThemeQml::instance().reduceMotion(); }));
  animations("0");
  EXPECT_TRUE(tarn::test::waitUntil([] { return TarnThemeQml::instance().reduceMotion(); }));
  QFile::remove(kdeglobals);
  if (desktop.isNull())
    qunsetenv("XDG_CURRENT_DESKTOP");
  else
    qputenv("XDG_CURRENT_DESKTOP", desktop);
}

}  // namespace
