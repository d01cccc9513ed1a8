// The host's tray as the desktop sees it: a StatusNotifierItem that registers with a
// StatusNotifierWatcher stand-in on a private session bus, its menu read over DBusMenu
// (GetLayout) as App gave it, a click (Event "clicked") going back to App with its key, the
// tool tip and badge, and close-to-hide only while a tray exists.
#include "host/tray.h"

#include "app/platform/channels/channels.h"
#include "tests/host/status_notifier_watcher.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusVariant>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <gtest/gtest.h>

using tarn::host::Tray;
using tarn::platform::ChannelHub;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

const QString kChannel = QStringLiteral("com.quorvane.velk/plugins/tray");

using tarn::test::Read;

QStringList labels(const Read& r) {
  QStringList out;
  for (const Read& c : r.children)
    out.append(c.props.value("type").toString() == u"separator" ? QStringLiteral("-")
                                                                : c.props.value("label").toString());
  return out;
}

struct TrayOnBus : ::testing::Test {
  static void SetUpTestSuite() {
    bus = new QProcess();
    bus->start(QStringLiteral("dbus-daemon"),
               {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + QDir::tempPath()});
    if (!bus->waitForStarted(5000) || !waitUntil([] { return bus->canReadLine(); }, std::chrono::seconds(5))) return;
    address = QString::fromUtf8(bus->readLine().trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  }
  static void TearDownTestSuite() {
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    bus->kill();
    bus->waitForFinished(3000);
    delete bus;
  }
  static QDBusConnection desktop() { return QDBusConnection::connectToBus(address, QStringLiteral("desktop")); }
  void offerWatcher() {
    desktop().registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    ASSERT_TRUE(desktop().registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
  }
  void withdrawWatcher() {
    desktop().unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    desktop().unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
  }
  // An asynchronous call from the desktop's side, so this program's loop keeps serving the tray.
  QDBusMessage ask(const QString& path, const QString& interface, const QString& method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(tray->serviceName(), path, interface, method);
    m.setArguments(args);
    QDBusPendingCall pending = desktop().asyncCall(m);
    EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }));
    return pending.reply();
  }
  Read layout() {
    const QDBusMessage reply = ask("/MenuBar", "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    if (reply.arguments().size() < 2) return {};
    return tarn::test::readLayout(reply.arguments().at(1).value<QDBusArgument>());
  }
  QVariant itemProperty(const char* name) {
    const QDBusMessage reply = ask("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                   {"org.kde.StatusNotifierItem", QString::fromLatin1(name)});
    return reply.arguments().value(0).value<QDBusVariant>().variant();
  }
  void click(int id) {
    ask("/MenuBar", "com.canonical.dbusmenu", "Event",
        {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
  }

  static inline QProcess* bus = nullptr;
  static inline QString address;
  tarn::test::FakeWatcher watcher;
  ChannelHub hub;
  QWindow window;
  std::unique_ptr<Tray> tray;
};

QVariantMap item(const QString& key, const QString& label, bool disabled = false) {
  return {{"type", "normal"}, {"key", key}, {"label", label}, {"disabled", disabled}};
}

}  // namespace

TEST_F(TrayOnBus, TheItemRegistersAndItsMenuIsAppsOwnAndAClickGoesBackWithItsKey) {
  offerWatcher();
  QList<bool> told;
  QStringList chosen;
  hub.setAppMethodHandler(kChannel, [&](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    if (method == u"onTrayMenuItemClick") chosen.append(args.toMap().value("key").toString());
    if (method == u"onTrayAvailable") told.append(args.toMap().value("available").toBool());
    co_return QVariant();
  });
  tray = std::make_unique<Tray>(&window, hub);
  ASSERT_TRUE(waitUntil([&] { return tray->isAvailable(); }));
  EXPECT_EQ(watcher.registered, QStringList{tray->serviceName()});
  ASSERT_TRUE(waitUntil([&] { return told == (QList<bool>{false, true}); }));
  EXPECT_TRUE(runTask(hub.invoke(kChannel, "isAvailable")).toBool());
  EXPECT_THROW(runTask(hub.invoke(kChannel, "popUpContextMenu")), tarn::platform::ChannelNotImplemented);

  // Before App's menu: the tray's own Show and Quit.
  EXPECT_EQ(labels(layout()), (QStringList{"Show TarnPhone", "-", "Quit"}));
  EXPECT_EQ(itemProperty("Menu").value<QDBusObjectPath>().path(), "/MenuBar");

  QVariantMap status = item("status.menu", "Status");
  status.insert("type", "submenu");
  QVariantMap away = item("status.set:away", "Away");
  away.insert("checked", true);
  status.insert("items", QVariantList{item("status.set:available", "Available"), away});
  const QVariantList items{item("status", "TarnPhone \u00b7 Ready", true),
                           QVariantMap{{"type", "separator"}},
                           status,
                           item("recent.call:+4144", "Dana_R & Co"),
                           item("odd", ""),
                           QVariantMap{{"type", "radio"}, {"key", "x"}, {"label", "Odd"}},
                           QVariantMap{{"type", "separator"}},
                           item("quit", "Quit TarnPhone")};
  EXPECT_TRUE(runTask(hub.invoke(kChannel, "setContextMenu", QVariantMap{{"items", items}})).toBool());
  const Read menu = layout();
  // The entry without a label and the one of an unknown type are left out; "_" is not a mnemonic.
  EXPECT_EQ(labels(menu),
            (QStringList{"TarnPhone \u00b7 Ready", "-", "Status", "Dana__R & Co", "-", "Quit TarnPhone"}));
  EXPECT_EQ(menu.children[0].props.value("enabled"), QVariant(false));
  const Read& sub = menu.children[2];
  EXPECT_EQ(sub.props.value("children-display").toString(), "submenu");
  EXPECT_EQ(labels(sub), (QStringList{"Available", "Away"}));
  EXPECT_EQ(sub.children[1].props.value("toggle-type").toString(), "checkmark");
  EXPECT_EQ(sub.children[1].props.value("toggle-state").toInt(), 1);
  EXPECT_FALSE(sub.children[0].props.contains("toggle-type"));

  click(sub.children[1].id);
  click(menu.children[3].id);
  click(menu.children[0].id);  // disabled: nothing
  ASSERT_TRUE(waitUntil([&] { return chosen.size() == 2; }));
  EXPECT_EQ(chosen, (QStringList{"status.set:away", "recent.call:+4144"}));

  // Newer hosts send events in groups; an id not in the menu comes back as an error.
  QDBusArgument events;
  events.beginArray(QMetaType::fromName("tarn::host::DBusMenuEvent").id());
  for (const int id : {menu.children[3].id, 9999}) {
    events.beginStructure();
    events << id << QStringLiteral("clicked") << QDBusVariant(QString()) << 0u;
    events.endStructure();
  }
  events.endArray();
  const QDBusMessage grouped = ask("/MenuBar", "com.canonical.dbusmenu", "EventGroup", {QVariant::fromValue(events)});
  EXPECT_EQ(qdbus_cast<QList<int>>(grouped.arguments().value(0)), QList<int>{9999});
  ASSERT_TRUE(waitUntil([&] { return chosen.size() == 3; }));
  const QDBusMessage showing =
      ask("/MenuBar", "com.canonical.dbusmenu", "AboutToShowGroup", {QVariant::fromValue(QList<int>{0, 4242})});
  ASSERT_EQ(showing.arguments().size(), 2) << showing.errorMessage().toStdString();
  EXPECT_EQ(qdbus_cast<QList<int>>(showing.arguments().value(1)), QList<int>{4242});

  // App's next menu puts an entry before the others and drops the recent call: a desktop's click
  // on an id read from the older layout chooses its own entry or nothing, never the one in its
  // place; the new entry has an id of its own.
  const QVariantList next{item("status", "TarnPhone \u00b7 Ready", true),
                          item("new.call", "New call"),
                          QVariantMap{{"type", "separator"}},
                          status,
                          QVariantMap{{"type", "separator"}},
                          item("quit", "Quit TarnPhone")};
  EXPECT_TRUE(runTask(hub.invoke(kChannel, "setContextMenu", QVariantMap{{"items", next}})).toBool());
  const Read after = layout();
  ASSERT_EQ(labels(after), (QStringList{"TarnPhone \u00b7 Ready", "New call", "-", "Status", "-", "Quit TarnPhone"}));
  EXPECT_EQ(after.children[3].id, sub.id);
  EXPECT_EQ(after.children[3].children[1].id, sub.children[1].id);
  for (const Read& r : menu.children) EXPECT_NE(after.children[1].id, r.id);
  const qsizetype before = chosen.size();
  click(menu.children[3].id);  // the recent call, gone
  click(menu.children[2].id);  // the status submenu: nothing to choose
  click(sub.children[0].id);   // "Available", where it was
  ASSERT_TRUE(waitUntil([&] { return chosen.size() > before; }));
  tarn::test::drainEvents();
  EXPECT_EQ(chosen.mid(before), QStringList{"status.set:available"});

  (void)runTask(hub.invoke(kChannel, "setToolTip", QVariantMap{{"text", "TarnPhone: ready for calls"}}));
  const QDBusArgument tip = itemProperty("ToolTip").value<QDBusArgument>();
  QString icon, title, text;
  tip.beginStructure();
  tip >> icon;
  tip.beginArray();
  while (!tip.atEnd()) {
    tip.beginStructure();
    int w, h;
    QByteArray bytes;
    tip >> w >> h >> bytes;
    tip.endStructure();
  }
  tip.endArray();
  tip >> title >> text;
  tip.endStructure();
  EXPECT_EQ(title, "TarnPhone: ready for calls");

  // The icon: a badge and a presence each change its pictures; an unknown presence is the plain icon.
  const auto pixels = [&] {
    QList<QByteArray> out;
    const QDBusArgument a = itemProperty("IconPixmap").value<QDBusArgument>();
    a.beginArray();
    while (!a.atEnd()) {
      a.beginStructure();
      int w, h;
      QByteArray bytes;
      a >> w >> h >> bytes;
      a.endStructure();
      out.append(bytes);
    }
    a.endArray();
    return out;
  };
  const QList<QByteArray> plain = pixels();
  ASSERT_FALSE(plain.isEmpty());
  QList<QList<QByteArray>> seen{plain};
  for (const QVariantMap& state :
       {QVariantMap{{"badge", 0}, {"presence", "away"}}, QVariantMap{{"badge", 0}, {"presence", "dnd"}},
        QVariantMap{{"badge", 2}, {"presence", "dnd"}}}) {
    (void)runTask(hub.invoke(kChannel, "setIconState", state));
    const QList<QByteArray> now = pixels();
    EXPECT_FALSE(seen.contains(now)) << state.value("presence").toString().toStdString();
    seen.append(now);
  }
  (void)runTask(hub.invoke(kChannel, "setIconState", QVariantMap{{"badge", 0}, {"presence", "purple"}}));
  EXPECT_EQ(pixels(), plain);

  // With a tray, closing the window only hides it.
  window.show();
  QCloseEvent close;
  QCoreApplication::sendEvent(&window, &close);
  EXPECT_FALSE(close.isAccepted());
  EXPECT_FALSE(window.isVisible());

  // A click on the icon brings it back.
  ask("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0});
  ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));

  // The channel goes with the tray: App's calls then take their defaults.
  tray.reset();
  EXPECT_FALSE(hub.hasMethodHandler(kChannel));
  withdrawWatcher();
}

TEST_F(TrayOnBus, WithoutAWatcherThereIsNoTrayAndClosingTheWindowCloses) {
  tray = std::make_unique<Tray>(&window, hub);
  EXPECT_FALSE(tray->isAvailable());
  EXPECT_FALSE(runTask(hub.invoke(kChannel, "setContextMenu", QVariantMap{{"items", QVariantList{item("quit", "Q")}}}))
                   .toBool());
  window.show();
  QCloseEvent close;
  QCoreApplication::sendEvent(&window, &close);
  EXPECT_TRUE(close.isAccepted());

  // A watcher that comes later takes the item.
  offerWatcher();
  ASSERT_TRUE(waitUntil([&] { return tray->isAvailable(); }));
  withdrawWatcher();
  ASSERT_TRUE(waitUntil([&] { return !tray->isAvailable(); }));
}
