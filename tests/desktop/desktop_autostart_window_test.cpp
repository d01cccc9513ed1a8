// Start at login in the whole app's window, through the host's own parts on this computer's
// files: the host's login item writes the XDG autostart entry in the autostart folder of the
// run's own XDG_CONFIG_HOME (the test folders give every run one), and the host's tray is a
// StatusNotifierItem on a private session bus with a watcher stand-in, its menu read and clicked
// over DBusMenu as a desktop does. The first sign-in writes the entry and the tray's "Open at
// login" shows checked; the tray turns it off and on; an entry removed by hand shows unchecked,
// in the tray and the settings' switch, once the app reads it again at its next start, which
// (the first sign-in's answer kept) writes nothing back.
// Screenshots: tarn-desktop-autostart-*.png.

// The host's library brings Qt Widgets, but this program's application is a QGuiApplication:
#include "app/platform/channels/channels.h"
#include "host/host_channels.h"
#include "host/tray.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/host/status_notifier_watcher.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusVariant>

using namespace std::chrono_literals;
using tarn::test::waitUntil;

namespace {

const tarn::host::TrayEntry* entryOf(const tarn::host::TrayEntry& root, const QString& key) {
  for (const tarn::host::TrayEntry& e : root.children) {
    if (e.key == key) return &e;
    if (const tarn::host::TrayEntry* inner = entryOf(e, key)) return inner;
  }
  return nullptr;
}

const tarn::test::Read* readOf(const tarn::test::Read& r, int id) {
  if (r.id == id) return &r;
  for (const tarn::test::Read& c : r.children)
    if (const tarn::test::Read* found = readOf(c, id)) return found;
  return nullptr;
}

class AutostartWindow : public tarn::test::SignInWindowTest {
 protected:
  static void SetUpTestSuite() {
    bus = new QProcess();
    bus->start(QStringLiteral("dbus-daemon"),
               {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + QDir::tempPath()});
    if (!bus->waitForStarted(5000) || !waitUntil([] { return bus->canReadLine(); }, 5s)) return;
    address = QString::fromUtf8(bus->readLine().trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  }
  static void TearDownTestSuite() {
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    bus->terminate();
    bus->waitForFinished(3000);
    delete bus;
  }
  static QDBusConnection desktop() { return QDBusConnection::connectToBus(address, QStringLiteral("desktop")); }
  static tarn::platform::ChannelHub& hub() { return tarn::platform::ChannelHub::instance(); }

  void SetUp() override {
    shotPrefix = QStringLiteral("desktop-autostart");
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"));
    ASSERT_FALSE(address.isEmpty()) << "no session bus";
    desktop().registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    ASSERT_TRUE(desktop().registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    // The host's channels and tray as TarnPhone makes them before App starts; the login item
    // finds the autostart folder as on any desktop, through $XDG_CONFIG_HOME.
    tarn::host::HostChannelOptions channels;
    channels.executable = QStringLiteral("/opt/Tarn Phone/bin/TarnPhone");
    tarn::host::registerHostChannels(hub(), channels);
    tray = std::make_unique<tarn::host::Tray>(nullptr, hub());
    ASSERT_TRUE(waitUntil([&] { return tray->isAvailable(); }));
  }
  void TearDown() override {
    SignInWindowTest::TearDown();
    tray.reset();
    hub().removeAllHandlers();
    desktop().unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    desktop().unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
  }

  static QString entryPath() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/tarnphone.desktop");
  }

  // An asynchronous call from the desktop's side, so this program's loop keeps serving the tray.
  QDBusMessage ask(const QString& method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(tray->serviceName(), QStringLiteral("/MenuBar"),
                                                    QStringLiteral("com.canonical.dbusmenu"), method);
    m.setArguments(args);
    QDBusPendingCall pending = desktop().asyncCall(m);
    EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }));
    return pending.reply();
  }
  // The check mark of the entry "autostart" as the desktop reads it (-1: not exported).
  int autostartMark() {
    const tarn::host::TrayEntry* e = entryOf(tray->root(), QStringLiteral("autostart"));
    if (!e) return -1;
    // The question runs the loop, where the app may send a new menu and the entry goes with it.
    const auto id = e->id;
    const QString label = e->label;
    const QDBusMessage reply = ask(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    if (reply.arguments().size() < 2) return -1;
    const tarn::test::Read layout = tarn::test::readLayout(reply.arguments().at(1).value<QDBusArgument>());
    const tarn::test::Read* read = readOf(layout, id);
    if (!read || read->props.value("label").toString() != label) return -1;
    return read->props.value("toggle-state", -1).toInt();
  }
  bool trayHas(const QString& key) { return entryOf(tray->root(), key) != nullptr; }
  // The desktop's click on the entry "autostart" (its id stays its own while App sends new menus).
  void clickAutostart() {
    const tarn::host::TrayEntry* e = entryOf(tray->root(), QStringLiteral("autostart"));
    ASSERT_NE(e, nullptr);
    const QDBusMessage reply =
        ask(QStringLiteral("Event"), {e->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }
  // The settings' start-at-login switch, in view.
  QQuickItem* autostartSwitch() {
    click("open-settings");
    EXPECT_TRUE(at("/settings")) << location().toStdString();
    if (!showsNow("settings-hub-open-caller-ids")) click("settings-advanced");
    QQuickItem* row = item("autostart-switch");
    if (!row) return nullptr;
    tarn::test::scrollIntoView(window, row);
    EXPECT_TRUE(settle());
    return row;
  }

  static inline QProcess* bus = nullptr;
  static inline QString address;
  tarn::test::FakeWatcher watcher;
  std::unique_ptr<tarn::host::Tray> tray;
};

}  // namespace

TEST_F(AutostartWindow, TheFirstSignInWritesTheEntryTheTrayTogglesItAndOneRemovedByHandShowsUncheckedAtTheNextStart) {
  const QString entry = entryPath();
  ASSERT_FALSE(QFileInfo::exists(entry));
  ASSERT_NO_FATAL_FAILURE(start());
  // Signed out, nothing asked yet: no entry, the mark off.
  ASSERT_TRUE(waitUntil([&] { return autostartMark() == 0; }, 15s)) << autostartMark();
  EXPECT_FALSE(QFileInfo::exists(entry));

  // The first sign-in: the entry on disk, starting this program hidden in the tray.
  tarn::auth::SignInScreenState& form = shell->signInState();
  form.setEmail(QStringLiteral("demo@example.com"));
  form.setPassword(QStringLiteral("demo"));
  ASSERT_TRUE(tarn::test::runTask(form.signIn()));
  ASSERT_TRUE(at("/home"));
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(entry); }, 15s));
  QFile file(entry);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  file.close();
  EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/Tarn Phone/bin/TarnPhone\" --autostart\n")))
      << text.toStdString();
  ASSERT_TRUE(waitUntil([&] { return autostartMark() == 1; }, 15s)) << autostartMark();

  // The tray turns it off (the entry goes) and on again (back, the same text).
  ASSERT_NO_FATAL_FAILURE(clickAutostart());
  ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(entry); }, 15s));
  ASSERT_TRUE(waitUntil([&] { return autostartMark() == 0; }, 15s)) << autostartMark();
  ASSERT_NO_FATAL_FAILURE(clickAutostart());
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(entry); }, 15s));
  ASSERT_TRUE(waitUntil([&] { return autostartMark() == 1; }, 15s)) << autostartMark();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), text);
  file.close();

  // Removed by hand (the desktop's own settings, a file manager): nothing has read it yet.
  ASSERT_TRUE(QFile::remove(entry));
  EXPECT_TRUE(waitUntil([&] { return autostartMark() == 1; })) << autostartMark();

  // The next start on the same computer and key store reads the folder again: unchecked, and
  // the answered first sign-in writes nothing back. What the first run still waits for ends
  // while it is whole.
  tarn::platform::endRequestsInFlight();
  engine = std::make_unique<QQmlApplicationEngine>();
  ASSERT_NO_FATAL_FAILURE(launch({}));
  ASSERT_TRUE(at("/home")) << location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return trayHas(QStringLiteral("new.call")); }, 15s));
  tarn::test::drainEvents();
  ASSERT_TRUE(waitUntil([&] { return autostartMark() == 0; }, 15s)) << autostartMark();
  EXPECT_FALSE(QFileInfo::exists(entry));
  QQuickItem* onOff = autostartSwitch();
  ASSERT_NE(onOff, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !onOff->property("value").toBool(); }));
  screenshots(QStringLiteral("removed-by-hand"));

  // The tray turns it on once more; the settings' switch follows what the folder holds.
  ASSERT_NO_FATAL_FAILURE(clickAutostart());
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(entry); }, 15s));
  ASSERT_TRUE(waitUntil([&] { return autostartMark() == 1; }, 15s)) << autostartMark();
  onOff = item("autostart-switch");
  ASSERT_NE(onOff, nullptr);
  ASSERT_TRUE(waitUntil([&] { return onOff->property("value").toBool(); }));
  screenshots(QStringLiteral("on-again"));
}
