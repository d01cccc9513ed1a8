// Global hot keys on a Wayland session through a small GlobalShortcuts portal of the test's own on
// a private session bus: registering binds every combination as its preferred trigger, the
// portal's Activated and Deactivated reach App as one press and one release, a shortcut of
// another session is not heard, a refusal is reported, and a released key is heard no more.
// The portal runs on a thread of its own, as a desktop's runs apart (the plugin asks it whether
// it is there with a blocking call).
#include "host/hot_keys.h"
#include "host/portal_hot_keys.h"

#include "app/platform/channels/channels.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

#include <gtest/gtest.h>

#include <memory>

using namespace tarn::host;
using tarn::platform::ChannelError;
using tarn::platform::ChannelHub;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

const QString kChannel = QString::fromLatin1(kHotKeysChannel);
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// org.freedesktop.portal.GlobalShortcuts as the portal's frontend answers it: each call's answer
// comes as its Request object's Response signal.
class ShortcutsPortal : public QDBusVirtualObject {
 public:
  explicit ShortcutsPortal(QString address) : address_(std::move(address)) {}

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& connection) override {
    QDBusConnection bus = connection;
    if (m.member() == u"Get") {
      bus.send(m.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
      return true;
    }
    if (m.member() == u"Close") {
      QMutexLocker lock(&mutex_);
      closed_.append(m.path());
      bus.send(m.createReply());
      return true;
    }
    const QVariantMap options = qdbus_cast<QVariantMap>(m.arguments().constLast());
    QString sender = m.service().mid(1);
    sender.replace(u'.', u'_');
    const QString request =
        QStringLiteral("%1/request/%2/%3").arg(kPath, sender, options.value(QStringLiteral("handle_token")).toString());
    uint response = 0;
    QVariantMap results;
    if (m.member() == u"CreateSession") {
      const QString session = QStringLiteral("%1/session/%2/%3")
                                  .arg(kPath, sender, options.value(QStringLiteral("session_handle_token")).toString());
      results.insert(QStringLiteral("session_handle"), session);
    } else if (m.member() == u"BindShortcuts") {
      QMutexLocker lock(&mutex_);
      session_ = qdbus_cast<QDBusObjectPath>(m.arguments().value(0)).path();
      bound_.clear();
      const QDBusArgument list = m.arguments().value(1).value<QDBusArgument>();
      list.beginArray();
      while (!list.atEnd()) {
        QString id;
        QVariantMap properties;
        list.beginStructure();
        list >> id >> properties;
        list.endStructure();
        bound_.insert(id, properties.value(QStringLiteral("preferred_trigger")).toString());
      }
      list.endArray();
      if (decline_) {
        response = 1;
        bound_.clear();
      }
    } else {
      return false;
    }
    bus.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QDBusMessage answer = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Response"));
    answer << response << results;
    bus.send(answer);
    return true;
  }

  bool begin() {
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("portal")));
    return bus_->isConnected() && bus_->registerVirtualObject(kPath, this, QDBusConnection::SubPath) &&
           bus_->registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
  }
  void end() {
    bus_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
  }
  // The user presses (or lets go of) a bound shortcut; `session` another session than the bound one.
  void shortcut(const QString& id, bool down, const QString& session = {}) {
    QMutexLocker lock(&mutex_);
    QDBusMessage m = QDBusMessage::createSignal(kPath, QString::fromLatin1(kGlobalShortcutsInterface),
                                                down ? QStringLiteral("Activated") : QStringLiteral("Deactivated"));
    m << QVariant::fromValue(QDBusObjectPath(session.isEmpty() ? session_ : session)) << id << qulonglong(1)
      << QVariantMap();
    // Sent from the portal's thread, in the order asked.
    QMetaObject::invokeMethod(
        this, [this, m] { bus_->send(m); }, Qt::QueuedConnection);
  }
  QMap<QString, QString> bound() {
    QMutexLocker lock(&mutex_);
    return bound_;
  }
  QStringList closed() {
    QMutexLocker lock(&mutex_);
    return closed_;
  }
  void decline(bool on) {
    QMutexLocker lock(&mutex_);
    decline_ = on;
  }

 private:
  QString address_;
  std::unique_ptr<QDBusConnection> bus_;
  QMutex mutex_;
  QString session_;
  QMap<QString, QString> bound_;
  QStringList closed_;
  bool decline_ = false;
};

struct HotKeysOnPortal : ::testing::Test {
  static void SetUpTestSuite() {
    bus = new QProcess();
    address = tarn::test::startPrivateSessionBus(*bus);
    ASSERT_FALSE(address.isEmpty());
    // The app's session bus is this one, on a Wayland session.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    qputenv("XDG_SESSION_TYPE", "wayland");
    portal = new ShortcutsPortal(address);
    thread = new QThread();
    thread->start();
    portal->moveToThread(thread);
    bool up = false;
    QMetaObject::invokeMethod(
        portal, [&up] { up = portal->begin(); }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(up);
  }
  static void TearDownTestSuite() {
    QMetaObject::invokeMethod(
        portal, [] { portal->end(); }, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete thread;
    delete portal;
    bus->terminate();
    bus->waitForFinished();
    delete bus;
  }
  void SetUp() override {
    portal->decline(false);
    hub.setMethodHandler(kChannel, hotKeysPlugin(hub));
    hub.setAppMethodHandler(kChannel, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
      if (method == u"onHotKey")
        heard.append(args.toMap().value("id").toString() + (args.toMap().value("down").toBool() ? " down" : " up"));
      co_return QVariant();
    });
  }
  void TearDown() override { hub.setMethodHandler(kChannel, {}); }
  QVariant call(const char* method, const QVariantMap& args = {}) {
    return runTask(hub.invoke(kChannel, QString::fromLatin1(method), args));
  }

  static inline QProcess* bus = nullptr;
  static inline QString address;
  static inline ShortcutsPortal* portal = nullptr;
  static inline QThread* thread = nullptr;
  ChannelHub hub;
  QStringList heard;
};

}  // namespace

TEST(PortalTrigger, CombinationsAreSpelledAsThePortalReadsThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"ctrl+shift+a", "CTRL+SHIFT+a"}, {"f8", "F8"}, {"ctrl+alt+t", "CTRL+ALT+t"}, {"super+space", "LOGO+space"}};
  for (const auto& [text, trigger] : cases) {
    const auto combo = parseHotKey(QString::fromLatin1(text));
    ASSERT_TRUE(combo) << text;
    EXPECT_EQ(portalTrigger(*combo), QString::fromLatin1(trigger)) << text;
  }
}

TEST_F(HotKeysOnPortal, BoundShortcutsAreHeardOncePerPressAndRelease) {
  EXPECT_EQ(call("register", {{"id", "answer"}, {"keys", "ctrl+shift+a"}}), QVariant(true));
  EXPECT_EQ(call("register", {{"id", "velk.ptt"}, {"keys", "f8"}}), QVariant(true));
  // The second registration binds the whole set in a new session and closes the first.
  EXPECT_EQ(portal->bound(), (QMap<QString, QString>{{"answer", "CTRL+SHIFT+a"}, {"velk.ptt", "F8"}}));
  ASSERT_TRUE(waitUntil([&] { return portal->closed().size() == 1; }));

  // The talk key held: the desktop's repeated Activated is one press (so the first is sent again
  // until the app's signal match is in place).
  ASSERT_TRUE(waitUntil([&] {
    portal->shortcut("velk.ptt", true);
    return !heard.isEmpty();
  }));
  portal->shortcut("velk.ptt", true);
  portal->shortcut("velk.ptt", false);
  portal->shortcut("answer", true);
  portal->shortcut("answer", false);
  ASSERT_TRUE(waitUntil([&] { return heard.size() == 4; })) << heard.join(", ").toStdString();
  EXPECT_EQ(heard, (QStringList{"velk.ptt down", "velk.ptt up", "answer down", "answer up"}));

  // The closed session's shortcut is not ours; then, unregistered, the talk key is heard no more
  // (the answer key's press that follows is the barrier).
  portal->shortcut("answer", true, portal->closed().constFirst());
  call("unregister", {{"id", "velk.ptt"}});
  EXPECT_EQ(portal->bound(), (QMap<QString, QString>{{"answer", "CTRL+SHIFT+a"}}));
  portal->shortcut("velk.ptt", true);
  portal->shortcut("answer", true);
  ASSERT_TRUE(waitUntil([&] { return heard.size() == 5; })) << heard.join(", ").toStdString();
  EXPECT_EQ(heard.last(), "answer down");

  // Letting go of everything while a key is held releases it.
  call("unregisterAll");
  ASSERT_TRUE(waitUntil([&] { return heard.size() == 6; })) << heard.join(", ").toStdString();
  EXPECT_EQ(heard.last(), "answer up");
}

TEST_F(HotKeysOnPortal, ADeclinedBindingIsReportedAndHeardNot) {
  portal->decline(true);
  try {
    call("register", {{"id", "answer"}, {"keys", "ctrl+shift+a"}});
    ADD_FAILURE() << "registered";
  } catch (const ChannelError& e) {
    EXPECT_EQ(e.code(), "taken");
    EXPECT_EQ(e.message(), "the desktop declined Ctrl+Shift+A");
  }
  portal->decline(false);
  EXPECT_EQ(call("register", {{"id", "velk.ptt"}, {"keys", "f8"}}), QVariant(true));
  // The refused key's press goes first each time, until the bound one is heard.
  ASSERT_TRUE(waitUntil([&] {
    portal->shortcut("answer", true);
    portal->shortcut("velk.ptt", true);
    return !heard.isEmpty();
  }));
  EXPECT_EQ(heard, QStringList{"velk.ptt down"});
  call("unregisterAll");
}
