// The appearance and sounds pages' state: it shows what the holders hold (also a value changed
// elsewhere, such as by the host's sync), hands a choice to them, and refuses a mode name it
// does not know without changing anything; once ended it changes nothing.
#include "app/core/accounts/ui/device_prefs_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "tests/support/qt_test_support.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn::core;
using tarn::platform::ProviderContainer;

namespace {

class DevicePrefsStateTest : public ::testing::Test {
 protected:
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
  ProviderContainer container{{accountServicesProvider.overrideWithValue(services.get())}};
};

TEST_F(DevicePrefsStateTest, ShowsTheHoldersAndHandsThemOnlyModesItKnows) {
  DevicePrefsState state;
  state.setContainer(&container);
  state.start();
  EXPECT_EQ(state.themeModes(), (QStringList{"system", "light", "dark"}));
  EXPECT_EQ(state.themeMode(), "system");
  EXPECT_TRUE(state.keypadTones());

  QSignalSpy changed(&state, &DevicePrefsState::changed);
  EXPECT_TRUE(state.chooseThemeMode("dark"));
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::dark);
  EXPECT_EQ(state.themeMode(), "dark");
  EXPECT_EQ(changed.count(), 1);

  for (const char* bad : {"Dark", "", "auto", "dark "}) {
    EXPECT_FALSE(state.chooseThemeMode(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(container.read(themeModeProvider), ThemeMode::dark) << bad;
  }
  EXPECT_EQ(changed.count(), 1);

  // A change made elsewhere shows too.
  container.readNotifier(themeModeProvider).setThemeMode(ThemeMode::light);
  EXPECT_EQ(state.themeMode(), "light");
  state.setKeypadTones(false);
  EXPECT_FALSE(container.read(keypadTonesProvider));
  EXPECT_FALSE(state.keypadTones());

  state.end();
  EXPECT_FALSE(state.chooseThemeMode("system"));
  state.setKeypadTones(true);
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::light);
  EXPECT_FALSE(container.read(keypadTonesProvider));
}

}  // namespace
