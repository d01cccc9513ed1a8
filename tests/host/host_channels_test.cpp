// The host's channels on this Linux build: launch at login as an XDG autostart entry, the
// accessibility defaults, and the services this host does not have.
#include "host/host_channels.h"

#include "app/platform/channels/channels.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "tests/support/qt_test_support.h"

// The entry writer is compiled into this program, so this fsync stands in for the C library's:
// it records which file was synced (and what the entry held then) and can fail on request.
namespace {
// Calls the host's channels through a ChannelHub and checks their answers, their error codes and
// the autostart file they leave on disk. A fixture registers the channels on a fresh hub and
// temporary folder for each test. The replaced fsync shares three globals with the tests: a log it
// appends to, a path whose content it captures and a switch that makes it fail. They outlive a
// single test, so whoever uses them clears the log first and resets the other two afterwards.
struct SyncRecord {
  std::string file;
  std::string entryThen;
};
std::vector<SyncRecord> g_syncs;
// While this is empty, fsync records no entry content.
std::string g_watchedEntry;
bool g_failSync = false;

std::string readWhole(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<none>");
}
}  // namespace

// C linkage gives this function the plain symbol name, so calls from code linked into this program
// bind to it.
extern "C" int fsync(int fd) {
  char target[PATH_MAX] = {};
  // On Linux this link names the file behind the descriptor at this moment, so a sync made before
  // the rename shows the temporary name.
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  // readlink adds no terminating zero; the returned length sets the string's end, and a failure is
  // recorded as an empty name.
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  g_syncs.push_back({n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string(),
                     g_watchedEntry.empty() ? std::string() : readWhole(g_watchedEntry)});
  if (g_failSync) {
    errno = EIO;
    return -1;
  }
  using Fsync = int (*)(int);
  // RTLD_NEXT looks up the next fsync after this one in the search order. Calling fsync by name
  // here would recurse without end.
  static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

using namespace tarn::host;
using tarn::platform::ChannelError;
using tarn::platform::ChannelHub;
using tarn::platform::MethodChannel;
using tarn::test::runTask;

namespace {

struct Channels : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    HostChannelOptions o;
    // The space in the path makes the entry need a quoted Exec value.
    o.executable = QStringLiteral("/opt/Tarn Phone/bin/TarnPhone");
    // The folder is not created here, so enabling has to make it.
    o.autostartDir = dir.path() + QStringLiteral("/autostart");
    o.launchedAtLogin = true;
    o.showAbout = [this] { ++aboutShown; };
    registerHostChannels(hub, o);
  }
  QVariant call(const char* channel, const char* method, const QVariant& args = {}) {
    return runTask(hub.invoke(QString::fromLatin1(channel), QString::fromLatin1(method), args));
  }
  // An empty result means that nothing was thrown, so comparing it with an expected code fails the
  // test.
  QString errorCode(const char* channel, const char* method, const QVariant& args = {}) {
    try {
      call(channel, method, args);
    } catch (const ChannelError& e) {
      return e.code();
    }
    return {};
  }

  // Members are destroyed in reverse order, so the folder outlasts the hub.
  QTemporaryDir dir;
  ChannelHub hub;
  int aboutShown = 0;
};

}  // namespace

TEST_F(Channels, LaunchAtLoginWritesAndRemovesTheAutostartEntry) {
  const QString entry = dir.path() + QStringLiteral("/autostart/tarnphone.desktop");
  EXPECT_EQ(call(kLoginItemChannel, "launchAtStartupIsEnabled"), QVariant(false));
  // This answer comes from the launchedAtLogin option, not from the entry, which does not exist
  // yet.
  EXPECT_EQ(call(kLoginItemChannel, "launchedAtLogin"), QVariant(true));
  EXPECT_EQ(call(kLoginItemChannel, "launchAtStartupSetEnabled", QVariantMap{{"setEnabledValue", true}}),
            QVariant(true));
  QFile f(entry);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/Tarn Phone/bin/TarnPhone\" --autostart\n")))
      << text.toStdString();
  EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
  EXPECT_FALSE(QFileInfo::exists(entry + ".tmp"));
  EXPECT_EQ(call(kLoginItemChannel, "launchAtStartupIsEnabled"), QVariant(true));
  EXPECT_EQ(call(kLoginItemChannel, "launchAtStartupSetEnabled", QVariantMap{{"setEnabledValue", false}}),
            QVariant(false));
  EXPECT_FALSE(QFileInfo::exists(entry));
  // Turning it off again with no entry left is not an error and still answers false.
  EXPECT_EQ(call(kLoginItemChannel, "launchAtStartupSetEnabled", QVariantMap{{"setEnabledValue", false}}),
            QVariant(false));
}

TEST_F(Channels, TheEntryIsSyncedBeforeItReplacesTheOldOneAndASyncFailureKeepsTheOld) {
  const QString dirPath = dir.path() + QStringLiteral("/autostart");
  const QString entry = dirPath + QStringLiteral("/tarnphone.desktop");
  ASSERT_TRUE(QDir().mkpath(dirPath));
  const QByteArray old = "[Desktop Entry]\nType=Application\nName=Old\n";
  {
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old);
  }
  g_watchedEntry = entry.toStdString();
  g_syncs.clear();
  const LoginItem item(QStringLiteral("/usr/bin/TarnPhone"), dirPath);
  ASSERT_TRUE(item.setEnabled(true));
  // The new text was synced under its temporary name while the old entry was still in place.
  ASSERT_EQ(g_syncs.size(), 1u);
  // The /proc link holds the resolved path, so the expected folder is made canonical too; a
  // temporary folder behind a symlink would otherwise not match.
  EXPECT_EQ(QString::fromStdString(g_syncs[0].file), QFileInfo(dirPath).canonicalFilePath() + "/tarnphone.desktop.tmp");
  // Finding the old text at the moment of the sync shows that the replacement came later.
  EXPECT_EQ(g_syncs[0].entryThen, old.toStdString());
  EXPECT_EQ(readWhole(entry.toStdString()), item.entryText().toStdString());

  // A disk that cannot sync: the call fails, the entry is untouched and no temporary file stays.
  {
    // The successful call above replaced the entry, so the old text is put back before the failing
    // one.
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(old);
  }
  g_failSync = true;
  // EXPECT rather than ASSERT lets the test go on after a failure and reset the switch, which
  // would otherwise break syncs in later tests.
  EXPECT_FALSE(item.setEnabled(true));
  g_failSync = false;
  g_watchedEntry.clear();
  EXPECT_EQ(readWhole(entry.toStdString()), old.toStdString());
  EXPECT_FALSE(QFileInfo::exists(entry + ".tmp"));
}

TEST_F(Channels, LaunchAtLoginRefusesAnythingButABool) {
  // QVariant would convert the string "yes" to true, so this passes only if the type itself is
  // checked.
  EXPECT_EQ(errorCode(kLoginItemChannel, "launchAtStartupSetEnabled", QVariantMap{{"setEnabledValue", "yes"}}),
            "bad_args");
  EXPECT_EQ(errorCode(kLoginItemChannel, "launchAtStartupSetEnabled"), "bad_args");
  EXPECT_EQ(errorCode(kLoginItemChannel, "somethingElse"), "not_implemented");
  // The refused calls must not have written an entry.
  EXPECT_EQ(call(kLoginItemChannel, "launchAtStartupIsEnabled"), QVariant(false));
}

TEST(LoginItem, ExecQuotingFollowsTheDesktopEntryRules) {
  EXPECT_TRUE(LoginItem("/usr/bin/TarnPhone", "/tmp/x").entryText().contains("Exec=/usr/bin/TarnPhone --autostart\n"));
  // Inside quotes `"`, `$`, `` ` `` and `\` are escaped, then every `\` is doubled by the format.
  EXPECT_TRUE(LoginItem("/a/$b\"c", "/tmp/x").entryText().contains("Exec=\"/a/\\\\$b\\\\\"c\" --autostart\n"))
      << LoginItem("/a/$b\"c", "/tmp/x").entryText().toStdString();
}

TEST_F(Channels, AccessibilityAnswersItsDefaults) {
  EXPECT_EQ(call(kAccessibilityChannel, "reduceTransparency"), QVariant(false));
  EXPECT_EQ(call(kAccessibilityChannel, "nativeGlass"), QVariant(false));
}

TEST_F(Channels, DockAcceptsItsMethodsAndAboutShowsTheAboutPage) {
  // An invalid QVariant is an empty answer; a method the channel does not know would throw
  // instead.
  EXPECT_FALSE(call(kDockChannel, "setVisible", true).isValid());
  EXPECT_FALSE(call(kDockChannel, "about").isValid());
  EXPECT_EQ(aboutShown, 1);
}

TEST_F(Channels, ServicesThisHostLacks) {
  const QVariantMap caps = call(kOnDeviceAiChannel, "capabilities", QVariantMap{{"language", "en"}}).toMap();
  EXPECT_EQ(caps.value("status"), "unavailable");
  EXPECT_EQ(caps.value("summaries"), false);
  EXPECT_EQ(caps.value("replies"), false);
  EXPECT_EQ(caps.value("translate"), false);
  EXPECT_EQ(errorCode(kOnDeviceAiChannel, "generate", QVariantMap{{"instructions", "a"}, {"text", "b"}}),
            "unavailable");
  EXPECT_EQ(errorCode(kOnDeviceAiChannel, "translate", QVariantMap{{"text", "b"}}), "unavailable");
  // A known method without a service behind it gives "unavailable"; an unknown one gives
  // "not_implemented".
  EXPECT_EQ(errorCode(kOnDeviceAiChannel, "download"), "not_implemented");
  EXPECT_FALSE(call(kDesktopPushChannel, "token").isValid());
  // No handler at all: callers fall back to their defaults.
  EXPECT_EQ(errorCode("com.quorvane.velk/handoff", "advertise"), "not_implemented");
  EXPECT_EQ(errorCode("com.quorvane.velk/updater", "checkForUpdates"), "not_implemented");
  for (const char* channel :
       {"com.quorvane.velk/voip", "velk/notifications", "com.quorvane.velk/handoff", "velk/headset"})
    EXPECT_EQ(errorCode(channel, "start"), "not_implemented") << channel;
  // The token stream takes a listener and sends nothing on this build.
  int tokenEvents = 0;
  const auto listening = hub.listen(kDesktopPushTokensChannel, {[&](const QVariant&) { ++tokenEvents; }});
  tarn::test::spin();
  EXPECT_EQ(hub.listenerCount(kDesktopPushTokensChannel), 1);
  EXPECT_EQ(tokenEvents, 0);
  // The channel has no handler, so invokeOr returns its last argument, true, where a plain invoke
  // throws.
  EXPECT_EQ(runTask(MethodChannel("com.quorvane.velk/updater", hub).invokeOr("getAutomaticChecks", {}, true)),
            QVariant(true));
}
