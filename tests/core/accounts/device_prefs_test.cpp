// Device preferences: defaults, the background load that a user's choice wins over, what is
// stored; and the preference sync with and without a host that serves its channel.
#include "app/core/accounts/device_prefs.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QVariantMap>

#include <gtest/gtest.h>

using namespace tarn::core;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

class DevicePrefsTest : public ::testing::Test {
 protected:
  void stored(const QString& key, const QString& value) { runTask(store.write(key, value)); }
  std::optional<QString> read(const QString& key) { return runTask(store.read(key)); }
  std::unique_ptr<ProviderContainer> container() {
    return std::make_unique<ProviderContainer>(
        std::vector<tarn::platform::Override>{accountServicesProvider.overrideWithValue(services.get())});
  }
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
};

TEST_F(DevicePrefsTest, StoredValuesLoadUnlessTheUserChoseMeanwhile) {
  struct Case {
    const char* theme;
    const char* keypad;
    ThemeMode themeAfter;
    bool keypadAfter;
  } cases[] = {
      {"light", "0", ThemeMode::light, false},
      {"dark", "1", ThemeMode::dark, true},
      {"Dark", "true", ThemeMode::system, true},  // not a stored form: defaults stay
      {"", "", ThemeMode::system, true},
  };
  for (const Case& c : cases) {
    stored(QStringLiteral("velk.theme_mode"), QString::fromUtf8(c.theme));
    stored(QStringLiteral("velk.keypad_tones"), QString::fromUtf8(c.keypad));
    auto p = container();
    EXPECT_EQ(p->read(themeModeProvider), ThemeMode::system);
    EXPECT_TRUE(p->read(keypadTonesProvider));
    // The in-memory store answers on the event loop: once nothing is left to run, the load is done.
    tarn::test::drainEvents();
    EXPECT_EQ(p->read(themeModeProvider), c.themeAfter) << c.theme;
    EXPECT_EQ(p->read(keypadTonesProvider), c.keypadAfter) << c.keypad;
  }
  // A choice made before the load answers wins, and is stored.
  stored(QStringLiteral("velk.theme_mode"), QStringLiteral("light"));
  auto p = container();
  EXPECT_EQ(p->read(themeModeProvider), ThemeMode::system);
  p->readNotifier(themeModeProvider).setThemeMode(ThemeMode::dark);
  p->readNotifier(keypadTonesProvider).setKeypadTones(false);
  EXPECT_TRUE(waitUntil([&] { return p->read(themeModeProvider) == ThemeMode::dark; }));
  EXPECT_TRUE(waitUntil([&] { return read(QStringLiteral("velk.theme_mode")) == QStringLiteral("dark"); }));
  EXPECT_TRUE(waitUntil([&] { return read(QStringLiteral("velk.keypad_tones")) == QStringLiteral("0"); }));
}

QString record(const QJsonValue& v, double t = 1700000000000) {
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"v", v}, {"t", t}}).toJson(QJsonDocument::Compact));
}

struct Host {
  QVariantMap records;
  QList<QVariantMap> writes;
  int readAlls = 0;
  void serve(tarn::platform::ChannelHub& hub) {
    hub.setMethodHandler(QStringLiteral("com.quorvane.velk/prefs_sync"),
                         [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                           if (method == u"readAll") {
                             ++readAlls;
                             co_return records;
                           }
                           writes.append(args.toMap());
                           co_return QVariant();
                         });
  }
};

TEST(PrefsSync, WithoutAHostEveryCallFailsQuietly) {
  tarn::platform::ChannelHub hub;
  QList<ThemeMode> applied;
  PrefsSync sync({[&](ThemeMode m) { applied.append(m); }, {}, {}, [] { return QDateTime::currentDateTimeUtc(); }},
                 hub);
  runTask(sync.start(ThemeMode::dark, true));
  EXPECT_TRUE(sync.isReady());
  EXPECT_TRUE(applied.isEmpty());
  EXPECT_TRUE(runTask(sync.readAll()).isEmpty());
}

TEST(PrefsSync, AppliesTheHostsValuesOnceAndOffersOnlyNonDefaults) {
  tarn::platform::ChannelHub hub;
  Host host;
  host.serve(hub);
  host.records = {{"theme", record("dark")},
                  {"ringtone", record("bell")},  // not a synced key
                  {"servers", record(QJsonArray{})}};
  QList<ThemeMode> themes;
  QList<bool> keypads;
  int servers = 0;
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
  PrefsSync sync({[&](ThemeMode m) { themes.append(m); }, [&](bool on) { keypads.append(on); }, [&] { ++servers; },
                  [at] { return at; }},
                 hub);
  runTask(sync.start(ThemeMode::light, false));
  EXPECT_EQ(themes, QList<ThemeMode>{ThemeMode::dark});
  EXPECT_TRUE(keypads.isEmpty());
  EXPECT_EQ(servers, 0);  // not yet ready when the first answer was applied
  // The host has a theme, not a keypad value: only the keypad value is offered.
  ASSERT_TRUE(waitUntil([&] { return host.writes.size() == 1; }));
  EXPECT_EQ(host.writes[0].value("key").toString(), QStringLiteral("keypad_tones"));
  EXPECT_EQ(host.writes[0].value("value").toString(), QStringLiteral(R"({"t":1700000000123,"v":false})"));

  // The applied value is not sent back; a change is.
  sync.pushTheme(ThemeMode::dark);
  sync.pushTheme(ThemeMode::system);
  ASSERT_TRUE(waitUntil([&] { return host.writes.size() == 2; }));
  EXPECT_EQ(host.writes[1].value("key").toString(), QStringLiteral("theme"));

  // The host reports changes: read again, apply those keys.
  host.records = {{"theme", record("light")}, {"keypad_tones", record(true)}, {"servers", record(QJsonArray{})}};
  runTask(hub.invokeApp(QStringLiteral("com.quorvane.velk/prefs_sync"), QStringLiteral("changed"),
                        QVariantMap{{"keys", QStringList{"keypad_tones", "servers"}}}));
  EXPECT_EQ(themes, QList<ThemeMode>{ThemeMode::dark});
  EXPECT_EQ(keypads, QList<bool>{true});
  EXPECT_EQ(servers, 1);
  // Malformed records change nothing.
  sync.apply({{"theme", QStringLiteral("not json")}, {"keypad_tones", QStringLiteral(R"({"v":false,"t":1.5})")}},
             {"theme", "keypad_tones"});
  sync.apply({{"theme", record("sepia")}, {"keypad_tones", record("off")}}, {"theme", "keypad_tones"});
  EXPECT_EQ(themes.size(), 1);
  EXPECT_EQ(keypads.size(), 1);
}

}  // namespace
