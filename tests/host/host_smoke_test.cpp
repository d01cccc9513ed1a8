#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <gtest/gtest.h>

#include <vector>

#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/crash/crash_reporting.h"
#include "app/core/support/flavor.h"
#include "app/notify/push/desktop_push.h"
#include "app/platform/channels/channels.h"
#include "app/platform/state/view_model.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "app/shell/single_instance.h"
#include "host/host_channels.h"
#include "tests/support/qt_test_support.h"

extern char** environ;

namespace {
// The environment's entries as the C library holds them: the array and each entry's address.
std::vector<const void*> environmentEntries() {
  std::vector<const void*> entries{environ};
  for (char** e = environ; *e; ++e) entries.push_back(*e);
  return entries;
}
}  // namespace

// The start also leaves the environment alone: by then other threads run, and getenv, which
// their libraries call as they load, reads freed memory when setenv moves the array meanwhile.
TEST(HostSmoke, AppEntryCreatesTheMainWindowWithItsRootItem) {
  QQmlApplicationEngine engine;
  tarn::shell::AppStartOptions options;
  options.singleInstance = false;
  const std::vector<const void*> environment = environmentEntries();
  ASSERT_EQ(tarn::shell::runApp(engine, options), tarn::shell::AppStartResult::running);
  EXPECT_EQ(environmentEntries(), environment);
  ASSERT_EQ(engine.rootObjects().size(), 1);
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->title().startsWith("TarnPhone"));
  EXPECT_NE(window->findChild<QQuickItem*>("app-root"), nullptr);
}

// The host's channels answer the desktop push registrar that this build has no token: the run's
// push service holds none and the SIP lines get no push parameters. The crash opt-in comes
// from the secure store.
TEST(HostSmoke, StartUpInstallsDesktopPushAndReadsTheCrashOptIn) {
  auto keys = std::make_shared<tarn::core::MemoryKeyStore>();
  {
    tarn::core::SecureStore store(keys);
    tarn::test::runTask(store.write(tarn::core::kCrashOptInKey, QStringLiteral("1")));
  }
  tarn::host::registerHostChannels(tarn::platform::ChannelHub::instance(), {});
  QQmlApplicationEngine engine;
  tarn::shell::AppStartOptions options;
  options.singleInstance = false;
  options.keyStore = keys;
  ASSERT_EQ(tarn::shell::runApp(engine, options), tarn::shell::AppStartResult::running);
  tarn::platform::ProviderContainer* container = tarn::platform::ViewModel::defaultContainer();
  ASSERT_NE(container, nullptr);
  EXPECT_TRUE(tarn::test::waitUntil([&] { return container->read(tarn::core::crashOptInProvider); }));

  const auto service = container->read(tarn::notify::pushServiceProvider);
  auto* wake = dynamic_cast<tarn::notify::MacosPushWake*>(service.get());
  ASSERT_NE(wake, nullptr);
  EXPECT_EQ(tarn::platform::ChannelHub::instance().listenerCount(tarn::notify::kDesktopPushTokensChannel), 1);
  tarn::test::spin();
  EXPECT_FALSE(wake->heldToken().has_value());
  EXPECT_TRUE(tarn::test::runTask(container->read(tarn::notify::pushParameterSourceProvider)()).isEmpty());
}

namespace {
// Each test gets its own user name, so its instances meet only each other.
QProcessEnvironment hostEnvironment(const QString& user) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("USER", user);
  return env;
}

// Starts the first instance with `env` and waits until it listens at its single-instance socket
// (one left by an earlier run that was killed goes first).
bool startFirstInstance(const QProcessEnvironment& env, QProcess& first) {
  const QString socket = tarn::shell::instanceSocketPath(
      tarn::shell::instanceKey(env.value("USER"), tarn::shell::flavourName(tarn::core::appFlavor())));
  QFile::remove(socket);
  first.setProcessEnvironment(env);
  first.setProcessChannelMode(QProcess::MergedChannels);
  first.start(TARN_HOST_PATH, {});
  return first.waitForStarted(10000) &&
         tarn::test::waitUntil([&] { return QFileInfo::exists(socket) || first.state() != QProcess::Running; },
                               std::chrono::seconds(30)) &&
         first.state() == QProcess::Running;
}
}  // namespace

TEST(HostSmoke, HostProgramStartsAndKeepsRunning) {
  QProcess host;
  host.setProcessEnvironment(hostEnvironment(QStringLiteral("smoke-%1").arg(QCoreApplication::applicationPid())));
  host.start(TARN_HOST_PATH, {});
  ASSERT_TRUE(host.waitForStarted(10000));
  // Still running after start-up means the window and the root view were created.
  EXPECT_FALSE(host.waitForFinished(1500)) << host.readAllStandardError().toStdString();
  // The computer's address book, the number parser, the barcode reader and the position sources
  // are loaded when first needed; the sign-in form needs none of them.
  QFile maps(QStringLiteral("/proc/%1/maps").arg(host.processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray loaded = maps.readAll();
  for (const char* library : {"libebook", "libphonenumber", "libZXing", "libQt6Positioning"})
    EXPECT_FALSE(loaded.contains(library)) << library;
  host.kill();
  host.waitForFinished(3000);
}

TEST(HostSmoke, SecondInstanceHandsItsLinkOverAndExits) {
  const auto env = hostEnvironment(QStringLiteral("handover-%1").arg(QCoreApplication::applicationPid()));
  QProcess first;
  ASSERT_TRUE(startFirstInstance(env, first)) << first.readAll().toStdString();

  // A start with a runtime folder of its own (as a script may give it) still finds the first.
  QTemporaryDir ownRuntime;
  ASSERT_TRUE(ownRuntime.isValid());
  QProcessEnvironment secondEnv = env;
  secondEnv.insert("XDG_RUNTIME_DIR", ownRuntime.path());
  QProcess second;
  second.setProcessEnvironment(secondEnv);
  second.start(TARN_HOST_PATH, {"tel:+15550100"});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  QByteArray output;
  ASSERT_TRUE(tarn::test::waitUntil(
      [&] {
        output += first.readAll();
        return output.contains("[link] handed over") && output.contains("[link] a dial link waits for the phone");
      },
      std::chrono::seconds(5)))
      << output.toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(3000);
}

// A second start with files (as the desktop entry's %U gives them, a path and a file: address)
// hands them to the first, which opens its share screen for them; the second ends at once.
TEST(HostSmoke, SecondInstanceWithFilesHandsThemOverAndExits) {
  const auto env = hostEnvironment(QStringLiteral("share-%1").arg(QCoreApplication::applicationPid()));
  QTemporaryDir files;
  ASSERT_TRUE(files.isValid());
  for (const char* name : {"report.pdf", "photo one.png"}) {
    QFile f(files.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("bytes");
  }
  QProcess first;
  ASSERT_TRUE(startFirstInstance(env, first)) << first.readAll().toStdString();

  QProcess second;
  second.setProcessEnvironment(env);
  second.setWorkingDirectory(files.path());
  second.start(TARN_HOST_PATH, {"report.pdf", QUrl::fromLocalFile(files.filePath("photo one.png")).toString()});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  QByteArray output;
  ASSERT_TRUE(tarn::test::waitUntil(
      [&] {
        output += first.readAll();
        return output.contains("[share] handed over by a second instance: 2 files") &&
               output.contains("[share] content handed to the app waits for the share screen");
      },
      std::chrono::seconds(5)))
      << output.toStdString();
  EXPECT_FALSE(output.contains("photo one.png"));  // names of shared files stay out of the log
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(3000);
}

// Two starts that cannot meet at one socket (another user name names another one) on one data
// folder: the second never opens the same accounts' stores; it ends and says why. Once the first
// is gone, a start takes the folder.
TEST(HostSmoke, ASecondInstanceOnTheSameDataFolderEnds) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const auto withHome = [&](const QString& user) {
    QProcessEnvironment env =
        hostEnvironment(QStringLiteral("%1-%2").arg(user).arg(QCoreApplication::applicationPid()));
    env.insert("HOME", home.path());
    for (const char* var : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "TARN_TEST_HARNESS"}) env.remove(var);
    return env;
  };
  const auto lockFile = [&] {
    QDirIterator it(home.path(), {"instance.lock"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
  };
  QProcess first;
  first.setProcessEnvironment(withHome("data-first"));
  first.setProcessChannelMode(QProcess::MergedChannels);
  first.start(TARN_HOST_PATH, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !lockFile().isEmpty(); }, std::chrono::seconds(20)));

  const auto startSecond = [&](QProcess& second) {
    second.setProcessEnvironment(withHome("data-second"));
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(TARN_HOST_PATH, {});
    return second.waitForStarted(10000);
  };
  QProcess second;
  ASSERT_TRUE(startSecond(second));
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_TRUE(second.readAll().contains("already runs on this user's data folder"));
  EXPECT_EQ(first.state(), QProcess::Running);

  first.kill();
  first.waitForFinished(5000);
  QProcess third;
  ASSERT_TRUE(startSecond(third));
  EXPECT_FALSE(third.waitForFinished(1500)) << third.readAll().toStdString();
  third.kill();
  third.waitForFinished(5000);

  // An older TarnPhone (Qt's lock file) finds the lock a killed start left stale and takes the
  // folder; a start then sees the folder held and ends.
  QLockFile older(lockFile());
  older.setStaleLockTime(0);  // stale only because its process is gone
  ASSERT_TRUE(older.tryLock(0)) << older.error();
  QProcess fourth;
  ASSERT_TRUE(startSecond(fourth));
  ASSERT_TRUE(fourth.waitForFinished(20000));
  EXPECT_EQ(fourth.exitCode(), 1);
  EXPECT_TRUE(fourth.readAll().contains("already runs on this user's data folder"));
}
