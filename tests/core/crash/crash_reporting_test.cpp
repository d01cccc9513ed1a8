// Crash reporting: the opt-in read from the secure store, errors reaching the reporter only while
// the user is opted in (always still logged), and the empty default configuration.
#include "app/core/crash/crash_reporting.h"

#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/async/detach.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/qt_test_support.h"

using namespace tarn::core;
using tarn::test::runTask;

namespace {

QStringList* logged = nullptr;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (logged) logged->append(text);
}

QCoro::Task<void> failing(QString what) {
  throw std::runtime_error(what.toStdString());
  co_return;
}

struct Hooks : ::testing::Test {
  void SetUp() override {
    logged = &lines;
    previousHandler = qInstallMessageHandler(recordMessage);
    config.deliver = [this](const CrashReport& r) { reports.append(r.context + ": " + r.message); };
    previousHook = installErrorHooks([this] { return optedIn; }, config, &engine);
  }
  void TearDown() override {
    tarn::platform::setUnhandledErrorHook(previousHook);
    qInstallMessageHandler(previousHandler);
    logged = nullptr;
  }

  QStringList lines, reports;
  bool optedIn = false;
  CrashReporterConfig config;
  QQmlEngine engine;
  tarn::platform::UnhandledErrorHook previousHook;
  QtMessageHandler previousHandler = nullptr;
};

}  // namespace

TEST_F(Hooks, ErrorsReachTheReporterOnlyWhileOptedIn) {
  tarn::platform::detach(failing("first"), "[shell] start-up");
  EXPECT_TRUE(reports.isEmpty());
  optedIn = true;
  tarn::platform::detach(failing("second"), "[push] desktop push token");
  optedIn = false;
  tarn::platform::detach(failing("third"), "[shell] start-up");
  EXPECT_EQ(reports, QStringList{"[push] desktop push token: second"});
  // Every one of them is still logged.
  EXPECT_TRUE(lines.contains("[async] [shell] start-up first"));
  EXPECT_TRUE(lines.contains("[async] [push] desktop push token second"));
  EXPECT_TRUE(lines.contains("[async] [shell] start-up third"));
}

TEST_F(Hooks, TheUiEnginesErrorsToo) {
  QQmlComponent component(&engine);
  component.setData("import QtQml\nQtObject { property int x: noSuchName }", QUrl("qrc:/crash_test.qml"));
  for (bool on : {false, true}) {
    optedIn = on;
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr);
  }
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports.first().startsWith("qml: ")) << reports.first().toStdString();
  EXPECT_TRUE(reports.first().contains("noSuchName"));
}

TEST(CrashReporter, TheDefaultConfigurationReportsNowhere) {
  tarn::platform::ProviderContainer container;
  EXPECT_TRUE(container.read(crashReporterConfigProvider).isEmpty());
  EXPECT_FALSE(container.read(crashOptInProvider));
  // Opted in with the empty configuration: logged, and nothing is handed anywhere.
  const auto previous = installErrorHooks([] { return true; }, container.read(crashReporterConfigProvider));
  tarn::platform::detach(failing("kept here"), "[test]");
  tarn::platform::setUnhandledErrorHook(previous);
}

TEST(CrashOptIn, ReadFromTheSecureStore) {
  struct Case {
    std::optional<QString> stored;
    bool optedIn;
  };
  const Case cases[] = {{QStringLiteral("1"), true},   {QStringLiteral("0"), false}, {QStringLiteral("true"), false},
                        {QStringLiteral(" 1"), false}, {QStringLiteral(""), false},  {std::nullopt, false}};
  for (const Case& c : cases) {
    auto keys = std::make_shared<MemoryKeyStore>();
    SecureStore store(keys);
    if (c.stored) runTask(store.write(kCrashOptInKey, *c.stored));
    EXPECT_EQ(runTask(readCrashOptIn(store)), c.optedIn) << c.stored.value_or("(absent)").toStdString();
  }
  // A key store that fails to load leaves the user not opted in.
  auto broken = std::make_shared<MemoryKeyStore>();
  broken->setReadFault(VaultAttributes::primary(), MemoryKeyStore::Fault::fail);
  broken->setReadFault(VaultAttributes::fallback(), MemoryKeyStore::Fault::fail);
  SecureStore store(broken);
  EXPECT_FALSE(runTask(readCrashOptIn(store)));
}
