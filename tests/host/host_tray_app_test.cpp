// The running program's tray: TarnPhone on a private session bus with a StatusNotifierWatcher
// stand-in registers its item, shows the menu App builds (signed out: the header, open, the app
// group and quit) over DBusMenu, and quits from the tray's "Quit TarnPhone". On a real X display
// (Xvfb) the window's close button hides it while the tray exists and quits without one, and a
// login start stays hidden with a tray.
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusVariant>

#include <gtest/gtest.h>

#include "tests/host/xvfb_display.h"
#include "tests/support/qt_test_support.h"

// Last: X11's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using tarn::test::waitUntil;

namespace {

class Watcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
 public:
  QStringList items;
  mutable int asked = 0;  // how often the item asked whether a host shows it
  bool hostRegistered() const {
    ++asked;
    return true;
  }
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

// A private session bus, optionally with a watcher stand-in, and the program's environment.
struct Desk {
  QProcess bus;
  QString address;
  Watcher watcher;
  QTemporaryDir home;
  bool start(bool withWatcher) {
    bus.start(QStringLiteral("dbus-daemon"),
              {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + QDir::tempPath()});
    if (!bus.waitForStarted(5000) || !waitUntil([&] { return bus.canReadLine(); }, std::chrono::seconds(5)))
      return false;
    address = QString::fromUtf8(bus.readLine().trimmed());
    if (!withWatcher) return true;
    QDBusConnection desktop = QDBusConnection::connectToBus(address, QStringLiteral("desktop"));
    desktop.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    return desktop.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
  }
  ~Desk() {
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    bus.kill();
    bus.waitForFinished(3000);
  }
  QProcessEnvironment env(const QString& display) const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DBUS_SESSION_BUS_ADDRESS", address);
    e.insert("HOME", home.path());
    e.insert("XDG_CONFIG_HOME", home.path() + "/config");
    e.insert("XDG_DATA_HOME", home.path() + "/data");
    e.insert("XDG_CACHE_HOME", home.path() + "/cache");
    e.insert("USER", QStringLiteral("tray-%1").arg(QCoreApplication::applicationPid()));
    if (display.isEmpty()) {
      e.insert("QT_QPA_PLATFORM", "offscreen");
      e.remove("DISPLAY");
    } else {
      e.insert("QT_QPA_PLATFORM", "xcb");
      e.insert("QT_QUICK_BACKEND", "software");
      e.insert("DISPLAY", display);
    }
    return e;
  }
};

bool viewable(Display* d, Window w);

// The program's main window on the display, by its title (the one shown, when one is).
Window findWindow(Display* d, Window from) {
  Window found = 0;
  char* name = nullptr;
  if (XFetchName(d, from, &name) && name) {
    const bool ours = QString::fromUtf8(name) == u"TarnPhone";
    XFree(name);
    if (ours) found = from;
  }
  if (found && viewable(d, found)) return found;
  Window root, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, from, &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i) {
    const Window w = findWindow(d, children[i]);
    if (w && (viewable(d, w) || !found)) found = w;
    if (found && viewable(d, found)) break;
  }
  if (children) XFree(children);
  return found;
}

bool viewable(Display* d, Window w) {
  XWindowAttributes a;
  return w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

void pressClose(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
}

}  // namespace

TEST(HostTrayApp, OnXTheCloseButtonHidesWithATrayAndQuitsWithoutAndALoginStartStaysHidden) {
  QProcess server;
  const QString display = tarn::test::startXvfb(server);
  if (display.isEmpty()) GTEST_SKIP() << "needs Xvfb";
  const std::shared_ptr<void> stopServer(nullptr, [&server](void*) {
    server.terminate();
    server.waitForFinished(3000);
  });
  Display* x = XOpenDisplay(display.toUtf8().constData());
  ASSERT_NE(x, nullptr);
  // Windows of a program that went are gone: asking about them is no failure here.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const std::shared_ptr<void> closeX(nullptr, [x](void*) { XCloseDisplay(x); });

  struct Case {
    const char* name;
    bool tray;
    QStringList args;
  };
  for (const Case& c : {Case{"with a tray", true, {}}, Case{"without a tray", false, {}},
                        Case{"a login start with a tray", true, {"--autostart"}}}) {
    SCOPED_TRACE(c.name);
    Desk desk;
    ASSERT_TRUE(desk.start(c.tray));
    QProcess host;
    host.setProcessEnvironment(desk.env(display));
    host.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    host.start(TARN_HOST_PATH, c.args);
    ASSERT_TRUE(host.waitForStarted(10000));
    const std::shared_ptr<void> stopHost(nullptr, [&host](void*) {
      if (host.state() == QProcess::NotRunning) return;
      host.kill();
      host.waitForFinished(3000);
    });
    Window w = 0;
    ASSERT_TRUE(waitUntil([&] { return (w = findWindow(x, DefaultRootWindow(x))) != 0; }, std::chrono::seconds(30)));
    QByteArray said;  // what the program says of its tray
    if (c.tray) {
      ASSERT_TRUE(waitUntil([&] { return desk.watcher.asked > 0; }, std::chrono::seconds(30)));
      // The program has read the answer once it says so.
      ASSERT_TRUE(waitUntil(
          [&] {
            said += host.readAllStandardError();
            return said.contains("[desktop] tray shown");
          },
          std::chrono::seconds(30)))
          << said.toStdString();
    }
    if (!c.args.isEmpty()) {
      // Hidden, and still hidden once the program's wait for a tray has ended (this loop keeps
      // serving the watcher meanwhile).
      ASSERT_TRUE(waitUntil([&] { return !viewable(x, w); }, std::chrono::seconds(10)));
      ASSERT_TRUE(waitUntil(
          [&] {
            said += host.readAllStandardError();
            return said.contains("[desktop] login start:");
          },
          std::chrono::seconds(30)))
          << said.toStdString();
      EXPECT_TRUE(said.contains("[desktop] login start: staying in the tray")) << said.toStdString();
      XSync(x, False);
      EXPECT_FALSE(viewable(x, w));
      EXPECT_EQ(host.state(), QProcess::Running);
      continue;
    }
    ASSERT_TRUE(waitUntil(
        [&] {
          w = findWindow(x, DefaultRootWindow(x));
          return viewable(x, w);
        },
        std::chrono::seconds(30)));
    pressClose(x, w);
    if (c.tray) {
      ASSERT_TRUE(waitUntil([&] { return !viewable(x, w); }, std::chrono::seconds(10)));
      EXPECT_FALSE(host.waitForFinished(1000)) << "closing the window quit the program";
    } else {
      EXPECT_TRUE(host.waitForFinished(15000));
    }
  }
}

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

// moc's output names Qt's own Bool, None and Status.
#undef Bool
#undef None
#undef Status
#include "host_tray_app_test.moc"
