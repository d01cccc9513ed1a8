// The running program's tray: TarnPhone on a private session bus with a StatusNotifierWatcher
// stand-in registers its item, shows the menu App builds (signed out: the header, open, the app
// group and quit) over DBusMenu, and quits from the tray's "Quit TarnPhone".
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusVariant>

#include <gtest/gtest.h>

#include "tests/support/qt_test_support.h"

using tarn::test::waitUntil;

namespace {

class Watcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
 public:
  QStringList items;
  bool hostRegistered() const { return true; }
 public slots:
  void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    // A name the item gives is its own bus name when it is not a well-known one.
    items.append(service.isEmpty() ? message.service() : service);
  }
};

struct Entry {
  int id = 0;
  QString label;
  bool separator = false;
};

QList<Entry> topEntries(const QDBusArgument& arg) {
  QList<Entry> out;
  int rootId;
  QVariantMap rootProps;
  arg.beginStructure();
  arg >> rootId >> rootProps;
  arg.beginArray();
  while (!arg.atEnd()) {
    QDBusVariant child;
    arg >> child;
    const QDBusArgument c = child.variant().value<QDBusArgument>();
    Entry e;
    QVariantMap props;
    c.beginStructure();
    c >> e.id >> props;
    c.endStructure();
    e.label = props.value("label").toString();
    e.separator = props.value("type").toString() == u"separator";
    out.append(e);
  }
  arg.endArray();
  arg.endStructure();
  return out;
}

}  // namespace

TEST(HostTrayApp, TheProgramsTrayShowsAppsMenuAndQuitsFromIt) {
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"),
            {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + QDir::tempPath()});
  ASSERT_TRUE(bus.waitForStarted(5000));
  ASSERT_TRUE(waitUntil([&] { return bus.canReadLine(); }, std::chrono::seconds(5)));
  const QString address = QString::fromUtf8(bus.readLine().trimmed());
  const std::shared_ptr<void> stopBus(nullptr, [&bus](void*) {
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    bus.kill();
    bus.waitForFinished(3000);
  });
  QDBusConnection desktop = QDBusConnection::connectToBus(address, QStringLiteral("desktop"));
  Watcher watcher;
  desktop.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
  ASSERT_TRUE(desktop.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("DBUS_SESSION_BUS_ADDRESS", address);
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.path() + "/config");
  env.insert("XDG_DATA_HOME", home.path() + "/data");
  env.insert("XDG_CACHE_HOME", home.path() + "/cache");
  env.insert("USER", QStringLiteral("tray-%1").arg(QCoreApplication::applicationPid()));
  env.remove("DISPLAY");
  QProcess host;
  host.setProcessEnvironment(env);
  host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  host.start(TARN_HOST_PATH, {});
  ASSERT_TRUE(host.waitForStarted(10000));
  const std::shared_ptr<void> stopHost(nullptr, [&host](void*) {
    if (host.state() == QProcess::NotRunning) return;
    host.kill();
    host.waitForFinished(3000);
  });
  ASSERT_TRUE(waitUntil([&] { return !watcher.items.isEmpty(); }, std::chrono::seconds(30)));

  const auto ask = [&](const QString& method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(watcher.items.first(), QStringLiteral("/MenuBar"),
                                                    QStringLiteral("com.canonical.dbusmenu"), method);
    m.setArguments(args);
    QDBusPendingCall pending = desktop.asyncCall(m, 5000);
    EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }));
    return pending.reply();
  };
  QList<Entry> menu;
  QStringList labels;
  // App's menu replaces the tray's own once App learns the tray is there.
  ASSERT_TRUE(waitUntil(
      [&] {
        const QDBusMessage reply = ask(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (reply.arguments().size() < 2) return false;
        menu = topEntries(reply.arguments().at(1).value<QDBusArgument>());
        labels.clear();
        for (const Entry& e : menu) labels.append(e.separator ? QStringLiteral("-") : e.label);
        return labels.contains(QStringLiteral("Quit TarnPhone"));
      },
      std::chrono::seconds(30)))
      << labels.join(", ").toStdString();
  ASSERT_GE(labels.size(), 5);
  EXPECT_EQ(labels.mid(1), (QStringList{"-", "Open TarnPhone", "-", labels[4], "Check for Updates\u2026",
                                        "About TarnPhone", "Open at login", "-", "Quit TarnPhone"}));
  EXPECT_TRUE(labels[0].startsWith(QStringLiteral("TarnPhone \u00b7 "))) << labels[0].toStdString();
  EXPECT_TRUE(labels[4].startsWith(QStringLiteral("Version "))) << labels[4].toStdString();

  // Quit from the tray: the program ends by itself.
  ask(QStringLiteral("Event"), {menu.last().id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
  EXPECT_TRUE(host.waitForFinished(15000));
  EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
}

#include "host_tray_app_test.moc"
