// The phone follows the sign-in: signing in at the stand-in server provisions this device
// there and registers its line (with a loopback registrar standing in for the SIP server),
// TURN credentials about to expire are refreshed before a call, refused credentials are
// repaired, and signing out removes the
// registration and returns the phone to idle. The line's timers run on a FakeClock.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/setup/account_context.h"
#include "app/core/accounts/account_providers.h"
#include "tests/call/engine/engine_fixture.h"
#include "tests/support/devserver_process.h"

using namespace tarn::call;
using namespace tarn::call::test;
using tarn::auth::AuthController;
using tarn::platform::ProviderContainer;

namespace {

TEST(PhoneStart, TheLineFollowsTheSignInAndIsKeptInRepair) {
  tarn::test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/tests/call/setup/fixtures")}};
  tarn::sip::test::LoopbackSipPeer registrar;
  // How the registrar answers the next REGISTERs: 200, or refusals first.
  QList<int> refusals;
  registrar.handler = [&](const SipMessage& m) {
    if (!m.isRequest() || m.method() != u"REGISTER") return;
    if (!refusals.isEmpty() && m.header(u"expires") != QStringLiteral("0")) {
      const int status = refusals.takeFirst();
      SipMessage r = replyTo(m, status, status == 401 ? QStringLiteral("Unauthorized") : QStringLiteral("Forbidden"));
      if (status == 401)
        r.addHeader(u"www-authenticate",
                    QStringLiteral("Digest realm=\"pbx.demo.test\", nonce=\"%1\", algorithm=MD5, qop=\"auth\"")
                        .arg(tarn::platform::randomHex(8)));
      registrar.reply(r);
      return;
    }
    const QString contact = *m.header(u"contact") + QStringLiteral(";expires=") + *m.header(u"expires");
    registrar.reply(replyTo(m, 200, QStringLiteral("OK"), contact));
  };
  tarn::core::SecureStore store{std::make_shared<tarn::core::MemoryKeyStore>()};
  tarn::core::AccountServices services{store};
  AuthController::Hooks hooks;
  hooks.unregisterSipDevice = [&](QString id) { return unregisterAccountSipDevice(services, std::move(id)); };
  AuthController auth(services, std::move(hooks));
  ProviderContainer* reader = nullptr;
  PhoneController::Parts parts;
  tarn::platform::FakeClock clock;
  parts.media = std::make_shared<MediaSessionFactory>(nullptr, tarn::test::toneSource(440), &clock, &clock);
  parts.rememberExtension = [&](const QString& extension) { extensionRecorder (*reader)(extension); };
  parts.setupService = [&] {
    SipSetupService::Parts p = SipSetupService::create(*reader).parts();
    p.overrides.webSocketUrl = registrar.url();  // what a development build may point at
    return SipSetupService(p);
  };
  ProviderContainer container{{tarn::core::accountServicesProvider.overrideWithValue(&services),
                               tarn::auth::authControllerProvider.overrideWithValue(&auth),
                               phoneControllerPartsProvider.overrideWithValue(parts)}};
  reader = &container;
  auth.setProviderContainer(&container);
  const auto phone = [&] { return container.read(phoneControllerProvider); };
  const auto profileReads = [&] {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      n += v[QStringLiteral("path")].toString() == QStringLiteral("/api/v1/me/sip-profile");
    return n;
  };
  server.setState({{QStringLiteral("sip_setup.turn_ttl_secs"), 20}});
  EXPECT_EQ(phone().phase, PhoneSetup::idle);

  runTask(auth.signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")), 20s);
  ASSERT_TRUE(waitUntil([&] { return phone().phase == PhoneSetup::ready; }, 10s)) << int(phone().phase);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::registered; }, 10s));
  EXPECT_EQ(server.state().value(QStringLiteral("sip_setup.register_count")).toInt(), 1);
  // The account list shows the line's extension.
  EXPECT_EQ(services.accountList().find(services.activeAccountId())->extension, QStringLiteral("201"));
  const SipMessage first = registrar.requests(QStringLiteral("REGISTER")).front();
  EXPECT_TRUE(first.header(u"to")->contains(QStringLiteral("sip:201@pbx.demo.test")))
      << first.header(u"to")->toStdString();

  // The line's clock reaches the present: the TURN credentials now expire within 30 s.
  PhoneController& controller = container.readNotifier(phoneControllerProvider);
  const QList<IceServerConfig> before = controller.iceServers();
  ASSERT_TRUE(earliestTurnExpiry(before));
  const int reads = profileReads();
  runTask(controller.refreshIfExpiring(), 5s);
  EXPECT_EQ(profileReads(), reads);  // far from expiry on the line's clock
  clock.setNow(QDateTime::currentDateTimeUtc());
  server.setState({{QStringLiteral("sip_setup.turn_ttl_secs"), 86400}});
  runTask(controller.refreshIfExpiring(), 5s);
  EXPECT_EQ(profileReads(), reads + 1);
  ASSERT_TRUE(earliestTurnExpiry(controller.iceServers()));
  EXPECT_GT(*earliestTurnExpiry(controller.iceServers()), QDateTime::currentDateTimeUtc().addSecs(80000));
  EXPECT_EQ(controller.engine()->iceServers(), controller.iceServers());
  runTask(controller.refreshIfExpiring(), 5s);
  EXPECT_EQ(profileReads(), reads + 1);

  // A refused identity with a device the server still lists: the line only registers again.
  const int counted = server.state().value(QStringLiteral("sip_setup.profile_count")).toInt();
  refusals = {403};
  runTask(controller.engine()->reRegister(), 5s);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::failed; }));
  clock.advance(0ms);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::registered; }, 10s));
  EXPECT_EQ(server.state().value(QStringLiteral("sip_setup.profile_count")).toInt(), counted + 1);
  EXPECT_EQ(server.state().value(QStringLiteral("sip_setup.renew_count")).toInt(), 0);

  // Refused credentials: new ones are issued for the same device and the line registers with them.
  refusals = {401, 401};
  runTask(controller.engine()->reRegister(), 5s);
  ASSERT_TRUE(waitUntil([&] {
    return phone().registration.state == RegistrationState::failed &&
           phone().registration.error == RegistrationError::credentialsRejected;
  }));
  clock.advance(0ms);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::registered; }, 10s));
  EXPECT_EQ(server.state().value(QStringLiteral("sip_setup.renew_count")).toInt(), 1);

  runTask(auth.signOutLocally(std::nullopt), 20s);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::unregistered; }, 10s));
  EXPECT_EQ(phone().phase, PhoneSetup::idle);
  bool removed = false;
  for (const auto& r : registrar.requests(QStringLiteral("REGISTER")))
    removed = removed || r.header(u"expires") == QStringLiteral("0");
  EXPECT_TRUE(removed);
  auth.setProviderContainer(nullptr);
}

}  // namespace
