#pragma once
// A private Wayland desktop for the screen-share tests, and the call fixture around it: a
// session bus and PipeWire with WirePlumber, and then either the real portal (xdg-desktop-portal
// with its wlroots backend on a headless sway, whose chooser answers without a person: it names
// the one output, or cancels while the test asks it to) or a small portal of the test's own
// handing out, as a real one does, a PipeWire node of each cast's own fed by videotestsrc. The app's session bus is
// connected once per process, so each desktop has a test program of its own.
#include "tests/call/video/video_call_on_kamailio.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusUnixFileDescriptor>
#include <QtDBus/QDBusVirtualObject>
#include <QtTest/QSignalSpy>

#include <gst/gst.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace tarn::call::test {

inline const QString kOutput = QStringLiteral("HEADLESS-1");

// The private desktop, gone with the suite. `missing` names a binary that is not installed;
// `error` why the desktop did not come up.
class PortalDesktop {
 public:
  // realPortal: sway, xdg-desktop-portal and its wlroots backend; else only the bus and PipeWire.
  explicit PortalDesktop(bool realPortal) : realPortal_(realPortal) {
    for (const char* tool : {"dbus-daemon", "sway", "pipewire", "wireplumber", "pw-dump", "setpriv"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
        missing = QString::fromLatin1(tool);
        return;
      }
    for (const char* tool : {"/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-wlr",
                             "/usr/libexec/xdg-permission-store"})
      if (!QFileInfo(QString::fromLatin1(tool)).isExecutable()) {
        missing = QString::fromLatin1(tool);
        return;
      }
    gst_init(nullptr, nullptr);
    if (GstElementFactory* f = gst_element_factory_find("pipewiresrc"))
      gst_object_unref(f);
    else {
      missing = QStringLiteral("GStreamer's pipewiresrc (gstreamer1.0-pipewire)");
      return;
    }
    error = start();
  }
  ~PortalDesktop() {
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
      (*it)->terminate();
      if (!(*it)->waitForFinished(3000)) (*it)->kill();
      (*it)->waitForFinished(1000);
    }
  }

  // The chooser cancels (as a person closing the prompt would) while this is on.
  void cancelPrompts(bool on) {
    QFile flag(dir_.filePath(QStringLiteral("cancel")));
    if (on)
      flag.open(QIODevice::WriteOnly);
    else
      flag.remove();
  }
  QString logs() const {
    QString all;
    for (const char* name : {"bus", "sway", "pipewire", "wireplumber", "xdpw", "permissions", "portal"}) {
      QFile f(dir_.filePath(QString::fromLatin1(name) + QStringLiteral(".log")));
      if (f.open(QIODevice::ReadOnly))
        all += QStringLiteral("== %1\n").arg(QLatin1String(name)) + QString::fromUtf8(f.readAll().right(1500));
    }
    return all;
  }

  QString missing;
  QString error;
  // The id of PipeWire's first object whose property `key` is `value`, or -1.
  static int pipeWireObject(const QProcessEnvironment& env, const char* key, const char* value) {
    QProcess dump;
    dump.setProcessEnvironment(env);
    dump.start(QStringLiteral("pw-dump"), {});
    if (!dump.waitForFinished(10000)) return -1;
    for (const QJsonValue& o : QJsonDocument::fromJson(dump.readAllStandardOutput()).array()) {
      const QJsonObject props = o[QStringLiteral("info")][QStringLiteral("props")].toObject();
      if (props.value(QLatin1String(key)).toString() == QLatin1String(value)) return o[QStringLiteral("id")].toInt();
    }
    return -1;
  }
  QString runtime() const { return dir_.path(); }
  QString busAddress() const { return QStringLiteral("unix:path=") + dir_.path() + QStringLiteral("/bus"); }
  QProcessEnvironment environment() const { return env_; }

 private:
  QProcess& run(const QString& name, const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->setStandardOutputFile(dir_.filePath(name + QStringLiteral(".log")));
    p->start(program, args);
    processes_.push_back(std::move(p));
    return *processes_.back();
  }
  bool onBus(QDBusConnection& bus, const QString& name) {
    return waitUntil([&] { return bus.interface() && bus.interface()->isServiceRegistered(name).value(); }, 15s);
  }

  QString start() {
    if (!dir_.isValid()) return QStringLiteral("no runtime folder");
    const QString runtime = dir_.path();
    // The compositor refuses to run as root: it gets a folder of its own and runs as nobody.
    const bool root = geteuid() == 0;
    const QString swayDir = runtime + QStringLiteral("/sway");
    QDir().mkpath(swayDir);
    QDir().mkpath(runtime + QStringLiteral("/config/xdg-desktop-portal-wlr"));
    ::chmod(runtime.toLocal8Bit().constData(), root ? 0711 : 0700);
    ::chmod(swayDir.toLocal8Bit().constData(), 0700);
    QFile sway(swayDir + QStringLiteral("/config"));
    if (!sway.open(QIODevice::WriteOnly)) return QStringLiteral("no sway config");
    sway.write("output " + kOutput.toLatin1() + " resolution 640x480\n");
    sway.close();
    if (root) {
      if (::chown(swayDir.toLocal8Bit().constData(), 65534, 65534) != 0 ||
          ::chown(sway.fileName().toLocal8Bit().constData(), 65534, 65534) != 0)
        return QStringLiteral("the compositor's folder cannot be handed to nobody");
    }
    const QString chooser = runtime + QStringLiteral("/chooser");
    QFile script(chooser);
    if (!script.open(QIODevice::WriteOnly)) return QStringLiteral("no chooser");
    script.write(
        QStringLiteral("#!/bin/sh\n[ -e '%1/cancel' ] && exit 1\necho %2\n").arg(runtime, kOutput).toLocal8Bit());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile config(runtime + QStringLiteral("/config/xdg-desktop-portal-wlr/config"));
    if (!config.open(QIODevice::WriteOnly)) return QStringLiteral("no portal config");
    config.write(
        QStringLiteral("[screencast]\nchooser_type=simple\nchooser_cmd=%1\nmax_fps=30\n").arg(chooser).toLocal8Bit());
    config.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    const QString busAddress = QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), runtime + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);

    // A bus that starts nothing by itself: every service of this desktop is started here, and
    // none outlives it.
    QFile busConfig(runtime + QStringLiteral("/bus.conf"));
    if (!busConfig.open(QIODevice::WriteOnly)) return QStringLiteral("no bus config");
    busConfig.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>%1</listen><auth>EXTERNAL</auth>\n"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                       "</policy></busconfig>\n")
            .arg(busAddress)
            .toUtf8());
    busConfig.close();
    run(QStringLiteral("bus"), QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + busConfig.fileName(), QStringLiteral("--nofork")}, env);
    if (!waitUntil([&] { return QFileInfo::exists(runtime + QStringLiteral("/bus")); }, 10s))
      return QStringLiteral("the session bus did not start");

    run(QStringLiteral("pipewire"), QStringLiteral("pipewire"), {}, env);
    if (!waitUntil([&] { return QFileInfo::exists(runtime + QStringLiteral("/pipewire-0")); }, 10s))
      return QStringLiteral("PipeWire did not start");
    run(QStringLiteral("wireplumber"), QStringLiteral("wireplumber"), {}, env);
    // The session manager links the portal's stream to the capture: wait until it is PipeWire's client.
    if (!waitUntil([&] { return pipeWireObject(env, "application.name", "WirePlumber") >= 0; }, 15s))
      return QStringLiteral("WirePlumber did not start");

    env_ = env;
    if (realPortal_) {
      const QString failed = startPortal(env_, swayDir, sway.fileName());
      if (!failed.isEmpty()) return failed;
    }
    // The app sees this desktop: a Wayland session on the private bus, no X11 display.
    if (!env_.contains(QStringLiteral("WAYLAND_DISPLAY")))
      env_.insert(QStringLiteral("WAYLAND_DISPLAY"), runtime + QStringLiteral("/wayland-none"));
    for (const char* name : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
      qputenv(name, env_.value(QString::fromLatin1(name)).toLocal8Bit());
    qunsetenv("DISPLAY");
    return {};
  }

  QString startPortal(QProcessEnvironment& env, const QString& swayDir, const QString& swayConfig) {
    const bool root = geteuid() == 0;
    QProcessEnvironment swayEnv = env;
    swayEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), swayDir);
    swayEnv.insert(QStringLiteral("HOME"), swayDir);
    swayEnv.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    swayEnv.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    swayEnv.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    const QStringList swayArgs{QStringLiteral("-c"), swayConfig};
    if (root)
      run(QStringLiteral("sway"), QStringLiteral("setpriv"),
          QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups"), QStringLiteral("sway")} +
              swayArgs,
          swayEnv);
    else
      run(QStringLiteral("sway"), QStringLiteral("sway"), swayArgs, swayEnv);
    QString socket;
    if (!waitUntil(
            [&] {
              const QStringList found = QDir(swayDir).entryList({QStringLiteral("wayland-*")}, QDir::System);
              for (const QString& f : found)
                if (!f.endsWith(QStringLiteral(".lock"))) socket = swayDir + QLatin1Char('/') + f;
              return !socket.isEmpty();
            },
            15s))
      return QStringLiteral("sway did not start");
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);

    QDBusConnection bus = QDBusConnection::connectToBus(env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
                                                        QStringLiteral("portal-desktop"));
    run(QStringLiteral("xdpw"), QStringLiteral("/usr/libexec/xdg-desktop-portal-wlr"),
        {QStringLiteral("-l"), QStringLiteral("DEBUG")}, env);
    if (!onBus(bus, QStringLiteral("org.freedesktop.impl.portal.desktop.wlr")))
      return QStringLiteral("the wlroots portal backend did not start");
    run(QStringLiteral("permissions"), QStringLiteral("/usr/libexec/xdg-permission-store"), {}, env);
    if (!onBus(bus, QStringLiteral("org.freedesktop.impl.portal.PermissionStore")))
      return QStringLiteral("the portal's permission store did not start");
    run(QStringLiteral("portal"), QStringLiteral("/usr/libexec/xdg-desktop-portal"), {}, env);
    if (!onBus(bus, QStringLiteral("org.freedesktop.portal.Desktop")))
      return QStringLiteral("the portal did not start");

    return {};
  }

  bool realPortal_;
  QProcessEnvironment env_;
  // Under /tmp: socket paths stay short, and the compositor's user can reach its folder.
  QTemporaryDir dir_{QStringLiteral("/tmp/tarn-portal-XXXXXX")};
  std::vector<std::unique_ptr<QProcess>> processes_;
};

// One stream of Start's answer: a(ua{sv}).
struct CastStream {
  uint node = 0;
  QVariantMap properties;
};

}  // namespace tarn::call::test

Q_DECLARE_METATYPE(tarn::call::test::CastStream)

namespace tarn::call::test {

inline QDBusArgument& operator<<(QDBusArgument& out, const CastStream& s) {
  out.beginStructure();
  out << s.node << s.properties;
  out.endStructure();
  return out;
}
inline const QDBusArgument& operator>>(const QDBusArgument& in, CastStream& s) {
  in.beginStructure();
  in >> s.node >> s.properties;
  in.endStructure();
  return in;
}

// The picture of one cast: a moving test picture sent into PipeWire as a node of its own. It
// finds PipeWire through the runtime folder the desktop put in the environment.
class TestScreenNode {
 public:
  TestScreenNode(const QProcessEnvironment& env, const QString& name) {
    GError* error = nullptr;
    pipeline_ = gst_parse_launch(
        QStringLiteral("videotestsrc is-live=true pattern=ball ! "
                       "video/x-raw,format=BGRx,width=640,height=480,framerate=30/1 ! pipewiresink mode=provide "
                       "stream-properties=\"props,node.name=%1,media.class=Video/Source\"")
            .arg(name)
            .toUtf8()
            .constData(),
        &error);
    if (error) g_error_free(error);
    if (pipeline_) gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    const QByteArray key = name.toUtf8();
    if (!waitUntil([&] { return (node = PortalDesktop::pipeWireObject(env, "node.name", key.constData())) >= 0; }, 15s))
      ADD_FAILURE() << "PipeWire lists no node " << key.constData();
  }
  ~TestScreenNode() { stop(); }
  TestScreenNode(const TestScreenNode&) = delete;
  TestScreenNode& operator=(const TestScreenNode&) = delete;
  // The node goes from PipeWire, as a shared window that closes.
  void stop() {
    if (!pipeline_) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
  }
  int node = -1;

 private:
  GstElement* pipeline_ = nullptr;
};

// The portal's sessions: Close counted (and handed to `closed`), and Closed sent when the
// desktop ends them.
class FakeSessions : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != u"Close") return false;
    ++closes;
    connection.send(message.createReply());
    if (closed) closed(message.path());
    return true;
  }
  std::atomic<int> closes = 0;
  std::function<void(const QString&)> closed;
};

// Where no compositor can cast (see the sway suite), a small portal of the test's own on the
// private bus answers each request at once and hands each cast a PipeWire node of its own (a
// pipewiresink fed by videotestsrc), gone when its session closes, as a real portal's stream is.
// One node handed to cast after cast is no stand-in for that: once its consumer has gone,
// pipewiresink's streaming thread waits for buffers the next consumer's start does not give it
// back, and no frame comes again. It runs on a thread of its own so the app's blocking calls to
// it are answered; the nodes live on that thread.
class FakeScreenCastPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")
  Q_PROPERTY(uint version READ version)
  Q_PROPERTY(uint AvailableSourceTypes READ availableSourceTypes)
  Q_PROPERTY(uint AvailableCursorModes READ availableCursorModes)

 public:
  FakeScreenCastPortal(QString busAddress, QString runtime, QProcessEnvironment env)
      : address_(std::move(busAddress)), runtime_(std::move(runtime)), env_(std::move(env)) {
    sessions_.setParent(this);  // moves with the portal to its thread, where the bus gives it children
    // The nodes are touched on the portal thread only, whichever thread the bus answers on.
    sessions_.closed = [this](const QString& session) {
      QMetaObject::invokeMethod(
          this, [this, session] { nodes_.erase(session); }, Qt::QueuedConnection);
    };
  }
  uint version() const { return 4; }
  uint availableSourceTypes() const { return 1; }
  uint availableCursorModes() const { return 1 | 2; }  // hidden or embedded
  int closes() const { return sessions_.closes; }
  // The cursor mode the last SelectSources asked (-1: none asked).
  int cursorModeAsked() const { return cursorMode_; }

  // Empty when the portal is up; the first cast's node is made here, so a PipeWire that takes
  // none is found before any test.
  Q_INVOKABLE QString begin() {
    spare_ = makeNode();
    if (spare_->node < 0) return QStringLiteral("no test picture in PipeWire");
    qDBusRegisterMetaType<CastStream>();
    qDBusRegisterMetaType<QList<CastStream>>();
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("fake-portal")));
    const bool up = bus_->isConnected() &&
                    bus_->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
                    bus_->registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop/session"), &sessions_,
                                                QDBusConnection::SubPath) &&
                    bus_->registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    return up ? QString() : QStringLiteral("the test's portal did not start");
  }
  Q_INVOKABLE void end() {
    if (bus_) bus_->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    bus_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    nodes_.clear();
    spare_.reset();
  }
  // The node of the last cast goes while its session stays open.
  Q_INVOKABLE void loseScreen() {
    if (auto it = nodes_.find(lastSession_); it != nodes_.end()) it->second->stop();
  }
  // The desktop ends the share (as its own "stop sharing" would); its streams end with it.
  Q_INVOKABLE void closeSessions() {
    for (const QString& path : std::as_const(sessionPaths_)) {
      QDBusMessage closed =
          QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
      closed << QVariantMap();
      bus_->send(closed);
      nodes_.erase(path);
    }
  }

 public slots:
  QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& call) {
    const QString session =
        QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
            .arg(senderPart(call), options.value(QStringLiteral("session_handle_token")).toString());
    sessionPaths_ << session;
    return answer(call, options, {{QStringLiteral("session_handle"), session}});
  }
  QDBusObjectPath SelectSources(const QDBusObjectPath&, const QVariantMap& options, const QDBusMessage& call) {
    const QVariant cursor = options.value(QStringLiteral("cursor_mode"));
    cursorMode_ = cursor.isValid() ? int(cursor.toUInt()) : -1;
    return answer(call, options, {});
  }
  QDBusObjectPath Start(const QDBusObjectPath& session, const QString&, const QVariantMap& options,
                        const QDBusMessage& call) {
    std::unique_ptr<TestScreenNode> made = spare_ ? std::move(spare_) : makeNode();
    if (made->node < 0) return answer(call, options, {}, 2);
    const uint node = uint(made->node);
    lastSession_ = session.path();
    nodes_[lastSession_] = std::move(made);
    return answer(call, options,
                  {{QStringLiteral("streams"), QVariant::fromValue(QList<CastStream>{CastStream{node, {}}})}});
  }
  QDBusUnixFileDescriptor OpenPipeWireRemote(const QDBusObjectPath&, const QVariantMap&) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    const QByteArray path = (runtime_ + QStringLiteral("/pipewire-0")).toLocal8Bit();
    memcpy(at.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof at.sun_path - 1));
    QDBusUnixFileDescriptor remote;
    if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) remote.setFileDescriptor(s);
    if (s >= 0) ::close(s);
    return remote;
  }

 private:
  static QString senderPart(const QDBusMessage& call) {
    QString sender = call.service().mid(1);
    return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  }
  std::unique_ptr<TestScreenNode> makeNode() {
    return std::make_unique<TestScreenNode>(env_, QStringLiteral("tarn-test-screen-%1").arg(++made_));
  }
  // response: 0 granted, 2 failed.
  QDBusObjectPath answer(const QDBusMessage& call, const QVariantMap& options, const QVariantMap& results,
                         uint response = 0) {
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(senderPart(call), options.value(QStringLiteral("handle_token")).toString());
    QDBusMessage reply =
        QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    reply << response << results;
    QMetaObject::invokeMethod(
        this, [this, reply] { bus_->send(reply); }, Qt::QueuedConnection);
    return QDBusObjectPath(path);
  }

  QString address_;
  QString runtime_;
  QProcessEnvironment env_;
  std::unique_ptr<QDBusConnection> bus_;
  FakeSessions sessions_;
  QStringList sessionPaths_;
  // Each open session's node, by session path; the next cast's node, made ahead.
  std::map<QString, std::unique_ptr<TestScreenNode>> nodes_;
  std::unique_ptr<TestScreenNode> spare_;
  QString lastSession_;
  int made_ = 0;
  std::atomic<int> cursorMode_ = -1;
};

template <bool RealPortal>
class PortalCall : public VideoCallOnKamailio {
 protected:
  static void SetUpTestSuite() {
    desktop = new PortalDesktop(RealPortal);
    if (RealPortal || !desktop->missing.isEmpty() || !desktop->error.isEmpty()) return;
    portal = new FakeScreenCastPortal(desktop->busAddress(), desktop->runtime(), desktop->environment());
    portal->moveToThread(&portalThread);
    portalThread.start();
    QMetaObject::invokeMethod(portal, &FakeScreenCastPortal::begin, Qt::BlockingQueuedConnection, &desktop->error);
  }
  static void TearDownTestSuite() {
    if (portal) {
      QMetaObject::invokeMethod(portal, &FakeScreenCastPortal::end, Qt::BlockingQueuedConnection);
      portalThread.quit();
      portalThread.wait();
      delete portal;
      portal = nullptr;
    }
    delete desktop;
    desktop = nullptr;
  }
  void SetUp() override {
    if (!desktop->missing.isEmpty()) GTEST_SKIP() << "not installed: " << desktop->missing.toStdString();
    ASSERT_TRUE(desktop->error.isEmpty()) << desktop->error.toStdString() << "\n" << desktop->logs().toStdString();
    droppedRunning = 0;
    gstCriticals = g_log_set_handler("GStreamer", G_LOG_LEVEL_CRITICAL, countDroppedRunning, nullptr);
    VideoCallOnKamailio::SetUp();
  }
  void TearDown() override {
    if (HasFailure() && desktop) std::cerr << desktop->logs().toStdString() << std::endl;
    if (container) VideoCallOnKamailio::TearDown();  // not when SetUp stopped early
    if (gstCriticals) g_log_remove_handler("GStreamer", std::exchange(gstCriticals, 0));
    // Such an element's threads may end up joining themselves when its last reference goes.
    EXPECT_EQ(droppedRunning.load(), 0) << "elements were dropped while still running";
  }
  // GStreamer's complaint of an element disposed before it was stopped, counted over the test.
  static void countDroppedRunning(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (message && g_strstr_len(message, -1, "Trying to dispose element")) ++droppedRunning;
    g_log_default_handler(domain, level, message, nullptr);
  }

  // The share is on: the own tile and the far end show the 640 x 480 screen (the camera sends
  // 320 x 240), and frames keep arriving at the far end.
  void expectSharedToFarEnd(const QString& id) {
    ASSERT_TRUE(waitUntil([&] { return call(id) && call(id)->screenSharing; }, 20s)) << "share did not start";
    EXPECT_TRUE(waitUntil([&] { return far.seen.latest.value(id).remoteScreenSharing; }, 10s));
    ASSERT_NE(item(QStringLiteral("call-video-sharing-badge")), nullptr);
    EXPECT_TRUE(waitUntil(
        [&] {
          pm::VideoFrameSource* shown = rendererSource(item(QStringLiteral("video-tile-local")));
          return shown && shown->size() == QSize(640, 480);
        },
        30s))
        << "the own tile does not show the shared screen";
    pm::VideoFrameSource* seen = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
          const RemoteStreamPtr stream = far.engine.video().roster(id).fallbackRemoteStream;
          return stream && (seen = stream->frames.get()) && seen->size() == QSize(640, 480);
        },
        30s))
        << "the far end does not show the shared screen";
    const qint64 before = seen->frames();
    EXPECT_TRUE(waitUntil([&] { return seen->frames() >= before + 30; }, 30s)) << "frames stopped at the far end";
  }
  void expectCameraBack(const QString& id) {
    ASSERT_TRUE(waitUntil([&] { return call(id) && !call(id)->screenSharing && call(id)->video; }, 30s));
    EXPECT_TRUE(gone(QStringLiteral("call-video-sharing-badge")));
    EXPECT_TRUE(waitUntil([&] { return !far.seen.latest.value(id).remoteScreenSharing; }, 10s));
  }

  inline static PortalDesktop* desktop = nullptr;
  inline static FakeScreenCastPortal* portal = nullptr;
  inline static QThread portalThread;
  inline static std::atomic<int> droppedRunning = 0;
  guint gstCriticals = 0;
};

inline bool hasRenderNode() {
  return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
}

using ScreenCastOnSway = PortalCall<true>;
using ScreenCastThroughAPortalOfTheTest = PortalCall<false>;

}  // namespace tarn::call::test
