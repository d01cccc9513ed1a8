// The focus mirror's settings: read from the host's map with their defaults, none on a host
// without the channel, and a save that turns the mirror off forgets its memo.
#include "app/settings/dnd/device_dnd_config.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::settings;
using tarn::platform::ChannelHub;

TEST(DeviceDndConfig, TheHostsMapReadsWithItsDefaults) {
  struct Case {
    const char* name;
    QVariant reply;
    DeviceDndConfig want;
  };
  // Only real booleans and strings are taken, with no conversion. QVariant's own toBool would read
  // "true" as true and 0 as false; here both count as missing, so enabled falls back to false and
  // restore to true. An empty status is the same as none.
  const std::vector<Case> cases = {
      {"nothing", QVariant(), DeviceDndConfig{}},
      {"restore missing", QVariantMap{{"enabled", true}, {"statusId", "st-dnd"}},
       DeviceDndConfig{true, "st-dnd", true}},
      {"empty status", QVariantMap{{"enabled", true}, {"statusId", ""}, {"restore", false}},
       DeviceDndConfig{true, std::nullopt, false}},
      {"not exactly true or false", QVariantMap{{"enabled", "true"}, {"statusId", 3}, {"restore", 0}},
       DeviceDndConfig{false, std::nullopt, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(deviceDndConfigFromHost(c.reply), c.want) << c.name;
  // What is written to the host must read back unchanged, here with restore off, since its default
  // would hide a lost key.
  EXPECT_EQ(deviceDndConfigFromHost(deviceDndConfigToHost({true, "st-away", false})),
            (DeviceDndConfig{true, "st-away", false}));
}

TEST(DeviceDndConfig, NoChannelNoSettingsAndTurningOffForgetsTheMemo) {
  ChannelHub hub;
  // No handler is registered yet, which is how a host without the channel looks.
  EXPECT_EQ(DeviceDndSettings::forHost(hub), nullptr);
  QStringList calls;
  bool failSave = false;
  hub.setMethodHandler(QString::fromLatin1(kDeviceDndChannel),
                       [&](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
                         // Every call is noted before it is answered, so the list shows the order
                         // too, and even a save that then fails is in it.
                         calls << method;
                         if (method == u"config") co_return QVariantMap{{"enabled", true}, {"statusId", "st-dnd"}};
                         // Read by reference at each call, so the test can make the same handler
                         // fail later on.
                         if (method == u"saveConfig" && failSave)
                           throw tarn::platform::ChannelError(QStringLiteral("error"), QStringLiteral("no"));
                         co_return QVariant();
                       });
  auto settings = DeviceDndSettings::forHost(hub);
  ASSERT_NE(settings, nullptr);
  tarn::test::runTask(settings->load());
  EXPECT_TRUE(settings->config().enabled);
  tarn::test::runTask(settings->save({false, "st-dnd", true}));
  // The memo is written after the config, and only because the saved config is off.
  EXPECT_EQ(calls, (QStringList{"config", "saveConfig", "saveMemo"}));
  // A failing save keeps the new config here.
  failSave = true;
  tarn::test::runTask(settings->save({true, "st-away", true}));
  EXPECT_EQ(settings->config(), (DeviceDndConfig{true, "st-away", true}));
}
