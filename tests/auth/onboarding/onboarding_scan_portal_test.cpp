// The onboarding scan page's camera in the whole app, on a private session bus whose desktop
// portal is the test's own (the real one keeps its answers in a permission store that cannot run
// here): the page asks for the camera as it opens; a camera the portal allows scans the code of
// an onboarding link and signs in; a refusal that may be asked again offers "allow-camera", one
// the store keeps offers "open-settings" (which starts the desktop's settings on its camera
// page), and a portal without a camera says so; "use-code-instead" follows each. A code whose
// exchange fails is sent once, though it stays in front of the camera. The buttons by
// keyboard and by pointer. A program of its own: the app connects to its session bus once.
// Screenshots: tarn-onboard-camera-*.png.
#include "app/shell/shell_accounts.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/auth/onboarding/qr_camera_scanner.h"
#include "app/auth/onboarding/qr_scan_state.h"
#include "app/platform/camera/camera.h"
#include "app/platform/portal/camera_access.h"
#include "tests/support/qr_picture.h"
#include "tests/support/shown_camera.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QUrlQuery>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

#include <atomic>

using tarn::test::waitUntil;

namespace {

using StoreEntries = QMap<QString, QStringList>;

// What the portal knows of the camera: whether there is one, the answer to AccessCamera, the
// permission store's entry for apps outside a sandbox ("" when it holds none) and what the store
// holds once the user has answered the prompt (the real portal keeps a first answer).
struct PortalCamera {
  bool present = true;
  uint response = 0;
  QString stored;
  QString storedAfterAnswer;
};

// The portal's store, as org.freedesktop.impl.portal.PermissionStore answers Lookup.
class FakeStore : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.PermissionStore")
 public:
  explicit FakeStore(QMutex& mutex, PortalCamera& camera) : mutex_(mutex), camera_(camera) {}
 public slots:
  StoreEntries Lookup(const QString& table, const QString& id, QDBusVariant& data) {
    QMutexLocker lock(&mutex_);
    data = QDBusVariant(QVariant(QString()));
    if (table != u"devices" || id != u"camera" || camera_.stored.isEmpty()) {
      sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("No entry"));
      return {};
    }
    return StoreEntries{{QString(), QStringList{camera_.stored}}};
  }

 private:
  QMutex& mutex_;
  PortalCamera& camera_;
};

// The portal's camera, on a thread of its own, since the app asks whether it is there with a
// blocking call.
class FakeCameraPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Camera")
  Q_PROPERTY(uint version READ version)
  Q_PROPERTY(bool IsCameraPresent READ isCameraPresent)

 public:
  explicit FakeCameraPortal(QString address) : address_(std::move(address)), store_(mutex_, camera_) {
    // A child, so that it moves to the portal's thread with it.
    store_.setParent(this);
  }
  uint version() const { return 1; }
  bool isCameraPresent() {
    QMutexLocker lock(&mutex_);
    return camera_.present;
  }
  void set(const PortalCamera& camera) {
    QMutexLocker lock(&mutex_);
    camera_ = camera;
  }
  int asked() const { return asked_; }

  Q_INVOKABLE bool begin() {
    qDBusRegisterMetaType<StoreEntries>();
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("fake-portal")));
    return bus_->isConnected() &&
           bus_->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
           bus_->registerObject(QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"), &store_,
                                QDBusConnection::ExportAllSlots) &&
           bus_->registerService(QStringLiteral("org.freedesktop.portal.Desktop")) &&
           bus_->registerService(QStringLiteral("org.freedesktop.impl.portal.PermissionStore"));
  }
  Q_INVOKABLE void end() {
    bus_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
  }

 public slots:
  QDBusObjectPath AccessCamera(const QVariantMap& options, const QDBusMessage& call) {
    QString sender = call.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    QDBusMessage response =
        QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    {
      QMutexLocker lock(&mutex_);
      response << camera_.response << QVariantMap();
      if (!camera_.storedAfterAnswer.isEmpty()) camera_.stored = camera_.storedAfterAnswer;
    }
    ++asked_;
    QMetaObject::invokeMethod(
        this, [this, response] { bus_->send(response); }, Qt::QueuedConnection);
    return QDBusObjectPath(path);
  }

 private:
  QString address_;
  std::unique_ptr<QDBusConnection> bus_;
  QMutex mutex_;
  PortalCamera camera_;
  FakeStore store_;
  std::atomic<int> asked_{0};
};

class OnboardingScanPortal : public tarn::test::SignInWindowTest {
 protected:
  static void SetUpTestSuite() {
    bus = new QProcess();
    bus->start(QStringLiteral("dbus-daemon"),
               {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + QDir::tempPath()});
    if (!bus->waitForReadyRead(10000)) return;
    const QString address = QString::fromUtf8(bus->readLine().trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
    // The desktop's settings program: it only writes down what it was asked to show.
    programs = new QTemporaryDir();
    QFile settings(programs->filePath(QStringLiteral("gnome-control-center")));
    if (!settings.open(QIODevice::WriteOnly)) return;
    settings.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(settingsLog()).toLocal8Bit());
    settings.close();
    settings.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", (programs->path() + u':').toLocal8Bit() + qgetenv("PATH"));
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    portal = new FakeCameraPortal(address);
    portalThread = new QThread();
    portal->moveToThread(portalThread);
    portalThread->start();
    QMetaObject::invokeMethod(portal, &FakeCameraPortal::begin, Qt::BlockingQueuedConnection, &up);
  }
  static void TearDownTestSuite() {
    if (portal) {
      QMetaObject::invokeMethod(portal, &FakeCameraPortal::end, Qt::BlockingQueuedConnection);
      portalThread->quit();
      portalThread->wait();
      delete portal;
      portal = nullptr;
      delete portalThread;
      portalThread = nullptr;
    }
    delete programs;
    programs = nullptr;
    if (bus) {
      bus->terminate();
      bus->waitForFinished();
      delete bus;
      bus = nullptr;
    }
  }
  static QString settingsLog() { return programs->filePath(QStringLiteral("settings.log")); }
  static QStringList settingsOpened() {
    QFile log(settingsLog());
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

  OnboardingScanPortal() {
    shotPrefix = QStringLiteral("onboard-camera");
    testOverrides = [this] {
      return std::vector<tarn::platform::Override>{tarn::platform::camera::cameraBackendProvider.overrideWithValue(
          std::static_pointer_cast<tarn::platform::camera::CameraBackend>(camera))};
    };
  }
  void SetUp() override {
    ASSERT_TRUE(up) << "the private bus and its portal did not start";
    QFile::remove(settingsLog());
  }
  void openScanPage() {
    click("signin-scan-code");
    ASSERT_TRUE(at("/onboarding/scan"));
  }
  bool problemSays(const QString& text) {
    return waitUntil([&] { return showsNow("scan-problem") && noticeText("scan-problem") == text; });
  }
  bool scanning() {
    return waitUntil([&] { return showsNow("qr-camera-preview") && !showsNow("scan-problem"); });
  }

  std::shared_ptr<tarn::test::ShownCamera> camera = std::make_shared<tarn::test::ShownCamera>();
  QTemporaryDir files;
  static inline QProcess* bus = nullptr;
  static inline QTemporaryDir* programs = nullptr;
  static inline FakeCameraPortal* portal = nullptr;
  static inline QThread* portalThread = nullptr;
  static inline bool up = false;
};

}  // namespace

// Only GNOME's settings have a camera page for apps outside a sandbox.
TEST(CameraSettingsCommand, OnlyGnomeHasACameraPage) {
  const struct Case {
    const char* desktop;
    QStringList command;
  } cases[] = {
      {"GNOME", {"gnome-control-center", "camera"}},
      {"ubuntu:GNOME", {"gnome-control-center", "camera"}},
      {"gnome", {"gnome-control-center", "camera"}},
      {"KDE", {}},
      {"GNOME-Flashback", {}},
      {"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::platform::portal::cameraSettingsCommand(QString::fromUtf8(c.desktop)), c.command) << c.desktop;
}

// What the problem view says for each answer of the portal, with its primary button, and the
// way to the code page after it.
TEST_F(OnboardingScanPortal, EachCameraProblemHasItsTextAndButton) {
  const struct Row {
    const char* name;
    PortalCamera camera;
    const char* says;
    const char* button;  // the primary button's key, "" for none
    const char* label;
    bool asks;  // the system's prompt was asked for
  } rows[] = {
      {"refused, may be asked again",
       {true, 1, "", ""},
       "Allow camera access to scan the code.",
       "allow-camera",
       "Allow camera",
       true},
      {"refused for good",
       {true, 1, "no", ""},
       "Camera access is off. Turn it on in the system settings.",
       "open-settings",
       "Open settings",
       false},
      {"refused at the prompt, which the store keeps",
       {true, 1, "", "no"},
       "Camera access is off. Turn it on in the system settings.",
       "open-settings",
       "Open settings",
       true},
      {"no camera", {false, 0, "", ""}, "No camera is available.", "", "", false},
  };
  ASSERT_NO_FATAL_FAILURE(start());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    portal->set(r.camera);
    const int asked = portal->asked();
    ASSERT_NO_FATAL_FAILURE(openScanPage());
    ASSERT_TRUE(problemSays(QString::fromUtf8(r.says))) << noticeText("scan-problem").toStdString();
    EXPECT_EQ(portal->asked(), asked + (r.asks ? 1 : 0));
    EXPECT_FALSE(showsNow("qr-camera-preview"));
    for (const char* button : {"allow-camera", "open-settings"})
      EXPECT_EQ(showsNow(QString::fromUtf8(button)), qstrcmp(button, r.button) == 0) << button;
    if (*r.button) {
      QQuickItem* primary = item(QString::fromUtf8(r.button));
      ASSERT_NE(primary, nullptr);
      EXPECT_EQ(primary->property("label").toString(), QString::fromUtf8(r.label));
    }
    EXPECT_TRUE(showsNow("use-code-instead"));
    if (&r != &rows[2])
      screenshots(QStringLiteral("problem-") + QString::fromUtf8(r.button[0] ? r.button : "unavailable"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(at("/login"));
  }
  // The way on to the code instead, by keyboard.
  ASSERT_NO_FATAL_FAILURE(openScanPage());
  ASSERT_TRUE(problemSays(QStringLiteral("No camera is available.")));
  ASSERT_TRUE(tabTo("use-code-instead", 16));
  key(Qt::Key_Space);
  EXPECT_TRUE(at("/onboarding/code"));
}

// "allow-camera" asks the system again, by keyboard and by pointer; once it allows, the camera
// scans.
TEST_F(OnboardingScanPortal, AllowCameraAsksAgainUntilTheSystemAllows) {
  portal->set({true, 1, "", ""});
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(openScanPage());
  ASSERT_TRUE(problemSays(QStringLiteral("Allow camera access to scan the code.")));
  ASSERT_EQ(portal->asked(), 1);
  ASSERT_TRUE(tabTo("allow-camera", 16));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return portal->asked() == 2; }));
  ASSERT_TRUE(problemSays(QStringLiteral("Allow camera access to scan the code.")));
  portal->set({true, 0, "", ""});
  click("allow-camera");
  ASSERT_TRUE(waitUntil([&] { return portal->asked() == 3; }));
  ASSERT_TRUE(scanning());
  screenshots(QStringLiteral("scanning"));
}

// "open-settings" starts the desktop's settings on their camera page, by keyboard and by
// pointer; the page stays as it was and the portal is not asked again.
TEST_F(OnboardingScanPortal, OpenSettingsStartsTheDesktopsCameraSettings) {
  portal->set({true, 1, "no", ""});
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(openScanPage());
  ASSERT_TRUE(problemSays(QStringLiteral("Camera access is off. Turn it on in the system settings.")));
  ASSERT_TRUE(tabTo("open-settings", 16));
  key(Qt::Key_Return);
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the settings started"),
                                  [] { return settingsOpened() == QStringList{"camera"}; }));
  click("open-settings");
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the settings started again"), [] {
    return settingsOpened() == QStringList{"camera", "camera"};
  }));
  EXPECT_EQ(location(), "/onboarding/scan");
  EXPECT_TRUE(showsNow("open-settings"));
  EXPECT_EQ(portal->asked(), 0);
}

// The camera the portal allows reads a code of something else (said, the camera goes on), then,
// opened again, the code of an onboarding link, which signs in.
TEST_F(OnboardingScanPortal, TheCameraReadsAnOnboardingCodeAndSignsIn) {
  portal->set({true, 0, "", ""});
  const QString other =
      tarn::test::qrPicture(files, QStringLiteral("other.png"), QStringLiteral("https://example.com/"));
  ASSERT_FALSE(other.isEmpty());
  camera->shown = tarn::platform::camera::stillPictureCamera(other);
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(openScanPage());
  ASSERT_TRUE(problemSays(QStringLiteral("This is not an onboarding code or link.")));
  EXPECT_TRUE(showsNow("qr-camera-preview"));
  screenshots(QStringLiteral("not-onboarding"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/login"));

  QUrlQuery q;
  q.addQueryItem(QStringLiteral("server"), server.baseUrl());
  q.addQueryItem(QStringLiteral("token"), QStringLiteral("velka_DemoOnboardGood0000001f627"));
  const QString good = tarn::test::qrPicture(files, QStringLiteral("good.png"),
                                             QStringLiteral("velk://onboard?") + q.toString(QUrl::FullyEncoded));
  ASSERT_FALSE(good.isEmpty());
  camera->shown = tarn::platform::camera::stillPictureCamera(good);
  ASSERT_NO_FATAL_FAILURE(openScanPage());
  ASSERT_TRUE(at("/home"));
  EXPECT_TRUE(shell->accounts()->signedIn());
  EXPECT_EQ(shell->accounts()->loginName(), "demo@example.com");
  EXPECT_FALSE(showsNow("link-signin-question"));
}

// A code whose exchange fails stays in front of the camera: the failure is shown and the code is
// sent once, though the camera, back after the exchange, sees it again.
TEST_F(OnboardingScanPortal, ACodeThatFailsIsSentOnceWhileItStaysInFrontOfTheCamera) {
  portal->set({true, 0, "", ""});
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("server"), server.baseUrl());
  q.addQueryItem(QStringLiteral("token"), QStringLiteral("velka_DemoOnboardUsed00000002cdbb"));
  const QString used = tarn::test::qrPicture(files, QStringLiteral("used.png"),
                                             QStringLiteral("velk://onboard?") + q.toString(QUrl::FullyEncoded));
  ASSERT_FALSE(used.isEmpty());
  camera->shown = tarn::platform::camera::stillPictureCamera(used);
  const auto exchanges = [&] {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      n += v.toObject().value("path").toString() == "/api/v1/auth/onboarding/exchange";
    return n;
  };
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(openScanPage());
  ASSERT_TRUE(problemSays(QStringLiteral("The link has already been used. Ask for a new one.")));
  // The camera comes back, and its scanner reads the code again in the frames it reads (each one
  // handed to the page as it is read).
  QQuickItem* preview = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (preview = tarn::test::visibleItem(window->contentItem(), "qr-camera-preview")) != nullptr; }));
  auto* scanner = preview->parentItem()->findChild<tarn::auth::QrCameraScanner*>();
  tarn::auth::QrScanState* scan = nullptr;
  for (QQuickItem* at = preview; at && !scan; at = at->parentItem()) scan = at->findChild<tarn::auth::QrScanState*>();
  ASSERT_NE(scanner, nullptr);
  ASSERT_NE(scan, nullptr);
  ASSERT_TRUE(waitUntil([&] { return scanner->framesRead() >= 2; }));
  // The page took those readings and sent nothing for them.
  EXPECT_FALSE(scan->busy());
  EXPECT_EQ(exchanges(), 1);
  EXPECT_EQ(location(), "/onboarding/scan");
}

#include "onboarding_scan_portal_test.moc"
