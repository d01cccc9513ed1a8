// The desktop's do-not-disturb on a private session bus: a small notification service with the
// "Inhibited" property answers the channel's "state", each PropertiesChanged of it reaches App as
// an event, the mirrors' settings survive in their file, and a service without the property (or
// none) leaves the channel out. The service runs in its own thread, as a desktop's runs apart.
// On GNOME the mode is its notifications' banners turned off, read from GSettings (a keyfile
// backend and the schema compiled into the test's folder) and followed while another program
// (gsettings) changes it.
#include "host/device_dnd_channel.h"

#include "app/platform/channels/channels.h"
#include "app/platform/channels/device_dnd_bridge.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtDBus/QDBusAbstractAdaptor>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using tarn::platform::ChannelError;
using tarn::platform::ChannelHub;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// Puts a notification service, or GNOME's settings, beside the host's do-not-disturb channel and
// checks that its state answers and its change events agree. The service and the channel use
// separately named connections, "desk" and "app", so their messages cross a real bus. Tests write
// this flag while the service's thread reads it, hence the atomic. One bus daemon serves the whole
// bus suite, while each test has its own folder and builds the service it needs.
std::atomic<bool> inhibited{false};

// QtDBus exports the slots and the property under the interface named in the class info, and
// answers a property read by calling isInhibited.
class WithInhibited : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  Q_PROPERTY(bool Inhibited READ isInhibited)
 public:
  explicit WithInhibited(QObject* parent) : QDBusAbstractAdaptor(parent) {}
  bool isInhibited() const { return inhibited.load(); }
 public Q_SLOTS:
  QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

// Same interface and slot without the property, so a test can tell a service that lacks it from no
// service at all.
class WithoutInhibited : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  explicit WithoutInhibited(QObject* parent) : QDBusAbstractAdaptor(parent) {}
 public Q_SLOTS:
  QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

// The notification service on its own connection and thread.
class Desktop {
 public:
  Desktop(const QString& address, bool withProperty) {
    desk_ = QDBusConnection::connectToBus(address, QStringLiteral("desk"));
    // It has no parent because Qt refuses to move an object with a parent to another thread.
    service_ = new QObject();
    if (withProperty) {
      // An adaptor attaches itself to its parent, which then owns it; it must exist before
      // registerObject exports the adaptors.
      new WithInhibited(service_);
    } else {
      new WithoutInhibited(service_);
    }
    thread_.start();
    // The adaptor moves along as a child. With its own event loop the service can answer while the
    // test's thread is blocked waiting for the reply.
    service_->moveToThread(&thread_);
    desk_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), service_, QDBusConnection::ExportAdaptors);
    // The name is claimed last, so a caller that sees it finds the object already exported.
    desk_.registerService(QStringLiteral("org.freedesktop.Notifications"));
  }
  ~Desktop() {
    desk_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    desk_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    // The object is deleted in the thread it lives in. The blocking call needs that event loop, so
    // it has to come before quit.
    QMetaObject::invokeMethod(
        service_, [s = service_] { delete s; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    // Connections are kept by name, so closing this one lets the next Desktop open a new "desk".
    QDBusConnection::disconnectFromBus(QStringLiteral("desk"));
  }
  void set(bool on) {
    // The flag changes before the signal goes out, so a state read prompted by the signal sees the
    // new value.
    inhibited = on;
    // QtDBus does not send PropertiesChanged for an exported property by itself, so the signal is
    // built by hand.
    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed values and the names of properties sent without
    // a value, here none.
    changed << QStringLiteral("org.freedesktop.Notifications") << QVariantMap{{QStringLiteral("Inhibited"), on}}
            << QStringList();
    desk_.send(changed);
  }

 private:
  // QDBusConnection has no default constructor; this unconnected one holds the place until the
  // constructor assigns the real one.
  QDBusConnection desk_{QString()};
  QObject* service_ = nullptr;
  QThread thread_;
};

struct DeviceDndOnBus : ::testing::Test {
  static void SetUpTestSuite() {
    // Not GNOME, whatever the developer's session is: GNOME's setting is its own suite's.
    qunsetenv("XDG_CURRENT_DESKTOP");
    bus = new QProcess();
    // The daemon prints its address on standard output, which is read below. Without forking it
    // stays this process's child, so terminate reaches it.
    bus->start(QStringLiteral("dbus-daemon"),
               {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + QDir::tempPath()});
    ASSERT_TRUE(bus->waitForReadyRead(10000));
    address = QString::fromUtf8(bus->readLine().trimmed());
  }
  static void TearDownTestSuite() {
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    bus->terminate();
    bus->waitForFinished();
    delete bus;
  }
  // For a name already in use connectToBus returns the existing connection, so repeated calls
  // share one.
  QDBusConnection app() { return QDBusConnection::connectToBus(address, QStringLiteral("app")); }
  // The test does not create the config folder, so saving has to.
  QString storeFile() const { return folder.filePath(QStringLiteral("config/device_dnd.json")); }
  QVariant call(ChannelHub& hub, const QString& method, const QVariant& args = {}) {
    return runTask(hub.invoke(QString::fromLatin1(tarn::platform::kDeviceDndChannel), method, args));
  }

  static inline QProcess* bus = nullptr;
  static inline QString address;
  QTemporaryDir folder;
};

}  // namespace

TEST_F(DeviceDndOnBus, TheModeAndItsChangesComeFromTheNotificationService) {
  Desktop desktop(address, true);
  // The flag is shared by all tests in the program, so its starting value is set here.
  inhibited = true;
  ChannelHub hub;
  // Asked on a thread of its own, as the start asks it, the answer registers the channel.
  bool supported = false;
  // The capture runs app() on the test's thread, and only the query runs on the new one. Joining
  // before "supported" is read avoids a race.
  std::thread([&supported, bus = app()] { supported = tarn::host::notificationsHaveInhibited(bus); }).join();
  ASSERT_TRUE(supported);
  ASSERT_TRUE(tarn::host::registerDeviceDndChannel(hub, app(), storeFile(), supported));
  tarn::platform::DeviceDndBridge bridge(hub);
  EXPECT_TRUE(runTask(bridge.state()));

  QList<bool> heard;
  tarn::platform::Subscription listening = bridge.onChange([&](bool on) { heard.append(on); });
  desktop.set(false);
  // Comparing the whole list also catches a wrong or repeated event before the expected one.
  ASSERT_TRUE(waitUntil([&] { return heard == QList<bool>{false}; }));
  EXPECT_FALSE(runTask(bridge.state()));
  desktop.set(true);
  ASSERT_TRUE(waitUntil([&] { return heard == (QList<bool>{false, true}); }));
  EXPECT_TRUE(runTask(bridge.state()));
  hub.removeAllHandlers();
}

TEST_F(DeviceDndOnBus, TheMirrorsSettingsAreKeptInTheirFile) {
  Desktop desktop(address, true);
  const QVariantMap config{{"enabled", true}, {"statusId", "st-focus"}, {"restore", false}};
  const QVariantMap memo{{"appliedId", "st-focus"}, {"previousId", QVariant()}};
  {
    // The block ends this hub's life, so the values read through the second hub must come from the
    // file.
    ChannelHub hub;
    ASSERT_TRUE(tarn::host::registerDeviceDndChannel(hub, app(), storeFile()));
    for (const char* read : {"config", "memo", "assistantConfig", "assistantMemo"})
      EXPECT_FALSE(call(hub, QString::fromLatin1(read)).isValid()) << read;
    call(hub, QStringLiteral("saveConfig"), config);
    call(hub, QStringLiteral("saveMemo"), memo);
    call(hub, QStringLiteral("saveAssistantMemo"), QVariantMap{{"appliedMode", "dnd"}});
    // Saving an empty value clears the memo saved just before; the second hub must read it as
    // empty.
    call(hub, QStringLiteral("saveAssistantMemo"), QVariant());
    // A string is not a settings map. The config read back later shows that the refused call left
    // the saved one alone.
    EXPECT_THROW(call(hub, QStringLiteral("saveConfig"), QStringLiteral("on")), ChannelError);
    EXPECT_THROW(call(hub, QStringLiteral("saveEverything"), QVariantMap{}), ChannelError);
    hub.removeAllHandlers();
  }
  ChannelHub again;
  ASSERT_TRUE(tarn::host::registerDeviceDndChannel(again, app(), storeFile()));
  EXPECT_EQ(call(again, QStringLiteral("config")).toMap(), config);
  EXPECT_EQ(call(again, QStringLiteral("memo")).toMap().value("appliedId"), "st-focus");
  EXPECT_FALSE(call(again, QStringLiteral("assistantMemo")).isValid());
  again.removeAllHandlers();
}

TEST_F(DeviceDndOnBus, NoPropertyNoChannel) {
  for (const bool serviceRuns : {false, true}) {
    SCOPED_TRACE(serviceRuns ? "a service without the property" : "no service");
    // The optional starts the service only in the second round and ends it with that round.
    std::optional<Desktop> desktop;
    if (serviceRuns) desktop.emplace(address, false);
    ChannelHub hub;
    EXPECT_FALSE(tarn::host::notificationsHaveInhibited(app()));
    EXPECT_FALSE(tarn::host::registerDeviceDndChannel(hub, app(), storeFile()));
    EXPECT_FALSE(hub.hasMethodHandler(QString::fromLatin1(tarn::platform::kDeviceDndChannel)));
    EXPECT_EQ(tarn::platform::DeviceDndBridge::forHub(hub), nullptr);
  }
}

// GNOME's schema as gsettings-desktop-schemas has it (the key the mode reads).
constexpr const char* kNotificationsSchema = R"(<schemalist>
  <schema id="org.gnome.desktop.notifications" path="/org/gnome/desktop/notifications/">
    <key name="show-banners" type="b"><default>true</default></key>
  </schema>
</schemalist>
)";

struct GnomeDnd : ::testing::Test {
  void SetUp() override {
    QFile schema(schemas.filePath(QStringLiteral("org.gnome.desktop.notifications.gschema.xml")));
    ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
    schema.write(kNotificationsSchema);
    // Closing writes out the buffered text before the schema compiler reads the file.
    schema.close();
    ASSERT_EQ(QProcess::execute(QStringLiteral("glib-compile-schemas"), {schemas.path()}), 0);
    // GIO chooses its schemas and backend on first use, so these are set before the channel is
    // registered. The gsettings child process inherits them too.
    qputenv("GSETTINGS_SCHEMA_DIR", schemas.path().toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    // The variable is a colon-separated list, so GNOME has to be found as one of its entries.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  }
  // Another program changes the setting, as GNOME's quick settings do.
  void setBanners(bool shown) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("gsettings"),
                                {"set", "org.gnome.desktop.notifications", "show-banners", shown ? "true" : "false"}),
              0);
  }
  QTemporaryDir schemas;
  QTemporaryDir folder;
};

TEST_F(GnomeDnd, TheModeIsTheBannersTurnedOffAndFollowsTheirChanges) {
  // The schema's default is true, so a mode that reads as on must come from this stored value.
  setBanners(false);
  ChannelHub hub;
  // No notification service with the property: GNOME's setting answers.
  ASSERT_TRUE(tarn::host::registerDeviceDndChannel(hub, QDBusConnection(QString()),
                                                   folder.filePath(QStringLiteral("device_dnd.json")), false));
  tarn::platform::DeviceDndBridge bridge(hub);
  EXPECT_TRUE(runTask(bridge.state()));

  QList<bool> heard;
  tarn::platform::Subscription listening = bridge.onChange([&](bool on) { heard.append(on); });
  setBanners(true);
  // The mode is the inverse of the key: banners on is heard as false, banners off as true.
  ASSERT_TRUE(waitUntil([&] { return heard == QList<bool>{false}; }));
  EXPECT_FALSE(runTask(bridge.state()));
  setBanners(false);
  ASSERT_TRUE(waitUntil([&] { return heard == (QList<bool>{false, true}); }));
  EXPECT_TRUE(runTask(bridge.state()));
  hub.removeAllHandlers();

  // Not GNOME: its setting is not the desktop's mode.
  qputenv("XDG_CURRENT_DESKTOP", "KDE");
  // Only the desktop's name has changed; the banners are still off, so a channel here would mean
  // the name was ignored.
  ChannelHub other;
  EXPECT_FALSE(tarn::host::registerDeviceDndChannel(other, QDBusConnection(QString()),
                                                    folder.filePath(QStringLiteral("device_dnd.json")), false));
  EXPECT_FALSE(other.hasMethodHandler(QString::fromLatin1(tarn::platform::kDeviceDndChannel)));
}

#include "host_device_dnd_test.moc"
