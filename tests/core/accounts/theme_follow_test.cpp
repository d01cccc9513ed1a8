// Light or dark colours: the theme mode against the desktop's wish, the portal's and the
// palette's answers, and the follower that applies the result once per change.
#include "app/core/accounts/theme_follow.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "tests/support/qt_test_support.h"

#include <QtDBus/QDBusVariant>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn::core;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// The light palette below uses the same two colours swapped, so the two differ only in which one
// is the background.
QPalette darkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x1c, 0x1c, 0x1e));
  p.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf7));
  return p;
}

QPalette lightPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0xf2, 0xf2, 0xf7));
  p.setColor(QPalette::WindowText, QColor(0x1c, 0x1c, 0x1e));
  return p;
}

// The table holds all six pairs of mode and desktop. The desktop's value changes the result in the
// two system rows only.
TEST(ThemeRules, TheChosenModeWinsAndSystemFollowsTheDesktop) {
  struct Case {
    ThemeMode mode;
    bool systemDark;
    bool dark;
  } cases[] = {
      {ThemeMode::light, false, false}, {ThemeMode::light, true, false},   {ThemeMode::dark, false, true},
      {ThemeMode::dark, true, true},    {ThemeMode::system, false, false}, {ThemeMode::system, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(themeIsDark(c.mode, c.systemDark), c.dark) << themeModeName(c.mode).toStdString() << c.systemDark;
}

// 1 means dark and 2 means light; 0, an unknown number, a string and an empty variant all give no
// answer instead of light. The number may come wrapped in one or two D-Bus variants, and both
// depths must be unwrapped.
TEST(ThemeRules, ThePortalsColourSchemeAndThePalette) {
  struct Case {
    QVariant value;
    std::optional<bool> dark;
  } cases[] = {
      {QVariant(1u), true},
      {QVariant(2u), false},
      {QVariant(0u), std::nullopt},  // no wish: the palette decides
      {QVariant(7u), std::nullopt},
      {QVariant(QStringLiteral("dark")), std::nullopt},
      {QVariant::fromValue(QDBusVariant(QVariant(1u))), true},  // as Read answers
      {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(2u))))), false},
      {QVariant(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(portalSchemeIsDark(c.value), c.dark) << c.value.typeName();
  EXPECT_TRUE(paletteIsDark(darkPalette()));
  EXPECT_FALSE(paletteIsDark(lightPalette()));
}

// The three signals are the palette going dark (false to true), the portal asking for light (true
// to false) and the portal's wish being withdrawn (false to true). The other calls leave
// prefersDark as it was and must stay silent.
TEST(SystemColours, ThePortalsWishWinsOverThePaletteAndOnlyAChangeIsTold) {
  SystemColourScheme system;
  QSignalSpy told(&system, &SystemColourScheme::changed);
  EXPECT_FALSE(system.prefersDark());
  system.setPaletteDark(true);
  EXPECT_TRUE(system.prefersDark());
  system.setPortalWish(true);  // same result: nothing told
  system.setPortalWish(false);
  EXPECT_FALSE(system.prefersDark());
  system.setPaletteDark(false);  // the portal still decides
  // Though it has no effect now, this value must be remembered: it is what makes the result dark
  // once the portal's wish is gone.
  system.setPaletteDark(true);
  EXPECT_FALSE(system.prefersDark());
  system.setPortalWish(std::nullopt);  // no wish: back to the palette
  EXPECT_TRUE(system.prefersDark());
  EXPECT_EQ(told.count(), 3);
}

TEST(SystemColours, FollowsTheApplicationPaletteWithoutAPortal) {
  // The palette belongs to the whole application, so it is saved here and put back at the end for
  // the tests that run after this one.
  const QPalette before = QGuiApplication::palette();
  QGuiApplication::setPalette(lightPalette());
  SystemColourScheme system;
  system.start();  // the test run has no session bus portal
  EXPECT_FALSE(system.prefersDark());
  QGuiApplication::setPalette(darkPalette());
  // The change may arrive through the event loop, so the test waits for it instead of reading the
  // result at once.
  EXPECT_TRUE(waitUntil([&] { return system.prefersDark(); }));
  QGuiApplication::setPalette(lightPalette());
  EXPECT_TRUE(waitUntil([&] { return !system.prefersDark(); }));
  QGuiApplication::setPalette(before);
}

// Gives each test its own key store, services and colour scheme in memory. Members are initialised
// in the order they are declared, so keys must come before store and store before services.
class ThemeFollowerTest : public ::testing::Test {
 protected:
  // The container gets a plain pointer to services, which the fixture keeps owning. Each test
  // holds its container in a local variable, so it is gone before the fixture's members are
  // destroyed.
  std::unique_ptr<ProviderContainer> container() {
    return std::make_unique<ProviderContainer>(
        std::vector<tarn::platform::Override>{accountServicesProvider.overrideWithValue(services.get())});
  }
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
  SystemColourScheme system;
  // Every value the follower hands to its callback, in order, so a repeated application shows up
  // as an extra entry.
  QList<bool> applied;
};

TEST_F(ThemeFollowerTest, AStoredDarkModeAppliesOnceLoadedAndAChoiceAppliesAtOnce) {
  // The mode is stored before the follower exists, so the follower has to find it by loading.
  runTask(store.write(QStringLiteral("velk.theme_mode"), QStringLiteral("dark")));
  auto p = container();
  // Declared after the container, so it is destroyed before the container it was given.
  ThemeFollower follower(*p, system, [&](bool dark) { applied << dark; });
  EXPECT_EQ(applied, QList<bool>{false});  // the default (system, light desktop) at once
  ASSERT_TRUE(waitUntil([&] { return applied.size() == 2; }));
  EXPECT_TRUE(follower.dark());
  system.setPaletteDark(true);  // the user chose dark: the desktop changes nothing
  system.setPaletteDark(false);
  p->readNotifier(themeModeProvider).setThemeMode(ThemeMode::light);
  // The exact list also proves that the two palette changes above added nothing: false is the
  // default, true the loaded mode, false the user's choice.
  EXPECT_EQ(applied, (QList<bool>{false, true, false}));
  EXPECT_EQ(runTask(store.read(QStringLiteral("velk.theme_mode"))), QStringLiteral("light"));
}

TEST_F(ThemeFollowerTest, UnderTheSystemModeTheDesktopsWishIsFollowed) {
  auto p = container();
  ThemeFollower follower(*p, system, [&](bool dark) { applied << dark; });
  tarn::test::drainEvents();  // the stored mode's read from memory is back: nothing stored, system stays
  system.setPortalWish(true);
  system.setPortalWish(true);
  system.setPortalWish(std::nullopt);
  // false comes from construction, true from the first wish; the repeated wish adds nothing.
  // Withdrawing it falls back to the palette, which was never set to dark, hence the last false.
  EXPECT_EQ(applied, (QList<bool>{false, true, false}));
  p->readNotifier(themeModeProvider).setThemeMode(ThemeMode::system);  // no change: not applied again
  EXPECT_EQ(applied.size(), 3);
}

}  // namespace
