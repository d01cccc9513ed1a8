// The readiness page in a real window, the line on a real Kamailio over secure WebSocket with
// the stand-in server behind the sign-in: registered, everything passes (the passed section
// opened by pointer, a refresh by keyboard); with a password the proxy refuses, the line fails
// and its fix checks again; a failed refresh is not shown as checking.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-readiness-<step>-<look>.png.
#include "app/call/public/sip_setup_service.h"
#include "app/core/offline/net_state.h"
#include "app/notify/public/push_readiness.h"
#include "app/shell/shell_status.h"
#include "tests/call/ui/phone_window_test.h"
#include "tests/peers/call_engine/wss_proxy.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace {

using namespace std::chrono_literals;
using tarn::call::RegistrationState;
using tarn::test::waitUntil;

class ReadinessWindow : public tarn::test::PhoneWindowTest {
 protected:
  void SetUp() override {
    shotPrefix = QStringLiteral("readiness");
    ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
    lineOverrides.webSocketUrl = proxy.wssUrl();
    lineOverrides.extraTrustedCertificate = proxy.certificate();
    testOverrides = [this] {
      std::vector<tarn::platform::Override> o;
      const tarn::core::SipDevOverrides line = lineOverrides;
      o.push_back(tarn::call::phoneControllerPartsProvider.overrideWith([line](tarn::platform::Ref& ref) {
        tarn::call::PhoneController::Parts parts = tarn::call::phoneControllerParts(ref);
        tarn::platform::ProviderContainer* c = &ref.container();
        parts.setupService = [c, line] {
          tarn::call::SipSetupService::Parts p = tarn::call::SipSetupService::create(*c).parts();
          p.overrides = line;
          return tarn::call::SipSetupService(p);
        };
        return parts;
      }));
      // This machine's devices as the media framework would list them: a microphone and, unless
      // the test takes it away, a speaker; the server as the app's network state finds it.
      o.push_back(tarn::notify::readinessProbeProvider.overrideWithValue(
          tarn::notify::ReadinessProbe{[this]() -> QCoro::Task<tarn::notify::ReadinessSignals> {
            tarn::notify::ReadinessSignals found{true, true, tarn::notify::serverAnswersNow()};
            found.speakerPresent = speaker;
            co_return found;
          }}));
      return o;
    };
  }
  tarn::notify::PushReadiness readiness() {
    return tarn::platform::ViewModel::defaultContainer()->read(tarn::notify::pushReadinessProvider);
  }
  void openReadiness() {
    ASSERT_TRUE(shell->router().push(QStringLiteral("/readiness")));
    ASSERT_TRUE(at(QStringLiteral("/readiness")));
    ASSERT_TRUE(waitUntil([&] { return readiness().report.has_value() && !readiness().checking; }));
    ASSERT_TRUE(settle());
  }

  // The diagnostics page walked to its end; the copied report.
  QString diagnose() {
    if (!shell->router().push(QStringLiteral("/onboarding/diagnostics")) ||
        !at(QStringLiteral("/onboarding/diagnostics")))
      return {};
    if (!waitUntil([&] { return showsNow("diag-registration") && item("diagnostics-copy")->isEnabled(); }, 20s))
      return {};
    QGuiApplication::clipboard()->clear();
    click(QStringLiteral("diagnostics-copy"));
    if (!waitUntil([&] { return !QGuiApplication::clipboard()->text().isEmpty(); })) return {};
    return QGuiApplication::clipboard()->text();
  }

  tarn::test::WssProxy proxy{QStringLiteral("SHA-256")};
  tarn::core::SipDevOverrides lineOverrides;
  bool speaker = true;
};

}  // namespace

TEST_F(ReadinessWindow, RegisteredOnKamailioEverythingPasses) {
  server.setState({{QStringLiteral("sip_setup.device_password"), proxy.password()}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().registration.state == RegistrationState::registered; }, 20s))
      << proxy.log().right(3000).toStdString();
  ASSERT_NO_FATAL_FAILURE(openReadiness());
  EXPECT_EQ(textOf("readiness-summary-title").toStdString(), "This computer is ready for calls");
  EXPECT_FALSE(showsNow("readiness-summary-hint"));
  EXPECT_FALSE(showsNow("check-line"));
  EXPECT_TRUE(showsNow("readiness-checked-at"));
  screenshots(QStringLiteral("all-well"));

  click(QStringLiteral("readiness-passed-toggle"));
  ASSERT_TRUE(waitUntil([&] { return showsNow("check-line") && showsNow("check-microphone"); }));
  EXPECT_EQ(textOf("check-line-detail").toStdString(), "The line is connected");
  EXPECT_EQ(textOf("check-speaker-detail").toStdString(), "A speaker or headset is connected");
  screenshots(QStringLiteral("passed"));

  // The headset unplugged: checked again by keyboard, the computer is no longer ready.
  speaker = false;
  const QDateTime before = *readiness().checkedAt;
  ASSERT_TRUE(tabTo(QStringLiteral("readiness-refresh"), 30));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return !readiness().checking && *readiness().checkedAt > before; }));
  ASSERT_TRUE(waitUntil([&] { return showsNow("issue-noSpeaker"); }));
  EXPECT_NE(textOf("readiness-summary-title").toStdString(), "This computer is ready for calls");
  screenshots(QStringLiteral("no-speaker"));
  speaker = true;

  // The server gone while the line stays on Kamailio: once the client finds it so, the server fails.
  ASSERT_NO_FATAL_FAILURE(takeServerAway());
  shell->status()->netState().startProbe();
  ASSERT_TRUE(waitUntil([&] { return shell->status()->netState().state() != tarn::types::NetState::online; }, 20s));
  click(QStringLiteral("readiness-refresh"));
  ASSERT_TRUE(waitUntil([&] { return showsNow("issue-serverUnreachable"); }));
  EXPECT_EQ(phone().state().registration.state, RegistrationState::registered);
  screenshots(QStringLiteral("server-gone"));
  server.setAvailable(true);
  shell->status()->netState().startProbe();
  ASSERT_TRUE(waitUntil([&] { return shell->status()->netState().state() == tarn::types::NetState::online; }, 20s));

  // The connection check walks all six steps to the registration on Kamailio.
  const QString report = diagnose();
  ASSERT_FALSE(report.isEmpty());
  EXPECT_EQ(textOf("diagnostics-summary").toStdString(), "Everything works: the phone is connected.");
  EXPECT_FALSE(report.contains(proxy.password())) << report.toStdString();
  screenshots(QStringLiteral("diagnostics"));
}

TEST_F(ReadinessWindow, ALineKamailioRefusesFailsAndItsFixChecksAgain) {
  // No device password for the proxy: the stand-in server's own one is refused there.
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitUntil([&] { return phone().state().registration.state == RegistrationState::failed; }, 30s))
      << proxy.log().right(3000).toStdString();
  ASSERT_NO_FATAL_FAILURE(openReadiness());
  // The refused line tries again and the report follows each try: wait for a report of the refusal.
  ASSERT_TRUE(waitUntil([&] {
    return showsNow("issue-lineNotRegistered") && textOf("readiness-summary-title") == u"Things to fix: 1";
  })) << textOf("readiness-summary-title").toStdString();
  EXPECT_EQ(textOf("readiness-summary-hint").toStdString(), "Fix these so that calls reach this computer.");
  EXPECT_TRUE(showsNow("readiness-line-card"));
  screenshots(QStringLiteral("line-refused"));

  const QDateTime before = *readiness().checkedAt;
  ASSERT_TRUE(tabTo(QStringLiteral("fix-lineNotRegistered"), 30));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !readiness().checking && *readiness().checkedAt > before; }));
  const QDateTime second = *readiness().checkedAt;
  click(QStringLiteral("fix-lineNotRegistered"));
  ASSERT_TRUE(waitUntil([&] { return !readiness().checking && *readiness().checkedAt > second; }));
  EXPECT_TRUE(showsNow("issue-lineNotRegistered"));

  // The connection check stops at the registration, with the registrar's refusal.
  const QString report = diagnose();
  ASSERT_FALSE(report.isEmpty());
  EXPECT_TRUE(report.contains(QStringLiteral("credentialsRejected"))) << report.toStdString();
  screenshots(QStringLiteral("diagnostics-refused"));
}
