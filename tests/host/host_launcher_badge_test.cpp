// The launcher's count on a private session bus: "setBadge" on "velk/notifications" sends the
// LauncherEntry Update signal with the count, 0 included (then hidden); a bad count is refused
// and sends nothing.
#include "host/launcher_badge.h"

#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <gtest/gtest.h>

using tarn::platform::ChannelError;
using tarn::platform::ChannelHub;

namespace {

// Keeps the argument list of each signal delivered to it, in order of arrival. The string-based
// SLOT() connection looks the slot up in the meta-object, hence Q_OBJECT here and the .moc include
// at the file's end.
class Listener : public QObject {
  Q_OBJECT
 public:
  QList<QVariantList> updates;
 public Q_SLOTS:
  void onUpdate(const QDBusMessage& m) { updates.append(m.arguments()); }
};

struct LauncherBadgeOnBus : ::testing::Test {
  static void SetUpTestSuite() {
    bus = new QProcess();
    // --nofork keeps the daemon as this process's own child, so terminate() reaches it;
    // --print-address puts the address on its standard output, read below.
    bus->start(QStringLiteral("dbus-daemon"),
               {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + QDir::tempPath()});
    ASSERT_TRUE(bus->waitForReadyRead(10000));
    address = QString::fromUtf8(bus->readLine().trimmed());
  }
  static void TearDownTestSuite() {
    // Qt keeps a named connection open until it is disconnected by name, even after the test's
    // QDBusConnection copies are gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
    bus->terminate();
    bus->waitForFinished();
    delete bus;
  }
  static inline QProcess* bus = nullptr;
  static inline QString address;
};

}  // namespace

TEST_F(LauncherBadgeOnBus, TheCountGoesOutAsALauncherEntryUpdate) {
  QDBusConnection app = QDBusConnection::connectToBus(address, QStringLiteral("app"));
  QDBusConnection dock = QDBusConnection::connectToBus(address, QStringLiteral("dock"));
  ASSERT_TRUE(app.isConnected());
  Listener listener;
  // The empty service and path match any sender and any object. The subscription must come before
  // the first setBadge, since a signal sent earlier is not delivered later.
  ASSERT_TRUE(dock.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                           QStringLiteral("Update"), &listener, SLOT(onUpdate(QDBusMessage))));
  ChannelHub hub;
  tarn::host::registerLauncherBadge(hub, app, QStringLiteral("application://tarnphone.desktop"));
  const auto setBadge = [&](QVariantMap args) {
    return tarn::test::runTask(hub.invoke(QStringLiteral("velk/notifications"), QStringLiteral("setBadge"), args));
  };

  setBadge({{QStringLiteral("count"), 4}});
  // The signal arrives through the event loop after the call. Waiting for it before the next call
  // fixes the order that the loop below indexes: 0 holds count 4, 1 holds count 0.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return listener.updates.size() == 1; }));
  setBadge({{QStringLiteral("count"), 0}});
  ASSERT_TRUE(tarn::test::waitUntil([&] { return listener.updates.size() == 2; }));
  for (const auto& [index, count] : {std::pair{0, 4}, std::pair{1, 0}}) {
    const QVariantList& update = listener.updates[index];
    ASSERT_EQ(update.size(), 2);
    EXPECT_EQ(update[0].toString().toStdString(), "application://tarnphone.desktop");
    // A D-Bus map inside a message arrives as a QDBusArgument, so it needs qdbus_cast to unpack
    // it.
    const QVariantMap props = qdbus_cast<QVariantMap>(update[1]);
    EXPECT_EQ(props.value(QStringLiteral("count")).toLongLong(), count);
    EXPECT_EQ(props.value(QStringLiteral("count-visible")).toBool(), count > 0);
  }

  // One case each for a missing count, a negative one and text that is no number.
  for (const QVariantMap& bad : {QVariantMap{}, QVariantMap{{QStringLiteral("count"), -1}},
                                 QVariantMap{{QStringLiteral("count"), QStringLiteral("many")}}})
    EXPECT_THROW(setBadge(bad), ChannelError);
  EXPECT_THROW(tarn::test::runTask(hub.invoke(QStringLiteral("velk/notifications"), QStringLiteral("show"), {})),
               ChannelError);
  // That nothing was sent can only be seen by giving a late signal time to arrive: the total must
  // still be the two from the good calls.
  tarn::test::drainEvents(std::chrono::milliseconds(200));
  EXPECT_EQ(listener.updates.size(), 2);
}

#include "host_launcher_badge_test.moc"
