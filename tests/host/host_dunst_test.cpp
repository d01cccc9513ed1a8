// The host's notices with buttons on a real notification server: dunst on a private session bus
// and an Xvfb display of the test's own. dunst's own control invokes a notice's default action
// and, through its context menu (whose chooser is a script that picks the "Take" entry), one of
// its buttons; each comes to App as a "notificationOpened" map, which the notification centre
// turns into the screening's route. dunst offers no inline reply: its notices get no reply field.
#include "host/plugins.h"

#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/notify/center/notification_center.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <gtest/gtest.h>

#include "tests/host/xvfb_display.h"
#include "tests/support/signed_in_account.h"

using namespace tarn::host;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

class Dunst : public tarn::test::SignedInServerTest {
 protected:
  static void SetUpTestSuite() {
    if (QStandardPaths::findExecutable("dunst").isEmpty()) return;
    xvfbProcess = new QProcess();
    busProcess = new QProcess();
    dunstProcess = new QProcess();
    dir = new QTemporaryDir();
    QProcess& xvfb = *xvfbProcess;
    QProcess& bus = *busProcess;
    QProcess& dunst = *dunstProcess;
    display = tarn::test::startXvfb(xvfb);
    if (display.isEmpty()) return;
    bus.start(QStringLiteral("dbus-daemon"),
              {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + QDir::tempPath()});
    if (!bus.waitForStarted(5000) || !waitUntil([&] { return bus.canReadLine(); }, std::chrono::seconds(5))) return;
    address = QString::fromUtf8(bus.readLine().trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    // The context menu's chooser: the entry of the button the test asks for.
    const QString chooser = dir->filePath("choose");
    QFile script(chooser);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\ngrep -m1 Take\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile config(dir->filePath("dunstrc"));
    config.open(QIODevice::WriteOnly);
    config.write("[global]\n  dmenu = " + chooser.toUtf8() + "\n  show_indicators = no\n");
    config.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    env.remove("WAYLAND_DISPLAY");
    dunst.setProcessEnvironment(env);
    dunst.start(QStringLiteral("dunst"), {"-config", dir->filePath("dunstrc")});
    dunst.waitForStarted(5000);
    ready = waitUntil(
        [] {
          return QDBusConnection::sessionBus()
              .interface()
              ->isServiceRegistered("org.freedesktop.Notifications")
              .value();
        },
        std::chrono::seconds(10));
  }
  static void TearDownTestSuite() {
    for (QProcess* p : {dunstProcess, busProcess, xvfbProcess}) {
      if (!p) continue;
      p->kill();
      p->waitForFinished(3000);
      delete p;
    }
    delete dir;
  }
  // dunst's own control, on the test's bus.
  bool dunstctl(const QStringList& args) {
    QProcess ctl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    env.insert("DISPLAY", display);
    ctl.setProcessEnvironment(env);
    ctl.start(QStringLiteral("dunstctl"), args);
    return ctl.waitForFinished(10000) && ctl.exitCode() == 0;
  }
  void show(const QString& tag) {
    runTask(hub.invoke(QString::fromLatin1(kPluginChannelPrefix) + "local_notifications", "show",
                       QVariantMap{{"tag", tag},
                                   {"title", "Dana is being screened"},
                                   {"body", "Asks about the invoice"},
                                   {"kind", "screening_live"},
                                   {"conversationId", kSession},
                                   {"actions", QVariantList{QVariantMap{{"id", "screening_take"}, {"label", "Take"}}}},
                                   {"replyLabel", "Tell the caller"}}));
  }
  int shownCount() {
    QProcess ctl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    ctl.setProcessEnvironment(env);
    ctl.start(QStringLiteral("dunstctl"), {"count", "displayed"});
    ctl.waitForFinished(10000);
    return ctl.readAllStandardOutput().trimmed().toInt();
  }

  static inline QProcess* xvfbProcess = nullptr;
  static inline QProcess* busProcess = nullptr;
  static inline QProcess* dunstProcess = nullptr;
  static inline QString display, address;
  static inline QTemporaryDir* dir = nullptr;
  static inline bool ready = false;
  const QString kSession = QStringLiteral("0b9a6c2e-1f3d-4c5b-8a7e-9d0c1b2a3f4e");
  tarn::platform::ChannelHub hub;
  PluginContext context;
};

}  // namespace

TEST_F(Dunst, ADefaultActionAndAButtonOpenTheirRoutes) {
  if (!ready) GTEST_SKIP() << "dunst, Xvfb or dbus-daemon is missing";
  context.mainWindow = [] { return nullptr; };
  context.trayAvailable = [] { return false; };
  registerPlugins(hub, context);
  QStringList routes, kinds;
  const tarn::platform::EventChannel events(QStringLiteral("velk/notifications/events"), hub);
  const tarn::platform::Subscription heard =
      events.listen({[&](const QVariant& e) { kinds.append(e.toMap().value("kind").toString()); }});
  auto source = std::make_shared<tarn::notify::HostNotificationSource>(hub);
  tarn::notify::NotificationCenter center(
      container, source, {[&](const QString& l) { routes.append(l); }, [](const QString&, const QString&) {}});
  container.readNotifier(tarn::auth::authStateProvider)
      .setState(tarn::auth::AuthSignedIn{"demo@example.com", false, false});

  show("screening:1");
  ASSERT_TRUE(waitUntil([&] { return shownCount() == 1; }));
  // The default action: the live screening.
  ASSERT_TRUE(dunstctl({"action", "0"}));
  ASSERT_TRUE(waitUntil([&] { return !routes.isEmpty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(routes, QStringList{"/assistant/live/" + kSession});
  EXPECT_EQ(kinds, QStringList{"screening_live"});

  // A button through dunst's context menu: the take opens the live view, then sends the command.
  routes.clear();
  show("screening:2");
  ASSERT_TRUE(waitUntil([&] { return shownCount() >= 1; }));
  ASSERT_TRUE(dunstctl({"context"}));
  ASSERT_TRUE(waitUntil([&] { return !routes.isEmpty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(routes.first(), "/assistant/live/" + kSession);
  EXPECT_EQ(kinds, (QStringList{"screening_live", "screening_take"}));
}
