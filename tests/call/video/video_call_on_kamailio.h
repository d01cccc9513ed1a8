#pragma once
// A video call between two engines on Kamailio, shown in a real window: the app's phone is
// provisioned from a stored device whose line is the local Kamailio, a far end with its own
// engine calls it with video and the app answers with its camera (the moving test picture).
// The fixture captures the screen from a private Xvfb display; a suite that shares the screen
// another way hides SetUpTestSuite and leaves `display` unset.
#include "app/call/features/call_video_actions.h"
#include "app/call/phone/call_services.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/sip_setup_service.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/callscreen/video/call_video_state.h"
#include "app/callscreen/video/preview_corners.h"
#include "app/callscreen/video/video_texts.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/numbers/number_format.h"
#include "app/design/qml/theme_objects.h"
#include "app/platform/channels/channels.h"
#include "app/platform/media/video_frame_source.h"
#include "app/platform/state/view_model.h"
#include "app/shell/app_entry.h"
#include "tests/call/lines/line_peers.h"
#include "tests/host/xvfb_display.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <iostream>

namespace tarn::call::test {

using tarn::platform::ProviderContainer;
namespace pm = tarn::platform::media;

inline QQuickItem* visibleItem(QQuickItem* root, const QString& name) {
  if (!root || !root->isVisible()) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = visibleItem(child, name)) return found;
  return nullptr;
}

inline void allVisible(QQuickItem* root, const QString& name, QList<QQuickItem*>& out) {
  if (!root || !root->isVisible()) return;
  if (root->objectName() == name) out << root;
  for (QQuickItem* child : root->childItems()) allVisible(child, name, out);
}

// A private X display for the screen capture, gone with the test. Xvfb names the display it
// took: two tests of this suite started at once could otherwise both take one number, and the
// first to end would take the other's screen away.
class XDisplay {
 public:
  XDisplay() : name_(tarn::test::startXvfb(process_, QStringLiteral("640x480x24"))) {}
  ~XDisplay() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
  }
  const QString& name() const { return name_; }

 private:
  QProcess process_;
  QString name_;
};

inline QString shotDir() { return tarn::test::screenshotDir(); }

class VideoCallOnKamailio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display = new XDisplay;
    // Screen capture goes to the private display; no desktop portal is asked.
    if (!display->name().isEmpty()) qputenv("DISPLAY", display->name().toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
  }
  static void TearDownTestSuite() {
    delete display;
    display = nullptr;
  }

  void SetUp() override {
    if (display) {
      ASSERT_FALSE(display->name().isEmpty()) << "Xvfb did not start";
    }
    ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
    ui::installAppText([](const QString& key, const QVariantMap& args) {
      QString t = video::videoTexts().value(key, key);
      for (auto it = args.begin(); it != args.end(); ++it)
        t.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value().toString());
      return t;
    });
    PhoneController::Parts parts;
    pm::EngineOptions engineOptions = tarn::test::toneSource(kToneLines);
    engineOptions.displayCapture = true;  // ximagesrc on the private display
    parts.media = std::make_shared<MediaSessionFactory>(nullptr, engineOptions);
    parts.listenToSignIn = false;
    tarn::core::SipDevOverrides overrides;
    overrides.webSocketUrl = proxy.wssUrl();
    overrides.extraTrustedCertificate = proxy.certificate();
    parts.setupService = [this, overrides] {
      SipSetupService::Parts p;
      p.store = tarn::core::AccountStore::forAccount(&store, QStringLiteral("acc-1"));
      p.owner = QStringLiteral("https://velk.example");
      p.overrides = overrides;
      p.newId = [] { return QStringLiteral("6b1c2a52-7d3e-4f1a-9b0c-0123456789ab"); };
      p.appVersion = QStringLiteral("1.0");
      return SipSetupService(p);
    };
    container = std::make_unique<ProviderContainer>(std::vector<tarn::platform::Override>{
        phoneControllerProvider.overrideWith([parts] { return std::make_unique<PhoneController>(parts); }),
        tarn::core::accountServicesProvider.overrideWithValue(services.get()),
        video::videoContextProvider.overrideWith([](tarn::platform::Ref&) { return video::VideoContext{}; })});
    tarn::platform::ViewModel::setDefaultContainer(container.get());
    // The host's wake-lock channel as the app reaches it; the services follow the calls.
    tarn::platform::ChannelHub::instance().setMethodHandler(
        QString::fromLatin1(kWakeLockChannel), [this](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
          lockCalls << method;
          co_return QVariant();
        });
    // The host's permission channel as the app reaches it: every screen-capture ask is kept.
    tarn::platform::ChannelHub::instance().setMethodHandler(
        QString::fromLatin1(kPermissionsChannel),
        [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
          if (method == u"status") permissionAsks << args.toMap().value(QStringLiteral("permission")).toString();
          co_return QStringLiteral("granted");
        });
    startCallServices(*container);

    StoredSipDevice d;
    d.owner = QStringLiteral("https://velk.example");
    d.deviceId = QStringLiteral("dev-1");
    d.extensionNumber = QStringLiteral("1001");
    d.domain = QStringLiteral("example.test");
    d.sipUsername = QStringLiteral("1001");
    d.password = tarn::types::SecretText(proxy.password());
    runTask(saveSipDevice(tarn::core::AccountStore::forAccount(&store, QStringLiteral("acc-1")), d));
    runTask(phone().start(true), 15s);
    ASSERT_EQ(state().phase, PhoneSetup::ready);
    ASSERT_TRUE(waitUntil([&] { return state().registration.state == RegistrationState::registered; }, 10s));
    ASSERT_TRUE(far.start()) << proxy.log().right(3000).toStdString();
    tarn::shell::prepareEngine(engine);
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << proxy.log().right(4000).toStdString() << std::endl;
    items.clear();
    window.reset();
    runTask(phone().stop(), 10s);
    runTask(far.engine.stop(), 10s);
    tarn::platform::ViewModel::setDefaultContainer(nullptr);
    container.reset();
    tarn::platform::ChannelHub::instance().setMethodHandler(QString::fromLatin1(kWakeLockChannel), {});
    tarn::platform::ChannelHub::instance().setMethodHandler(QString::fromLatin1(kPermissionsChannel), {});
    tarn::design::TarnThemeQml::instance().setDark(false);
  }

  PhoneController& phone() { return container->readNotifier(phoneControllerProvider); }
  PhoneState state() { return container->read(phoneControllerProvider); }
  std::optional<CallInfo> call(const QString& id) {
    for (const CallInfo& c : state().calls)
      if (c.id == id) return c;
    return std::nullopt;
  }

  // The far end calls with video and the app answers with its camera.
  QString answeredVideoCall() {
    const QString id = runTask(far.engine.call(QStringLiteral("1001"), std::nullopt, true), 15s);
    if (!waitUntil([&] { return call(id) && call(id)->state == CallState::incoming; }, 15s)) return {};
    runTask(phone().actions().answer(id, true), 15s);
    if (!waitUntil([&] { return call(id) && call(id)->state == CallState::active && call(id)->video; }, 15s)) return {};
    if (!waitUntil([&] { return call(id)->remoteVideo; }, 10s)) return {};
    return id;
  }

  QQuickItem* show(const QString& callId, QSize size = {480, 720}) {
    QQmlComponent c(&engine);
    c.setData("import QtQuick\nimport Tarn\nCallVideoPane { callId: \"" + callId.toUtf8() + "\" }",
              QUrl("test:/P.qml"));
    EXPECT_TRUE(tarn::test::waitFor("the QML to load", [&] { return !c.isLoading(); }));
    EXPECT_TRUE(c.isReady()) << c.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(c.create());
    EXPECT_NE(item, nullptr) << c.errorString().toStdString();
    if (!item) return nullptr;
    window = std::make_unique<QQuickWindow>();
    window->resize(size);
    item->setParentItem(window->contentItem());
    item->setSize(size);
    items.emplace_back(item);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return item;
  }
  QQuickItem* item(const QString& name, std::chrono::milliseconds limit = 10s) {
    QQuickItem* found = nullptr;
    return waitUntil([&] { return (found = visibleItem(window->contentItem(), name)) != nullptr; }, limit) ? found
                                                                                                           : nullptr;
  }
  bool gone(const QString& name) {
    return waitUntil([&] { return visibleItem(window->contentItem(), name) == nullptr; }, 5s);
  }
  void click(QQuickItem* target) {
    ASSERT_NE(target, nullptr);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_TRUE(framesDrawn(2));
  }
  // The window has drawn this many frames since now (what a click or a new look changed is laid
  // out and painted).
  bool framesDrawn(int frames) {
    int drawn = 0;
    const QMetaObject::Connection counting =
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&drawn] { ++drawn; });
    window->update();
    const bool done = waitUntil([&] { return drawn >= frames; }, 5s);
    QObject::disconnect(counting);
    return done;
  }
  video::CallVideoState* paneState() {
    return items.empty() ? nullptr : items.front()->property("video").value<video::CallVideoState*>();
  }
  // The frames a renderer inside `holder` has shown so far (its source's count), and its size.
  static pm::VideoFrameSource* rendererSource(QQuickItem* holder) {
    QList<QQuickItem*> renderers;
    allVisible(holder, QStringLiteral("video-renderer"), renderers);
    if (renderers.isEmpty()) return nullptr;
    return qobject_cast<pm::VideoFrameSource*>(renderers.front()->property("source").value<QObject*>());
  }
  // Moving video: frames keep arriving at the renderer and its pixels change between grabs.
  bool moving(QQuickItem* holder) {
    pm::VideoFrameSource* source = nullptr;
    if (!waitUntil([&] { return (source = rendererSource(holder)) && source->frames() > 0; }, 10s)) {
      ADD_FAILURE() << "no frames at the renderer in " << holder->objectName().toStdString();
      return false;
    }
    const qint64 before = source->frames();
    const QRect area = holder->mapRectToScene(QRectF(0, 0, holder->width(), holder->height())).toRect();
    const QImage first = window->grabWindow().copy(area);
    const bool arriving = waitUntil([&] { return source->frames() - before >= 10; }, 10s);
    EXPECT_TRUE(arriving) << "frames shown since: " << source->frames() - before;
    // The test picture's ball crosses a small cropped tile only now and then.
    const bool changed = waitUntil([&] { return window->grabWindow().copy(area) != first; }, 5s);
    EXPECT_TRUE(changed) << "the picture in " << holder->objectName().toStdString() << " did not change";
    return arriving && changed;
  }
  void screenshots(const QString& step) {
    for (const bool dark : {false, true}) {
      tarn::design::TarnThemeQml::instance().setDark(dark);
      EXPECT_TRUE(framesDrawn(2));
      const QString path = QStringLiteral("%1/tarn-video-%2-%3.png").arg(shotDir(), step, dark ? "dark" : "light");
      EXPECT_TRUE(window->grabWindow().save(path)) << path.toStdString();
    }
    tarn::design::TarnThemeQml::instance().setDark(false);
  }

  inline static XDisplay* display = nullptr;
  tarn::test::WssProxy proxy{QStringLiteral("SHA-256")};
  tarn::core::SecureStore store{std::make_shared<tarn::core::MemoryKeyStore>()};
  std::unique_ptr<tarn::core::AccountServices> services = std::make_unique<tarn::core::AccountServices>(store);
  std::unique_ptr<ProviderContainer> container;
  FarEnd far{proxy, QStringLiteral("2001")};
  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window;
  std::vector<std::unique_ptr<QQuickItem>> items;
  QStringList lockCalls;
  QStringList permissionAsks;
};

}  // namespace tarn::call::test
