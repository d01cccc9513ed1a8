// The desktop shell's notices through the host's notifications part to a notification server on
// a private session bus: the desk assistant's call announced when it starts talking and again
// (in the first one's place) when it ends, its outcome looked up under "app.deskassist."; none
// while the window is in front; a click brings the window and opens the assistant's live
// conversation while it talks to that caller, else the screened call's page (signed out, the
// window only); a failing notice is only logged. The tray's call group holds the assistant's
// talking section while no phone call is there.
#include "app/ai/assistant/assistant_tray.h"
#include "app/ai/public/desk_assist.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/platform/async/detach.h"
#include "app/platform/channels/channels.h"
#include "app/registry/host_providers.h"
#include "host/plugins.h"
#include "tests/core/accounts/private_session.h"
#include "tests/desktop/tray_items.h"
#include "tests/host/notification_server.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using test::FakeNotifications;
using test::runTask;
using test::waitUntil;

namespace {

const QString kTray = QString::fromLatin1(desktop::kTrayChannel);
const QString kNotices = QString::fromLatin1(desktop::kNotificationsChannel);
const QString kFirst = QStringLiteral("3f2b8c1e-5a4d-4e6f-9b7a-1c2d3e4f5a6b");
const QString kSecond = QStringLiteral("7d9e0f1a-2b3c-4d5e-8f6a-7b8c9d0e1f2a");

struct DesktopNotices : ::testing::Test {
  // One private session bus for the program, before anything opens the session bus.
  static void SetUpTestSuite() {
    bus = new test::PrivateSession();
    busError = bus->start(test::PrivateSession::Mode::bareBus);
    if (!busError.isEmpty()) return;
    QDBusConnection services =
        QDBusConnection::connectToBus(QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("fakes"));
    services.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server, QDBusConnection::ExportAllSlots);
    services.registerService(QStringLiteral("org.freedesktop.Notifications"));
  }
  static void TearDownTestSuite() {
    QDBusConnection::disconnectFromBus(QStringLiteral("fakes"));
    delete bus;
  }

  void SetUp() override {
    ASSERT_TRUE(busError.isEmpty()) << busError.toStdString();
    server.shown.clear();
    server.closed.clear();
    hub.setMethodHandler(kNotices, host::localNotificationsPlugin(&hub));
    hub.setMethodHandler(kTray, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
      if (method == u"setContextMenu") menus.append(args.toMap().value("items").toList());
      co_return true;
    });
    session.signIn();
    tray = session.container->read(ai::assistantTrayProvider);
    desktop::DesktopShell::Hooks hooks;
    hooks.showWindow = [this] { shownWindow++; };
    hooks.open = [this](const QString& route) { opened.append(route); };
    hooks.windowInFront = [this] { return inFront; };
    shell = std::make_unique<desktop::DesktopShell>(*session.container, hub, desktop::TrayCatalogue{}, hooks);
  }
  void TearDown() override { hub.removeAllHandlers(); }

  ai::DeskAssistController& desk() { return session.container->readNotifier(ai::deskAssistProvider); }
  void event(const QString& type, const QString& id, QJsonObject data = {}) {
    data.insert("session_id", id);
    desk().onEvent(type, data);
  }
  // The entries of the last menu between the header's group and the work group.
  QStringList callGroup() {
    const QStringList keys = test::trayKeysOf(menus.last());
    const qsizetype from = keys.indexOf("-") + 1;
    return keys.mid(from, keys.indexOf("new.call") - from - 1);
  }

  static inline test::PrivateSession* bus = nullptr;
  static inline QString busError;
  static inline FakeNotifications server;
  test::SignedInSession session{{shell::isDesktopProvider.overrideWithValue(true)}};
  platform::ChannelHub hub;
  std::shared_ptr<ai::AssistantTray> tray;
  std::unique_ptr<desktop::DesktopShell> shell;
  QList<QVariantList> menus;
  bool inFront = false;
  int shownWindow = 0;
  QStringList opened;  // the routes the notices' clicks opened
};

}  // namespace

TEST_F(DesktopNotices, TheDeskAssistantsCallIsAnnouncedWhenItStartsAndWhenItEnds) {
  event("screening.answered", kFirst, {{"peer", "+441632960001"}});
  ASSERT_TRUE(waitUntil([&] { return server.shown.size() == 1; }));
  EXPECT_EQ(server.shown[0].summary, "Assistant is talking to +441632960001");
  EXPECT_EQ(server.shown[0].body, "");
  EXPECT_EQ(server.shown[0].actions, (QStringList{"default", "Open"}));
  // Talking: the section stands where a call would.
  ASSERT_TRUE(waitUntil([&] { return !menus.isEmpty() && callGroup().contains("assist.status"); }));
  EXPECT_EQ(callGroup(), (QStringList{"assist.status", "assist.take", "assist.voicemail", "assist.block"}));
  // Its click, while the assistant talks: the window and the live conversation.
  FakeNotifications::emitSignal(QStringLiteral("fakes"), "ActionInvoked", {41u, QStringLiteral("default")});
  ASSERT_TRUE(waitUntil([&] { return shownWindow == 1; }));
  EXPECT_EQ(opened, QStringList{"/assistant/live/" + kFirst});

  // The same call going on: no second notice; its end takes the first one's place.
  event("screening.insight", kFirst, {{"caller_name", "Ann Parcel"}, {"seq", 2}});
  event("screening.state", kFirst, {{"state", "thinking"}, {"seq", 3}});
  event("screening.ended", kFirst, {{"action", "escalate_push"}, {"seq", 4}});
  ASSERT_TRUE(waitUntil([&] { return server.shown.size() == 2; }));
  EXPECT_EQ(server.shown[1].summary, "Ann Parcel: app.deskassist.action_escalate_push");
  EXPECT_EQ(server.shown[1].replaces, 41u);
  ASSERT_TRUE(waitUntil([&] { return !callGroup().contains("assist.status"); }));

  // The ended notice's click: the window and the screened call's page.
  FakeNotifications::emitSignal(QStringLiteral("fakes"), "ActionInvoked", {41u, QStringLiteral("default")});
  ASSERT_TRUE(waitUntil([&] { return shownWindow == 2; }));
  EXPECT_EQ(opened.value(1), "/assistant/screened/" + kFirst);

  // A call first seen ended: only the ended notice, with the unknown caller and any other outcome.
  event("screening.ended", kSecond, {{"action", "teleport"}});
  ASSERT_TRUE(waitUntil([&] { return server.shown.size() == 3; }));
  EXPECT_EQ(server.shown[2].summary, "Unknown caller: app.deskassist.action_other");
  EXPECT_EQ(server.shown[2].replaces, 0u);

  // The first call's notice clicked once another call came: what came of the first call.
  FakeNotifications::emitSignal(QStringLiteral("fakes"), "ActionInvoked", {41u, QStringLiteral("default")});
  ASSERT_TRUE(waitUntil([&] { return shownWindow == 3; }));
  EXPECT_EQ(opened.value(2), "/assistant/screened/" + kFirst);
  // Signed out since: the window only.
  session.signOut();
  FakeNotifications::emitSignal(QStringLiteral("fakes"), "ActionInvoked", {43u, QStringLiteral("default")});
  ASSERT_TRUE(waitUntil([&] { return shownWindow == 4; }));
  EXPECT_EQ(opened.size(), 3);
}

TEST_F(DesktopNotices, NoneWhileTheWindowIsInFront) {
  inFront = true;
  event("screening.answered", kFirst, {{"peer", "+441632960001"}});
  ASSERT_TRUE(waitUntil([&] { return !menus.isEmpty() && callGroup().contains("assist.status"); }));
  event("screening.ended", kFirst, {{"action", "taken"}, {"seq", 2}});
  ASSERT_TRUE(waitUntil([&] { return !callGroup().contains("assist.status"); }));
  // Behind other windows again: the next call is announced, the earlier one is not.
  inFront = false;
  event("screening.answered", kSecond, {{"peer", "+441632960002"}});
  ASSERT_TRUE(waitUntil([&] { return server.shown.size() == 1; }));
  EXPECT_EQ(server.shown[0].summary, "Assistant is talking to +441632960002");
}

TEST_F(DesktopNotices, AFailingNoticeIsLoggedAndDroppedWithoutTheCallersName) {
  static QStringList logged;
  logged.clear();
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    if (m.startsWith("[desktop]")) logged.append(m);
  });
  QStringList unhandled;
  const platform::UnhandledErrorHook hook =
      platform::setUnhandledErrorHook([&](std::exception_ptr, const QString& context) { unhandled.append(context); });
  int asked = 0;
  hub.setMethodHandler(kNotices, [&](const QString&, const QVariant&) -> QCoro::Task<QVariant> {
    ++asked;
    throw platform::ChannelError("unavailable", "no notification server");
    co_return QVariant();
  });
  event("screening.answered", kFirst, {{"peer", "+441632960001"}});
  const bool seen = waitUntil([&] { return !logged.isEmpty(); });
  qInstallMessageHandler(previous);
  platform::setUnhandledErrorHook(hook);
  ASSERT_TRUE(seen);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].startsWith("[desktop] notification failed: ")) << logged[0].toStdString();
  EXPECT_TRUE(logged[0].contains("no notification server")) << logged[0].toStdString();
  EXPECT_FALSE(logged[0].contains("+441632960001"));
  EXPECT_TRUE(unhandled.isEmpty()) << unhandled.join(", ").toStdString();
}
