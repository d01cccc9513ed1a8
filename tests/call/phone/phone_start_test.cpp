// The phone follows the sign-in: signing in at the stand-in server provisions this device
// there and registers its line (with a loopback registrar standing in for the SIP server), and
// signing out removes the registration and returns the phone to idle.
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

TEST(PhoneStart, SignInRegistersTheLineAndSignOutRemovesIt) {
  tarn::test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/tests/call/setup/fixtures")}};
  tarn::sip::test::LoopbackSipPeer registrar;
  registrar.handler = [&](const SipMessage& m) {
    if (!m.isRequest() || m.method() != u"REGISTER") return;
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
  parts.media = std::make_shared<MediaSessionFactory>(nullptr, tarn::test::toneSource(440));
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
  EXPECT_EQ(phone().phase, PhoneSetup::idle);

  runTask(auth.signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")), 20s);
  ASSERT_TRUE(waitUntil([&] { return phone().phase == PhoneSetup::ready; }, 10s)) << int(phone().phase);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::registered; }, 10s));
  EXPECT_EQ(server.state().value(QStringLiteral("sip_setup.register_count")).toInt(), 1);
  const SipMessage first = registrar.requests(QStringLiteral("REGISTER")).front();
  EXPECT_TRUE(first.header(u"to")->contains(QStringLiteral("sip:201@pbx.demo.test"))) << first.header(u"to")->toStdString();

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
