// The whole app in a real window in the demo world of scripts/run: the stand-in server's SIP
// profile names the world's Kamailio and the app trusts the world's certificate the way a
// developer build run by scripts/run does (TARN_DEV_SIP_CERTIFICATE), with no line override.
// Signed in, the line registers (the time is printed); the echo line is dialled on the keypad by
// pointer and our own tone comes back out of the app's speaker (a PulseAudio null sink,
// measured), then hung up, and the call is in the recent calls. The call-back colleague's call
// is answered by keyboard; the busy and the unanswered lines show their reasons. Without the
// world's certificate the window says the certificate is not trusted. In the direct room with the
// chat colleague, encryption is turned on and a message typed in the window; the colleague's own
// device answers encrypted, and both read again after the app restarts.
// Screenshots (TARN_SCREENSHOT_DIR, else /tmp): tarn-demo-<step>-<light|dark>-<width>.png.
#include "app/call/phone/phone_controller.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/e2e_store.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/core/support/flavor.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_navigation.h"
#include "tests/call/audio/pulse_sinks.h"
#include "tests/call/audio/sink_recorder.h"
#include "tests/call/media/session_pair.h"
#include "tests/call/ui/phone_window_test.h"
#include "tests/peers/demo/demo_world.h"
#include "tests/support/tone_share.h"

#include <QtCore/QElapsedTimer>

#include <iostream>

using namespace std::chrono_literals;
using tarn::call::CallState;
using tarn::test::waitUntil;

namespace {

constexpr double kOurTone = 1000;

class DemoWindow : public tarn::test::PhoneWindowTest {
 protected:
  DemoWindow() = default;
  // The world with its second account: both demo accounts on the stand-in, the chat colleague
  // signed in with its own encryption device.
  explicit DemoWindow(const QStringList& fixtureDirs) : PhoneWindowTest(fixtureDirs), chat(true) {}
  void SetUp() override {
    shotPrefix = QStringLiteral("demo");
    ASSERT_TRUE(pulse.ready()) << pulse.why();
    const QString why = world.start(server.baseUrl(), chat);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString() << world.log();
    server.setState({{QStringLiteral("sip_setup.wss_url"), world.proxy().wssUrl().toString()},
                     {QStringLiteral("sip_setup.device_password"), world.proxy().password()}});
    qputenv(tarn::core::kDeveloperSipCertificateVariable, world.certificatePath().toUtf8());
    // Our microphone is a steady tone; what the far end sends plays on the PulseAudio sink.
    testOverrides = [] {
      std::vector<tarn::platform::Override> o;
      o.push_back(tarn::call::phoneControllerPartsProvider.overrideWith([](tarn::platform::Ref& ref) {
        tarn::call::PhoneController::Parts parts = tarn::call::phoneControllerParts(ref);
        tarn::platform::media::EngineOptions media = tarn::test::worldMedia(kOurTone);
        media.devicePlayback = true;
        parts.media = std::make_shared<tarn::call::MediaSessionFactory>(nullptr, media);
        return parts;
      }));
      return o;
    };
  }
  void TearDown() override {
    SignInWindowTest::TearDown();
    qunsetenv(tarn::core::kDeveloperSipCertificateVariable);
    if (HasFailure()) std::cerr << world.log() << std::endl;
  }
  bool noCalls(std::chrono::milliseconds limit = 15s) {
    return waitUntil([&] { return phone().state().calls.isEmpty(); }, limit);
  }
  void dial(const QString& number) {
    click(QStringLiteral("shell-tab-keypad"));
    for (const QChar d : number) click(QStringLiteral("dialer-key-") + d);
    click(QStringLiteral("dialer-call"));
  }
  static bool showsText(QQuickItem* root, const QString& text) {
    if (!root || !root->isVisible()) return false;
    if (root->property("text").toString() == text) return true;
    for (QQuickItem* child : root->childItems())
      if (showsText(child, text)) return true;
    return false;
  }
  // Whether the sink plays `hz` within a few windows.
  static bool plays(tarn::test::SinkRecorder& sink, double hz) {
    for (int attempt = 0; attempt < 6; ++attempt) {
      const QByteArray pcm = sink.record(600ms);
      if (tarn::test::rms(pcm) > 0.005 && tarn::test::toneShare(pcm, hz) > 0.3) return true;
      std::cerr << "recorded " << pcm.size() << " bytes, rms " << tarn::test::rms(pcm) << ", share "
                << tarn::test::toneShare(pcm, hz) << std::endl;
    }
    return false;
  }

  const bool chat = false;
  tarn::test::PulseSinks pulse;
  tarn::test::DemoWorld world;
};

TEST_F(DemoWindow, ACallToTheEchoLineAndBackTheCallBackAndTheReasonsOfBusyAndUnansweredLines) {
  QElapsedTimer sinceSignIn;
  sinceSignIn.start();
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(
      waitUntil([&] { return phone().state().registration.state == tarn::call::RegistrationState::registered; }, 20s))
      << phone().state().registration.toString().toStdString();
  std::cout << "sign-in to a registered line: " << sinceSignIn.elapsed() << " ms" << std::endl;
  RecordProperty("registered_after_sign_in_ms", int(sinceSignIn.elapsed()));
  EXPECT_FALSE(phone().state().lineProblem);
  window->resize(1440, 900);

  // The echo line: what we send comes back out of our speaker.
  dial(QStringLiteral("600"));
  ASSERT_TRUE(at(QStringLiteral("/call")));
  ASSERT_TRUE(callIs(CallState::active, 20s)) << world.log();
  // Made once the call's media runs (GStreamer is set up by then).
  tarn::test::SinkRecorder speaker(QStringLiteral("one"));
  EXPECT_TRUE(plays(speaker, kOurTone));
  screenshots(QStringLiteral("echo"));
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(noCalls());
  ASSERT_TRUE(at(QStringLiteral("/home")));
  // The call is in the recent calls beside the keypad.
  EXPECT_TRUE(waitUntil([&] { return showsText(window->contentItem(), QStringLiteral("Ext. 600")); }, 15s));

  // The call-back colleague answers, hangs up and calls back; answered by keyboard.
  dial(QStringLiteral("604"));
  ASSERT_TRUE(callIs(CallState::active, 20s)) << world.log();
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && onlyCall()->state == CallState::incoming; }, 20s)) << world.log();
  ASSERT_TRUE(shown(QStringLiteral("incoming-panel")));
  screenshots(QStringLiteral("incoming"));
  ASSERT_TRUE(tabTo(QStringLiteral("call-answer"))) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(callIs(CallState::active, 20s));
  EXPECT_EQ(onlyCall()->remoteNumber, QStringLiteral("604"));
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(noCalls());

  // Busy and unanswered lines end with their reasons, told in the window.
  struct Case {
    const char* number;
    tarn::call::CallEndReason reason;
    const char* told;
  };
  for (const Case c : {Case{"602", tarn::call::CallEndReason::busy, "is busy"},
                       Case{"603", tarn::call::CallEndReason::noAnswer, "did not answer"}}) {
    SCOPED_TRACE(c.number);
    dial(QString::fromLatin1(c.number));
    ASSERT_TRUE(waitUntil(
        [&] { return phone().state().lastEndedCall && phone().state().lastEndedCall->remoteNumber == c.number; }, 40s));
    EXPECT_EQ(phone().state().lastEndedCall->endReason, c.reason);
    EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("tarn-toast-message")).contains(QLatin1String(c.told)); }))
        << textOf(QStringLiteral("tarn-toast-message")).toStdString();
    screenshots(QStringLiteral("ended-") + QLatin1String(c.number));
    ASSERT_TRUE(noCalls());
  }
}

}  // namespace

namespace {

// Without the world's certificate (what a release build trusts) the line says at once, in the
// window, that the server's certificate is not trusted: no 25 s wait for "unreachable".
TEST_F(DemoWindow, WithoutTheWorldsCertificateTheWindowSaysTheCertificateIsNotTrusted) {
  qunsetenv(tarn::core::kDeveloperSipCertificateVariable);
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().lineProblem.has_value(); }, 15s))
      << phone().state().registration.toString().toStdString();
  EXPECT_EQ(phone().state().lineProblem, tarn::types::LineProblem::certificateUntrusted);
  ASSERT_TRUE(shell->router().push(QStringLiteral("/readiness")));
  EXPECT_TRUE(waitUntil(
      [&] { return showsText(window->contentItem(), QStringLiteral("The phone server's certificate is not trusted")); },
      15s));
  screenshots(QStringLiteral("certificate-untrusted"));
}

}  // namespace

namespace {

// The account is at its device limit: the set-up's 409 "VELK-DEVICE-LIMIT" leads from the status
// strip to the readiness page and the dialog of the other devices (oldest first, this computer
// not among them); removing one sets the phone up again and the line registers on the world's
// Kamailio.
TEST_F(DemoWindow, ADeviceRemovedFromTheLimitDialogLetsTheLineRegisterOnKamailio) {
  server.setState(QJsonObject{
      {"sip_setup.device_limit", 2},
      {"sip_setup.add_devices",
       QJsonArray{QJsonObject{
                      {"user_id", "u-demo"}, {"name", "TarnPhone/3.1 (macOS)"}, {"created_at", "2025-06-01T10:00:00Z"}},
                  QJsonObject{{"user_id", "u-demo"}, {"name", "Desk 12"}, {"created_at", "2024-03-01T10:00:00Z"}}}},
  });
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(
      waitUntil([&] { return phone().state().setupFailure == tarn::types::SipSetupFailureKind::deviceLimit; }, 20s));
  EXPECT_NE(phone().state().registration.state, tarn::call::RegistrationState::registered);
  click(QStringLiteral("status-strip-line"));
  ASSERT_TRUE(at(QStringLiteral("/readiness")));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("phone-remove-devices")); }));
  click(QStringLiteral("phone-remove-devices"));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("device-limit-dialog")); }));
  QQuickItem* desk = item(QStringLiteral("device-remove-dev-2"));
  QQuickItem* mac = item(QStringLiteral("device-remove-dev-1"));
  ASSERT_TRUE(desk && mac);
  EXPECT_TRUE(waitUntil([&] { return desk->mapToScene({0, 0}).y() < mac->mapToScene({0, 0}).y(); }));
  screenshots(QStringLiteral("device-limit"));
  ASSERT_TRUE(tabTo(QStringLiteral("device-remove-dev-2"))) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(gone(QStringLiteral("device-limit-dialog")));
  ASSERT_TRUE(
      waitUntil([&] { return phone().state().registration.state == tarn::call::RegistrationState::registered; }, 30s))
      << phone().state().registration.toString().toStdString() << world.log();
  EXPECT_FALSE(phone().state().setupFailure.has_value());
  // Registered, the line takes calls: back home, the echo line answers.
  key(Qt::Key_Escape);
  ASSERT_TRUE(at(QStringLiteral("/home"))) << location().toStdString();
  dial(QStringLiteral("600"));
  ASSERT_TRUE(callIs(CallState::active, 20s)) << world.log();
  click(QStringLiteral("call-hangup"));
  ASSERT_TRUE(noCalls());
}

}  // namespace

namespace {

class DemoChatWindow : public DemoWindow {
 protected:
  DemoChatWindow() : DemoWindow({QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo_world")}) {}
  void SetUp() override {
    DemoWindow::SetUp();
    // The device's state outlives the app, as it does on disk; a restart reads it again.
    const auto phoneParts = testOverrides;
    testOverrides = [this, phoneParts] {
      std::vector<tarn::platform::Override> o = phoneParts();
      o.push_back(tarn::chat::e2eStateStoreProvider.overrideWithValue(
          std::static_pointer_cast<tarn::chat::E2eStateStore>(deviceState)));
      return o;
    };
  }
  bool roomOpen() {
    return waitUntil(
        [&] {
          QQuickItem* screen = item(QStringLiteral("chat-room-screen"));
          auto* state = screen ? screen->findChild<tarn::chat::ChatRoomScreen*>() : nullptr;
          return state && state->timeline()->loaded();
        },
        20s);
  }
  // Whether the open room's screen shows the text.
  bool showing(const QString& text, std::chrono::milliseconds limit = 30s) {
    return waitUntil([&] { return showsText(item(QStringLiteral("chat-room-screen")), text); }, limit);
  }
  std::shared_ptr<tarn::chat::MemoryE2eStateStore> deviceState = std::make_shared<tarn::chat::MemoryE2eStateStore>();
};

// Typed in the app's own window: the room with Alex is turned encrypted in its details, a message
// goes from the composer, and the colleague's own device (another process) reads it and answers
// encrypted; the server holds only ciphertext. After the app restarts, the room reads both again.
TEST_F(DemoChatWindow, TheEncryptedRoomWithTheColleagueReadsBothWaysAndAgainAfterARestart) {
  shotPrefix = QStringLiteral("demo-e2e");
  const QString roomId = QStringLiteral("room-dm-alex");
  ASSERT_TRUE(waitUntil([&] { return world.output().contains("colleagues: chat device dev-alex-demo ready"); }, 30s))
      << world.log();
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  // This computer's encryption device is named after its phone device, set up with the line.
  ASSERT_TRUE(
      waitUntil([&] { return phone().state().registration.state == tarn::call::RegistrationState::registered; }, 20s))
      << phone().state().registration.toString().toStdString();
  window->resize(1440, 1640);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + roomId + QStringLiteral("/details")));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-e2e-section")); }, 20s));
  ASSERT_TRUE(waitUntil(
      [&] { return item(QStringLiteral("chat-e2e-enable")) && item(QStringLiteral("chat-e2e-enable"))->isEnabled(); },
      20s));
  click(QStringLiteral("chat-e2e-enable"));
  ASSERT_TRUE(shown(QStringLiteral("chat-e2e-confirm")));
  click(QStringLiteral("chat-e2e-confirm-yes"));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("chat-e2e-state")).contains("are end-to-end encrypted"); }, 30s))
      << textOf(QStringLiteral("tarn-toast-message")).toStdString() << world.log();
  screenshots(QStringLiteral("on"));
  // The room list knows it too, so the composer seals what it sends.
  tarn::platform::ProviderContainer* c = tarn::platform::ViewModel::defaultContainer();
  {
    const tarn::platform::Subscription keepRooms =
        c->listen(tarn::chat::chatRoomsProvider, [](const tarn::chat::ChatRoomsState&) {});
    ASSERT_TRUE(waitUntil(
        [&] {
          const auto rooms = c->read(tarn::chat::chatRoomsProvider).rooms;
          const auto it =
              std::find_if(rooms.begin(), rooms.end(), [&](const tarn::chat::ChatRoom& r) { return r.id == roomId; });
          return it != rooms.end() && it->e2eEnabled == true;
        },
        20s));
  }

  window->resize(1440, 900);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + roomId));
  ASSERT_TRUE(roomOpen());
  click(QStringLiteral("chat-composer-input"));
  ASSERT_TRUE(focused(QStringLiteral("chat-composer-input")));
  const QString mine = QStringLiteral("The door code is 4711");
  typeKeys(mine);
  key(Qt::Key_Return);
  const QString answer = QStringLiteral("Got it (encrypted): \u201C%1\u201D").arg(mine);
  ASSERT_TRUE(showing(answer, 40s)) << world.log();
  EXPECT_TRUE(showing(mine));
  screenshots(QStringLiteral("answered"));
  // Both ways the server saw ciphertext only.
  const QByteArray stored =
      server.plain("GET", QStringLiteral("/api/v1/chat/rooms/%1/messages?limit=20").arg(roomId), {}, server.signIn())
          .body;
  EXPECT_FALSE(stored.contains("4711"));
  EXPECT_FALSE(stored.contains("Got it"));

  // The app starts again on the same key store and device state: the room reads both again.
  engine = std::make_unique<QQmlApplicationEngine>();
  ASSERT_NO_FATAL_FAILURE(launch({}));
  ASSERT_TRUE(at(QStringLiteral("/home"))) << location().toStdString();
  window->resize(1440, 900);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + roomId));
  ASSERT_TRUE(roomOpen());
  EXPECT_TRUE(showing(answer)) << world.log();
  EXPECT_TRUE(showing(mine));
  screenshots(QStringLiteral("after-restart"));
}

}  // namespace
