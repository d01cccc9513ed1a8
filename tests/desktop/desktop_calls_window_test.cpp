// The desktop's ways into a call, in the whole app's window against a real Kamailio, through
// the host's own parts: the tray (a StatusNotifierItem on a private session bus with a watcher
// stand-in, its menu read and clicked over DBusMenu as a desktop does), the global hot keys
// (XGrabKey on an Xvfb of the test's own, pressed with xdotool) and the headset's MPRIS player
// (dbus-send). A ringing call is answered from the tray, by Ctrl+Shift+A and by play/pause;
// Ctrl+Shift+M mutes and Ctrl+Shift+H hangs up; quitting from the tray unregisters the line;
// SIPp's automatic-answer INVITEs are answered by themselves only while no other call is busy.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-desktop-tray-*.png, the tray's
// icon and menu drawn from what the item exports.

// The host's library brings Qt Widgets, but this program's application is a QGuiApplication:
#include "app/call/phone/phone_controller.h"
#include "app/call/public/sip_setup_service.h"
#include "app/core/history/recents_providers.h"
#include "app/desktop/prefs/desktop_prefs.h"
#include "host/headset_channel.h"
#include "host/hot_keys.h"
#include "host/tray.h"
#include "tests/call/lines/phone_on_line.h"
#include "tests/call/ui/phone_window_test.h"
#include "tests/host/status_notifier_watcher.h"
#include "tests/host/xvfb_display.h"
#include "tests/peers/desk_phone/desk_phone_peers.h"
#include "tests/peers/sip_calls/call_peers.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusVariant>
#include <QtGui/QPainter>

#include <iostream>

using namespace std::chrono_literals;
using tarn::call::CallState;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

using tarn::test::Read;

const tarn::host::TrayEntry* entryOf(const tarn::host::TrayEntry& root, const QString& key) {
  for (const tarn::host::TrayEntry& e : root.children) {
    if (e.key == key) return &e;
    if (const tarn::host::TrayEntry* inner = entryOf(e, key)) return inner;
  }
  return nullptr;
}

class DesktopCalls : public tarn::test::PhoneWindowTest {
 protected:
  static void SetUpTestSuite() {
    xvfb = new QProcess();
    display = tarn::test::startXvfb(*xvfb);
    if (!display.isEmpty()) qputenv("DISPLAY", display.toUtf8());
    bus = new QProcess();
    bus->start(QStringLiteral("dbus-daemon"),
               {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + QDir::tempPath()});
    if (!bus->waitForStarted(5000) || !waitUntil([] { return bus->canReadLine(); }, 5s)) return;
    address = QString::fromUtf8(bus->readLine().trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  }
  static void TearDownTestSuite() {
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    for (QProcess* p : {bus, xvfb}) {
      p->terminate();
      p->waitForFinished(3000);
      delete p;
    }
  }
  static QDBusConnection desktop() { return QDBusConnection::connectToBus(address, QStringLiteral("desktop")); }
  static tarn::platform::ChannelHub& hub() { return tarn::platform::ChannelHub::instance(); }

  void SetUp() override {
    shotPrefix = QStringLiteral("desktop-calls");
    ASSERT_FALSE(display.isEmpty()) << "no Xvfb";
    ASSERT_FALSE(address.isEmpty()) << "no session bus";
    desktop().registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    ASSERT_TRUE(desktop().registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    // The host's parts as TarnPhone registers them before App starts.
    hub().setMethodHandler(QString::fromLatin1(tarn::host::kHotKeysChannel), tarn::host::hotKeysPlugin(hub()));
    tarn::host::registerHeadsetChannel(hub(), [] { return QStringLiteral("TarnPhone"); });
    tray = std::make_unique<tarn::host::Tray>(nullptr, hub());
    ASSERT_TRUE(waitUntil([&] { return tray->isAvailable(); }));
    testOverrides = [this] {
      return std::vector<tarn::platform::Override>{tarn::call::test::phoneOnLine(lineOverrides)};
    };
  }
  void TearDown() override {
    PhoneWindowTest::TearDown();
    tray.reset();
    hub().removeAllHandlers();
    desktop().unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    desktop().unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
  }

  // Signs in with the device's line on the proxy.
  void signInOn(tarn::test::WssProxy& proxy, QJsonObject state = {}) {
    lineOverrides.webSocketUrl = proxy.wssUrl();
    lineOverrides.extraTrustedCertificate = proxy.certificate();
    state.insert(QStringLiteral("sip_setup.device_password"), proxy.password());
    server.setState(state);
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_TRUE(
        waitUntil([&] { return phone().state().registration.state == tarn::call::RegistrationState::registered; }, 20s))
        << proxy.log().right(3000).toStdString();
  }

  // An asynchronous call from the desktop's side, so this program's loop keeps serving the tray.
  QDBusMessage ask(const QString& method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(tray->serviceName(), QStringLiteral("/MenuBar"),
                                                    QStringLiteral("com.canonical.dbusmenu"), method);
    m.setArguments(args);
    QDBusPendingCall pending = desktop().asyncCall(m);
    EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }));
    return pending.reply();
  }
  // The exported entry of the key, found in the layout the desktop reads.
  std::optional<int> exportedId(const QString& key) {
    const tarn::host::TrayEntry* e = entryOf(tray->root(), key);
    if (!e || !e->enabled) return std::nullopt;
    // Copied: the tray may build its menu again while the desktop's question is answered.
    const int id = e->id;
    const QString label = e->label;
    const QDBusMessage reply = ask(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    if (reply.arguments().size() < 2) return std::nullopt;
    const std::function<bool(const Read&)> has = [&](const Read& r) {
      if (r.id == id && r.props.value("label").toString() == label) return true;
      for (const Read& c : r.children)
        if (has(c)) return true;
      return false;
    };
    if (!has(tarn::test::readLayout(reply.arguments().at(1).value<QDBusArgument>()))) return std::nullopt;
    return id;
  }
  // The desktop's click on the tray's entry of the key, once the menu offers it.
  void clickTray(const QString& key) {
    std::optional<int> id;
    ASSERT_TRUE(waitUntil([&] { return (id = exportedId(key)).has_value(); }, 15s)) << key.toStdString();
    const QDBusMessage reply =
        ask(QStringLiteral("Event"), {*id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }
  QString trayLabel(const QString& key) {
    const tarn::host::TrayEntry* e = entryOf(tray->root(), key);
    return e ? e->label : QString();
  }
  // A program of the desktop's (xdotool, dbus-send) run to its end while this loop serves.
  static void run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ASSERT_TRUE(p.waitForStarted(5000)) << program.toStdString();
    ASSERT_TRUE(waitUntil([&] { return p.state() == QProcess::NotRunning; }, 10s)) << program.toStdString();
    ASSERT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAll().toStdString();
  }
  static void pressKeys(const char* keys) { run(QStringLiteral("xdotool"), {"key", QString::fromLatin1(keys)}); }
  static void playPause() {
    run(QStringLiteral("dbus-send"),
        {"--session", "--type=method_call", "--dest=" + QString::fromLatin1(tarn::host::kMprisService),
         "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.PlayPause"});
  }
  bool mprisOffered() {
    return desktop().interface()->isServiceRegistered(QString::fromLatin1(tarn::host::kMprisService));
  }

  // The tray as a desktop shows it: the icon, then the menu's entries.
  void trayShot(const QString& step) {
    const tarn::host::TrayEntry& root = tray->root();
    int rows = 0;
    const std::function<void(const tarn::host::TrayEntry&)> count = [&](const tarn::host::TrayEntry& e) {
      for (const tarn::host::TrayEntry& c : e.children) {
        ++rows;
        count(c);
      }
    };
    count(root);
    QImage image(420, 56 + rows * 28, QImage::Format_ARGB32);
    image.fill(QColor("#F5F4F0"));
    QPainter p(&image);
    p.drawPixmap(12, 12, tray->icon().pixmap(32, 32));
    p.drawText(QRect(52, 12, 356, 32), Qt::AlignVCenter, tray->toolTip());
    int y = 56;
    const std::function<void(const tarn::host::TrayEntry&, int)> draw = [&](const tarn::host::TrayEntry& e,
                                                                            int indent) {
      for (const tarn::host::TrayEntry& c : e.children) {
        if (c.type == u"separator") {
          p.setPen(QColor("#C8C6BF"));
          p.drawLine(12 + indent, y + 14, 408, y + 14);
        } else {
          p.setPen(c.enabled ? QColor("#1C1B18") : QColor("#8A8880"));
          const QString mark = c.checked == 1 ? QStringLiteral("\u2713 ") : QString();
          const QString more = c.type == u"submenu" ? QStringLiteral("  \u25b8") : QString();
          p.drawText(QRect(12 + indent, y, 396 - indent, 28), Qt::AlignVCenter,
                     mark + QString(c.label).replace(QStringLiteral("__"), QStringLiteral("_")) + more);
        }
        y += 28;
        draw(c, indent + 20);
      }
    };
    draw(root, 0);
    p.end();
    const QString path =
        QDir(tarn::test::screenshotDir()).filePath(QStringLiteral("tarn-desktop-tray-%1.png").arg(step));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
  }

  static inline QProcess* xvfb = nullptr;
  static inline QProcess* bus = nullptr;
  static inline QString display;
  static inline QString address;
  tarn::test::FakeWatcher watcher;
  std::unique_ptr<tarn::host::Tray> tray;
  tarn::core::SipDevOverrides lineOverrides;
};

TEST_F(DesktopCalls, ARingingCallIsAnsweredFromTheTrayByTheHotKeyAndByTheHeadset) {
  tarn::test::WssProxy proxy(QStringLiteral("SHA-256"));
  ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
  tarn::call::test::FarEnd far(proxy, QStringLiteral("1002"));
  ASSERT_TRUE(far.start()) << proxy.log().right(3000).toStdString();

  // The line's place is read when the app starts.
  lineOverrides.webSocketUrl = proxy.wssUrl();
  lineOverrides.extraTrustedCertificate = proxy.certificate();
  server.setState(QJsonObject{{"sip_setup.device_password", proxy.password()}});
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(waitUntil([&] { return entryOf(tray->root(), QStringLiteral("quit")) != nullptr; }, 15s));
  EXPECT_EQ(entryOf(tray->root(), QStringLiteral("new.call")), nullptr);
  trayShot(QStringLiteral("signed-out"));

  tarn::auth::SignInScreenState& form = shell->signInState();
  form.setEmail(QStringLiteral("demo@example.com"));
  form.setPassword(QStringLiteral("demo"));
  ASSERT_TRUE(runTask(form.signIn()));
  ASSERT_TRUE(
      waitUntil([&] { return phone().state().registration.state == tarn::call::RegistrationState::registered; }, 20s))
      << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(waitUntil([&] { return entryOf(tray->root(), QStringLiteral("new.call")) != nullptr; }, 15s));
  trayShot(QStringLiteral("idle"));

  // From the tray: its "Answer" while the call rings.
  const QString fromTray = runTask(far.engine.call(QStringLiteral("201")), 10s);
  ASSERT_TRUE(callIs(CallState::incoming)) << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(waitUntil([&] { return exportedId(QStringLiteral("call.answer")).has_value(); }, 15s));
  trayShot(QStringLiteral("ringing"));
  QElapsedTimer sinceAnswer;  // the call connects after the click
  sinceAnswer.start();
  ASSERT_NO_FATAL_FAILURE(clickTray(QStringLiteral("call.answer")));
  ASSERT_TRUE(callIs(CallState::active, 20s));
  ASSERT_TRUE(far.seen.reaches(fromTray, CallState::active, 20s));
  // The call's line counts on from the answer. A loaded machine may show a second late, so the
  // line is read for a time and then for a later one, not for each second.
  const auto shownSeconds = [&]() -> int {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+):(\\d\\d)$")).match(trayLabel(QStringLiteral("call.line")));
    return m.hasMatch() ? m.captured(1).toInt() * 60 + m.captured(2).toInt() : -1;
  };
  int firstShown = -1;
  ASSERT_TRUE(waitUntil([&] { return (firstShown = shownSeconds()) >= 1; }, 10s))
      << trayLabel(QStringLiteral("call.line")).toStdString();
  EXPECT_LE(firstShown, sinceAnswer.elapsed() / 1000) << trayLabel(QStringLiteral("call.line")).toStdString();
  ASSERT_TRUE(waitUntil([&] { return shownSeconds() > firstShown; }, 10s))
      << trayLabel(QStringLiteral("call.line")).toStdString();
  trayShot(QStringLiteral("in-call"));
  ASSERT_NO_FATAL_FAILURE(clickTray(QStringLiteral("call.hangup")));
  ASSERT_TRUE(far.seen.reaches(fromTray, CallState::ended, 15s));
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));

  // By the hot keys: Ctrl+Shift+A answers, M mutes and unmutes, H hangs up.
  const QString byKeys = runTask(far.engine.call(QStringLiteral("201")), 10s);
  ASSERT_TRUE(callIs(CallState::incoming)) << proxy.log().right(3000).toStdString();
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+shift+a"));
  ASSERT_TRUE(callIs(CallState::active, 20s));
  ASSERT_TRUE(far.seen.reaches(byKeys, CallState::active, 20s));
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+shift+m"));
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && onlyCall()->muted; }));
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+shift+m"));
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && !onlyCall()->muted; }));
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+shift+h"));
  ASSERT_TRUE(far.seen.reaches(byKeys, CallState::ended, 15s));
  EXPECT_EQ(far.seen.latest[byKeys].endReason, tarn::call::CallEndReason::remoteHangup);
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));

  // By the headset: play/pause answers the ringing call, then hangs it up.
  const QString byHeadset = runTask(far.engine.call(QStringLiteral("201")), 10s);
  ASSERT_TRUE(callIs(CallState::incoming)) << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(waitUntil([&] { return mprisOffered(); }, 10s));
  ASSERT_NO_FATAL_FAILURE(playPause());
  ASSERT_TRUE(callIs(CallState::active, 20s));
  ASSERT_TRUE(far.seen.reaches(byHeadset, CallState::active, 20s));
  ASSERT_NO_FATAL_FAILURE(playPause());
  ASSERT_TRUE(far.seen.reaches(byHeadset, CallState::ended, 15s));
  EXPECT_EQ(far.seen.latest[byHeadset].endReason, tarn::call::CallEndReason::remoteHangup);
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
}

TEST_F(DesktopCalls, QuittingFromTheTrayUnregistersTheLine) {
  tarn::test::WssProxy proxy(QStringLiteral("SHA-256"));
  ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
  tarn::call::test::FarEnd far(proxy, QStringLiteral("1002"));
  ASSERT_TRUE(far.start()) << proxy.log().right(3000).toStdString();
  ASSERT_NO_FATAL_FAILURE(signInOn(proxy));
  // Registered, the line is found: a call rings and is given up.
  const QString before = runTask(far.engine.call(QStringLiteral("201")), 10s);
  ASSERT_TRUE(callIs(CallState::incoming)) << proxy.log().right(3000).toStdString();
  runTask(far.engine.hangUp(before), 10s);
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));

  ASSERT_NO_FATAL_FAILURE(clickTray(QStringLiteral("quit")));
  ASSERT_TRUE(
      waitUntil([&] { return phone().state().registration.state != tarn::call::RegistrationState::registered; }, 10s));
  // The registrar dropped the binding (a REGISTER with Expires 0): Kamailio answers 404 itself,
  // where a line that only went away would leave a binding that fails to relay.
  const QString after = runTask(far.engine.call(QStringLiteral("201")), 10s);
  ASSERT_TRUE(far.seen.reaches(after, CallState::ended, 15s)) << proxy.log().right(3000).toStdString();
  EXPECT_EQ(far.seen.latest[after].sipCode, 404) << proxy.log().right(3000).toStdString();
}

// Automatic answering by the desktop options: with intercom answering on, an INVITE that asks
// for it (each of the three ways, the server vouching for the caller) is answered by itself and
// others ring; with every call answered, a plain one is too; never while another call is busy.
TEST_F(DesktopCalls, AutoAnswerInvitesAreAnsweredOnlyWhileNoOtherCallIsBusy) {
  tarn::test::RtpEngineProcess rtpengine;
  ASSERT_TRUE(rtpengine.isRunning()) << rtpengine.error().toStdString();
  tarn::test::RelayProxy proxy(rtpengine.ngPort());
  ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
  ASSERT_NO_FATAL_FAILURE(signInOn(proxy));
  const std::shared_ptr<tarn::desktop::DesktopExtras> extras =
      tarn::platform::ViewModel::defaultContainer()->read(tarn::desktop::desktopExtrasProvider);
  ASSERT_TRUE(extras);
  const auto answering = [&](bool every, bool intercom) {
    tarn::desktop::DesktopPrefs prefs = extras->prefs();
    prefs.autoAnswer = every;
    prefs.intercomAutoAnswer = intercom;
    runTask(extras->save(prefs));
  };
  // Each state a call of the app went through, by call.
  QHash<QString, QList<CallState>> states;
  const tarn::platform::Subscription following = tarn::platform::ViewModel::defaultContainer()->listen(
      tarn::call::phoneControllerProvider, [&](const tarn::call::PhoneState& now) {
        for (const tarn::call::CallInfo& c : now.calls)
          if (states[c.id].isEmpty() || states[c.id].last() != c.state) states[c.id].append(c.state);
      });
  const QString to = QStringLiteral("127.0.0.1:%1").arg(proxy.udpPort());
  // The request to answer counts only when the server vouches for the caller (as the PBX does
  // with P-Asserted-Identity): anyone can write the header itself.
  const auto invite = [&](const char* header, const char* scenario, bool vouched = true) {
    return std::make_unique<tarn::test::SippProcess>(
        QString::fromLatin1(scenario), tarn::test::freeUdpPort(), to, QStringLiteral("201"),
        QStringList{"-key", "asked", QString::fromLatin1(header), "-key", "vouched",
                    vouched ? QStringLiteral("P-Asserted-Identity: <sip:sipp-intercom@example.test>")
                            : QStringLiteral("X-Vouched: no")});
  };
  const struct {
    bool every;
    bool intercom;
    const char* header;
    bool vouched;
    bool answered;
  } cases[] = {{false, true, "Alert-Info: <http://example.test/ring>;info=alert-autoanswer", true, true},
               {false, true, "Call-Info: <sip:example.test>;answer-after=0", true, true},
               {false, true, "Answer-Mode: Auto", true, true},
               {false, true, "Answer-Mode: Auto", false, false},
               {false, true, "Call-Info: <sip:example.test>;answer-after=10", true, false},
               {false, false, "Answer-Mode: Auto", true, false},
               {true, false, "X-Case: plain", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.header) + (c.vouched ? "" : ", not vouched for"));
    answering(c.every, c.intercom);
    const auto sipp = invite(c.header, c.answered ? "uac_auto_answer.xml" : "uac_declined.xml", c.vouched);
    ASSERT_TRUE(sipp->started());
    if (c.answered) {
      EXPECT_TRUE(sipp->succeeded(40s)) << sipp->log().toStdString();
    } else {
      ASSERT_TRUE(callIs(CallState::incoming)) << sipp->log().toStdString();
      const QString id = onlyCall()->id;
      runTask(phone().actions().decline(id), 10s);
      EXPECT_TRUE(sipp->succeeded(40s)) << sipp->log().toStdString();
      EXPECT_EQ(states.value(id), QList<CallState>{CallState::incoming});
    }
    ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 15s));
  }

  // Busy: a call of the far end's, answered here, stays live while an intercom call rings.
  answering(true, true);
  tarn::call::test::FarEnd far(proxy, QStringLiteral("sipp-far"));
  ASSERT_TRUE(far.start()) << proxy.log().right(3000).toStdString();
  const QString busy = runTask(far.engine.call(QStringLiteral("201")), 10s);
  // Answered by itself (every call is): the far end's call is the one that is busy now.
  ASSERT_TRUE(callIs(CallState::active, 20s)) << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(far.seen.reaches(busy, CallState::active, 20s));
  const auto sipp = invite("Answer-Mode: Auto", "uac_declined.xml");
  ASSERT_TRUE(sipp->started());
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.size() == 2; }, 15s)) << sipp->log().toStdString();
  QString ringing;
  for (const tarn::call::CallInfo& c : phone().state().calls)
    if (c.state == CallState::incoming) ringing = c.id;
  ASSERT_FALSE(ringing.isEmpty());
  runTask(phone().actions().decline(ringing), 10s);
  EXPECT_TRUE(sipp->succeeded(40s)) << sipp->log().toStdString();
  EXPECT_EQ(states.value(ringing), QList<CallState>{CallState::incoming});
  runTask(far.engine.hangUp(busy), 10s);
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
  if (HasFailure()) std::cerr << proxy.log().right(6000).toStdString() << std::endl;
}

}  // namespace
