// The host's headset channel over MPRIS on a private session bus: start offers the player,
// its play/pause, play and pause each send "button" "hook" to App, callActive shows a playing
// entry titled with the product name, stop withdraws the player.
#include "host/headset_channel.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusPendingReply>

#include <gtest/gtest.h>

#include "tests/support/qt_test_support.h"

using namespace tarn::host;
using tarn::platform::ChannelHub;
using tarn::test::runTask;

namespace {

struct Headset : ::testing::Test {
  static void SetUpTestSuite() {
    bus = new QProcess();
    // Its socket in the test's own temporary folder: the session default is the system's one.
    bus->start(QStringLiteral("dbus-daemon"),
               {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + QDir::tempPath()});
    if (!bus->waitForStarted(5000) ||
        !tarn::test::waitUntil([] { return bus->canReadLine(); }, std::chrono::seconds(5)))
      return;
    address = QString::fromUtf8(bus->readLine().trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  }
  static void TearDownTestSuite() {
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    bus->kill();
    bus->waitForFinished(3000);
    delete bus;
  }
  void SetUp() override {
    registerHeadsetChannel(hub, [] { return QStringLiteral("Velk Demo"); });
    hub.setAppMethodHandler(QString::fromLatin1(kHeadsetChannel),
                            [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                              received.append(method + u' ' + args.toString());
                              co_return QVariant();
                            });
  }
  QVariant call(const char* method, const QVariant& args = {}) {
    return runTask(hub.invoke(QString::fromLatin1(kHeadsetChannel), QString::fromLatin1(method), args));
  }
  // The desktop's side: another connection to the same bus, as a media-key daemon has.
  static QDBusConnection desktop() { return QDBusConnection::connectToBus(address, QStringLiteral("desktop")); }
  // Asynchronous, so this program's event loop keeps serving its own player meanwhile.
  static QDBusPendingCall ask(const QString& interface, const QString& method, const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kMprisService),
                                                    QStringLiteral("/org/mpris/MediaPlayer2"), interface, method);
    m.setArguments(args);
    return desktop().asyncCall(m);
  }
  static QVariant playerProperty(const char* name) {
    QDBusPendingCall pending = ask(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                   {QStringLiteral("org.mpris.MediaPlayer2.Player"), QString::fromLatin1(name)});
    if (!tarn::test::waitUntil([&] { return pending.isFinished(); })) return {};
    QDBusPendingReply<QDBusVariant> reply = pending;
    return reply.isValid() ? reply.value().variant() : QVariant();
  }

  static inline QProcess* bus = nullptr;
  static inline QString address;
  ChannelHub hub;
  QStringList received;
};

}  // namespace

TEST_F(Headset, MediaKeysSendTheHookButtonWhileStarted) {
  ASSERT_FALSE(address.isEmpty());
  EXPECT_EQ(call("start"), QVariant(true));
  EXPECT_TRUE(desktop().interface()->isServiceRegistered(QString::fromLatin1(kMprisService)));
  for (const char* command : {"PlayPause", "Play", "Pause"})
    ask(QStringLiteral("org.mpris.MediaPlayer2.Player"), QString::fromLatin1(command));
  EXPECT_TRUE(tarn::test::waitUntil([&] { return received.size() == 3; }));
  EXPECT_EQ(received, (QStringList{"button hook", "button hook", "button hook"}));

  EXPECT_FALSE(call("stop").isValid());
  EXPECT_TRUE(tarn::test::waitUntil(
      [] { return !desktop().interface()->isServiceRegistered(QString::fromLatin1(kMprisService)).value(); }));
}

TEST_F(Headset, ACallShowsAPlayingEntryTitledWithTheProductName) {
  ASSERT_FALSE(address.isEmpty());
  EXPECT_EQ(call("start"), QVariant(true));
  EXPECT_EQ(playerProperty("PlaybackStatus"), QVariant("Stopped"));
  call("callActive", true);
  EXPECT_EQ(playerProperty("PlaybackStatus"), QVariant("Playing"));
  const QVariantMap metadata = qdbus_cast<QVariantMap>(playerProperty("Metadata"));
  EXPECT_EQ(metadata.value("xesam:title"), QVariant("Velk Demo"));
  call("callActive", false);
  EXPECT_EQ(playerProperty("PlaybackStatus"), QVariant("Stopped"));
  EXPECT_EQ(call("start"), QVariant(true));  // a second start changes nothing
  call("stop");
  // Without App's handler a button is dropped, and other methods are not the channel's.
  hub.setAppMethodHandler(QString::fromLatin1(kHeadsetChannel), {});
  EXPECT_THROW(runTask(hub.invokeApp(QString::fromLatin1(kHeadsetChannel), "button", "hook")),
               tarn::platform::ChannelNotImplemented);
  EXPECT_THROW(call("mute"), tarn::platform::ChannelNotImplemented);
}
